// orv-driver TIDE_ADMIRALTY end to end: the host simulator's library sends a
// project with tide stations and reads the predicted heights from block 11.

#include "driver/channels/NavigationChannel.h"
#include "driver/channels/ObservationRecords.h"
#include "foundation/time/OrvTime.h"
#include "foundation/time/OrvTimeConversions.h"
#include "tests/devices/tide_admiralty/DriverHost.h"
#include "tests/devices/tide_admiralty/TideTestRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using namespace TideTest;
using namespace Orv::HostLink;

namespace {

constexpr std::int32_t kTide = 59;

// The block-11 records by observation id.
using Records = std::map<std::int32_t, NavObsRecord>;

double MjdOf(const SYSTEMTIME& time) { return CORVTime(SystemTimeToMjdTime(time)).GetMjd(); }

class TideDriverProcessTest : public DriverHostTest {
protected:
    Records ReadRecords() {
        Records records;
        WithOutput([&](CIpcBuffer& output) {
            const int index = BlockIndex(output, CDrvInputNavObs::kBlockType);
            ASSERT_GE(index, 0);
            EXPECT_EQ(output.Buffer().GetRecordSize(index), sizeof(NavObsRecord));
            for (int r = 1; r <= output.Buffer().GetRecordCount(index); ++r) {
                NavObsRecord record{};
                ASSERT_EQ(output.ReadRecord(index + 1, r, &record, sizeof record), 1);
                records[record.obsId] = record;
            }
        });
        return records;
    }

    // The records of the next `count` predictions of observation `id` (each
    // a later time than the one before).
    std::vector<Records> NextPredictions(std::int32_t id, int count) {
        std::vector<Records> seen;
        double last = 0.0;
        while (static_cast<int>(seen.size()) < count) {
            if (!host_->WaitForUpdate(kWaitMs)) {
                ADD_FAILURE() << "no prediction after " << seen.size();
                break;
            }
            Records records = ReadRecords();
            const auto it = records.find(id);
            if (it == records.end()) continue;
            const double mjd = MjdOf(it->second.time);
            if (mjd <= last) continue;
            last = mjd;
            seen.push_back(std::move(records));
        }
        return seen;
    }

    // A simplified station on node 1 (definition 1), a full harmonics one on
    // node 2 (definition 2, zone -5 h), with the given interval.
    void StartTwoStations(float interval) {
        Start({"TIDE_ADMIRALTY"});
        alpha_.headerKey = 101;
        alpha_.name = "ALPHA";
        beta_.headerKey = 102;
        beta_.name = "BETA";
        beta_.zoneHours = -5;
        beta_.meanLevelOption = 1;
        beta_.meanLevel = 2.0;
        host_->WriteBlocks(Blocks(interval, {ObsDef(1, kTide, 1, "ALPHA"), ObsDef(2, kTide, 2, "BETA")},
                                  {NodeDef(1, 101), NodeDef(2, 102)},
                                  {{244, SimplifiedPayload(alpha_)}, {245, FullHarmonicsPayload(beta_)}}));
        ASSERT_TRUE(host_->Send(CMD_INIT, kWaitMs));
        ASSERT_TRUE(host_->Send(CMD_SETTINGS, kWaitMs));
    }

    // Each prediction is the calculator's for the time the record carries
    // (made within a few milliseconds of it: the heights change by well under
    // a millimetre in a second), and they come once per interval.
    void ExpectPredictionsEvery(double seconds, int count) {
        const std::vector<Records> seen = NextPredictions(1, count);
        ASSERT_EQ(static_cast<int>(seen.size()), count);
        double previous = 0.0;
        for (const Records& records : seen) {
            ASSERT_EQ(records.count(1), 1u);
            ASSERT_EQ(records.count(2), 1u);
            const NavObsRecord& a = records.at(1);
            const NavObsRecord& b = records.at(2);
            const double mjd = MjdOf(a.time);
            EXPECT_NEAR(a.value, SimplifiedHeight(alpha_, mjd, 1), 1e-3);
            EXPECT_NEAR(b.value, FullHeight(beta_, MjdOf(b.time), 1), 1e-3);
            EXPECT_EQ(a.stdDev, 0.0F);
            EXPECT_EQ(std::memcmp(&a.time, &b.time, sizeof a.time), 0);  // one pass, one time
            if (previous > 0.0) {
                // The interval is kept on the steady clock from one work step
                // to the next; the records carry the PPS time of those steps.
                EXPECT_GE((mjd - previous) * 86400.0, seconds - 0.1);
            }
            previous = mjd;
        }
    }

    StationSpec alpha_;
    StationSpec beta_;
};

TEST_F(TideDriverProcessTest, AnIntervalOfZeroPublishesTheStationsPredictionsOncePerSecond) {
    StartTwoStations(0.0F);
    ExpectPredictionsEvery(1.0, 4);
    ExpectCleanExit();
}

TEST_F(TideDriverProcessTest, PredictionsComeOncePerTheSettingsInterval) {
    StartTwoStations(2.5F);
    ExpectPredictionsEvery(2.5, 3);
    // A second CMD_SETTINGS neither rebuilds the stations nor adds blocks.
    ASSERT_TRUE(host_->Send(CMD_SETTINGS, kWaitMs));
    ExpectPredictionsEvery(2.5, 2);
    WithOutput([&](CIpcBuffer& output) { EXPECT_EQ(CountBlocks(output, CDrvInputNavObs::kBlockType), 1); });
    ExpectCleanExit();
}

TEST_F(TideDriverProcessTest, AStationWithoutARecordOfItsOwnIsSkippedAndALaterOnePublishes) {
    Start({"TIDE_ADMIRALTY"});
    std::vector<StationSpec> stations(3);
    std::vector<sNodeDef> nodes;
    std::vector<HeaderRecord> headers;
    for (std::int32_t k = 0; k < 3; ++k) {
        stations[k].headerKey = 201 + k;
        stations[k].name = "S" + std::to_string(k + 1);
        stations[k].phases[0] = 40.0 * k;  // three different tides
        nodes.push_back(NodeDef(k + 1, 201 + k));
        headers.push_back({244, SimplifiedPayload(stations[k])});
    }
    // Names that differ from the stations' keep the host's slot ids: the
    // second definition's are the first's, so it has no record of its own.
    host_->WriteBlocks(Blocks(0.0F,
                              {ObsDef(1, kTide, 1, "first", "TIDE"), ObsDef(2, kTide, 2, "second", "TIDE"),
                               ObsDef(3, kTide, 3, "third", "TIDE3")},
                              nodes, headers));
    ASSERT_TRUE(host_->Send(CMD_INIT, kWaitMs));
    ASSERT_TRUE(host_->Send(CMD_SETTINGS, kWaitMs));
    const std::vector<Records> seen = NextPredictions(3, 2);
    ASSERT_EQ(seen.size(), 2u);
    for (const Records& records : seen) {
        EXPECT_EQ(records.size(), 2u);
        EXPECT_EQ(records.count(2), 0u);
        ASSERT_EQ(records.count(1), 1u);
        ASSERT_EQ(records.count(3), 1u);
        EXPECT_NEAR(records.at(1).value, SimplifiedHeight(stations[0], MjdOf(records.at(1).time), 1), 1e-3);
        EXPECT_NEAR(records.at(3).value, SimplifiedHeight(stations[2], MjdOf(records.at(3).time), 1), 1e-3);
    }
    ExpectCleanExit();
    // Without a project folder the log goes below the working folder: the run's.
    std::ifstream log(folder_ + "/LogFiles/orv-driver.log");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Tide observation 'second' (id 2) has no navigation record of its own"), std::string::npos)
        << text;
}

}  // namespace
