// The MFAM packet check and sample extraction, the sensors of the
// definitions, the records a packet leaves, and the pacing of its samples
// with an injected clock and sleep.

#include "devices/geometrics_mfam/MfamPacket.h"
#include "devices/geometrics_mfam/MfamSensors.h"
#include "devices/geometrics_mfam/MfamStream.h"
#include "foundation/bytes/ByteArray.h"
#include "project/common/FixedText.h"
#include "project/definitions/ObsDefList.h"
#include "tests/io/IoTestSupport.h"
#include "tests/support/MfamQueuePoller.h"
#include "tools/device_sim/lib/UdpDevices.h"
#include "tools/host_sim/lib/BlockBuilders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

using namespace Orv::Devices::Mfam;
using ByteVector = std::vector<std::uint8_t>;

namespace {

using QueuePoller = OrvTest::MfamQueuePoller;

// Every sample of the packet the same: counter, sensor 1 and 2 counts and status.
ByteVector Packet(std::int16_t counter, std::uint32_t counts1, std::uint32_t counts2, std::uint16_t status1 = 7,
             std::uint16_t status2 = 9) {
    // Starts zeroed, so bytes that are not set below stay 0. Only the two marker bytes and the
    // exact size make it a packet.
    ByteVector p(kPacketSize, 0);
    p[0] = 'G';
    p[11] = 'M';
    for (std::size_t s = 0; s < kSamplesPerPacket; ++s) {
        // Within a sample the counter is at 0, the sensor 1 counts at 4, the two status words at 8
        // and 10, and the sensor 2 counts at 12. Bytes 2 and 3 stay 0. The values are copied in
        // the byte order of the machine, and memcpy avoids any alignment demand on the buffer.
        std::uint8_t* at = p.data() + kFirstSampleOffset + s * kSampleSize;
        std::memcpy(at, &counter, 2);
        std::memcpy(at + 4, &counts1, 4);
        std::memcpy(at + 8, &status1, 2);
        std::memcpy(at + 10, &status2, 2);
        std::memcpy(at + 12, &counts2, 4);
    }
    return p;
}

// The parts of a magnetometer definition that vary between the cases; the rest is filled in by
// ObsDefinition.
struct Def {
    std::int32_t id;
    std::string slot;
    std::string system;
};

// The record values that differ from case to case. The constant ones (one, kind, one76 and the PPS
// year) are checked directly in the loop.
struct RecordSeen {
    std::int32_t definitionId;
    double field;
    double status;
    std::int32_t counter;
};

// One datagram run against one set of definitions. When packet is false, records is not looked at;
// eventSystem and errors are checked in either case.
struct PacketCase {
    const char* name;
    std::vector<Def> definitions;
    ByteVector datagram;
    bool packet;
    std::vector<RecordSeen> records;  // of the last sample, as block 48 gets them
    std::string eventSystem;
    std::vector<std::string> errors;  // parts of the Error lines, in order
};

// A sleep just moves now to its deadline, so a paced packet takes no real time. The lambdas hold
// this, so the object must outlive the pacer and stay where it is.
struct NoWait {
    SamplePacer::Clock::time_point now{};
    SamplePacer Pacer(Orv::Logging::ILogger* logger) {
        return SamplePacer([this] { return now; }, [this](SamplePacer::Clock::time_point t) { now = t; }, logger);
    }
};

TEST(MfamPacketHandling, DatagramsDefinitionsAndTheRecordsOfAPacket) {
    // At 5e-8 per count, 1000000 counts give 0.05 and 2000000 give 0.1, the fields expected below.
    const ByteVector good = Packet(5, 1000000, 2000000);
    // Each spoiled variant breaks one condition only, so a refusal can be traced to that check.
    ByteVector noM = good;
    noM[11] = 'X';
    ByteVector noG = good;
    noG[0] = 'X';
    ByteVector shorter(good.begin(), good.end() - 1);
    ByteVector longer = good;
    longer.push_back(0);
    const std::vector<Def> both = {{11, "1", "MAGA"}, {12, "2", "MAGB"}};
    // The event system comes from the last accepted definition, not the last listed: with slots 3,
    // 1, abc and 2 it is MAGB. A repeated slot id replaces the earlier sensor, so ids 11 and 13 on
    // slot 1 leave one record with id 13 and the event of MAGC.
    const std::vector<PacketCase> cases = {
        {"1379 bytes", both, shorter, false, {}, "MAGB", {"Dropped a datagram of 1379 bytes"}},
        {"1381 bytes", both, longer, false, {}, "MAGB", {"Dropped a datagram of 1381 bytes"}},
        {"'X' at byte 11", both, noM, false, {}, "MAGB", {"Dropped a datagram of 1380 bytes"}},
        {"'X' at byte 0", both, noG, false, {}, "MAGB", {"Dropped a datagram of 1380 bytes"}},
        {"sensor 1 counts of 1000000 give 0.05", both, good, true,
         {{11, 0.05, 7, 5}, {12, 0.1, 9, 5}}, "MAGB", {}},
        {"a counter of -2047 gives 1", both, Packet(-2047, 0, 4294967295u, 0xFFFF, 0), true,
         {{11, 0.0, 65535, 1}, {12, 4294967295.0 * 5e-8, 0, 1}}, "MAGB", {}},
        {"only sensor 2: one record, sensor 2's, as record 1", {{12, "2", "MAGB"}}, good, true,
         {{12, 0.1, 9, 5}}, "MAGB", {}},
        {"the same slot id twice: one sensor, the later event", {{11, "1", "MAGA"}, {13, "1", "MAGC"}}, good, true,
         {{13, 0.05, 7, 5}}, "MAGC", {}},
        {"slot ids 3 and abc refused, sensors 1 and 2 written",
         {{20, "3", "MAGX"}, {11, "1", "MAGA"}, {21, "abc", "MAGY"}, {12, "2", "MAGB"}}, good, true,
         {{11, 0.05, 7, 5}, {12, 0.1, 9, 5}}, "MAGB",
         {"Observation 'Def 20' (id 20): slot id '3' is not an MFAM sensor",
          "Observation 'Def 21' (id 21): slot id 'abc' is not an MFAM sensor"}},
    };
    for (const PacketCase& c : cases) {
        SCOPED_TRACE(c.name);
        OrvTest::TestLogger logger;
        CObsDefList definitions;
        for (const Def& d : c.definitions) {
            sObsDef o = Orv::HostSim::ObsDefinition(d.id, 1, kMagnetometerType, d.slot, d.system);
            Orv::Project::SetFieldText(o.name, "Def " + std::to_string(d.id));
            definitions.AddTail(o);
        }
        definitions.AddTail(Orv::HostSim::ObsDefinition(30, 1, 11, "1", "GYRO"));  // another type: not a sensor

        // Shares the logger with the stream, so refused definitions and dropped datagrams end up
        // in one ordered list of errors. The gyro definition comes last in the list and still must
        // neither add an error nor become the event system.
        SensorSetup setup = BuildSensors(definitions, &logger);
        EXPECT_EQ(setup.eventSystemName, c.eventSystem);
        QueuePoller poller;
        poller.queue.push_back(c.datagram);
        NoWait clock;
        SamplePacer pacer = clock.Pacer(&logger);
        MfamStream stream(pacer, &logger);
        SYSTEMTIME pps{};
        // Marks the PPS time handed to ApplySample, so the check of wYear shows that it reached
        // the record.
        pps.wYear = 2026;
        std::vector<std::vector<MfamSensorRecord>> written;
        EXPECT_EQ(stream.Drain(poller,
                               [&](const MfamSample& s) {
                                   // ApplySample updates the sensors' records in place, so they
                                   // are copied after each sample to keep that sample's state.
                                   ApplySample(setup.sensors, s, pps);
                                   std::vector<MfamSensorRecord> block;
                                   for (const auto& [number, record] : setup.sensors) block.push_back(record);
                                   written.push_back(block);
                               }),
                  c.packet ? 1u : 0u);
        EXPECT_EQ(stream.Dropped(), c.packet ? 0u : 1u);

        std::vector<std::string> errors;
        for (const auto& [severity, text] : logger.Entries())
            if (severity == 4) errors.push_back(text);
        // Stops here on a mismatch, since the loop below indexes both lists together.
        ASSERT_EQ(errors.size(), c.errors.size());
        for (std::size_t i = 0; i < errors.size(); ++i)
            EXPECT_NE(errors[i].find(c.errors[i]), std::string::npos) << errors[i];

        // A refused datagram must not have produced a single sample, and there is no last block to
        // compare.
        if (!c.packet) {
            EXPECT_TRUE(written.empty());
            continue;
        }
        // One callback per sample. All samples in the packet are alike, so the last block stands
        // for the others.
        ASSERT_EQ(written.size(), kSamplesPerPacket);
        const std::vector<MfamSensorRecord>& last = written.back();
        ASSERT_EQ(last.size(), c.records.size());
        for (std::size_t i = 0; i < last.size(); ++i) {
            EXPECT_EQ(last[i].definitionId, c.records[i].definitionId) << "record " << i + 1;
            // The tolerance absorbs the rounding of the multiplication. The largest count,
            // 4294967295, has to give about 214.75; read as a signed number it would come out
            // negative.
            EXPECT_NEAR(last[i].field, c.records[i].field, 1e-12) << "record " << i + 1;
            EXPECT_EQ(last[i].status, c.records[i].status) << "record " << i + 1;
            EXPECT_EQ(last[i].counter, c.records[i].counter) << "record " << i + 1;
            EXPECT_EQ(last[i].one, 1);
            EXPECT_EQ(last[i].kind, 786434);
            EXPECT_EQ(last[i].one76, 1);
            EXPECT_EQ(last[i].ppsTime.wYear, 2026);
        }
    }
}

// Ties the simulator to the driver's parser: what one encodes, the other must read back, and the
// simulator's malformed datagrams must really be refused.
TEST(MfamPacketHandling, TheSimulatorsPacketsAndMalformedDatagrams) {
    MfamSamples samples;
    ASSERT_TRUE(ExtractSamples(Orv::Tools::DeviceSim::MfamPacket(3), samples));
    // First, middle and last sample: a wrong sample size could still get index 0 right, but not
    // the later ones.
    for (std::uint32_t s : {0u, 17u, 39u}) {
        EXPECT_EQ(samples[s].counter, Orv::Tools::DeviceSim::MfamCounter(3, s));
        EXPECT_EQ(samples[s].field1, Orv::Tools::DeviceSim::MfamSensor1Counts(3, s));
        EXPECT_EQ(samples[s].field2, Orv::Tools::DeviceSim::MfamSensor2Counts(3, s));
        EXPECT_EQ(samples[s].status1, 0x0101);
        EXPECT_EQ(samples[s].status2, 0x0202);
    }
    // 50.0 corresponds to 1000000000 counts, and the tolerance of 0.01 to 200000 counts.
    EXPECT_NEAR(FieldValue(samples[0].field1), 50.0, 0.01);
    for (std::uint32_t n = 0; n < 4; ++n) {
        const ByteVector bad = Orv::Tools::DeviceSim::MalformedMfam(3, n);
        EXPECT_FALSE(ExtractSamples(bad, samples)) << n;
    }
}

// Dropped datagrams, in runs or one by one between packets, give one line
// for the first and one at the 10th, 100th ... with the count: junk at any
// rate cannot fill the log.
TEST(MfamPacketHandling, DroppedDatagramsAreCountedTheFirstThenAtPowersOfTen) {
    OrvTest::TestLogger logger;
    QueuePoller poller;
    // Two bad datagrams, then an empty one that ends the first pass, then two more bad ones around
    // a packet. With the 120 added below that makes 124 drops; the empty one is not counted.
    poller.queue = {ByteVector(10, 'G'), ByteVector(2000, 0), ByteVector(),
                    ByteVector(1380, 0), Packet(1, 2, 3), ByteVector(5, 0)};
    for (int k = 0; k < 120; ++k) {
        poller.queue.push_back(ByteVector(7, 0));
        // A packet after every second bad datagram, 60 in all, shows that good packets do not
        // restart the count.
        if (k % 2 == 0) poller.queue.push_back(Packet(1, 2, 3));
    }
    NoWait clock;
    SamplePacer pacer = clock.Pacer(&logger);
    MfamStream stream(pacer, &logger);
    std::size_t samples = 0;
    // The empty datagram ends the pass, as a queue without packets would.
    EXPECT_EQ(stream.Drain(poller, [&](const MfamSample&) { ++samples; }), 0u);
    // The second pass takes up the queue behind the empty datagram: 1 + 60 = 61 packets. The drop
    // count carries over from the first pass.
    EXPECT_EQ(stream.Drain(poller, [&](const MfamSample&) { ++samples; }), 61u);
    EXPECT_EQ(samples, 61 * kSamplesPerPacket);
    const auto entries = logger.Entries();
    // Lines for drops 1, 10 and 100. Four drops come before the 7-byte ones, so the 10th is the
    // sixth of those and the 100th the ninety-sixth.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_NE(entries[0].second.find("Dropped a datagram of 10 bytes: not an MFAM packet"), std::string::npos);
    EXPECT_NE(entries[1].second.find("Dropped a datagram of 7 bytes: not an MFAM packet (1380 bytes, 'G' at byte 0, "
                                     "'M' at byte 11) (10 times)"),
              std::string::npos)
        << entries[1].second;
    EXPECT_NE(entries[2].second.find("(100 times)"), std::string::npos) << entries[2].second;
    for (const auto& e : entries) EXPECT_EQ(e.first, 4);
    EXPECT_EQ(stream.Dropped(), 124u);
}

// ---- pacing

using Clock = SamplePacer::Clock;
using Ms = std::chrono::duration<double, std::milli>;

// Time moves only when the pacer sleeps or a test adds to now, which makes each deadline exactly
// predictable.
struct FakeClock {
    Clock::time_point now = Clock::time_point(std::chrono::hours(1));
    // The deadlines the pacer asked for, not the times at which the sleeps ended.
    std::vector<Clock::time_point> sleeps;
    // The default matches no sleep, so each one ends on time unless a test picks an index.
    std::size_t lateSleep = SIZE_MAX;  // this sleep (from 0) ends late
    Clock::duration late{};

    SamplePacer Pacer(Orv::Logging::ILogger* logger) {
        return SamplePacer([this] { return now; },
                           [this](Clock::time_point deadline) {
                               // The pacer has to leave out a sleep whose deadline has already
                               // come, not ask for one of zero or negative length.
                               EXPECT_GT(deadline, now) << "a sleep into the past";
                               // Before the push_back the size is the index of the current sleep,
                               // so lateSleep has to be compared first.
                               now = deadline + (sleeps.size() == lateSleep ? late : Clock::duration{});
                               sleeps.push_back(deadline);
                           },
                           logger);
    }
};

double MsAfter(Clock::time_point t, Clock::time_point start) { return Ms(t - start).count(); }

TEST(MfamPacing, OnePacketSleepsUpToDeadlinesOneMillisecondApart) {
    OrvTest::TestLogger logger;
    FakeClock clock;
    const Clock::time_point start = clock.now;
    SamplePacer pacer = clock.Pacer(&logger);
    MfamStream stream(pacer, &logger);
    QueuePoller poller;
    poller.queue.push_back(Packet(0, 1, 1));
    std::vector<Clock::time_point> writes;
    stream.Drain(poller, [&](const MfamSample&) {
        // Noted before the cost is added, so this is the moment a write begins. Sample 0 ends at
        // 0.3 ms and the next sleep still aims at 1 ms; deadlines counted from the end of each
        // write would drift to 1.3 ms, 2.6 ms and so on.
        writes.push_back(clock.now);
        clock.now += std::chrono::microseconds(300);  // what a write costs
    });
    ASSERT_EQ(writes.size(), 40u);
    // One fewer than the samples: the first is written at once, without a sleep.
    ASSERT_EQ(clock.sleeps.size(), 39u);
    for (std::size_t i = 0; i < clock.sleeps.size(); ++i)
        EXPECT_DOUBLE_EQ(MsAfter(clock.sleeps[i], start), static_cast<double>(i + 1)) << "sleep " << i;
    for (std::size_t i = 0; i < writes.size(); ++i)
        EXPECT_GE(MsAfter(writes[i], start), static_cast<double>(i)) << "sample " << i;
    EXPECT_TRUE(logger.Entries().empty());
}

TEST(MfamPacing, ASleepThatEndsLateDoesNotMoveTheLaterDeadlines) {
    FakeClock clock;
    const Clock::time_point start = clock.now;
    clock.lateSleep = 9;  // before sample 10: ends 3.5 ms late, at 13.5 ms
    clock.late = std::chrono::microseconds(3500);
    SamplePacer pacer = clock.Pacer(nullptr);
    MfamStream stream(pacer, nullptr);
    QueuePoller poller;
    poller.queue.push_back(Packet(0, 1, 1));
    stream.Drain(poller, [](const MfamSample&) {});
    // Samples 11 to 13 are due already; 14 on sleeps to its own deadline.
    std::vector<double> expected;
    // Sleep 9 aims at 10 ms and ends at 13.5 ms. The deadlines at 11, 12 and 13 ms have then
    // passed and get no sleep, which leaves 10 + 26 = 36 sleeps.
    for (int i = 1; i <= 10; ++i) expected.push_back(i);
    for (int i = 14; i <= 39; ++i) expected.push_back(i);
    ASSERT_EQ(clock.sleeps.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_DOUBLE_EQ(MsAfter(clock.sleeps[i], start), expected[i]) << "sleep " << i;
}

TEST(MfamPacing, WaitingPacketsAreWrittenWithoutPausesAndTheLastIsPacedAgain) {
    OrvTest::TestLogger logger;
    FakeClock clock;
    SamplePacer pacer = clock.Pacer(&logger);
    MfamStream stream(pacer, &logger);
    QueuePoller poller;
    // All three are queued before Drain runs, so the first two each have another packet waiting
    // behind them.
    for (int i = 0; i < 3; ++i) poller.queue.push_back(Packet(static_cast<std::int16_t>(i), 1, 1));
    std::vector<std::size_t> sleepsBeforePacket;
    std::size_t samples = 0;
    EXPECT_EQ(stream.Drain(poller,
                           [&](const MfamSample&) {
                               // True for samples 0, 40 and 80, the first of each packet; it notes
                               // how many sleeps came before that packet.
                               if (samples++ % 40 == 0) sleepsBeforePacket.push_back(clock.sleeps.size());
                           }),
              3u);
    EXPECT_EQ(sleepsBeforePacket, (std::vector<std::size_t>{0, 0, 0}));
    EXPECT_EQ(clock.sleeps.size(), 39u) << "only the third packet is paced";
    // Two unpaced packets with 39 pauses each.
    EXPECT_EQ(pacer.TotalSkippedPauses(), 78u);
    // The skipped pauses are reported in one line with their sum, not packet by packet.
    ASSERT_EQ(logger.Count("pauses between samples skipped", 3), 1u);
    EXPECT_EQ(logger.Count("78 pauses"), 1u);
    // The backlog has already been reported, so flushing must find nothing left and add no second
    // line.
    pacer.Flush();
    EXPECT_EQ(logger.Entries().size(), 1u) << "once per backlog";
}

}  // namespace
