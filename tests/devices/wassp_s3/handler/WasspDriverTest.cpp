// The real orv-driver with "WASSP_S3" across processes: this process is the
// host (the host simulator's library), orv-device-sim plays the sonar over
// loopback TCP and records the bytes of every message the driver sends.

#include "devices/wassp_s3/remote/WasspS3DeviceControl.h"
#include "platform/Pps.h"
#include "tools/host_sim/kmall/KmallDemo.h"
#include "tools/host_sim/wassp/WasspDemo.h"
#include "tools/wassp_builder/WasspBuilder.h"

#include <gtest/gtest.h>

#include <cmath>

#include <unistd.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

namespace {

namespace HW = Orv::HostSim::Wassp;
namespace W = Orv::Tools::WasspBuilder;
using Orv::HostSim::Kmall::Subprocess;

// Upper limit in milliseconds for a single wait on the driver, not for a whole test. Start,
// sending, reading and finishing each get the full time.
constexpr std::uint32_t kWaitMs = 15000;

// One line of the simulator's record: a message as the sonar's side received it from the driver.
struct Received {
    std::string id;
    std::uint32_t statusWord = 0;
    std::vector<std::uint8_t> bytes;
};

// A line holds the id, the status word in hex and the message bytes in hex, parted by white space.
// A missing file gives an empty list, and an incomplete group of three at the end is left out, so
// the caller checks the size before indexing.
std::vector<Received> ReadRecord(const std::string& path) {
    std::vector<Received> out;
    std::ifstream in(path);
    std::string id, word, hex;
    while (in >> id >> word >> hex) {
        Received r;
        r.id = id;
        r.statusWord = static_cast<std::uint32_t>(std::stoul(word, nullptr, 16));
        // Two digits make a byte. The test on k + 1 drops a single digit at the end: "0a1" gives
        // the one byte 0x0a.
        for (std::size_t k = 0; k + 1 < hex.size(); k += 2)
            r.bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(k, 2), nullptr, 16)));
        out.push_back(std::move(r));
    }
    return out;
}

// Finds the value by the row's id, not by position. A missing row fails the test and gives -1, and
// the test goes on.
std::int32_t RowValue(const HW::NotificationSeen& n, std::int32_t row) {
    for (const auto& [id, value] : n.rows)
        if (id == HW::SettingId(row)) return value;
    ADD_FAILURE() << "no row " << HW::SettingId(row);
    return -1;
}

// Serves as the stop condition while reading: it stays false until a notification "Updated
// settings" has come and its newest one carries all five rows.
bool HasFiveRows(const HW::WasspOutput& o) {
    const auto n = o.Last("Updated settings");
    return n && n->rows.size() == 5;
}

// Runs three parties: this process as host, the driver as its child and the simulated sonar. Start
// brings them up and a test then reads into output_ until a condition holds. That output grows
// over the whole test, so a test that waits for something new notes the number of notifications
// first. What the driver sent is read from the record file, what it logged from the host.
class WasspDriverTest : public ::testing::Test {
protected:
    // The order is fixed by what each step needs: the host supplies the folder for the record and
    // the port for the simulator, the simulator is launched before the driver is started, and the
    // definitions for decoding the output are fetched after the start.
    void Start(HW::PlayOptions play, HW::HostOptionsWassp options = {}) {
        // A test may call Start more than once; counting up gives the next host another link
        // number, 41 after 40.
        options.linkIndex = 40 + index_++;
        host_ = std::make_unique<HW::WasspHost>(ORV_DRIVER_EXE, options);
        play.record = host_->Folder() + "/sonar.rec";
        record_ = play.record;
        sim_ = std::make_unique<Subprocess>(HW::DeviceSimCommand(ORV_DEVICE_SIM_EXE, host_->Port(), play), true);
        std::string error;
        ASSERT_TRUE(host_->Start(kWaitMs, error)) << error;
        output_ = std::make_unique<HW::WasspOutput>(host_->Definitions());
    }
    // A clean exit of the driver is part of the tests. The logs are fetched before Finish so that
    // they can be printed with a bad exit code. A test that has already finished and reset its
    // host is skipped here.
    void TearDown() override {
        if (host_) {
            const std::string logs = host_->Logs();
            EXPECT_EQ(host_->Finish(kWaitMs), std::optional<int>(0)) << logs;
        }
        if (sim_) sim_->Wait(5000);
    }
    // Hands the same output_ to every wait, so what an earlier wait has read still counts for the
    // condition.
    bool ReadUntil(const std::function<bool(const HW::WasspOutput&)>& done, std::uint32_t ms = kWaitMs) {
        return host_->ReadUntil(*output_, ms, done);
    }
    // The first notification of code 2 or 3 after the n-th one seen.
    std::optional<HW::NotificationSeen> Outcome(std::size_t after) {
        std::optional<HW::NotificationSeen> found;
        ReadUntil([&](const HW::WasspOutput& o) {
            // "after" is the number of notifications before the command, hence the index of the
            // first new one. Starting there keeps the outcome of an earlier step from being taken
            // for this one.
            for (std::size_t k = after; k < o.Notifications().size(); ++k)
                if (o.Notifications()[k].code == 2 || o.Notifications()[k].code == 3) {
                    found = o.Notifications()[k];
                    return true;
                }
            return false;
        });
        // Empty when no outcome came within the time.
        return found;
    }

    int index_ = 0;
    std::unique_ptr<HW::WasspHost> host_;
    std::unique_ptr<Subprocess> sim_;
    std::unique_ptr<HW::WasspOutput> output_;
    // Kept because Start changes its own copy of the play options, and the tests need the path
    // later.
    std::string record_;
};

TEST_F(WasspDriverTest, SubscribesReadsTheSettingsAndAppliesHostChanges) {
    HW::PlayOptions play;
    play.ticks = 100;
    // One answer per command, in the order of the three steps below.
    play.answers = "accept,refuse,partial";
    Start(play);
    ASSERT_TRUE(ReadUntil(HasFiveRows)) << host_->Logs();

    // The subscription and the status request, byte for byte.
    std::vector<Received> record = ReadRecord(record_);
    // Stops the test before record[0] and record[1] are read from a list that is too short.
    ASSERT_GE(record.size(), 2u);
    W::MessageRequest subscription;
    // The ids stand in the order in which the driver asks for them; another order would break the
    // comparison of the bytes.
    subscription.ids = {"SIDEDATA", "PING_REQ", "RAW_SENS", "PPSSTATS", "SONASTAT", "BATHYRAW"};
    EXPECT_EQ(record[0].bytes, W::Build(subscription));
    EXPECT_EQ(record[0].bytes.size(), 124u);
    EXPECT_EQ(record[1].bytes, Orv::RemoteDriverControl::WasspS3DeviceControl::BuildStatusRequest());

    const HW::NotificationSeen settings = *output_->Last("Updated settings");
    EXPECT_EQ(settings.connectionState, 2);
    EXPECT_EQ(RowValue(settings, HW::kRangeRow), 100);
    EXPECT_EQ(RowValue(settings, HW::kPingModeRow), 1);
    EXPECT_EQ(RowValue(settings, HW::kRangeModeRow), 0);
    EXPECT_EQ(RowValue(settings, HW::kPowerModeRow), 1);
    EXPECT_EQ(RowValue(settings, HW::kPowerLevelRow), 10);

    // A refused range leaves the last accepted one: 300 is declined and the row stays at 250. A
    // partly declined command still counts as applied, with code 2 and the new 400, and differs
    // from a full success by its log line.
    struct Step {
        std::int32_t range;
        std::int32_t code;
        std::int32_t rangeAfter;
        std::vector<std::string> texts;
    } steps[] = {
        {250, 2, 250, {}},
        {300, 3, 250, {"Command was declined by the device"}},
        {400, 2, 400, {"Command was partially declined by the device"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.range);
        // Counted before the command goes out; counted afterwards, a quick outcome could already
        // be included and would be missed.
        const std::size_t before = output_->Notifications().size();
        ASSERT_TRUE(host_->SendDeviceCommand(HW::ChangeCommand({{HW::kRangeRow, s.range}}), kWaitMs));
        const auto outcome = Outcome(before);
        ASSERT_TRUE(outcome.has_value()) << host_->Logs();
        EXPECT_EQ(outcome->code, s.code);
        EXPECT_EQ(RowValue(*outcome, HW::kRangeRow), s.rangeAfter);
        // Block 98 holds the newest notification: the declined line, made
        // in the same pass as the outcome, is read from the driver's log.
        const std::string logs = host_->Logs();
        for (const std::string& text : s.texts) EXPECT_NE(logs.find("ERROR  : " + text), std::string::npos) << text;
    }
    // First and last place being equal means that the line is there once: the refused step logged
    // it, the partly declined one did not.
    EXPECT_EQ(host_->Logs().find("ERROR  : Command was declined by the device"),
              host_->Logs().rfind("ERROR  : Command was declined by the device"));
    // Read anew, because the simulator has added the three commands since the first reading.
    record = ReadRecord(record_);
    std::vector<Received> commands;
    // The status request is a PING_REQ too. Its status word is 2, while a command has 1 in the low
    // byte and flags above it, so the mask tells them apart.
    for (const Received& r : record)
        if (r.id == "PING_REQ" && (r.statusWord & 0xFF) == 1) commands.push_back(r);
    // Three steps, three commands: the refused one was not sent a second time.
    ASSERT_EQ(commands.size(), 3u);
    for (const Received& c : commands) {
        EXPECT_EQ(c.statusWord, 1u | W::kAllPingRequestFlags);
        EXPECT_EQ(c.bytes.size(), 96u);
    }
    float range = 0;
    // The range is a float at byte 36. It is copied out because a byte buffer must not be read
    // through a float pointer.
    std::memcpy(&range, commands[2].bytes.data() + 36, sizeof range);
    EXPECT_EQ(range, 400.0f);
    EXPECT_EQ(output_->NotificationBlocks(), 1);
}

TEST_F(WasspDriverTest, EveryKindReachesItsBlockUnderItsChannelName) {
    HW::PlayOptions play;
    play.ticks = 20;
    play.rate = 10;
    Start(play);
    // Waits until all kinds have arrived, since they come in separate messages. Seven navigation
    // values are the channels 4 to 9 and 17 checked below.
    ASSERT_TRUE(ReadUntil([](const HW::WasspOutput& o) {
        const auto& s = o.Summary();
        return s.pings.size() >= 5 && !s.positions.empty() && !s.motion.empty() && !s.timetags.empty() &&
               o.SidescanLines() > 0 && s.navigation.size() >= 7;
    })) << host_->Logs();
    const auto& s = output_->Summary();
    EXPECT_EQ(*s.BeamCounts().begin(), 256);
    EXPECT_NEAR(s.positions.back().latitude, -41.3, 0.01);
    EXPECT_NEAR(s.positions.back().longitude, 174.8, 0.01);
    EXPECT_NEAR(s.motion.back().roll, 1.5, 1e-6);
    EXPECT_NEAR(s.motion.back().pitch, -0.75, 1e-6);
    ASSERT_TRUE(s.Heading().has_value());
    // Heading, the PPS frequency and status, the sonar's temperatures and sound velocity.
    std::map<std::int32_t, double> values;
    // Looking up a channel that did not come gives 0, which fails the comparisons with the sonar's
    // values.
    for (const auto& [id, n] : s.navigation) values[id] = n.value;
    EXPECT_NEAR(values[5], 1.0, 1e-9);     // PPS_FREQ
    EXPECT_NEAR(values[6], 6.0, 1e-9);     // PPS_STATUS
    EXPECT_NEAR(values[7], 12.25, 1e-6);   // TD_TEMP
    EXPECT_NEAR(values[8], 1500.5, 1e-3);  // SOUND_VELO
    EXPECT_NEAR(values[9], 31.5, 1e-6);    // SYS_TEMP
    EXPECT_NEAR(values[17], values[4], 1e-6) << "PASHR and HDT carry one heading";
    EXPECT_NE(s.timetags.back().text.find("PPSSTATS message. PPS timestamp: "), std::string::npos);
}

// Both passes differ in one option, the use of the message time. The fixed PPS time lies in June
// 2025, so the year of a ping tells which clock it was stamped from.
TEST_F(WasspDriverTest, APingCarriesTheSonarsTimeOnlyWithUtcAndAValidPps) {
    // The third field is the day of the week, so 17 is the day of the month.
    const SYSTEMTIME fixed{2025, 6, 0, 17, 8, 30, 45, 125};
    for (const bool utc : {false, true}) {
        SCOPED_TRACE(utc);
        // The process id and the flag in the name keep parallel runs and the two passes from
        // sharing one PPS control.
        Orv::Platform::PpsControl pps("orvt_" + std::to_string(getpid()) + "_wassp_pps_" + std::to_string(utc));
        // Set before the driver starts, so that even the first ping meets the fixed time.
        pps.SetFixedTime(fixed);
        HW::PlayOptions play;
        play.ticks = 10;
        HW::HostOptionsWassp options;
        options.useMessageTime = utc;
        options.ppsControl = pps.Name();
        Start(play, options);
        ASSERT_TRUE(ReadUntil([](const HW::WasspOutput& o) { return !o.Summary().pings.empty(); })) << host_->Logs();
        const SYSTEMTIME t = output_->Summary().pings.back().time;
        const std::time_t now = std::time(nullptr);
        std::tm today{};
        gmtime_r(&now, &today);
        if (utc) {
            EXPECT_EQ(t.wYear, today.tm_year + 1900) << "the sonar's own time";
        } else {
            EXPECT_EQ(t.wYear, 2025) << "the time of arrival, which the providers take from the PPS time";
            EXPECT_EQ(t.wDay, 17);
        }
        // The exit code is checked here because TearDown skips a host that has been reset. Both
        // processes are let go before the next pass starts its own.
        EXPECT_EQ(host_->Finish(kWaitMs), std::optional<int>(0));
        host_.reset();
        sim_.reset();
    }
}

TEST_F(WasspDriverTest, AfterADroppedLinkAndAResetItSubscribesAgainWithOneBlockAndFiveRows) {
    HW::PlayOptions play;
    play.ticks = 60;
    play.rate = 10;
    play.dropAfter = 5;
    Start(play);
    // The link drops after ping 5 in the middle of a message; the driver
    // reconnects and reads the settings again. (Block 98 holds the newest
    // notification only: the loss and the new connection, made in one pass,
    // may be overwritten before the host reads them.)
    ASSERT_TRUE(ReadUntil([](const HW::WasspOutput& o) {
        // One full set of rows belongs to each connection, so the second proves that the settings
        // were read again after the drop.
        int updates = 0;
        for (const auto& n : o.Notifications()) updates += n.text == "Updated settings" && n.rows.size() == 5;
        return updates >= 2;
    })) << host_->Logs();
    EXPECT_NE(host_->Logs().find("lost. Trying to reconnect"), std::string::npos);
    // Ping 9 lies beyond the drop after ping 5, so it can have come over the new connection only.
    ASSERT_TRUE(ReadUntil([](const HW::WasspOutput& o) { return o.Summary().PingNumbers().count(9) > 0; }))
        << host_->Logs();
    // Counted before the reset below, which subscribes once more. Two connections give two
    // subscriptions and two status requests, the latter known by the status word 2.
    std::size_t subscriptions = 0, requests = 0;
    for (const Received& r : ReadRecord(record_)) {
        subscriptions += r.id == "MSG_REQ_";
        requests += r.id == "PING_REQ" && r.statusWord == 2;
    }
    EXPECT_EQ(subscriptions, 2u);
    EXPECT_EQ(requests, 2u);
    EXPECT_EQ(output_->NotificationBlocks(), 1);

    // A reset builds the connection anew: subscribed and read again, still one block.
    const std::size_t before = output_->Notifications().size();
    ASSERT_TRUE(host_->Host().Send(Orv::HostLink::CMD_RESET, kWaitMs));
    ASSERT_TRUE(ReadUntil([&](const HW::WasspOutput& o) {
        for (std::size_t k = before; k < o.Notifications().size(); ++k)
            if (o.Notifications()[k].text == "Updated settings" && o.Notifications()[k].rows.size() == 5) return true;
        return false;
    })) << host_->Logs();
    EXPECT_EQ(output_->NotificationBlocks(), 1);
    EXPECT_EQ(output_->Last("Updated settings")->rows.size(), 5u);

    // The drop cuts a message in half. Had its first part been kept and joined to bytes of the
    // next connection, a wrong size or an unknown id would be logged.
    const std::string logs = host_->Logs();
    EXPECT_EQ(logs.find("Invalid data size"), std::string::npos) << "no message glued from two connections";
    EXPECT_EQ(logs.find("unknown id"), std::string::npos);
}

TEST_F(WasspDriverTest, BadInputIsLoggedAndTheGoodMessagesAfterItArrive) {
    HW::PlayOptions play;
    play.ticks = 24;
    play.rate = 10;
    play.badEvery = 2;
    Start(play);
    // Ping 24 belongs to the last of the 24 ticks, so the earlier pings have had their chance to
    // arrive when they are counted.
    ASSERT_TRUE(ReadUntil([](const HW::WasspOutput& o) { return o.Summary().PingNumbers().count(24) > 0; }))
        << host_->Logs();
    const std::set<std::int32_t> pings = output_->Summary().PingNumbers();
    for (const std::int32_t after : {2, 4, 6, 8, 10, 12}) EXPECT_TRUE(pings.count(after)) << "ping " << after;
    // A GGA without a fix is no position at 0/0, a heading of 1e307 none at all.
    const auto& s = output_->Summary();
    // Without this check the loop below would pass on an empty list.
    ASSERT_FALSE(s.positions.empty());
    for (const auto& p : s.positions) EXPECT_NEAR(p.latitude, -41.3, 0.01) << "a position the sonar did not fix";
    ASSERT_TRUE(s.Heading().has_value());
    EXPECT_LE(std::abs(s.Heading()->value), 360.0);
    // Both channels carry a heading, one from PASHR and one from HDT, and either may be absent
    // here; one that is present has to be a possible angle.
    for (const std::int32_t heading : {4, 17})
        if (s.navigation.count(heading)) {
            EXPECT_LE(std::abs(s.navigation.at(heading).value), 360.0) << heading;
        }
    const std::string logs = host_->Logs();
    // The two message lengths probe both ends: 3 bytes is less than a header, and 2147483632 is 16
    // below 2^31, so adding 16 or more to it overflows a signed 32-bit number.
    for (const char* line : {"Invalid data size to parse SonarStatus", "Invalid data size to parse RawBathyData",
                             "unknown id 'NOTKNOWN'",
                             "Received 20 bytes data to parse that was too small to contain the message header",
                             "states a message length of 2147483632 bytes", "states a message length of 3 bytes",
                             "RAW_SENS line skipped: its HDT heading '1e307' is no angle within +-360 degrees"})
        EXPECT_NE(logs.find(line), std::string::npos) << line << "\n" << logs;
    // The driver must outlive all of the bad input, not just log it.
    EXPECT_FALSE(host_->Host().DriverEnded());
}

}  // namespace
