// The T7 driver end to end across real processes: this process plays the host
// (the host simulator's T7 library), orv-device-sim --device t7 plays two
// units for the library's stand-in over loopback UDP, and the real orv-driver
// USDIGITAL_T7 publishes into block 40.

#include "driver/channels/ObservationRecords.h"
#include "driver/ipc/HostLinkNames.h"
#include "foundation/settings/OrvRegistry.h"
#include "platform/T7Script.h"
#include "tests/platform/CrossProcess.h"
#include "tools/host_sim/t7/T7Demo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace Orv::HostSim;
using namespace Orv::HostLink;
using namespace Orv::Platform;

namespace {

constexpr std::uint32_t kWaitMs = 20000;  // for what must happen, on a loaded machine

class T7DriverTest : public ::testing::Test {
protected:
    T7DriverTest() : watchdog_(240) {}

    // Each script string is one line for the simulated units. The short update interval of 0.05
    // gives many readings within a test, which the stepping angles depend on.
    void Start(const std::vector<std::string>& script, bool active = false) {
        T7::T7RunOptions options;
        options.script = script;
        options.active = active;
        options.updateInterval = 0.05f;
        run_ = std::make_unique<T7::T7Run>(ORV_DRIVER_EXE, ORV_DEVICE_SIM_EXE, options);
        std::string error;
        ASSERT_TRUE(run_->Start(kWaitMs, error)) << error << run_->Logs();
    }
    // The one motion record (pitch and roll share the definition number 7).
    std::optional<VruObsRecord> Motion() {
        // Each call reads the block anew, so two calls may return different readings. It is empty
        // until the driver has published a motion record.
        const std::vector<VruObsRecord> records = run_->ReadMotion();
        if (records.empty()) return std::nullopt;
        return records.front();
    }
    // The condition is tried on one snapshot per attempt and the snapshot isn't kept. A test that
    // reads Motion() afterwards may see a later reading, so conditions on stepping angles use
    // lower bounds.
    bool WaitFor(const std::function<bool(const VruObsRecord&)>& ok) {
        return OrvTest::WaitUntil(
            [&] {
                const std::optional<VruObsRecord> r = Motion();
                return r && ok(*r);
            },
            std::chrono::milliseconds(kWaitMs));
    }
    // Searches the whole log text, so a message that came before the wait began is found too.
    bool WaitForLog(const std::string& part) {
        return OrvTest::WaitUntil([&] { return run_->Logs().find(part) != std::string::npos; },
                                  std::chrono::milliseconds(kWaitMs));
    }
    // Looks only at calls from index "from" onwards. Without it a wait for InitT7 after a reset
    // would be met at once by the opening at the start. The size is compared first so that the
    // iterator can't pass the end.
    bool WaitForCall(const T7Call& call, std::size_t from = 0) {
        return OrvTest::WaitUntil(
            [&] {
                const std::vector<T7Call> calls = run_->Calls();
                return calls.size() > from && std::find(calls.begin() + static_cast<long>(from), calls.end(), call) !=
                                                  calls.end();
            },
            std::chrono::milliseconds(kWaitMs));
    }
    void ExpectCleanExit() {
        // An empty result differs from an optional holding 0, so a missing exit code fails the
        // test just as a wrong one does.
        EXPECT_EQ(run_->Finish(kWaitMs), std::optional<int>(0)) << run_->Logs();
    }

    // Declared before run_, so it is destroyed after it and still exists while the processes are
    // being taken down.
    OrvTest::Watchdog watchdog_;
    std::unique_ptr<T7::T7Run> run_;
};

// The closes of both units look the same, since the call names port 1 and unit 0. Tests therefore
// count them instead of telling them apart.
const T7Call kClose{kT7Close, 1, 0, 0, 0.0};
const T7Call kInit{kT7InitT7, 1, 0, 4, 0.0};

TEST_F(T7DriverTest, PitchAndRollOfP3R4ReachBlock40AndAPassiveResetOnlyClosesTheUnits) {
    Start({"1 3 angle 1.5 step 0.01", "1 4 angle -2.5"});
    ASSERT_TRUE(WaitFor([](const VruObsRecord& r) {
        return (r.flags & kVruHasPitch) && (r.flags & kVruHasRoll);
    })) << run_->Logs();
    const VruObsRecord r = *Motion();
    // Unit 3 starts at 1.5 and steps by 0.01, and an unknown number of readings has gone by, so
    // only a range can be checked. Unit 4 stands still and is compared exactly.
    EXPECT_GE(r.pitch, 1.5);
    EXPECT_LT(r.pitch, 100.0);
    EXPECT_DOUBLE_EQ(r.roll, -2.5);
    EXPECT_EQ(r.pitchId, 1);
    EXPECT_EQ(r.rollId, 2);
    EXPECT_EQ(r.pitchStdDev, 0.0f) << "the units report no accuracy";
    // Opened at the settings: 9600 baud is code 4, the time-out 50.
    std::vector<T7Call> calls = run_->Calls();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0], kInit);
    EXPECT_EQ(calls[1], (T7Call{kT7SetTimeOut, 1, 0, 50, 0.0}));

    // Marks the end of the list before the reset. Readings may still be added between this line
    // and the reset, so the first close is searched for from here and not expected at this very
    // index.
    const std::size_t before = run_->Calls().size();
    ASSERT_TRUE(run_->Host().Send(CMD_RESET, kWaitMs));
    ASSERT_TRUE(WaitForCall(kInit, before)) << "the next reading opens the units again";
    calls = run_->Calls();
    const auto firstClose = std::find(calls.begin() + static_cast<long>(before), calls.end(), kClose);
    ASSERT_NE(firstClose, calls.end());
    // Makes sure the two entries after the first close exist before they are read. Both closes
    // must come before the first new InitT7.
    ASSERT_LT(firstClose + 2, calls.end());
    EXPECT_EQ(*(firstClose + 1), kClose);
    EXPECT_EQ(*(firstClose + 2), kInit);
    for (const T7Call& c : calls) {
        EXPECT_NE(c.ordinal, kT7SetAngle) << "a passive driver writes nothing into the units";
        EXPECT_NE(c.ordinal, kT7SetAngleOffset);
    }
    ExpectCleanExit();
    // The exit closes both.
    calls = run_->Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 1], kClose);
    EXPECT_EQ(calls[calls.size() - 2], kClose);

    // "TimeOut" is written back for editing.
    ::setenv("ORV_REGISTRY_PATH", run_->RegistryPath().c_str(), 1);
    // Starts at 0, so the 50 expected below shows that the value was really found in the registry.
    std::uint32_t timeOut = 0;
    EXPECT_TRUE(CORVRegistry("orv-driver\\T7", 2, 3).Read("TimeOut", timeOut, 1u));
    EXPECT_EQ(timeOut, 50u);
    ::unsetenv("ORV_REGISTRY_PATH");
}

TEST_F(T7DriverTest, AResetOfAnActiveDriverZeroesTheUnitsInAddressOrderThenClosesThem) {
    Start({"1 3 angle 0.5", "1 4 angle 0.25"}, true);
    ASSERT_TRUE(WaitFor([](const VruObsRecord& r) { return (r.flags & kVruHasPitch) != 0; })) << run_->Logs();
    const std::size_t before = run_->Calls().size();
    ASSERT_TRUE(run_->Host().Send(CMD_RESET, kWaitMs));
    // The reopening is the last call of the expected sequence. Once it has been recorded,
    // everything before it is in the list as well.
    ASSERT_TRUE(WaitForCall(kInit, before)) << run_->Logs();
    const std::vector<T7Call> calls = run_->Calls();
    const T7Call offset3{kT7SetAngleOffset, 1, 3, 2, 0.0};
    // The search starts behind the calls made before the reset, and finds the first write to a
    // unit.
    const auto at = std::find(calls.begin() + static_cast<long>(before), calls.end(), offset3);
    ASSERT_NE(at, calls.end());
    // Any reading of the base reset comes before; then, per unit in
    // ascending address order, the offset and the angle; then the closes.
    const std::vector<T7Call> expected = {offset3,
                                          {kT7SetAngle, 1, 3, 2, 0.0},
                                          {kT7SetAngleOffset, 1, 4, 2, 0.0},
                                          {kT7SetAngle, 1, 4, 2, 0.0},
                                          kClose,
                                          kClose,
                                          kInit};
    // Checks that enough calls follow before a range of that length is copied.
    ASSERT_GE(calls.end() - at, static_cast<long>(expected.size()));
    EXPECT_EQ(std::vector<T7Call>(at, at + static_cast<long>(expected.size())), expected);
    for (auto it = calls.begin() + static_cast<long>(before); it != at; ++it)
        EXPECT_EQ(it->ordinal, kT7ReadAngle) << "only readings before the zeroing";
    ExpectCleanExit();
}

TEST_F(T7DriverTest, AUnitWhoseReadsFailGivesNoAngleWhileTheOtherGoesOn) {
    Start({"1 3 angle 1.0 step 0.5", "1 4 angle 2.0", "1 4 4 status 6"});
    // From 1.0 in steps of 0.5, a pitch of 3.0 lies four steps above the start. By then unit 3 has
    // been read several times beside the failing unit, so a missing roll isn't just a reading that
    // hasn't happened yet.
    ASSERT_TRUE(WaitFor([](const VruObsRecord& r) { return (r.flags & kVruHasPitch) && r.pitch >= 3.0; }))
        << run_->Logs();
    const VruObsRecord r = *Motion();
    EXPECT_EQ(r.flags & kVruHasRoll, 0) << "no roll";
    ExpectCleanExit();
}

TEST_F(T7DriverTest, ShortGarbledAndOversizedAnswersAreLoggedAndTheNextGoodReadingArrives) {
    // A fault line starts with port, unit and call number: 4 is the read and 19 is SetTimeOut,
    // which goes out with unit 0. The last figure of a reply fault is how many answers it spoils,
    // so good ones follow.
    Start({"1 3 angle 1.0 step 0.5", "1 4 angle 2.0 step 0.5",
           "1 3 4 reply short 2",       // the first two reads of unit 3
           "1 4 4 reply garbled 2",     // and of unit 4
           "1 0 19 reply oversized 1"});  // the first SetTimeOut
    ASSERT_TRUE(WaitForLog("short answer of 20 bytes")) << run_->Logs();
    ASSERT_TRUE(WaitForLog("garbled answer")) << run_->Logs();
    ASSERT_TRUE(WaitForLog("oversized answer of 64 bytes")) << run_->Logs();
    // Both bounds lie two steps of 0.5 above the starting angles, so each unit must have delivered
    // good readings and moved on after its spoiled ones.
    ASSERT_TRUE(WaitFor([](const VruObsRecord& r) {
        return (r.flags & kVruHasPitch) && (r.flags & kVruHasRoll) && r.pitch >= 2.0 && r.roll >= 3.0;
    })) << run_->Logs();
    ExpectCleanExit();
}

TEST_F(T7DriverTest, AnAnswerLaterThanTheTimeOutIsLoggedSkippedAndTheOtherUnitGoesOn) {
    // Unit 4 answers after 400 ms, long after the time-out of 50 ms.
    Start({"1 3 angle 1.0 step 0.5", "1 4 angle 2.0", "1 4 4 delay 400"});
    ASSERT_TRUE(WaitForLog("ReadT7(COM1, unit 4): no answer within 50 ms")) << run_->Logs();
    // The answer that arrives after the time-out is tied to the call it was meant for and logged.
    // It must not be taken as the answer to a later read, which would give a roll or a wrong
    // pitch.
    ASSERT_TRUE(WaitForLog("late answer to call")) << run_->Logs();
    ASSERT_TRUE(WaitFor([](const VruObsRecord& r) { return (r.flags & kVruHasPitch) && r.pitch >= 3.0; }))
        << run_->Logs();
    // A new snapshot, taken after several good readings of unit 3, still has no roll.
    EXPECT_EQ(Motion()->flags & kVruHasRoll, 0);
    ExpectCleanExit();
}

}  // namespace
