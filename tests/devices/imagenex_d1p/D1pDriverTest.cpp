// The D1P handler end to end: this process plays the host (the host
// simulator's D1P library) and the sonar (a loopback UDP socket sending
// datagrams of the builder, or orv-device-sim --device d1p) for the real
// orv-driver IMAGENEX_D1P.

#include "driver/channels/MultibeamChannel.h"
#include "driver/ipc/HostLinkNames.h"
#include "driver/ipc/IpcBuffer.h"
#include "driver/ipc/MultiIPCBuffer.h"
#include "foundation/time/OrvTimeConversions.h"
#include "foundation/settings/OrvRegistry.h"
#include "platform/Pps.h"
#include "tests/platform/CrossProcess.h"
#include "tools/d1p_builder/D1pBuilder.h"
#include "tools/host_sim/d1p/D1pDemo.h"
#include "tools/host_sim/kmall/KmallDemo.h"
#include "tools/host_sim/kmall/KmallOutput.h"
#include "tools/host_sim/lib/BlockBuilders.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace Orv::Tools::D1pBuilder;
using namespace Orv::HostLink;
namespace D1p = Orv::HostSim::D1p;
namespace Kmall = Orv::HostSim::Kmall;

namespace {

constexpr std::uint32_t kWaitMs = 20000;

SYSTEMTIME Time(int h, int mi, int s, int ms) {
    SYSTEMTIME t{};
    t.wYear = 2026;
    t.wMonth = 12;
    t.wDay = 15;
    t.wHour = static_cast<std::uint16_t>(h);
    t.wMinute = static_cast<std::uint16_t>(mi);
    t.wSecond = static_cast<std::uint16_t>(s);
    t.wMilliseconds = static_cast<std::uint16_t>(ms);
    return t;
}
std::string Text(const SYSTEMTIME& t) { return t.wYear ? FormatDateTime(t, 3) : "no time"; }

// A position's time of day as the position channel dates it: on the day that
// puts it within half a day of the system clock, whatever date it came with.
std::string OnTheDayNearNow(int hour, int minute, int second, int ms) {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto time = [&](days offset) {
        return floor<days>(now) + offset + hours(hour) + minutes(minute) + seconds(second) + milliseconds(ms);
    };
    auto best = time(days(0));
    for (const days offset : {days(-1), days(1)})
        if (abs(time(offset) - now) < abs(best - now)) best = time(offset);
    const year_month_day date(floor<days>(best));
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d.%03d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), hour, minute, second, ms);
    return text;
}

const std::string kStamp = TimeText(2026, 12, 15, 12, 0, 0, 500);

// A ping of 8 beams; with `gga` and the other lines in its external section.
Bytes Ping(std::int32_t number, bool gga = true, std::uint8_t head = 0) {
    Datagram d;
    d.sonarType = head;
    d.pingNumber = number;
    d.timeText = TimeText(2026, 12, 15, 12, 0, 0, 123);
    d.beams.assign(8, Beam{15.0f, 3, 1, 0});
    SensorSection s;
    if (gga) s.position.push_back(SensorLine(kStamp, GgaSentence("GN", "120000.400", 52.5, 4.9, 4, 11, 1.0, 45.0)));
    s.position.push_back(SensorLine(kStamp, ZdaSentence("GP", "120000.00", 15, 12, 2026)));
    s.motion.push_back(SensorLine(kStamp, MotionString(0.25, 1.5, -0.75)));
    s.heading.push_back(SensorLine(kStamp, HdtSentence("HE", 88.5)));
    d.external = s;
    return Build(d);
}

// A ping whose heading and motion lines are given as sent.
Bytes PingWithLines(std::int32_t number, const std::string& heading, const std::string& motion) {
    Datagram d;
    d.pingNumber = number;
    d.timeText = TimeText(2026, 12, 15, 12, 0, 0, 123);
    d.beams.assign(8, Beam{15.0f, 3, 1, 0});
    SensorSection s;
    s.motion.push_back(SensorLine(kStamp, motion));
    s.heading.push_back(SensorLine(kStamp, heading));
    d.external = s;
    return Build(d);
}

class Sonar {
public:
    Sonar() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~Sonar() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool Send(const Bytes& b, std::uint16_t port) const {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        return ::sendto(fd_, b.data(), b.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
               static_cast<ssize_t>(b.size());
    }

private:
    int fd_;
};

struct PingRead {
    bool present = false;
    MultibeamPingHeader header{};
    SYSTEMTIME blockTime{};
};

class D1pDriverTest : public ::testing::Test {
protected:
    D1pDriverTest() : pps_(OrvTest::UniqueName("pps")) { pps_.SetFixedTime(kPps); }
    ~D1pDriverTest() override {
        if (host_) host_->Finish(kWaitMs);
    }

    void StartDriver(bool utc, int heads = 1, long logLevel = 0) {
        D1p::HostOptionsD1p options;
        options.useMessageTime = utc;
        options.heads = heads;
        options.ppsControl = pps_.Name();
        options.linkIndex = 40 + link_++;
        host_ = std::make_unique<D1p::D1pHost>(ORV_DRIVER_EXE, options);
        if (logLevel) {
            ::setenv("ORV_REGISTRY_PATH", host_->RegistryPath().c_str(), 1);
            CORVRegistry settings((std::string("orv-driver\\") + D1p::kDriverName).c_str(), 2, 3);
            settings.Write("Log level", logLevel);
        }
        std::string error;
        ASSERT_TRUE(host_->Start(kWaitMs, error)) << error;
    }

    // Block 55 of system k (0 the first).
    PingRead Newest(int system = 0) {
        PingRead read;
        host_->WithOutput([&](CIpcBuffer& output) {
            const Orv::MultiIPCBuffer& b = output.Buffer();
            int seen = 0;
            for (int i = 0; i < b.GetBlockCount(); ++i) {
                if (b.GetBlockType(i) != CDrvInputMultibeamX::kBlockType || seen++ != system) continue;
                if (b.GetRecordCount(i) < 1) return;
                std::memcpy(&read.header, b.GetRecordPointer(i, b.GetNewestRecordIndex(i)), sizeof read.header);
                output.GetBlockTime(i + 1, read.blockTime);
                read.present = true;
            }
        });
        return read;
    }
    bool WaitForPing(std::int32_t number, int system = 0) {
        return OrvTest::WaitUntil([&] { return Newest(system).header.pingNumber == number; },
                                  std::chrono::milliseconds(kWaitMs));
    }
    Kmall::KmallSummary Read() {
        Kmall::KmallOutput output(host_->Definitions());
        host_->ReadOutput(output);
        return output.Summary();
    }
    // Ends the driver and gives its log.
    std::string FinishAndLogs() {
        EXPECT_EQ(host_->Finish(kWaitMs), 0);
        const std::string logs = host_->Logs();
        host_.reset();
        return logs;
    }

    const SYSTEMTIME kPps = Time(10, 0, 0, 0);
    static inline int link_ = 0;
    OrvTest::Watchdog watchdog_{240};
    Orv::Platform::PpsControl pps_;
    std::unique_ptr<D1p::D1pHost> host_;
    Sonar sonar_;
};

TEST_F(D1pDriverTest, APingWithItsSensorLinesFillsEveryBlockAndOnlyAGgaReportsNewData) {
    StartDriver(false);
    ASSERT_TRUE(sonar_.Send(Ping(1), host_->Port()));
    EXPECT_TRUE(host_->Host().WaitForUpdate(kWaitMs));
    ASSERT_TRUE(WaitForPing(1));
    const PingRead ping = Newest();
    EXPECT_EQ(ping.header.beamCount, 8);
    // Without "UTC": the PPS time the loop read, flag 0.
    EXPECT_EQ(Text(ping.header.time), Text(kPps));
    EXPECT_EQ(ping.header.pingFlags, 0);

    const Kmall::KmallSummary s = Read();
    ASSERT_EQ(s.positions.size(), 1u);
    EXPECT_NEAR(s.positions[0].latitude, 52.5, 1e-6);
    EXPECT_NEAR(s.positions[0].height, 46.0, 1e-6);
    EXPECT_EQ(s.positions[0].fixQuality, 4);
    ASSERT_FALSE(s.motion.empty());
    EXPECT_NEAR(s.motion.back().roll, 1.5, 1e-6);
    ASSERT_TRUE(s.Heading());
    EXPECT_NEAR(s.Heading()->value, 88.5, 1e-6);
    ASSERT_EQ(s.timetags.size(), 1u);
    EXPECT_EQ(s.timetags[0].text.rfind("$GPZDA,120000.00", 0), 0u) << s.timetags[0].text;
    // Altitude and sound velocity reached their definitions too.
    EXPECT_EQ(s.navigation.size(), 3u);

    // Without a GGA: the ping is written, the pass reports nothing.
    ASSERT_TRUE(sonar_.Send(Ping(2, false), host_->Port()));
    ASSERT_TRUE(WaitForPing(2));
    EXPECT_FALSE(host_->Host().WaitForUpdate(500));

    // 1023 bytes as nTotalBytes says: ignored; the next one arrives.
    Bytes small = Ping(3);
    small.resize(1023);
    small[4] = 0xFF;
    small[5] = 0x03;
    small[6] = small[7] = 0;
    ASSERT_TRUE(sonar_.Send(small, host_->Port()));
    ASSERT_TRUE(sonar_.Send(Ping(4), host_->Port()));
    ASSERT_TRUE(WaitForPing(4));
    EXPECT_NE(FinishAndLogs().find("Datagram dropped: 1023 bytes, fewer than 1024"), std::string::npos);
}

// Headings and attitudes that could not be read or cannot be true: the
// ping goes out, the angle does not (never as 0), and the log says why once.
TEST_F(D1pDriverTest, AnglesThatCannotBeTrueAreNotPublishedAndSaidOnce) {
    StartDriver(false);
    ASSERT_TRUE(sonar_.Send(Ping(1), host_->Port()));
    ASSERT_TRUE(WaitForPing(1));
    const std::string goodMotion = MotionString(0.25, 1.5, -0.75);
    struct Case {
        std::string heading, motion;
    };
    const std::vector<Case> cases = {
        {"$HEHDT,1e307,T", goodMotion},  {"$HEHDT,inf,T", goodMotion},   {"$HEHDT,nan,T", goodMotion},
        {"$HEHDT,0x10,T", goodMotion},   {"$HEHDT,1e999,T", goodMotion}, {"$HEHDT,-360.01,T", goodMotion},
        {HdtSentence("HE", 88.5), ":000000  0025F40000 -0075"},
    };
    std::int32_t number = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading + " " + c.motion);
        const std::string heading = c.heading.find('*') == std::string::npos ? WithChecksum(c.heading) : c.heading;
        ASSERT_TRUE(sonar_.Send(PingWithLines(++number, heading, c.motion), host_->Port()));
        ASSERT_TRUE(WaitForPing(number));
        const Kmall::KmallSummary s = Read();
        ASSERT_TRUE(s.Heading());
        EXPECT_NEAR(s.Heading()->value, 88.5, 1e-6);
        for (const auto& m : s.motion) EXPECT_NEAR(m.roll, 1.5, 1e-6);
    }
    const std::string logs = FinishAndLogs();
    const std::string said = "External sensor line skipped: heading 1e307 is no angle within +-360 degrees";
    const std::size_t at = logs.find(said);
    EXPECT_NE(at, std::string::npos) << logs;
    EXPECT_EQ(logs.find("is no angle within", at + said.size()), std::string::npos) << "said once";
}

TEST_F(D1pDriverTest, WithUtcAndAValidPpsThePingCarriesItsOwnTime) {
    StartDriver(true);
    ASSERT_TRUE(sonar_.Send(Ping(1), host_->Port()));
    ASSERT_TRUE(WaitForPing(1));
    const PingRead ping = Newest();
    EXPECT_EQ(Text(ping.header.time), "2026-12-15 12:00:00.123");
    EXPECT_EQ(ping.header.pingFlags, 2);
    const Kmall::KmallSummary s = Read();
    ASSERT_EQ(s.positions.size(), 1u);
    EXPECT_EQ(Text(s.positions[0].time), OnTheDayNearNow(12, 0, 0, 400));
}

// The header dump line of a ping number: the log shows each datagram framed.
std::string DumpedPing(std::int32_t number) {
    char line[64];
    std::snprintf(line, sizeof line, "nPingNumber                    %10d", number);
    return line;
}

// What one UDP datagram holds, framed on "D1P" and a zero byte 3: the bytes
// ahead of a datagram's start are dropped, every datagram behind is
// published, and one whose byte 3 is not 0 is no datagram start. (The order
// of publication, one ping a pass, is the handler test's.)
TEST_F(D1pDriverTest, FramingWithinOneUdpDatagram) {
    StartDriver(false, 2, 2);
    const auto join = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const Bytes junk(33, 0xA5);
    // "D1P" with byte 3 = 1 and a length field, ahead of the real start.
    const Bytes falseStart = {'D', '1', 'P', 1, 0x40, 0, 0, 0};
    struct Case {
        const char* name;
        Bytes bytes;
        std::int32_t last;  // the ping published last; 0: none
    };
    const std::vector<Case> cases = {
        {"33 junk bytes before a datagram", join({junk, Ping(1)}), 1},
        {"two datagrams", join({Ping(2), Ping(3)}), 3},
        {"junk, a false start, junk and three datagrams", join({junk, falseStart, junk, Ping(4), Ping(5), Ping(6)}),
         6},
        {"byte 3 is 1", Ping(7, true, 1), 0},
        {"a datagram whose byte 3 is 1 before one whose byte 3 is 0", join({Ping(8, true, 1), Ping(9)}), 9},
    };
    std::int32_t marker = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(sonar_.Send(c.bytes, host_->Port()));
        if (c.last != 0) {
            EXPECT_TRUE(WaitForPing(c.last));
        } else {
            // Nothing to wait for: a ping behind it shows it was passed by.
            ASSERT_TRUE(sonar_.Send(Ping(++marker), host_->Port()));
            EXPECT_TRUE(WaitForPing(marker));
        }
        // The second head hears of no datagram.
        EXPECT_EQ(Newest(1).header.pingNumber, 0);
    }
    const std::string logs = FinishAndLogs();
    for (const std::int32_t number : {1, 2, 3, 4, 5, 6, 9}) EXPECT_NE(logs.find(DumpedPing(number)), std::string::npos) << number;
    for (const std::int32_t number : {7, 8}) EXPECT_EQ(logs.find(DumpedPing(number)), std::string::npos) << number;
    EXPECT_NE(logs.find("33 bytes ahead of a datagram's start dropped"), std::string::npos);
    EXPECT_NE(logs.find("bytes without a datagram start (\"D1P\" and a zero byte 3)"), std::string::npos);
}

// Over loopback: a ping split over two UDP datagrams of its sender arrives;
// one whose continuation comes from another sender, or does not end where
// the ping does, is dropped with one line, and the stream goes on.
TEST_F(D1pDriverTest, ASplitDatagramIsCompletedOnlyByItsOwnContinuation) {
    StartDriver(false, 1, 2);  // the header dump shows each datagram decoded
    Sonar stranger;
    const Bytes ping = Ping(1008);
    const Bytes head(ping.begin(), ping.begin() + 700);
    const Bytes tail(ping.begin() + 700, ping.end());
    ASSERT_TRUE(sonar_.Send(head, host_->Port()));
    ASSERT_TRUE(sonar_.Send(tail, host_->Port()));
    ASSERT_TRUE(WaitForPing(1008));

    ASSERT_TRUE(sonar_.Send(Ping(2), host_->Port()));
    ASSERT_TRUE(WaitForPing(2));
    // Another sender's bytes do not continue it.
    ASSERT_TRUE(sonar_.Send(head, host_->Port()));
    ASSERT_TRUE(stranger.Send(tail, host_->Port()));
    ASSERT_TRUE(sonar_.Send(Ping(3), host_->Port()));
    ASSERT_TRUE(WaitForPing(3));
    // 700 bytes of a ping and 1386 unrelated ones of its sender.
    ASSERT_TRUE(sonar_.Send(head, host_->Port()));
    ASSERT_TRUE(sonar_.Send(Bytes(1386, 0x5A), host_->Port()));
    ASSERT_TRUE(sonar_.Send(Ping(4), host_->Port()));
    ASSERT_TRUE(WaitForPing(4));

    const std::string logs = FinishAndLogs();
    std::size_t decoded = 0;
    for (std::size_t at = logs.find(DumpedPing(1008)); at != std::string::npos; at = logs.find(DumpedPing(1008), at + 1))
        ++decoded;
    EXPECT_EQ(decoded, 1u) << "only the ping its own continuation completed";
    EXPECT_NE(logs.find("Datagram dropped: 700 bytes of an incomplete datagram from 127.0.0.1:"), std::string::npos)
        << logs;
    EXPECT_NE(logs.find("Datagram dropped: 700 bytes of an incomplete datagram lacked " +
                        std::to_string(ping.size() - 700) + ", and the next 1386 bytes do not end there"),
              std::string::npos)
        << logs;
    EXPECT_EQ(logs.find("without a datagram start"), std::string::npos) << "one line a refusal";
}

TEST_F(D1pDriverTest, TheHeaderDumpIsWrittenAtLevelTwo) {
    StartDriver(false, 1, 2);
    ASSERT_TRUE(sonar_.Send(Ping(2), host_->Port()));
    ASSERT_TRUE(WaitForPing(2));
    const std::string logs = FinishAndLogs();
    for (const char* line : {"------------- Ping Header -------------", "nSonarType                          0",
                             "nBeamCount                          8",
                             "DDMMYYYYHHMMSSmmm(h)           15-12-2026 12:00:00.123 (0)",
                             "nByteOffetToProfileData             1024, Length 80",
                             "fSoundVelo                       1500.000", "nPingNumber                             2",
                             "cBeamformingProgramVersion     D1P beamformer 1.0",
                             "cStatusByte1..8:               4 0 0 0 0 0 0 0"})
        EXPECT_NE(logs.find(line), std::string::npos) << line;
}

TEST_F(D1pDriverTest, BadDatagramsBetweenGoodOnesAreLoggedAndEveryGoodOneArrives) {
    StartDriver(false);
    D1p::PlayOptions play;
    play.pings = 14;
    play.rate = 10;
    play.badEvery = 1;
    play.beams = 64;
    std::set<std::int32_t> seen;
    {
        Kmall::Subprocess sim(D1p::DeviceSimCommand(ORV_DEVICE_SIM_EXE, host_->Port(), play), true);
        while (sim.Running()) {
            host_->Host().WaitForUpdate(20);
            seen.insert(Newest().header.pingNumber);
        }
        EXPECT_EQ(sim.Wait(0), 0);
    }
    OrvTest::WaitUntil([&] {
        seen.insert(Newest().header.pingNumber);
        return seen.count(14) == 1;
    });
    for (std::int32_t n = 1; n <= 14; ++n) EXPECT_EQ(seen.count(n), 1u) << "ping " << n;
    const std::string logs = FinishAndLogs();
    for (const char* line : {"bytes of an incomplete datagram were cut off", "fewer than 1024",
                             "nTotalBytes 2147483632 outside", "the profile data lies outside the datagram",
                             "the beam records do not fit inside the profile data",
                             "bytes without a datagram start"})
        EXPECT_NE(logs.find(line), std::string::npos) << line;
}

}  // namespace
