// CHandleUSDigitalT7 in this process with the scripted library and an
// injected clock: the "TimeOut" setting, the slot ids, the update interval,
// and the call sequences of reset and exit.

#include "devices/usdigital_t7/HandleUSDigitalT7.h"
#include "driver/ipc/HostLinkNames.h"
#include "foundation/settings/OrvRegistry.h"
#include "platform/T7Script.h"
#include "project/common/FixedText.h"
#include "project/definitions/ObsDefList.h"
#include "tests/platform/CrossProcess.h"
#include "tests/platform/registry/RegistryTestStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Orv::Platform;
using Orv::Project::FieldText;
using Orv::Project::SetFieldText;

namespace {

constexpr std::uint8_t kPort = 2;

// Fields not set here stay zero, because the definition is value-initialised; ConfigureSensors
// gets only id, system, type and the first slot id to work with.
sObsDef Definition(std::int32_t id, std::int32_t system, std::int32_t type, const char* slot) {
    sObsDef d{};
    d.id = id;
    d.systemId = system;
    d.type = type;
    SetFieldText(d.slotId1, slot);
    return d;
}

DriverSettingsRecord Settings(std::uint16_t port, std::uint32_t baudRate) {
    DriverSettingsRecord s{};
    s.devicePort = port;
    // The baud rate is stored as four raw bytes at offset 8 of device0. Copying them with memcpy
    // needs no alignment of the target.
    std::memcpy(s.device0 + 8, &baudRate, 4);
    return s;
}

// Copies of what ConfigureSensors left behind, taken because the list, library and decoder end
// with Configure.
struct Configured {
    std::vector<std::string> slotIds;
    std::map<std::uint8_t, T7SensorEntry> units;
    std::vector<std::int32_t> channels;
};

// Runs ConfigureSensors once on a fresh list and decoder, always with port 2 and a time-out of 50,
// so a test varies only the definitions and the baud rate.
Configured Configure(const std::vector<sObsDef>& definitions, std::uint32_t baudRate = 9600) {
    CObsDefList list;
    for (const sObsDef& d : definitions) list.AddTail(d);
    // Declared before the decoder that uses it, so it is destroyed after the decoder.
    ScriptedT7Library library;
    CT7Decoder decoder(library);
    CHandleUSDigitalT7::ConfigureSensors(list, Settings(kPort, baudRate), 50, decoder);
    Configured c;
    // The slot ids are read from the list, not from the definitions passed in, since
    // ConfigureSensors rewrites them in the list.
    for (const sObsDef& d : list) c.slotIds.emplace_back(FieldText(d.slotId1));
    c.units = decoder.Units();
    c.channels = decoder.Channels();
    return c;
}

TEST(T7SettingsTest, TimeOutIsKeptWithinTwoAndThreeHundred) {
    // Both edges are tried from inside and outside. 70000 also catches a value narrowed before it
    // is bounded: its low byte is 112, which would pass as a valid time-out.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0, 2},     {1, 2},     {2, 2},     {3, 3},
                                                             {50, 50},   {299, 299}, {300, 300}, {301, 300},
                                                             {70000, 300}};
    for (const auto& [in, out] : cases) EXPECT_EQ(CHandleUSDigitalT7::BoundTimeOut(in), out) << in;
}

TEST(T7SettingsTest, TimeOutIsReadBoundedAndWrittenBack) {
    OrvTest::RegistryTestStore store;
    const std::string key = "orv-driver\\T7 test";
    // Absent: 50, and written.
    EXPECT_EQ(CHandleUSDigitalT7::ReadTimeOut(key), 50u);
    std::uint32_t stored = 0;
    // Reads the key through a registry object of its own, so the check sees what ReadTimeOut
    // stored and not just what it returned.
    EXPECT_TRUE(CORVRegistry(key.c_str(), 2, 3).Read("TimeOut", stored, 1u));
    EXPECT_EQ(stored, 50u);
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0, 2}, {1, 2}, {301, 300}, {120, 120}};
    // Each value is written raw, read through ReadTimeOut and then looked up again: 301 must come
    // back as 300 and also stand as 300 in the registry, while 120 stays as it is.
    for (const auto& [in, out] : cases) {
        CORVRegistry(key.c_str(), 2, 3).Write("TimeOut", in);
        EXPECT_EQ(CHandleUSDigitalT7::ReadTimeOut(key), out) << in;
        EXPECT_TRUE(CORVRegistry(key.c_str(), 2, 3).Read("TimeOut", stored, 1u));
        EXPECT_EQ(stored, out) << in;
    }
}

TEST(T7SettingsTest, SlotIdsNameThePitchAndRollUnits) {
    // Pitch, roll and heave of system 9, slot ids P3R4.
    const Configured c = Configure(
        {Definition(1, 9, 46, "P3R4"), Definition(2, 9, 47, "P3R4"), Definition(3, 9, 48, "P3R4")});
    // The pitch (46) and roll (47) definitions get the system id 9 as their slot id; heave (48)
    // ends with an empty one. One text, P3R4, serves both angles: the number after P is the pitch
    // unit, the one after R the roll unit.
    EXPECT_EQ(c.slotIds, (std::vector<std::string>{"9", "9", ""}));
    ASSERT_EQ(c.units.size(), 2u);
    EXPECT_EQ(c.units.at(3).mode, CT7Decoder::kModePitch);
    EXPECT_EQ(c.units.at(4).mode, CT7Decoder::kModeRoll);
    // The unit entry carries the system id, not the definition's own id, which is 1 here.
    EXPECT_EQ(c.units.at(3).definition, 9);
    EXPECT_EQ(c.units.at(3).comPort, kPort);
    EXPECT_EQ(c.units.at(3).baudCode, 4);
    EXPECT_EQ(c.units.at(3).timeOut, 50);
    // Both definitions belong to system 9, and the channel is listed once.
    EXPECT_EQ(c.channels, (std::vector<std::int32_t>{9}));
}

// One definition of system 5 per case. A slot id containing P or R is replaced by "5" even when it
// yields no unit; one with neither letter is kept in upper case. A unit address must be in range
// before it is narrowed: 300 would otherwise turn into 44 and 382 into 126, both of which look
// usable. 101, 125 and 128 are refused while 126 and 127 are accepted.
TEST(T7SettingsTest, SlotIdCases) {
    struct Case {
        std::int32_t type;
        const char* slot;
        const char* slotAfter;
        int unit;  // 0: nothing configured
    };
    const Case cases[] = {
        {46, "r4p3", "5", 3},         // upper-cased: R4P3, pitch after the 'P'
        {47, "r4p3", "5", 4},
        {47, "P3R4", "5", 4},
        {46, "p12", "5", 12},
        {46, "X12", "X12", 0},        // neither letter: upper-cased and kept
        {46, "abc", "ABC", 0},
        {46, "R4", "5", 0},           // a pitch definition without a 'P'
        {48, "P3", "", 0},            // heave: empty slot id, no unit
        {46, "P0", "5", 0},
        {46, "P101", "5", 0},
        {46, "P125", "5", 0},
        {46, "P128", "5", 0},
        {46, "P300", "5", 0},         // 44 when narrowed to 8 bits first
        {46, "P382", "5", 0},         // 126 when narrowed
        {46, "P999999999", "5", 0},
        {46, "P126", "5", 126},
        {47, "R127", "5", 127},
        {46, "P", "5", 0},
    };
    for (const Case& k : cases) {
        const Configured c = Configure({Definition(1, 5, k.type, k.slot)});
        EXPECT_EQ(c.slotIds.at(0), k.slotAfter) << k.slot;
        if (k.unit == 0) {
            EXPECT_TRUE(c.units.empty()) << k.slot;
            // A definition that yields no unit must not leave a channel behind either.
            EXPECT_TRUE(c.channels.empty()) << k.slot;
        } else {
            // Must be an ASSERT: begin() of an empty map may not be dereferenced on the next line.
            ASSERT_EQ(c.units.size(), 1u) << k.slot;
            EXPECT_EQ(c.units.begin()->first, k.unit) << k.slot;
        }
    }
}

// Units are keyed by address, so two definitions naming unit 5 share one entry. The first one
// keeps it (system 5), yet both systems are listed as channels.
TEST(T7SettingsTest, TwoPitchDefinitionsNamingOneUnit) {
    const Configured c = Configure({Definition(1, 5, 46, "P5"), Definition(2, 6, 46, "P5")});
    EXPECT_EQ(c.channels, (std::vector<std::int32_t>{5, 6}));
    ASSERT_EQ(c.units.size(), 1u);
    EXPECT_EQ(c.units.at(5).definition, 5);
}

TEST(T7SettingsTest, BaudRatesOfTheSettingsRecord) {
    // The codes run from 4 for 9600 down to 1 for 57600; 4800, which has no code of its own here,
    // gives 0.
    const std::pair<std::uint32_t, std::int32_t> cases[] = {{9600, 4}, {19200, 3}, {38400, 2}, {57600, 1}, {4800, 0}};
    for (const auto& [rate, code] : cases)
        EXPECT_EQ(Configure({Definition(1, 5, 46, "P1")}, rate).units.at(1).baudCode, code) << rate;
}

// A handler on a link of its own, with two units (3 pitch, 4 roll) configured.
class T7HandlerTest : public ::testing::Test {
protected:
    using Clock = CHandleUSDigitalT7::Clock;

    // Builds the handler and configures its decoder directly, without settings arriving over the
    // link. The prefix variable is set before the handler is constructed, and a test must call
    // Make before it touches handler_ or library_.
    void Make(bool active) {
        ::setenv(Orv::HostLink::kPrefixVariable, OrvTest::UniqueName().c_str(), 1);
        script_.SetUnit(kPort, 3, 1.25);
        script_.SetUnit(kPort, 4, -0.5);
        library_ = std::make_unique<ScriptedT7Library>(script_);
        // The handler gets a raw library pointer and a clock that returns now_, so time moves only
        // through Advance and no test has to sleep.
        handler_ = std::make_unique<CHandleUSDigitalT7>(kDeviceUSDigitalT7, false, active, library_.get(),
                                                        [this] { return now_; });
        CObsDefList list;
        list.AddTail(Definition(1, 9, 46, "P3R4"));
        list.AddTail(Definition(2, 9, 47, "P3R4"));
        CHandleUSDigitalT7::ConfigureSensors(list, Settings(kPort, 9600), 50, handler_->Decoder());
        // Without this the handler would take no readings, as the last test shows with a fresh
        // handler.
        handler_->SetSettingsApplied();
        // Configuring opens the units; dropping those calls leaves each test with just the ones it
        // causes itself.
        library_->ClearCalls();
    }
    void TearDown() override {
        // The handler goes first, while the library it points to and its link prefix still exist.
        handler_.reset();
        ::unsetenv(Orv::HostLink::kPrefixVariable);
    }
    // Counts single angle reads, not passes: one pass over the two units adds 2.
    int Reads() const {
        int n = 0;
        for (const T7Call& c : library_->Calls()) n += c.ordinal == kT7ReadAngle;
        return n;
    }
    // Negative values are allowed and set the clock back.
    void Advance(double seconds) {
        now_ += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    }

    T7Script script_;
    // Starting one hour after the epoch leaves room for the step back of 3600 s without a time
    // before the epoch.
    Clock::time_point now_ = Clock::time_point() + std::chrono::hours(1);
    // Declared before handler_, so that by member order too the library outlives the handler.
    std::unique_ptr<ScriptedT7Library> library_;
    std::unique_ptr<CHandleUSDigitalT7> handler_;
};

const T7Call kRead3{kT7ReadAngle, kPort, 3, 0, 0.0};
const T7Call kRead4{kT7ReadAngle, kPort, 4, 0, 0.0};
// The close call carries the port but no unit address, so two closed units show up as two equal
// calls; only their number can be checked.
const T7Call kClose{kT7Close, kPort, 0, 0, 0.0};

TEST_F(T7HandlerTest, AResetOfAnActiveDriverZeroesEveryUnitThenClosesThem) {
    Make(true);
    // No update interval is set, so the base reset takes a reading although the clock has not
    // moved.
    ASSERT_TRUE(handler_->OnCmdReset());
    // The base reset's reading first, then per unit in ascending address
    // order the offset and the angle, then every open unit closed.
    EXPECT_EQ(library_->Calls(), (std::vector<T7Call>{kRead3, kRead4,
                                                      {kT7SetAngleOffset, kPort, 3, 2, 0.0},
                                                      {kT7SetAngle, kPort, 3, 2, 0.0},
                                                      {kT7SetAngleOffset, kPort, 4, 2, 0.0},
                                                      {kT7SetAngle, kPort, 4, 2, 0.0},
                                                      kClose,
                                                      kClose}));
    // The next reading opens them again.
    library_->ClearCalls();
    handler_->HandleData(false);
    // Each unit is opened and given its time-out separately, even though both sit on port 2. The 4
    // is the baud code of 9600 and the 50 the time-out passed to ConfigureSensors.
    EXPECT_EQ(library_->Calls(), (std::vector<T7Call>{{kT7InitT7, kPort, 0, 4, 0.0},
                                                      {kT7SetTimeOut, kPort, 0, 50, 0.0},
                                                      kRead3,
                                                      {kT7InitT7, kPort, 0, 4, 0.0},
                                                      {kT7SetTimeOut, kPort, 0, 50, 0.0},
                                                      kRead4}));
}

// Same reading and closes as the active reset, but no offset or angle is written to a device.
TEST_F(T7HandlerTest, AResetOfAPassiveDriverOnlyClosesTheUnits) {
    Make(false);
    ASSERT_TRUE(handler_->OnCmdReset());
    EXPECT_EQ(library_->Calls(), (std::vector<T7Call>{kRead3, kRead4, kClose, kClose}));
}

TEST_F(T7HandlerTest, AnActiveResetOpensAClosedUnitAndSkipsOneThatWillNotOpen) {
    Make(true);
    // CloseAll keeps the units configured, so the reset still finds them and tries to open them.
    handler_->Decoder().CloseAll();
    // Open calls carry address 0, so the failures are scripted for that address. Two failures
    // cover one attempt for each unit.
    library_->Script().FailFirst(kPort, 0, kT7InitT7, 2);
    library_->ClearCalls();
    handler_->SetUpdateInterval(100.0);  // no reading in the base reset
    ASSERT_TRUE(handler_->OnCmdReset());
    // Unit 3's open fails (skipped), unit 4's too; nothing is open to close.
    EXPECT_EQ(library_->Calls(), (std::vector<T7Call>{{kT7InitT7, kPort, 0, 4, 0.0}, {kT7InitT7, kPort, 0, 4, 0.0}}));
}

TEST_F(T7HandlerTest, TheExitClosesAndDiscardsEveryUnit) {
    Make(false);
    ASSERT_TRUE(handler_->OnCmdExit());
    EXPECT_EQ(library_->Calls(), (std::vector<T7Call>{kClose, kClose}));
    EXPECT_TRUE(handler_->Decoder().Units().empty());
    library_->ClearCalls();
    // After an exit the units are gone, not just closed, so a later pass has nothing to reopen.
    // After a reset it would open them again.
    handler_->HandleData(false);
    EXPECT_TRUE(library_->Calls().empty());
}

TEST_F(T7HandlerTest, AnIntervalOfHalfASecondAndTwoPassesApartReadOnce) {
    Make(false);
    handler_->SetUpdateInterval(0.5);
    Advance(0.6);
    handler_->HandleData(false);
    EXPECT_EQ(Reads(), 2) << "both units read";
    Advance(0.2);
    handler_->HandleData(false);
    EXPECT_EQ(Reads(), 2) << "0.2 s later: no reading";
    // This pass is 0.51 s after the last reading but only 0.31 s after the skipped pass. It must
    // read, so a skipped pass may not restart the interval.
    Advance(0.31);
    handler_->HandleData(false);
    EXPECT_EQ(Reads(), 4);
}

TEST_F(T7HandlerTest, AClockStepBackwardsDoesNotStopTheReadings) {
    Make(false);
    handler_->SetUpdateInterval(0.5);
    Advance(0.6);
    handler_->HandleData(false);
    EXPECT_EQ(Reads(), 2);
    // The last reading now lies an hour in the future and the elapsed time is negative. A plain
    // check for 0.5 s elapsed would hold back readings until the clock caught up.
    Advance(-3600.0);
    handler_->HandleData(false);
    EXPECT_EQ(Reads(), 4) << "read at once, not an hour later";
    Advance(0.6);
    handler_->HandleData(false);
    EXPECT_EQ(Reads(), 6);
}

TEST_F(T7HandlerTest, NoReadingBeforeTheSettingsAndEveryPassWithoutAnInterval) {
    ::setenv(Orv::HostLink::kPrefixVariable, OrvTest::UniqueName().c_str(), 1);
    ScriptedT7Library library;
    CHandleUSDigitalT7 fresh(kDeviceUSDigitalT7, false, false, &library, [this] { return now_; });
    // Before the settings are applied a pass returns false, even when called with true, and the
    // time-out already has its default of 50.
    EXPECT_FALSE(fresh.HandleData(true));
    EXPECT_EQ(fresh.TimeOut(), 50u);
    Make(false);
    // The clock stands still and no interval is set, so each of the three passes reads both units:
    // 3 x 2 = 6.
    for (int i = 0; i < 3; ++i) handler_->HandleData(false);
    EXPECT_EQ(Reads(), 6);
}

}  // namespace
