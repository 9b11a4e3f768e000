#include "legacy_geodesy/shifts/Geo2Link.h"

#include "tests/legacy_geodesy/support/FakeGeo2.h"
#include "tests/project/support/LogCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using LegacyTest::FakeGeo2;
using Calls = std::vector<std::string>;

TEST(Geo2Guard, StartsOnceAndStopsWhatItStarted) {
    FakeGeo2 geo2(false);
    EnsureGeo2Initialized();
    EnsureGeo2Initialized();
    EXPECT_EQ(geo2.calls, Calls{"initialize"});
    EXPECT_TRUE(geo2.IsUp());

    RefreshGeo2();
    EXPECT_EQ(geo2.calls, (Calls{"initialize", "reload_resource_folders", "reload_catalogues"}));

    ReleaseGeo2();
    ReleaseGeo2();
    EXPECT_EQ(geo2.calls, (Calls{"initialize", "reload_resource_folders", "reload_catalogues", "shutdown"}));
    EXPECT_FALSE(geo2.IsUp());

    // Released, the next user starts it again; Refresh starts it as Ensure does.
    geo2.calls.clear();
    RefreshGeo2();
    EXPECT_EQ(geo2.calls, Calls{"initialize"});
}

TEST(Geo2Guard, LeavesAGeo2StartedElsewhereAlone) {
    FakeGeo2 geo2(true);
    EnsureGeo2Initialized();
    RefreshGeo2();
    ReleaseGeo2();
    EXPECT_TRUE(geo2.calls.empty());
    EXPECT_TRUE(geo2.IsUp());
}

// Other code stops the geo2 this layer started: the layer's next user
// starts it again rather than working without it, and nothing is stopped
// twice.
TEST(Geo2Guard, AGeo2StoppedByOtherCodeIsStartedAgain) {
    FakeGeo2 geo2(false);
    EnsureGeo2Initialized();
    geo2.SetUp(false);
    EnsureGeo2Initialized();
    EXPECT_EQ(geo2.calls, (Calls{"initialize", "initialize"}));

    geo2.SetUp(false);
    geo2.calls.clear();
    RefreshGeo2();
    EXPECT_EQ(geo2.calls, Calls{"initialize"});

    geo2.SetUp(false);
    geo2.calls.clear();
    ReleaseGeo2();
    EXPECT_TRUE(geo2.calls.empty());
    // Started elsewhere after that: no longer this layer's to stop.
    geo2.SetUp(true);
    ReleaseGeo2();
    EXPECT_TRUE(geo2.calls.empty());
}

// Other code stops the layer's geo2 and starts its own before the layer's
// release: that set-up is not the layer's, and neither its release nor its
// refresh touches it (release stopped it).
TEST(Geo2Guard, ReleaseLeavesAGeo2OtherCodeRestarted) {
    FakeGeo2 geo2(false);
    EnsureGeo2Initialized();
    ASSERT_EQ(geo2.calls, Calls{"initialize"});
    geo2.SetUp(false);
    geo2.SetUp(true);
    geo2.calls.clear();
    EnsureGeo2Initialized();
    RefreshGeo2();
    ReleaseGeo2();
    EXPECT_TRUE(geo2.calls.empty());
    EXPECT_TRUE(geo2.IsUp());

    // The layer's own set-up made again is its own to stop.
    geo2.SetUp(false);
    EnsureGeo2Initialized();
    ReleaseGeo2();
    EXPECT_EQ(geo2.calls, (Calls{"initialize", "shutdown"}));
}

class ThrowingGeo2 : public FakeGeo2 {
public:
    void Initialize() override {
        calls.push_back("initialize");
        throw std::runtime_error("no dataset");
    }
};

TEST(Geo2Guard, AFailedStartIsLoggedAndTriedAgain) {
    LogCapture log;
    ThrowingGeo2 geo2;
    EnsureGeo2Initialized();
    EnsureGeo2Initialized();
    EXPECT_EQ(geo2.calls, (Calls{"initialize", "initialize"}));
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0].first, KLog::Error);
    EXPECT_NE(log.lines[0].second.find("no dataset"), std::string::npos);
    ReleaseGeo2();
    EXPECT_EQ(geo2.calls.size(), 2u);
}

TEST(Geo2Guard, RegistryStates) {
    {
        FakeGeo2 empty(true);
        EXPECT_FALSE(IsShiftModelRegistryLoaded());
        EXPECT_FALSE(IsGeoidModelRegistryLoaded());  // the fake has none
    }
    FakeGeo2 loaded(true, {std::make_shared<Orv::geo2::wkt::shift_model_info>()});
    EXPECT_TRUE(IsShiftModelRegistryLoaded());
}

}  // namespace
