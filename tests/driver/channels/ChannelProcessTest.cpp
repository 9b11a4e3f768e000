// The channels end to end: the host simulator's library plays the host in
// this process and starts the channel test driver (channel_driver/), whose
// decoders offer what the test writes into the command buffer. Records are
// found by their observation ids, never by their place in a block.

#include "driver/channels/MotionChannel.h"
#include "driver/channels/NavigationChannel.h"
#include "driver/channels/PositionChannel.h"
#include "driver/channels/RawDataChannel.h"
#include "driver/channels/SidescanChannel.h"
#include "driver/channels/TimeTagChannel.h"
#include "driver/channels/UsblTargetChannel.h"
#include "driver/core/DriverRecords.h"
#include "driver/core/DrvORVFreeBase.h"
#include "driver/ipc/HostLinkNames.h"
#include "driver/ipc/IpcBuffer.h"
#include "driver/ipc/IpcEvent.h"
#include "driver/sidescan/SidescanDevice.h"
#include "driver/sidescan/SidescanLine.h"
#include "foundation/time/OrvTime.h"
#include "foundation/time/OrvTimeConversions.h"
#include "platform/Pps.h"
#include "project/definitions/ObsDef.h"
#include "project/header/HdrList.h"
#include "tests/driver/channels/channel_driver/ChannelStimulus.h"
#include "tests/legacy_geodesy/trafo/GeodeticProject.h"
#include "tests/platform/CrossProcess.h"
#include "tests/support/DriverHostTest.h"
#include "tests/support/MissingFixture.h"
#include "tests/support/ToolOracle.h"
#include "tools/host_sim/lib/BlockBuilders.h"
#include "tools/host_sim/lib/DriverEnvironment.h"
#include "tools/host_sim/lib/HostSession.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

using namespace Orv::HostSim;
using namespace Orv::HostLink;
using namespace ChannelDriver;
using Orv::Platform::PpsControl;
using OrvTest::ShortUniqueName;

namespace {

constexpr std::uint32_t kWaitMs = 20000;  // for what must happen, on a loaded machine
const SYSTEMTIME kPpsTime{2025, 6, 0, 17, 8, 30, 45, 125};

sObsDef Obs(std::int32_t id, std::int32_t type, const std::string& slot, std::int32_t system = 9,
        const std::string& systemName = {}) {
    sObsDef d = ObsDefinition(id, system, type, slot, systemName);
    d.toNodeId = -1;
    return d;
}

template <std::size_t N>
void SetName(char (&field)[N], const std::string& name) {
    std::memset(field, 0, N);
    std::memcpy(field, name.data(), std::min(name.size(), N - 1));
}

CORVTime ToTime(const SYSTEMTIME& t) { return CORVTime(SystemTimeToMjdTime(t)); }
SYSTEMTIME Plus(const SYSTEMTIME& t, double seconds) { return CORVTimeToSystemTime(ToTime(t) + seconds); }

// Equal to the millisecond, the day of the week aside.
bool SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
           a.wMinute == b.wMinute && a.wSecond == b.wSecond && a.wMilliseconds == b.wMilliseconds;
}
std::string Show(const SYSTEMTIME& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond, t.wMilliseconds);
    return text;
}

// A few seconds ago to the millisecond: decoder times stay on their day.
SYSTEMTIME RecentTime() {
    CORVTime now = GetUtcNow() - 5.0;
    now.TruncateSeconds(0.001);
    return CORVTimeToSystemTime(now);
}

class ChannelProcessTest : public ::testing::Test {
protected:
    ChannelProcessTest() : watchdog_(240), pps_(OrvTest::UniqueName("pps")) {
        char folder[] = "/tmp/orv_channel_test_XXXXXX";
        if (mkdtemp(folder)) folder_ = folder;
        pps_.SetFixedTime(kPpsTime);
    }
    ~ChannelProcessTest() override {
        host_.reset();
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }

    // Starts the driver with the definitions (and header entries), sends
    // CMD_INIT and CMD_SETTINGS.
    HostSession& Start(const std::vector<sObsDef>& observations, const std::vector<std::uint8_t>& headers = {},
                       int headerCount = 0) {
        HostOptions options;
        options.driverCommandLine = {ORV_CHANNEL_TEST_DRIVER_EXE, "GEOMETRICS_MFAM"};
        options.environment = DriverEnvironment(folder_, folder_ + "/registry.db", pps_.Name());
        options.environment.insert(options.environment.end(), environment_.begin(), environment_.end());
        host_ = std::make_unique<HostSession>(options);

        BlockDescription blocks;
        blocks.AddSkeleton(DefaultOutputBufferName(host_->Prefix()));
        DriverSettingsRecord settings{};
        settings.timeValue = 250;
        std::strcpy(settings.driverName, "CHANNELS");
        blocks.Block(2).records[1] = Bytes(settings);
        std::vector<std::vector<std::uint8_t>> obs;
        for (const sObsDef& d : observations) obs.push_back(Bytes(d));
        SetRecords(blocks, 4, sizeof(sObsDef), obs);
        SetRecords(blocks, 19, 776, {Zeros(776, 4)});  // system 4 only: positions of system 9 keep their keys
        if (headerCount > 0) {
            SetRecords(blocks, 23, static_cast<std::uint32_t>(headers.size()), {headers});
            blocks.Block(23).recordCount = headerCount;
        }
        SetRecords(blocks, kStimulusBlock, sizeof(ChannelStimulus), {Zeros(sizeof(ChannelStimulus), 0)});
        host_->WriteBlocks(blocks);
        EXPECT_TRUE(host_->Send(CMD_INIT, kWaitMs));
        EXPECT_TRUE(host_->Send(CMD_SETTINGS, kWaitMs));
        return *host_;
    }

    // One pass of the driver with this stimulus; false when it reported no new data.
    bool Pass(const ChannelStimulus& stimulus) {
        CIpcBuffer& commands = host_->CommandBuffer();
        EXPECT_TRUE(commands.Lock());
        EXPECT_EQ(commands.WriteRecord(kStimulusBlock, 1, &stimulus, sizeof stimulus), 1);
        commands.Unlock();
        const int passes = Report().passes;
        if (!host_->Send(CMD_RECORD, kWaitMs)) return false;
        const bool update = host_->WaitForUpdate(kWaitMs);
        EXPECT_EQ(Report().passes, passes + 1);
        return update;
    }

    template <typename F>
    void WithOutput(F f) {
        OrvTest::WithOutput(*host_, f);
    }
    // Numbers (from 1) of the blocks of a type; the lock is held.
    static std::vector<int> BlocksOfType(const CIpcBuffer& output, std::int32_t type) {
        std::vector<int> numbers;
        for (int i = 0; i < output.Buffer().GetBlockCount(); ++i)
            if (output.Buffer().GetBlockType(i) == type) numbers.push_back(i + 1);
        return numbers;
    }
    static int OnlyBlock(const CIpcBuffer& output, std::int32_t type) {
        const std::vector<int> numbers = BlocksOfType(output, type);
        EXPECT_EQ(numbers.size(), 1u) << "blocks of type " << type;
        return numbers.empty() ? 0 : numbers[0];
    }
    // The records the block counts, from slot 0.
    template <class R>
    static std::vector<R> Records(const CIpcBuffer& output, int number) {
        std::vector<R> records;
        if (number <= 0) return records;
        const int count = output.Buffer().GetRecordCount(number - 1);
        for (int i = 0; i < count; ++i) {
            R r{};
            const std::uint8_t* p = output.Buffer().GetRecordPointer(number - 1, i);
            if (p) std::memcpy(static_cast<void*>(&r), p, sizeof r);
            records.push_back(r);
        }
        return records;
    }
    template <class R, class Id>
    static std::optional<R> FindRecord(const std::vector<R>& records, Id id) {
        for (const R& r : records)
            if (id(r)) return r;
        return std::nullopt;
    }
    // The ring block (of `type`) whose records carry the observation id.
    template <class R, class Id>
    static std::vector<R> RingOf(const CIpcBuffer& output, std::int32_t type, Id id) {
        for (const int number : BlocksOfType(output, type)) {
            const std::vector<R> records = Records<R>(output, number);
            if (!records.empty() && id(records[0])) return records;
        }
        return {};
    }
    ChannelDriverReport Report() {
        ChannelDriverReport report{};
        WithOutput([&](CIpcBuffer& output) {
            const int number = OnlyBlock(output, kChannelReportBlockType);
            ASSERT_GT(number, 0);
            ASSERT_EQ(output.ReadRecord(number, 1, &report, sizeof report), 1);
        });
        return report;
    }
    TimeRecord TimeBlock(std::int32_t* count = nullptr) {
        TimeRecord record{};
        WithOutput([&](CIpcBuffer& output) {
            const int number = OnlyBlock(output, 26);
            ASSERT_GT(number, 0);
            if (count) *count = output.Buffer().GetRecordCount(number - 1);
            output.ReadRecord(number, 1, &record, sizeof record);
        });
        return record;
    }
    // Passes grid position i of the table at time t and expects block 35 to
    // hold it as `lonLat` (degrees, from the oracle) with the decoder's height.
    void ExpectGridPositionPublished(std::size_t i, const SYSTEMTIME& t, const std::vector<double>& lonLat);

    void ExpectCleanExit() {
        EXPECT_TRUE(host_->Send(CMD_EXIT, kWaitMs));
        EXPECT_EQ(host_->Link().WaitForExit(kWaitMs), std::optional<int>(0));
    }

    OrvTest::Watchdog watchdog_;
    PpsControl pps_;
    std::string folder_;
    // Further variables of the driver's environment.
    CChildProcess::Environment environment_;
    std::unique_ptr<HostSession> host_;
};

NavStimulus Nav(const std::string& name, const SYSTEMTIME& time, double value, double stdDev, bool valid = true) {
    NavStimulus n{};
    SetName(n.name, name);
    n.time = time;
    n.value = value;
    n.stdDev = stdDev;
    n.valid = valid ? 1 : 0;
    return n;
}

VruStimulus Vru(const std::string& name, const SYSTEMTIME& time, double roll, double pitch, double heave) {
    VruStimulus v{};
    SetName(v.name, name);
    v.time = time;
    v.roll = roll;
    v.pitch = pitch;
    v.heave = heave;
    v.rollStdDev = 0.05;
    v.pitchStdDev = 0.06;
    v.heaveStdDev = 0.07;
    v.has = kHasRoll | kHasPitch | kHasHeave;
    return v;
}

// ---------------------------------------------------------------- navigation and motion

std::vector<sObsDef> NavigationAndMotionDefinitions() {
    sObsDef gyro = Obs(22, 11, "GYRO");
    gyro.toNodeId = 1;  // a bearing with flag 1 keeps no history
    return {Obs(21, 56, "SPEED"), gyro,           Obs(23, 85, "FLAG"),  Obs(24, 56, "SPEED"),
            Obs(25, 59, "TIDE"),  Obs(31, 46, "VRU"), Obs(32, 47, "VRU"), Obs(33, 48, "VRU")};
}

auto NavId(std::int32_t id) {
    return [id](const NavObsRecord& r) { return r.obsId == id; };
}

TEST_F(ChannelProcessTest, NavigationValuesReachBlock11AndTheirRings) {
    Start(NavigationAndMotionDefinitions());
    const ChannelDriverReport registered = Report();
    EXPECT_EQ(registered.inputResults[kInputNavigation], 1);
    EXPECT_EQ(registered.inputResults[kInputMotion], 1);
    EXPECT_EQ(registered.inputResults[kInputPosition], 0);  // no position definition: no block
    WithOutput([&](CIpcBuffer& output) {
        EXPECT_EQ(BlocksOfType(output, 35).size(), 0u);
        // SPEED and FLAG keep a history; the bearing with flag 1 and the tide do not.
        EXPECT_EQ(BlocksOfType(output, 86).size(), 2u);
    });

    const SYSTEMTIME t = RecentTime();
    ChannelStimulus s{};
    s.navCount = 5;
    s.nav[0] = Nav("FLAG", Plus(t, 0.2), 1.7, 0.0);
    s.nav[1] = Nav("GYRO", Plus(t, 0.1), 271.25, 0.2);
    s.nav[2] = Nav("SPEED", t, 3.5, 0.1);
    s.nav[3] = Nav("TIDE", t, 1.0, 0.1, false);  // not valid: never filled, never published
    s.nav[4] = Nav("NOBODY", t, 9.0, 0.1);
    ASSERT_TRUE(Pass(s));
    EXPECT_EQ(Report().navUpdated, 1);

    WithOutput([&](CIpcBuffer& output) {
        const std::vector<NavObsRecord> records = Records<NavObsRecord>(output, OnlyBlock(output, 11));
        ASSERT_EQ(records.size(), 3u);
        const auto speed = FindRecord(records, NavId(21));
        ASSERT_TRUE(speed);
        EXPECT_EQ(speed->value, 3.5);
        EXPECT_EQ(speed->stdDev, 0.1f);
        EXPECT_TRUE(SameTime(speed->time, t)) << Show(speed->time);
        const auto gyro = FindRecord(records, NavId(22));
        ASSERT_TRUE(gyro);
        EXPECT_EQ(gyro->value, 271.25);
        const auto flag = FindRecord(records, NavId(23));
        ASSERT_TRUE(flag);
        EXPECT_EQ(flag->value, 1.0);  // the flag type is clamped to [0, 1]
        // The second SPEED definition was ignored, the invalid tide not published.
        EXPECT_FALSE(FindRecord(records, NavId(24)));
        EXPECT_FALSE(FindRecord(records, NavId(25)));

        const auto speedRing = RingOf<NavObsRecord>(output, 86, NavId(21));
        ASSERT_EQ(speedRing.size(), 1u);
        EXPECT_EQ(speedRing[0].value, 3.5);
        EXPECT_EQ(RingOf<NavObsRecord>(output, 86, NavId(23)).size(), 1u);
        EXPECT_TRUE(RingOf<NavObsRecord>(output, 86, NavId(22)).empty());
    });

    // Only SPEED moves on: its ring grows, the unchanged FLAG is not added again.
    ChannelStimulus next{};
    next.navCount = 1;
    next.nav[0] = Nav("SPEED", Plus(t, 1.0), 4.0, 0.1);
    ASSERT_TRUE(Pass(next));
    WithOutput([&](CIpcBuffer& output) {
        const std::vector<NavObsRecord> records = Records<NavObsRecord>(output, OnlyBlock(output, 11));
        ASSERT_EQ(records.size(), 3u);
        EXPECT_EQ(FindRecord(records, NavId(21))->value, 4.0);
        EXPECT_EQ(FindRecord(records, NavId(22))->value, 271.25);
        const auto speedRing = RingOf<NavObsRecord>(output, 86, NavId(21));
        ASSERT_EQ(speedRing.size(), 2u);
        EXPECT_EQ(speedRing[0].value, 3.5);
        EXPECT_EQ(speedRing[1].value, 4.0);
        EXPECT_EQ(RingOf<NavObsRecord>(output, 86, NavId(23)).size(), 1u);
    });

    // A repeated CMD_SETTINGS reuses the blocks.
    ASSERT_TRUE(host_->Send(CMD_SETTINGS, kWaitMs));
    WithOutput([&](CIpcBuffer& output) {
        EXPECT_EQ(BlocksOfType(output, 11).size(), 1u);
        EXPECT_EQ(BlocksOfType(output, 86).size(), 2u);
        EXPECT_EQ(BlocksOfType(output, 40).size(), 1u);
        EXPECT_EQ(BlocksOfType(output, 49).size(), 1u);
    });
    ExpectCleanExit();
}

TEST_F(ChannelProcessTest, MotionOfOneKeyReachesBlock40AndItsRing) {
    Start(NavigationAndMotionDefinitions());
    const SYSTEMTIME t = RecentTime();
    ChannelStimulus s{};
    s.vruCount = 2;
    s.vru[0] = Vru("VRU", t, 1.5, -0.5, 0.25);
    s.vru[1] = Vru("OTHER", t, 9.0, 9.0, 9.0);  // no definition has this key
    ASSERT_TRUE(Pass(s));
    EXPECT_EQ(Report().vruUpdated, 1);
    auto motionId = [](const VruObsRecord& r) { return r.pitchId == 31; };
    WithOutput([&](CIpcBuffer& output) {
        const std::vector<VruObsRecord> records = Records<VruObsRecord>(output, OnlyBlock(output, 40));
        ASSERT_EQ(records.size(), 1u);
        const VruObsRecord& r = records[0];
        EXPECT_EQ(output.Buffer().GetRecordSize(OnlyBlock(output, 40) - 1), 120u);
        EXPECT_EQ(r.pitchId, 31);
        EXPECT_EQ(r.rollId, 32);
        EXPECT_EQ(r.heaveId, 33);
        EXPECT_EQ(r.roll, 1.5);
        EXPECT_EQ(r.pitch, -0.5);
        EXPECT_EQ(r.heave, 0.25);
        EXPECT_EQ(r.rollStdDev, 0.05f);
        EXPECT_EQ(r.flags, kVruHasHeave | kVruHasRoll | kVruHasPitch);
        EXPECT_TRUE(SameTime(r.time, t)) << Show(r.time);
        const auto ring = RingOf<VruObsRecord>(output, 49, motionId);
        ASSERT_EQ(ring.size(), 1u);
        EXPECT_EQ(ring[0].roll, 1.5);
    });

    // Without heave: heave 0, deviation -1 and no heave flag.
    VruStimulus v = Vru("VRU", Plus(t, 0.5), 2.0, -1.0, 0.0);
    v.has = kHasRoll | kHasPitch;
    s = ChannelStimulus{};
    s.vruCount = 1;
    s.vru[0] = v;
    ASSERT_TRUE(Pass(s));
    WithOutput([&](CIpcBuffer& output) {
        const std::vector<VruObsRecord> records = Records<VruObsRecord>(output, OnlyBlock(output, 40));
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].roll, 2.0);
        EXPECT_EQ(records[0].heave, 0.0);
        EXPECT_EQ(records[0].heaveStdDev, -1.0f);
        EXPECT_EQ(records[0].flags, kVruHasRoll | kVruHasPitch);
        const auto ring = RingOf<VruObsRecord>(output, 49, motionId);
        ASSERT_EQ(ring.size(), 2u);
        EXPECT_EQ(ring[1].roll, 2.0);
    });

    // A pass without motion republishes the record; its ring takes nothing.
    ASSERT_TRUE(Pass(ChannelStimulus{}));
    WithOutput([&](CIpcBuffer& output) {
        EXPECT_EQ(Records<VruObsRecord>(output, OnlyBlock(output, 40)).size(), 1u);
        EXPECT_EQ(RingOf<VruObsRecord>(output, 49, motionId).size(), 2u);
    });
    ExpectCleanExit();
}

// ---------------------------------------------------------------- the time block

TEST_F(ChannelProcessTest, TheTimeBlockCarriesTheNewestObservationTimeAndNothingWithoutOne) {
    Start(NavigationAndMotionDefinitions());
    std::int32_t count = -1;
    TimeBlock(&count);
    EXPECT_EQ(count, 0);

    // Registered channels that no decoder filled write nothing: the pass
    // reports new data, yet the PPS time (set) is not written.
    ASSERT_TRUE(Pass(ChannelStimulus{}));
    ChannelDriverReport report = Report();
    EXPECT_EQ(report.updateIpcBlocks, 1);
    EXPECT_EQ(report.cycleTime.wYear, 0);
    TimeBlock(&count);
    EXPECT_EQ(count, 0);

    const SYSTEMTIME t = RecentTime();
    ChannelStimulus s{};
    s.navCount = 2;
    s.nav[0] = Nav("SPEED", t, 3.0, 0.1);
    s.nav[1] = Nav("GYRO", Plus(t, 0.3), 90.0, 0.1);
    s.vruCount = 1;
    s.vru[0] = Vru("VRU", Plus(t, 0.7), 1.0, 1.0, 1.0);
    ASSERT_TRUE(Pass(s));
    const SYSTEMTIME newest = Plus(t, 0.7);
    TimeRecord record = TimeBlock(&count);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(SameTime(record.time, newest)) << Show(record.time) << " instead of " << Show(newest);
    EXPECT_EQ(record.value, -250);
    EXPECT_TRUE(SameTime(Report().cycleTime, newest));

    // A later pass that republishes older records keeps the newest of them.
    s = ChannelStimulus{};
    s.navCount = 1;
    s.nav[0] = Nav("SPEED", Plus(t, 0.2), 3.1, 0.1);
    ASSERT_TRUE(Pass(s));
    record = TimeBlock();
    EXPECT_TRUE(SameTime(record.time, newest)) << Show(record.time);
    ExpectCleanExit();
}

// ---------------------------------------------------------------- position, USBL target, time tag, raw data

std::vector<sObsDef> PositionDefinitions() {
    return {Obs(41, 30, "GPS"),  Obs(42, 31, "GPS"),  Obs(43, 32, "GPS"), Obs(51, 43, "TGT1"),
            Obs(52, 44, "TGT1"), Obs(53, 45, "TGT1"), Obs(61, 110, "ZDA"), Obs(71, 63, "RAW")};
}

TEST_F(ChannelProcessTest, APositionAUsblTargetATimeTagAndRawPacketsArriveInTheirBlocks) {
    Start(PositionDefinitions());
    const ChannelDriverReport registered = Report();
    EXPECT_EQ(registered.inputResults[kInputPosition], 1);
    EXPECT_EQ(registered.inputResults[kInputUsblTarget], 1);
    EXPECT_EQ(registered.inputResults[kInputTimetag], 1);
    EXPECT_EQ(registered.inputResults[kInputRaw], 1);
    EXPECT_EQ(registered.inputResults[kInputNavigation], 0);
    EXPECT_EQ(registered.inputResults[kInputSidescan], 0);

    const SYSTEMTIME t = RecentTime();
    ChannelStimulus s{};
    s.posCount = 1;
    PosStimulus& p = s.pos[0];
    SetName(p.name, "GPS");
    p.time = t;
    p.fixTime = Plus(t, -0.25);
    p.latitude = 52.125;
    p.longitude = 4.375;
    p.height = 12.5;
    p.latitudeStdDev = 0.3;
    p.longitudeStdDev = 0.4;
    p.heightStdDev = 0.5;
    p.quality = 4;
    p.satelliteCount = 9;
    s.usblCount = 1;
    UsblStimulus& u = s.usbl[0];
    SetName(u.name, "TGT1");
    u.time = Plus(t, 0.5);
    u.dx = 10.5;
    u.dy = -3.25;
    u.dz = 40.0;
    u.quality = 0.75;
    u.value1 = 1.0;
    u.value2 = 2.0;
    u.value3 = 3.0;
    u.dxStdDev = 0.125;
    u.dyStdDev = 0.25;
    u.dzStdDev = 0.5;
    s.timetag.valid = 1;
    s.timetag.time = Plus(t, 0.1);
    s.timetag.latency = 0.25;
    SetName(s.timetag.text, "$GPZDA tag");
    s.rawCount = 2;
    for (int i = 0; i < 2; ++i) {
        RawStimulus& r = s.raw[i];
        SetName(r.name, "RAW");
        r.time = t;
        r.category = 1;
        r.manufacturerId = 3;
        r.deviceId = 5;
        r.packetType = 7;
        r.pingNumber = 100 + i;
        r.dataSize = 10 + 20 * i;
        for (int k = 0; k < r.dataSize; ++k) r.data[k] = static_cast<std::uint8_t>(k + 50 * i);
    }
    ASSERT_TRUE(Pass(s));
    const ChannelDriverReport report = Report();
    EXPECT_EQ(report.posUpdated, 1);
    EXPECT_EQ(report.usblUpdated, 1);
    EXPECT_EQ(report.timetagWritten, 1);
    EXPECT_EQ(report.rawWritten, 1);

    WithOutput([&](CIpcBuffer& output) {
        const std::vector<PosObsRecord> positions = Records<PosObsRecord>(output, OnlyBlock(output, 35));
        ASSERT_EQ(positions.size(), 1u);
        const PosObsRecord& pos = positions[0];
        EXPECT_EQ(pos.latitudeId, 41);
        EXPECT_EQ(pos.longitudeId, 42);
        EXPECT_EQ(pos.heightId, 43);
        EXPECT_EQ(pos.latitude, 52.125);
        EXPECT_EQ(pos.longitude, 4.375);
        EXPECT_EQ(pos.height, 12.5);
        EXPECT_EQ(pos.coordinateKind, 0);
        EXPECT_EQ(pos.fixQuality, 4);
        EXPECT_EQ(pos.satelliteCount, 9);
        EXPECT_NEAR(pos.stdDev3d, std::sqrt(0.5), 1e-6);  // completed from 0.3, 0.4 and 0.5
        EXPECT_TRUE(SameTime(pos.time, t)) << Show(pos.time);
        // The fix time as GPS week and seconds of week from MJD 44244.
        const MjdTime fix = SystemTimeToMjdTime(Plus(t, -0.25));
        EXPECT_EQ(pos.gpsWeek, (fix.day - 44244) / 7);
        EXPECT_NEAR(pos.gpsSeconds, ((fix.day - 44244) % 7) * 86400.0 + fix.seconds, 1e-6);

        const std::vector<UsblObsRecord> targets = Records<UsblObsRecord>(output, OnlyBlock(output, 39));
        ASSERT_EQ(targets.size(), 1u);
        const UsblObsRecord& target = targets[0];
        EXPECT_EQ(target.dxId, 51);
        EXPECT_EQ(target.dyId, 52);
        EXPECT_EQ(target.dzId, 53);
        EXPECT_EQ(target.dx, 10.5);
        EXPECT_EQ(target.dy, -3.25);
        EXPECT_EQ(target.dz, 40.0);
        EXPECT_EQ(target.targetQuality, 0.75f);
        EXPECT_EQ(target.targetValue1, 1.0f);
        EXPECT_EQ(target.targetValue3, 3.0f);
        EXPECT_EQ(target.dzStdDev, 0.5f);
        EXPECT_TRUE(SameTime(target.time, Plus(t, 0.5)));

        const std::vector<TimetagRecord> tags = Records<TimetagRecord>(output, OnlyBlock(output, 115));
        ASSERT_EQ(tags.size(), 1u);
        const TimetagRecord& tag = tags[0];
        EXPECT_EQ(tag.systemId, 9);
        EXPECT_EQ(tag.obsId, 61);
        EXPECT_TRUE(SameTime(tag.messageTime, Plus(t, 0.1)));
        // The PPS time the driver read, moved back by the latency.
        EXPECT_TRUE(SameTime(tag.ppsTime, Plus(kPpsTime, -0.25))) << Show(tag.ppsTime);
        EXPECT_GT(tag.frequency, 0);
        EXPECT_STREQ(tag.text, "$GPZDA tag");

        // Both packets of the pass arrive, in order.
        const int raw = OnlyBlock(output, 73);
        ASSERT_GT(raw, 0);
        ASSERT_EQ(output.Buffer().GetRecordCount(raw - 1), 2);
        for (int i = 0; i < 2; ++i) {
            const std::uint8_t* record = output.Buffer().GetRecordPointer(raw - 1, i);
            ASSERT_NE(record, nullptr);
            RawRecordHeader h{};
            std::memcpy(&h, record, sizeof h);
            EXPECT_EQ(h.obsId, 71);
            EXPECT_EQ(h.pingNumber, 100 + i);
            EXPECT_EQ(h.dataSize, 10 + 20 * i);
            EXPECT_EQ(h.packetType, 7);
            for (int k = 0; k < h.dataSize; ++k)
                ASSERT_EQ(record[sizeof h + static_cast<std::size_t>(k)], static_cast<std::uint8_t>(k + 50 * i));
        }
    });

    // The cycle time of the pass is the USBL target's, the newest observation
    // the update step wrote (the time tag's PPS time is not one of them).
    EXPECT_TRUE(SameTime(TimeBlock().time, Plus(t, 0.5))) << Show(TimeBlock().time);
    ExpectCleanExit();
}

// Each channel that takes the cycle time raises it: whichever carries the
// newest observation of the pass, the time block shows that time.
TEST_F(ChannelProcessTest, EachObservationChannelCanCarryTheNewestTime) {
    std::vector<sObsDef> definitions = NavigationAndMotionDefinitions();
    for (const sObsDef& d : PositionDefinitions()) definitions.push_back(d);
    Start(definitions);
    enum Channel { kNavigation, kMotion, kPosition, kTarget };
    const struct {
        const char* name;
        Channel newest;
    } cases[] = {{"navigation", kNavigation}, {"motion", kMotion}, {"position", kPosition}, {"USBL target", kTarget}};
    const SYSTEMTIME t = RecentTime();
    double pass = 0.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pass += 1.0;  // every pass later than the last, so older records republished do not count
        const auto at = [&](Channel channel) { return Plus(t, pass + (channel == c.newest ? 0.5 : 0.0)); };
        ChannelStimulus s{};
        s.navCount = 1;
        s.nav[0] = Nav("SPEED", at(kNavigation), 3.0, 0.1);
        s.vruCount = 1;
        s.vru[0] = Vru("VRU", at(kMotion), 1.0, 1.0, 1.0);
        s.posCount = 1;
        PosStimulus& p = s.pos[0];
        SetName(p.name, "GPS");
        p.time = p.fixTime = at(kPosition);
        p.latitude = 52.0;
        p.longitude = 4.0;
        p.quality = 4;
        s.usblCount = 1;
        UsblStimulus& u = s.usbl[0];
        SetName(u.name, "TGT1");
        u.time = at(kTarget);
        u.dz = 40.0;
        ASSERT_TRUE(Pass(s));
        EXPECT_TRUE(SameTime(TimeBlock().time, at(c.newest))) << Show(TimeBlock().time);
    }
    ExpectCleanExit();
}

// ---------------------------------------------------------------- grid positions

// The project's header entries as the host sends them in block 23.
std::vector<std::uint8_t> HeaderBytes(const CHdrList& project) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < project.GetCount(); ++i) {
        const sHdrEntry* e = project.GetAt(i);
        AppendHeader(out, e->type, std::span<const std::uint8_t>(e->data.get(), static_cast<std::size_t>(e->size)));
    }
    return out;
}

std::vector<sObsDef> GridPositionDefinitions() {
    sObsDef gyro = Obs(22, 11, "GYRO");
    gyro.toNodeId = 1;
    return {Obs(41, 30, "GPS"), Obs(42, 31, "GPS"), Obs(43, 32, "GPS"), gyro};
}

// Grid positions of the survey datum's UTM zone 31 (ED50), a few degrees
// either side of the central meridian.
constexpr GridStimulus kGridPositions[] = {
    {431234.5, 5801234.25}, {612345.75, 5523456.5}, {298765.25, 6123456.75}, {512345.5, 5950000.0}};

// The shortest text that reads back as the same double.
std::string Exact(double v) {
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed);
    return std::string(text, written.ptr);
}

PosStimulus GridPosition(const SYSTEMTIME& t, double height) {
    PosStimulus p{};
    SetName(p.name, "GPS");
    p.time = t;
    p.fixTime = t;
    p.latitude = -99.0;  // not offered: the decoder has the grid position only
    p.longitude = -99.0;
    p.height = height;
    p.quality = 4;
    return p;
}

const std::string kSurveyUtm = "+proj=tmerc +lat_0=0 +lon_0=3 +k=0.9996 +x_0=500000 +y_0=0 +a=6378388 +rf=297";

// The table's grid positions as PROJ's inverse Transverse Mercator on the
// survey datum gives them: longitude, latitude (degrees) a row.
std::vector<std::vector<double>> GridPositionsThroughCct() {
    std::string input;
    for (const GridStimulus& g : kGridPositions) input += Exact(g.easting) + " " + Exact(g.northing) + " 0 0\n";
    return OrvTest::RunToolOnLines("cct -d 12 -I " + kSurveyUtm, input);
}

void ChannelProcessTest::ExpectGridPositionPublished(std::size_t i, const SYSTEMTIME& t,
                                                     const std::vector<double>& lonLat) {
    ChannelStimulus s{};
    s.posCount = 1;
    s.gridOnly = 1;
    const double height = 10.0 + static_cast<double>(i);
    s.pos[0] = GridPosition(t, height);
    s.grid[0] = kGridPositions[i];
    ASSERT_TRUE(Pass(s));
    EXPECT_EQ(Report().posUpdated, 1);
    WithOutput([&](CIpcBuffer& output) {
        const std::vector<PosObsRecord> positions = Records<PosObsRecord>(output, OnlyBlock(output, 35));
        ASSERT_EQ(positions.size(), 1u);
        // 2e-11 rad in degrees.
        EXPECT_NEAR(positions[0].latitude, lonLat[1], 1.2e-9);
        EXPECT_NEAR(positions[0].longitude, lonLat[0], 1.2e-9);
        EXPECT_EQ(positions[0].height, height);
    });
}

// The driver sets its transformation up from the project the host hands
// it: each grid position reaches block 35 as the latitude and longitude of
// PROJ's inverse Transverse Mercator on the survey datum, with the
// decoder's height, and the gyro's angle correction of the next pass is the
// convergence there that proj -V prints.
TEST_F(ChannelProcessTest, GridPositionsArePublishedConvertedWithTheirConvergence) {
    if (!OrvTest::ToolAvailable("cct") || !OrvTest::ToolAvailable("proj"))
        return OrvTest::SkipOrFailUnderCi("no cct or proj (package proj-bin)");
    const auto geographic = GridPositionsThroughCct();
    ASSERT_EQ(geographic.size(), std::size(kGridPositions));
    std::string lonLat;
    for (const auto& row : geographic) lonLat += Exact(row[0]) + " " + Exact(row[1]) + "\n";
    const auto gammas = OrvTest::RunToolOnLines(
        "{ proj -V " + kSurveyUtm + " | sed -n -e 's/^Convergence.*\\[ *\\([-0-9.]*\\) *\\]/\\1/p'; }", lonLat);
    ASSERT_EQ(gammas.size(), std::size(kGridPositions));

    const CHdrList project = SetupTest::TwoDatumProject();
    Start(GridPositionDefinitions(), HeaderBytes(project), static_cast<int>(project.GetCount()));
    ASSERT_EQ(Report().inputResults[kInputPosition], 1);
    for (std::size_t i = 0; i < std::size(kGridPositions); ++i) {
        SCOPED_TRACE("grid position " + std::to_string(i));
        const SYSTEMTIME t = Plus(RecentTime(), 0.01 * static_cast<double>(i));
        ExpectGridPositionPublished(i, t, geographic[i]);
        if (HasFatalFailure()) return;

        ChannelStimulus heading{};
        heading.navCount = 1;
        heading.nav[0] = Nav("GYRO", Plus(t, 0.005), 90.0, 0.1);
        heading.nav[0].angleCorrected = 1;
        ASSERT_TRUE(Pass(heading));
        WithOutput([&](CIpcBuffer& output) {
            const std::vector<NavObsRecord> records = Records<NavObsRecord>(output, OnlyBlock(output, 11));
            const auto gyro = FindRecord(records, NavId(22));
            ASSERT_TRUE(gyro);
            // The projection's series hold 5e-8 degrees there; proj prints 8 decimals.
            EXPECT_NEAR(gyro->value, 90.0 - gammas[i][0], 5e-8);
            EXPECT_GT(std::fabs(gyro->value - 90.0), 0.01);
        });
    }
    ExpectCleanExit();
}

// Without the project's geodetic records the driver's transformation is
// not set up: a grid position is not published, a geographic one is.
TEST_F(ChannelProcessTest, AnUnsetTransformationPublishesNoGridPosition) {
    Start(GridPositionDefinitions());
    const SYSTEMTIME t = RecentTime();
    ChannelStimulus s{};
    s.posCount = 1;
    s.gridOnly = 1;
    s.pos[0] = GridPosition(t, 10.0);
    s.grid[0] = kGridPositions[0];
    Pass(s);
    WithOutput([&](CIpcBuffer& output) {
        EXPECT_TRUE(Records<PosObsRecord>(output, OnlyBlock(output, 35)).empty());
    });
    ChannelStimulus geographic = s;
    geographic.gridOnly = 0;
    geographic.pos[0].latitude = 52.125;
    geographic.pos[0].longitude = 4.375;
    ASSERT_TRUE(Pass(geographic));
    WithOutput([&](CIpcBuffer& output) {
        const std::vector<PosObsRecord> positions = Records<PosObsRecord>(output, OnlyBlock(output, 35));
        ASSERT_EQ(positions.size(), 1u);
        EXPECT_EQ(positions[0].latitude, 52.125);
    });
    ExpectCleanExit();
}

// Given a chart datum (its vertical reference the manual geoid model of the
// project's "Chart Datum" record), the position channel converts through it,
// with its fall-back: block 35 carries the same latitude and longitude, and
// the decoder's height, as the channel publishes it.
TEST_F(ChannelProcessTest, AChartDatumConvertsGridPositionsWithItsFallBack) {
    if (!OrvTest::ToolAvailable("cct")) return OrvTest::SkipOrFailUnderCi("no cct (package proj-bin)");
    const auto geographic = GridPositionsThroughCct();
    ASSERT_EQ(geographic.size(), std::size(kGridPositions));

    CHdrList project = SetupTest::TwoDatumProject();
    SetupTest::ChartDatum(1, 1000).AddTo(project);
    environment_.emplace_back(kChartDatumVariable, "catalogue");
    Start(GridPositionDefinitions(), HeaderBytes(project), static_cast<int>(project.GetCount()));
    const ChannelDriverReport settings = Report();
    EXPECT_EQ(settings.chartDatumCode, (1000 << 16) | 1);
    EXPECT_EQ(settings.chartDatumStatus, 0);
    for (std::size_t i = 0; i < std::size(kGridPositions); ++i) {
        SCOPED_TRACE("grid position " + std::to_string(i));
        ExpectGridPositionPublished(i, Plus(RecentTime(), 0.01 * static_cast<double>(i)), geographic[i]);
        if (HasFatalFailure()) return;
        EXPECT_EQ(Report().chartConversions, static_cast<std::int32_t>(i + 1));
    }
    ExpectCleanExit();
}

// A chart datum without sides is not set up: nothing of a grid position is
// published.
TEST_F(ChannelProcessTest, AChartDatumWithoutSidesPublishesNoGridPosition) {
    environment_.emplace_back(kChartDatumVariable, "catalogue");
    Start(GridPositionDefinitions());
    EXPECT_EQ(Report().chartDatumCode, 0);
    ChannelStimulus s{};
    s.posCount = 1;
    s.gridOnly = 1;
    s.pos[0] = GridPosition(RecentTime(), 10.0);
    s.grid[0] = kGridPositions[0];
    Pass(s);
    WithOutput([&](CIpcBuffer& output) {
        EXPECT_TRUE(Records<PosObsRecord>(output, OnlyBlock(output, 35)).empty());
    });
    // Not set up: the channel never asks it to convert (it counts those it is asked).
    EXPECT_EQ(Report().chartConversions, 0);
    ExpectCleanExit();
}

// ---------------------------------------------------------------- sidescan

constexpr std::int32_t kSidescanSystem = 7;

// A 173 header with two channels and their 174 descriptors (channel ids 11
// and 12), as the project sends them.
std::vector<std::uint8_t> SidescanHeaders() {
    std::vector<std::uint8_t> out;
    sSidescanHeader h;
    h.systemId = kSidescanSystem;
    h.reference = -1;
    h.soundVelocity = 1450.0f;
    h.channelCount = 2;
    std::array<std::uint8_t, sSidescanHeader::kSize> hb{};
    h.ToBytes(hb);
    AppendHeader(out, Orv::Sidescan::kHdrSidescanHeader, hb);
    for (int i = 0; i < 2; ++i) {
        sH920n c;
        c.systemId = kSidescanSystem;
        c.channelNumber = i;
        c.channelId = 11 + i;
        c.side = i;
        c.frequency = 400.0f;
        std::array<std::uint8_t, sH920n::kSize> cb{};
        c.ToBytes(cb);
        AppendHeader(out, Orv::Sidescan::kHdrSidescanChannel, cb);
    }
    return out;
}

SidescanStimulus Sidescan(const SYSTEMTIME& time, int samples) {
    SidescanStimulus s{};
    SetName(s.name, "SSSYS");
    s.time = time;
    s.channelCount = 2;
    for (int c = 0; c < 2; ++c) {
        SidescanChannelStimulus& ch = s.channels[c];
        ch.channelId = 11 + c;
        ch.side = c;
        ch.channelNumber = 1;
        ch.sampleCount = samples;
        ch.sampleRate = 10000.0;
        ch.sampleDelay = 0.001;
        ch.soundVelocity = 1500.4;
        ch.value1 = 1.25;
        ch.value2 = 2.5;
        ch.lineValue = 4242;
    }
    return s;
}

std::int32_t I32(const std::vector<std::uint8_t>& b, std::size_t at) {
    std::int32_t v = 0;
    if (at + 4 <= b.size()) std::memcpy(&v, &b[at], sizeof v);
    return v;
}

class SidescanProcessTest : public ChannelProcessTest {
protected:
    SidescanProcessTest() : system_(ShortUniqueName()), event_("EVT_SSS_UPDATE_" + system_) { event_.Reset(); }

    void StartSidescan() {
        Start({Obs(81, 54, "SSSYS", kSidescanSystem, system_), Obs(82, 74, "SSS", kSidescanSystem, system_)},
              SidescanHeaders(), 3);
    }
    // The whole block 84 with its record size.
    std::vector<std::uint8_t> Block84(std::uint32_t& recordSize) {
        std::vector<std::uint8_t> bytes;
        WithOutput([&](CIpcBuffer& output) {
            const int number = OnlyBlock(output, 84);
            ASSERT_GT(number, 0);
            const std::uint8_t* p = output.Buffer().GetBlockData(number - 1);
            bytes.assign(p, p + output.Buffer().GetBlockSize(number - 1));
            recordSize = output.Buffer().GetRecordSize(number - 1);
            EXPECT_EQ(output.Buffer().GetRecordCount(number - 1), 1);
        });
        return bytes;
    }
    // Checks the single chunk's line against the stimulus of `samples` per channel.
    static void ExpectLine(const std::vector<std::uint8_t>& block, int samples, const SYSTEMTIME& time) {
        const std::size_t lineBytes = 32 + 2 * (25 + 4 * static_cast<std::size_t>(samples));
        EXPECT_EQ(I32(block, 32), 0);  // no chunk follows
        ASSERT_EQ(I32(block, 36), static_cast<std::int32_t>(lineBytes));
        ASSERT_GE(block.size(), 40 + lineBytes);
        C6041SideScanLine line;
        ASSERT_EQ(line.ReadRecord(std::span<const std::uint8_t>(block).subspan(40, lineBytes)), 1);
        EXPECT_EQ(line.pingNumber, 4242u);
        EXPECT_EQ(line.lineNumber, 1);
        EXPECT_EQ(line.soundVelocity, 1500);
        EXPECT_EQ(line.timeOfDay, ((time.wHour * 60u + time.wMinute) * 60u + time.wSecond) * 1000u + time.wMilliseconds);
        ASSERT_EQ(line.GetChannelCount(), 2u);
        for (int c = 0; c < 2; ++c) {
            const C6041SideScanChannelData* data = line.GetChannel(static_cast<std::size_t>(c));
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(data->startDelay, 1000u);  // microseconds
            EXPECT_EQ(data->duration, static_cast<std::uint32_t>(samples * 100));
            EXPECT_EQ(data->GetStoredSampleCount(), static_cast<std::size_t>(samples));
            for (const int k : {0, 1, samples / 2, samples - 1})
                EXPECT_EQ(data->GetSample(k), SidescanSample(c, k)) << "channel " << c << " sample " << k;
        }
    }

    std::string system_;
    CIpcEvent event_;
};

TEST_F(SidescanProcessTest, FloatSamplesGiveTheBlock84LayoutItsGrowthAndTheUpdateEvent) {
    StartSidescan();
    EXPECT_EQ(Report().inputResults[kInputSidescan], 1);
    // Registered for two 16-bit channels of 65,535 samples.
    constexpr std::size_t kRegisteredLine = 32 + 2 * (25 + 2 * 65535);
    constexpr std::size_t kRegisteredBlock = 32 + 8 + kRegisteredLine;
    std::uint32_t recordSize = 0;
    WithOutput([&](CIpcBuffer& output) {
        const int number = OnlyBlock(output, 84);
        ASSERT_GT(number, 0);
        EXPECT_EQ(output.Buffer().GetBlockSize(number - 1), kRegisteredBlock);
        EXPECT_EQ(output.Buffer().GetRecordSize(number - 1), kRegisteredBlock);
        EXPECT_EQ(output.Buffer().GetRecordCount(number - 1), 0);
    });

    const SYSTEMTIME t = RecentTime();
    ChannelStimulus s{};
    s.sidescan = Sidescan(t, 1000);
    ASSERT_TRUE(Pass(s));
    EXPECT_EQ(Report().sidescanWritten, 1);
    // Another process (this one) sees the system's update event.
    EXPECT_EQ(event_.Wait(kWaitMs), Orv::Platform::WAIT_OBJECT_0);
    std::vector<std::uint8_t> block = Block84(recordSize);
    ASSERT_EQ(block.size(), kRegisteredBlock);
    EXPECT_EQ(recordSize, kRegisteredBlock);
    SYSTEMTIME header{};
    std::memcpy(&header, block.data(), sizeof header);
    EXPECT_TRUE(SameTime(header, t));
    EXPECT_EQ(I32(block, 16), 82);  // the sidescan definition
    EXPECT_EQ(I32(block, 20), 1);   // one line
    EXPECT_EQ(I32(block, 24), static_cast<std::int32_t>(kRegisteredBlock - 32));
    EXPECT_EQ(I32(block, 28), static_cast<std::int32_t>(32 + 8 + 32 + 2 * (25 + 4 * 1000)));
    ExpectLine(block, 1000, t);

    // A pass without sidescan leaves the event alone.
    event_.Reset();
    ASSERT_TRUE(Pass(ChannelStimulus{}));
    EXPECT_EQ(event_.Wait(0), Orv::Platform::WAIT_TIMEOUT);

    // 40,000 float samples a channel outgrow the block: it grows to the whole size.
    const SYSTEMTIME later = Plus(t, 1.0);
    s.sidescan = Sidescan(later, 40000);
    ASSERT_TRUE(Pass(s));
    EXPECT_EQ(event_.Wait(kWaitMs), Orv::Platform::WAIT_OBJECT_0);
    constexpr std::size_t kGrown = 32 + 8 + 32 + 2 * (25 + 4 * 40000);
    block = Block84(recordSize);
    ASSERT_EQ(block.size(), kGrown);
    EXPECT_EQ(recordSize, kGrown);
    EXPECT_EQ(I32(block, 24), static_cast<std::int32_t>(kGrown));
    EXPECT_EQ(I32(block, 28), static_cast<std::int32_t>(kGrown));
    ExpectLine(block, 40000, later);
    ExpectCleanExit();
}

}  // namespace
