// The chart datum's vertical reference: its set-up forms and their
// IfChanged twins, the models with their status bits, the model sides, the
// private copies of engine project model files, and the free functions of
// the vertical reference record.

#include "legacy_geodesy/trafo/ChartDatum.h"

#include "foundation/settings/OrvRegistry.h"
#include "foundation/threads/ThreadName.h"
#include "legacy_geodesy/geoid/GeoidInfo.h"
#include "legacy_geodesy/geoid/GeoidList.h"
#include "legacy_geodesy/geoid/GeoidModel.h"
#include "legacy_geodesy_base/geoid/GeoidModelSettings.h"
#include "project/settings/ProjectSettings.h"
#include "tests/cad/pro/EngineProject.h"
#include "tests/geo2/grids/TinModel.h"
#include "tests/legacy_geodesy/support/TinDrawings.h"
#include "tests/legacy_geodesy/trafo/ChartDatumFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace ChartTest;

// Checks a chart datum against small projects and model files that the tests build themselves.
// Most tests make a chart datum, set its height reference through one of the set-up forms, convert
// a point, and read back the status bits, the reference and the geoid or level height. Set-ups and
// conversions report failure as -999, so the tests compare with that value before they rely on
// models or heights. The chart datum works on the project in the fixture's world, which therefore
// has to outlive it. The derived fixture adds an engine project to test the private copies of
// model files.
class ChartDatumTest : public ::testing::Test {
protected:
    // Makes a chart datum with two sides, 0 for ED50 and 1 for WGS 84. It holds the address of the
    // fixture's project, so a test that needs another project must replace it before making the
    // chart datum. The result is a local of the test and is gone before world_ is destroyed.
    std::unique_ptr<CChartDatum> Chart() { return std::make_unique<CChartDatum>(&world_.project, nullptr, 0, 1, 0); }

    World world_;
};

// A point of the survey grid inside the regional grids (52 N, 4 E) and one
// outside them (46 N, 1 E), with an ellipsoidal height.
constexpr double kInside[3] = {568600.0, 5762000.0, 25.0};
constexpr double kOutside[3] = {346000.0, 5097000.0, 25.0};

// ---------------------------------------------------------------- status bits

TEST_F(ChartDatumTest, StatusBits) {
    // Two datums and the shift between them, but no UTM projection as the other project lists get.
    // Set-up has to succeed on it, and the failure must show up when a grid point is converted.
    const CHdrList noProjection = [] {
        CHdrList project;
        SetupTest::Ed50().AddTo(project);
        SetupTest::Wgs84(2).AddTo(project);
        DatumShiftParameters(206, 2, 1, SetupTest::kHelmertT, SetupTest::kHelmertR, SetupTest::kHelmertPpm)
            .AddTo(project);
        return project;
    }();
    struct Row {
        const char* name;
        // Gives back the code of the set-up call, not that of a later release, so that the
        // "released" row can show a set-up that succeeded and a status that still says not set up.
        std::function<int(CChartDatum&)> setUp;
        // The two "no value" bits come from a conversion, not from the set-up, so these rows need
        // a point. With a null pointer the set-up code itself is judged.
        const double* point;  // converted grid to geographic when given
        std::uint32_t status;
        // Read in rows without a point. Rows with one instead require the conversion to give
        // something other than -999, even where a model has no value there.
        bool failed;  // the set-up (or the conversion) gives -999
    };
    const Row rows[] = {
        // The set-up succeeds; its release leaves the chart datum not set up.
        {"released", [](CChartDatum& c) { const int code = c.SetGeoid(kRegional, 0.0, 0); c.ReleaseModels(); return code; },
         nullptr, kChartNotSetUp, false},
        {"geoid id -999", [](CChartDatum& c) { return c.SetGeoid(-999, 0.0, 0); }, nullptr, kChartGeoidMissing, true},
        {"geoid file missing", [](CChartDatum& c) { return c.SetGeoid(kMissing, 0.0, 0); }, nullptr,
         kChartGeoidMissing, true},
        {"level id -999", [](CChartDatum& c) { return c.SetGeoidAndLevel(1, -999, 0.0, 1.0, 0); }, nullptr,
         kChartLevelMissing, true},
        {"level file missing", [](CChartDatum& c) { return c.SetGeoidAndLevel(1, kMissingLevel, 0.0, 1.0, 0); },
         nullptr, kChartLevelMissing, true},
        {"outside the geoid", [](CChartDatum& c) { return c.SetGeoid(kRegional, 0.0, 0); }, kOutside,
         kChartGeoidNoValue, false},
        {"outside the level", [](CChartDatum& c) { return c.SetGeoidAndLevel(1, kLevel, 2.5, 1.0, 0); }, kOutside,
         kChartLevelNoValue, false},
        {"inside both", [](CChartDatum& c) { return c.SetGeoidAndLevel(1, kLevel, 2.5, 1.0, 0); }, kInside, 0,
         false},
    };
    {
        // Made without a project, so there are no sides and no reference to set up. A chart datum
        // made on a project is set up by its constructor and starts with status 0.
        CChartDatum fresh;
        EXPECT_EQ(fresh.Status(), kChartNotSetUp) << "before set-up";
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto chart = Chart();
        const int code = row.setUp(*chart);
        if (row.point == nullptr) {
            EXPECT_EQ(code == -999, row.failed) << code;
        } else {
            // The conversion writes its result into the point, so it gets a copy and the shared
            // constants stay usable for the next row.
            double p[3] = {row.point[0], row.point[1], row.point[2]};
            EXPECT_NE(chart->ConvertWithHeights(p, 1, 0, 0, 0, 0, 1), -999.0);
        }
        // Compares the whole status word, not a single bit: a level model without a value must not
        // report the geoid as well, and a point inside both models must leave 0.
        EXPECT_EQ(chart->Status(), row.status);
    }

    // The geoid missing at the point: only the datum part, here the height
    // change to WGS 84, is the correction.
    const auto chart = Chart();
    ASSERT_NE(chart->SetGeoid(kRegional, 0.0, 0), -999);
    double p[3] = {kOutside[0], kOutside[1], kOutside[2]};
    // A second copy of the same point for the plain conversion, which knows nothing of the geoid.
    // Both calls overwrite their point, so one array could not serve both.
    double plain[3] = {kOutside[0], kOutside[1], kOutside[2]};
    const double T = chart->ConvertWithHeights(p, 1, 0, 0, -2, 0, 1);
    EXPECT_EQ(chart->Status(), kChartGeoidNoValue);
    EXPECT_EQ(chart->GeoidHeight(), 0.0);
    EXPECT_NEAR(T, chart->Convert(plain, 1, 0, 0, -2, 0), 1e-9);
    // Guards the comparison above: if the height change were 0, a conversion that dropped the
    // datum part would agree with the plain one too.
    EXPECT_GT(std::fabs(T), 1.0);
    EXPECT_NEAR(p[2], plain[2], 1e-9);

    // An output kind that no conversion gives: the point stays as it was
    // given, and the fall-back has nothing to fall back to.
    double k[3] = {kInside[0], kInside[1], kInside[2]};
    // Kind 1 is the grid on the input side, and 5 is the output kind that does not exist. The same
    // k goes into both calls, so the second starts from the given point only because the first
    // left it alone.
    EXPECT_EQ(chart->ConvertWithHeights(k, 1, 5, 0, 0, 0, 1), -999.0);
    EXPECT_EQ(chart->Status(), kChartDatumFailed);
    EXPECT_EQ(std::vector<double>(k, k + 3), std::vector<double>(kInside, kInside + 3));
    EXPECT_EQ(chart->ConvertWithFallback(k, 1, 5, 0, 0, 0), -999.0);
    EXPECT_EQ(std::vector<double>(k, k + 3), std::vector<double>(kInside, kInside + 3));

    // A survey side without its projection: the grid point cannot be taken
    // to geographic, so nothing is converted and the point stays.
    CChartDatum broken(const_cast<CHdrList*>(&noProjection), nullptr, 0, 1, 0);
    // The sides and the models do not depend on the projection, so the chart datum counts as set
    // up and gives the normal combined code. Without these checks the -999 below could come from a
    // failed set-up instead of the conversion.
    ASSERT_TRUE(broken.IsSetUp());
    ASSERT_EQ(broken.SetGeoidAndLevel(1, kLevel, 2.5, 1.0, 0), broken.GetHeightReference().combinedCode);
    double q[3] = {kInside[0], kInside[1], kInside[2]};
    EXPECT_EQ(broken.ConvertWithHeights(q, 1, 0, 0, 0, 0, 1), -999.0);
    EXPECT_EQ(broken.Status(), kChartDatumFailed);
    EXPECT_EQ(std::vector<double>(q, q + 3), std::vector<double>(kInside, kInside + 3));
    EXPECT_EQ(broken.ConvertWithFallback(q, 1, 0, 0, 0, 0), -999.0) << "the plain conversion fails as well";
    EXPECT_EQ(std::vector<double>(q, q + 3), std::vector<double>(kInside, kInside + 3));
    // The same failure through the point structure. This call reports it with kGeodesyFailure
    // instead of -999 and must also leave the coordinates as they were.
    DatumTrafoPoint channel{kInside[0], kInside[1], kInside[2]};
    EXPECT_EQ(broken.ConvertGridToGeographic(channel, kConvertToGeographic), kGeodesyFailure);
    EXPECT_EQ(channel.first, kInside[0]);
}

// A NaN offset from a record makes the manual model give no value rather
// than a NaN height.
TEST_F(ChartDatumTest, ANanOffsetGivesNoValue) {
    const auto chart = Chart();
    // Model 1 is the manual geoid, whose height is the offset itself, so the NaN would pass
    // straight into the heights. The return code is left unchecked; what counts is that the model
    // exists, because the NaN has to be caught during the conversion.
    chart->SetGeoid(1, std::numeric_limits<double>::quiet_NaN(), 0);
    ASSERT_NE(chart->GetHeightReference().geoidModel, nullptr);
    double p[3] = {kInside[0], kInside[1], kInside[2]};
    const double T = chart->ConvertWithHeights(p, 1, 0, 0, 0, 0, 1);
    EXPECT_TRUE(std::isfinite(T));
    EXPECT_TRUE(std::isfinite(p[2]));
    // The model is there but has no value, the same status as a point outside a grid. The set-up
    // is not reported as failed.
    EXPECT_EQ(chart->Status(), kChartGeoidNoValue);
}

// ---------------------------------------------------------------- set-up rows

TEST_F(ChartDatumTest, NoGeoidModel) {
    const auto chart = Chart();
    EXPECT_EQ(chart->Status(), 0u) << "the project's empty vertical reference is set up";
    // The offset of 5.0 belongs to a geoid model. With geoid id 0 there is none, so the reference
    // stores 0.0 and the combined code is 0.
    EXPECT_EQ(chart->SetGeoid(0, 5.0, 0), 0);
    const HeightReference& r = chart->GetHeightReference();
    EXPECT_EQ(r.levelId, kNoLevelModel);
    EXPECT_EQ(r.offset, 0.0);
    EXPECT_EQ(r.geoidModel, nullptr);
    EXPECT_EQ(r.levelModel, nullptr);
    // With nothing to make, making the models still succeeds: it gives the reference's code and
    // not -999, although both model pointers stay null.
    EXPECT_EQ(chart->CreateModels(), r.combinedCode);

    // No vertical reference, equal datums: no correction, the height stays.
    double p[3] = {kInside[0], kInside[1], kInside[2]};
    double plain[3] = {kInside[0], kInside[1], kInside[2]};
    EXPECT_EQ(chart->ConvertWithHeights(p, 1, 0, 0, 0, 0, 1), 0.0);
    chart->Convert(plain, 1, 0, 0, 0, 0);
    EXPECT_EQ(std::vector<double>(p, p + 3), std::vector<double>(plain, plain + 3));
    EXPECT_EQ(p[2], kInside[2]);
}

TEST_F(ChartDatumTest, IfChangedFormsReturnAtOnceWhenNothingChanged) {
    const auto chart = Chart();
    const int code = chart->SetGeoid(kRegional, 0.5, 0);
    ASSERT_NE(code, -999);
    const CGeoidModel* model = chart->GetHeightReference().geoidModel;
    ASSERT_NE(model, nullptr);
    // A copy by value, taken while the chart datum holds this state. Passing the chart datum's own
    // reference would compare it with itself.
    const HeightReference same = chart->GetHeightReference();
    VerticalReference record{};
    MakeVerticalReference(&record, 0, kRegional, 0.5, 0.0);
    // Different ways to say the reference already held. The combined code is accepted where a
    // geoid id is expected; a geoid code in the level's place counts as no level model; selector
    // -2 stands for the WGS 84 side; and empty file names are filled from the list before the
    // comparison.
    const struct {
        const char* name;
        std::function<int()> call;
    } unchanged[] = {
        {"geoid id", [&] { return chart->SetGeoidIfChanged(kRegional, 0.5, 0); }},
        {"combined code", [&] { return chart->SetGeoidIfChanged(code, 0.5, 0); }},
        {"geoid and level", [&] { return chart->SetGeoidAndLevelIfChanged(kRegional, kRegional, 0.5, 1.0, 0); }},
        {"values", [&] { return chart->SetHeightReferenceValuesIfChanged(kRegional, -2, "", kRegional, -2, "", 0.5, 1.0, 0); }},
        {"reference", [&] { return chart->SetHeightReferenceIfChanged(&same); }},
        // The record's file names are empty; the list's names are the reference's.
        {"record", [&] { return chart->SetFromVerticalReferenceIfChanged(&record); }},
    };
    // A rebuild clears the last conversion's heights: the geoid height still
    // there tells that the model was not made again (a new model may take
    // the old one's address).
    for (const auto& row : unchanged) {
        // Converted again for each row so that a geoid height is in place before the call. If one
        // row rebuilt the models, the next would still start from a known state.
        double p[3] = {kInside[0], kInside[1], kInside[2]};
        ASSERT_NE(chart->ConvertWithHeights(p, 1, 0, 0, 0, 0, 1), -999.0);
        ASSERT_EQ(chart->GeoidHeight(), kRegionalGeoid + 0.5) << "the offset is the model's";
        EXPECT_EQ(row.call(), code) << row.name;
        EXPECT_EQ(chart->GetHeightReference().geoidModel, model) << row.name << ": the model was made again";
        EXPECT_EQ(chart->GeoidHeight(), kRegionalGeoid + 0.5) << row.name << ": the model was made again";
    }
    // A change rebuilds.
    EXPECT_EQ(chart->SetGeoidIfChanged(kRegional, 0.75, 0), code);
    EXPECT_EQ(chart->GetHeightReference().offset, 0.75);
}

TEST_F(ChartDatumTest, NullRecordsAndSetUps) {
    // One chart datum serves the whole table, in order. The later rows that expect 0 therefore
    // also depend on the refused null calls before them leaving the initial reference, without a
    // geoid, in place.
    const auto chart = Chart();
    // Must hold 16 bytes plus a whole VerticalReference for the last row. It is zeroed and filled
    // when that row is called, not when the table is built.
    std::uint8_t bytes[640] = {};
    const struct {
        const char* name;
        std::function<int()> call;
        int result;
    } rows[] = {
        {"reference", [&] { return chart->SetHeightReference(nullptr); }, -999},
        {"reference if changed", [&] { return chart->SetHeightReferenceIfChanged(nullptr); }, -999},
        {"record if changed", [&] { return chart->SetFromVerticalReferenceIfChanged(nullptr); }, -999},
        {"set-up if changed", [&] { return chart->SetFromSetupIfChanged(nullptr, false); }, -999},
        {"chart datum record", [&] { return chart->SetFromChartDatumRecord(nullptr, true); }, -999},
        {"record at 32", [&] { return chart->SetFromRecordAt32(nullptr); }, -999},
        {"record at 16", [&] { return chart->SetFromRecordAt16IfChanged(nullptr); }, -999},
        // These still make the models of the initial reference.
        {"record", [&] { return chart->SetFromVerticalReference(nullptr); }, 0},
        {"set-up", [&] { return chart->SetFromSetup(nullptr, true); }, 0},
        // A geoid id of -999 read from a record fails the fill.
        {"record at 16 with -999", [&] {
             VerticalReference r{};
             InitGeoidModelRecord(r, 0);
             r.geoidModelCode = -999;
             // Byte 16 of a byte array need not be aligned for the record, so it is copied in as
             // bytes rather than written through a pointer.
             std::memcpy(bytes + 16, &r, sizeof r);
             return chart->SetFromRecordAt16(bytes);
         }, -999},
    };
    for (const auto& row : rows) EXPECT_EQ(row.call(), row.result) << row.name;
    EXPECT_FALSE(chart->EqualsVerticalReference(nullptr));
    EXPECT_FALSE(chart->EqualsChartDatumRecord(nullptr, false));
    EXPECT_FALSE(chart->EqualsRecordAt32(nullptr));
}

// The record sources: the loader's set-up of a project with a "Chart Datum"
// record, either half of that record, and records holding a reference at
// byte 32 or 16.
TEST_F(ChartDatumTest, SetUpFromRecords) {
    // Replaced before the chart datum is made, because the constructor reads the project's chart
    // datum record. A later change would not be picked up by the expectations below.
    world_.project = TrafoTest::Project(false);
    SetupTest::ChartDatum(kRegional, kLevel).AddTo(world_.project);
    CChartDatum chart(&world_.project, nullptr, 0, 1, 0);
    // Bound to the chart datum's own reference, not to a copy, so the checks through r after each
    // later set-up see the new values and model pointers.
    const HeightReference& r = chart.GetHeightReference();
    EXPECT_EQ(r.geoidId, kRegional) << "vertical reference 1 of the project";
    EXPECT_EQ(r.combinedCode, CombineModelCodes(kRegional, kNoLevelModel));
    EXPECT_EQ(r.geoidSide, 1) << "the geoid is on WGS 84";
    EXPECT_EQ(r.heightSide, 0);
    EXPECT_EQ(ModelFileNameText(r.geoidFile), world_.ModelFolder() + "/regional.gtx") << "the list's file";
    ASSERT_NE(r.geoidModel, nullptr);
    // The flag chooses the half of the record: false for vertical reference 1, which the
    // constructor used, and true for reference 2, which differs because it holds the level model.
    EXPECT_TRUE(chart.EqualsSetupReference(&chart.CurrentSetup(), false));
    EXPECT_FALSE(chart.EqualsSetupReference(&chart.CurrentSetup(), true));

    // Vertical reference 2 holds the level model alone.
    EXPECT_EQ(chart.SetFromSetup(&chart.CurrentSetup(), true), CombineModelCodes(0, kNoLevelModel));
    EXPECT_EQ(r.levelModel, nullptr) << "a geoid id of 0 drops the level model";

    // Reference 2 now gets a geoid of its own: the manual model with 2.5 as its height. A geoid id
    // above 0 is what lets the level model stay, in contrast to the set-up just above.
    GeoidModelPair pair;
    InitGeoidModelPair(pair, 0);
    pair.reference2.geoidModelCode = 1;
    pair.reference2.verticalOffset = 2.5;
    pair.reference2.levelModelCode = kLevel;
    EXPECT_EQ(chart.SetFromChartDatumRecord(&pair, true), CombineModelCodes(1, kLevel));
    EXPECT_EQ(r.offset, 2.5);
    ASSERT_NE(r.levelModel, nullptr);
    EXPECT_TRUE(chart.EqualsChartDatumRecord(&pair, true));
    EXPECT_FALSE(chart.EqualsChartDatumRecord(&pair, false));
    // A rebuild would clear the level height of the last conversion.
    const auto convert = [&] {
        double p[3] = {kInside[0], kInside[1], kInside[2]};
        chart.ConvertWithHeights(p, 1, 0, 0, 0, 0, 1);
        return chart.LevelHeight();
    };
    // The address alone proves little, since a new model may be placed where the old one was. It
    // is therefore checked together with the level height.
    const CGeoidModel* level = r.levelModel;
    ASSERT_EQ(convert(), kRegionalLevel);
    EXPECT_EQ(chart.SetFromChartDatumRecordIfChanged(&pair, true), CombineModelCodes(1, kLevel));
    EXPECT_EQ(r.levelModel, level);
    EXPECT_EQ(chart.LevelHeight(), kRegionalLevel) << "not rebuilt";

    // The same reference at byte 32 and at byte 16 of other records.
    std::uint8_t at32[32 + sizeof(VerticalReference)] = {}, at16[16 + sizeof(VerticalReference)] = {};
    std::memcpy(at32 + 32, &pair.reference2, sizeof pair.reference2);
    std::memcpy(at16 + 16, &pair.reference2, sizeof pair.reference2);
    EXPECT_TRUE(chart.EqualsRecordAt32(at32));
    EXPECT_TRUE(chart.EqualsRecordAt16(at16));
    // At byte 16 this array has 16 zero bytes followed by the start of the reference, so the
    // fields are shifted and cannot match.
    EXPECT_FALSE(chart.EqualsRecordAt16(at32));
    ASSERT_EQ(convert(), kRegionalLevel);
    EXPECT_EQ(chart.SetFromRecordAt32IfChanged(at32), CombineModelCodes(1, kLevel));
    EXPECT_EQ(r.levelModel, level) << "unchanged";
    EXPECT_EQ(chart.LevelHeight(), kRegionalLevel) << "not rebuilt";
    EXPECT_EQ(chart.SetFromRecordAt16IfChanged(at16), CombineModelCodes(1, kLevel));
    EXPECT_EQ(chart.LevelHeight(), kRegionalLevel) << "not rebuilt";
    // The form without the comparison makes the models again even for an equal reference. The new
    // address is not compared with the old one, since they may be the same.
    EXPECT_EQ(chart.SetFromRecordAt16(at16), CombineModelCodes(1, kLevel));
    EXPECT_NE(r.levelModel, nullptr);
}

// A set-up without release drops the models it held: ASan's leak check
// sees the rest. The new models are those of the new ids.
TEST_F(ChartDatumTest, ASetUpWithoutReleaseReplacesTheModels) {
    const auto chart = Chart();
    ASSERT_NE(chart->SetGeoidAndLevel(kRegional, kLevel, 0.0, 1.0, 0), -999);
    // The last argument turns off the release before the set-up. The second reference has another
    // geoid and no level model, so a leftover of the first would show up as a wrong id or as a
    // level model that is not null.
    ASSERT_NE(chart->SetGeoidAndLevel(1, kNoLevelModel, 2.5, 1.0, 0, false), -999);
    const HeightReference& r = chart->GetHeightReference();
    ASSERT_NE(r.geoidModel, nullptr);
    EXPECT_EQ(r.geoidModel->Id(), 1);
    EXPECT_EQ(r.levelModel, nullptr);
}

// A level code given as the one model code of SetGeoid names no geoid
// model: the set-up fails.
// 999 lies between the geoid codes (to 998) and the level codes (1000 on)
// and is no model's id: a catalogue that holds a geoid and a level model
// under it (with grids that work under other ids) gives no description by
// it, no row of the list, no available model, no model object and no chart
// datum model. The reader once gave the level model for it, the list
// showed that, the check refused it and the model object built it.
TEST_F(ChartDatumTest, Id999IsNoModelAnywhere) {
    // The entries under 999 use the same grid files as the ones that work, so a refusal can come
    // from the id alone. Their names contain "999", which lets the check on GeoidName below notice
    // a description taken from them.
    world_.models.WriteCatalogue(LegacyTest::CatalogueText(
        Element("GeoidModel", kRegional, GridEntry("Regional", "regional.gtx", "WGS84")) +
            Element("GeoidModel", 999, GridEntry("Geoid 999", "regional.gtx", "WGS84")),
        Element("LevelModel", 999, GridEntry("Level 999", "level.gtx", "")) +
            Element("LevelModel", kLevel, GridEntry("Level", "level.gtx", ""))));
    const std::string geoidPath = world_.ModelFolder() + "/regional.gtx";
    const struct {
        int id;
        bool model;
    } rows[] = {{kRegional, true}, {kLevel, true}, {999, false}};
    // The first two rows are controls: one geoid and one level model from the same catalogue have
    // to be found by every route that refuses 999.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.id);
        const CGeoidInfo info(r.id);
        EXPECT_EQ(info.IsId(r.id), r.model);
        EXPECT_EQ(info.GeoidName.find("999"), std::string::npos) << info.GeoidName;
        for (const int kind : {0, 1, 2}) {
            CGeoidList list(kind, 0, -1, 0);
            EXPECT_EQ(list.IsModelAvailable(r.id), r.model) << "kind " << kind;
            // The list is walked with GetFirstId and GetNextId until -1, so an entry that is
            // listed but not available would be noticed as well.
            for (int id = list.GetFirstId(); id != -1; id = list.GetNextId()) EXPECT_NE(id, 999) << "kind " << kind;
        }
        for (const int kind : {0, 1}) {
            // The path is given directly and exists, whatever the id. A valid or invalid model
            // thus depends on the id and not on whether the list could supply a file.
            CGeoidModel model(r.id, kind, -1, geoidPath.c_str(), 0.0, 0.0, 1);
            EXPECT_EQ(model.IsValid() != 0, r.model) << "kind " << kind;
        }
    }
    // The chart datum: geoid 999 is a model it cannot make.
    const auto chart = Chart();
    EXPECT_EQ(chart->SetGeoid(999, 0.0, 0), -999);
    EXPECT_EQ(chart->GetHeightReference().geoidModel, nullptr);
    EXPECT_EQ(chart->GetHeightReference().geoidId, 0);
    // Tests the one bit and leaves others open, unlike the exact comparisons in the status test.
    EXPECT_NE(chart->Status() & kChartGeoidMissing, 0u);
    // Shows that the rewritten catalogue still works for a chart datum, so the failure above is
    // not due to the catalogue itself.
    const auto control = Chart();
    EXPECT_NE(control->SetGeoid(kRegional, 0.0, 0), -999);
    EXPECT_NE(control->GetHeightReference().geoidModel, nullptr);
}

TEST_F(ChartDatumTest, ALevelCodeAloneBySetGeoid) {
    const auto chart = Chart();
    // The level code is not quietly moved to the level's place with an empty geoid; that would
    // give a reference without the geoid the caller asked for.
    EXPECT_EQ(chart->SetGeoid(kLevel, 0.0, 0), -999);
    EXPECT_EQ(chart->GetHeightReference().geoidModel, nullptr);
}

// A positive geoid id whose model is not there: the fall-back gives the
// plain conversion.
TEST_F(ChartDatumTest, FallBackWithoutTheGeoidModel) {
    const auto chart = Chart();
    ASSERT_NE(chart->SetGeoid(kRegional, 0.0, 0), -999);
    // Releasing drops the models but keeps the ids. This gives the state under test: a reference
    // that names a geoid while the model pointer is null.
    chart->ReleaseModels();
    ASSERT_EQ(chart->GetHeightReference().geoidId, kRegional);
    double p[3] = {kInside[0], kInside[1], kInside[2]};
    double plain[3] = {kInside[0], kInside[1], kInside[2]};
    EXPECT_EQ(chart->ConvertWithHeights(p, 1, 0, 0, -2, 0, 1), -999.0);
    const double change = chart->Convert(plain, 1, 0, 0, -2, 0);
    // Uses the same p as the failed call before it, so the match with the plain conversion also
    // needs that call to have left p unchanged.
    EXPECT_EQ(chart->ConvertWithFallback(p, 1, 0, 0, -2, 0), change);
    EXPECT_EQ(std::vector<double>(p, p + 3), std::vector<double>(plain, plain + 3));
    // The components form, a missing height read as 0.
    double e = kInside[0], n = kInside[1];
    // The height of 0.0 is what the null height pointer below must stand for. The datum shift
    // depends on the height, so the comparison point has to start from the same one.
    double flat[3] = {kInside[0], kInside[1], 0.0};
    const double flatChange = chart->Convert(flat, 1, 0, 0, -2, 0);
    EXPECT_EQ(chart->ConvertWithFallback(&e, &n, nullptr, 1, 0, 0, -2, 0), flatChange);
    EXPECT_EQ(e, flat[0]);
    EXPECT_EQ(n, flat[1]);

    CChartDatum none;
    EXPECT_EQ(none.ConvertWithFallback(p, 1, 0, 0, 0, 0), -999.0) << "no sides";
    EXPECT_EQ(chart->ConvertWithFallback(static_cast<double*>(nullptr), 1, 0, 0, 0, 0), -999.0);
}

// ---------------------------------------------------------------- model sides

TEST_F(ChartDatumTest, ModelSidesForOneAndTwoSides) {
    // Three projects for the side searches: ED50 alone, ED50 with ETRS89 on GRS 80, and the
    // fixture's ED50 with WGS 84. The first chart datum is given side 0 twice because its list
    // holds one datum.
    CHdrList ed50;
    SetupTest::Ed50().AddTo(ed50);
    SetupTest::AddUtm31(ed50);
    CHdrList etrs;
    SetupTest::Ed50().AddTo(etrs);
    SetupTest::Etrs89(2).AddTo(etrs);
    SetupTest::AddUtm31(etrs);
    DatumShiftParameters(206, 2, 1, SetupTest::kHelmertT, SetupTest::kHelmertR, SetupTest::kHelmertPpm).AddTo(etrs);
    CChartDatum one(&ed50, nullptr, 0, 0, 0), wgs(&world_.project, nullptr, 0, 1, 0), grs(&etrs, nullptr, 0, 1, 0);
    CChartDatum none;
    const struct {
        const char* name;
        const CChartDatum* chart;
        int wgs84, grs80;
    } rows[] = {
        {"no sides", &none, -999, -999},
        // Any ellipsoid passes the second WGS 84 search.
        {"ED50 alone", &one, 0, -999},
        {"ED50 and WGS 84", &wgs, 1, -999},
        {"ED50 and ETRS89", &grs, 1, 1},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.chart->FindWgs84Side(), row.wgs84) << row.name;
        EXPECT_EQ(row.chart->FindGrs80Side(), row.grs80) << row.name;
    }
    // The side follows the model: without a geoid it is 0, and once the regional model is set it
    // moves to the WGS 84 side. With ED50 alone the same model falls to side 0, the one side there
    // is.
    EXPECT_EQ(wgs.GetGeoidModelSide(), 0) << "no geoid model";
    ASSERT_NE(wgs.SetGeoid(kRegional, 0.0, 0), -999);
    EXPECT_EQ(wgs.GetGeoidModelSide(), 1);
    ASSERT_NE(one.SetGeoid(kRegional, 0.0, 0), -999);
    EXPECT_EQ(one.GetGeoidModelSide(), 0);

    // Starts at 7, a value that no case gives, so that the 1 below must have been written by the
    // call.
    std::int32_t side = 7;
    EXPECT_TRUE(grs.ResolveModelDatumSelector(-3, side));
    EXPECT_EQ(side, 1);
    EXPECT_FALSE(wgs.ResolveModelDatumSelector(-3, side));
    // Selector -2 is accepted but passed on as it is, while -3 is turned into a side number.
    // GetModelDatumSide goes further and gives side 1 for -2 as well; -1 is refused by both, there
    // with -999.
    EXPECT_TRUE(wgs.ResolveModelDatumSelector(-2, side));
    EXPECT_EQ(side, -2);
    EXPECT_FALSE(wgs.ResolveModelDatumSelector(-1, side));
    EXPECT_EQ(wgs.GetModelDatumSide(0), 0);
    EXPECT_EQ(wgs.GetModelDatumSide(-2), 1);
    EXPECT_EQ(grs.GetModelDatumSide(-3), 1);
    EXPECT_EQ(wgs.GetModelDatumSide(-1), -999);
}

// ---------------------------------------------------------------- private copies

class ChartDatumCopies : public ChartDatumTest {
protected:
    // The members are already built when this body runs, so the engine is up and the link distance
    // is set before the project is written. The corners form a 100 by 100 square with heights from
    // TinPlane, so a query inside can be checked against that plane.
    ChartDatumCopies() {
        settings_.projectFolder = world_.models.folders.Other("project");
        // NAP.PRO: a TIN model in an engine project (the reader links the
        // corners into two triangles; the diagonal is longer than its default
        // link distance).
        fs::create_directories(ModelFolder());
        OrvProTest::ProjectBuilder b(ModelFolder() + "/NAP.PRO");
        const int layer = b.Layer("GEOIDPOINTS");
        for (const auto& [x, y] : {std::pair{0.0, 0.0}, {100.0, 0.0}, {100.0, 100.0}, {0.0, 100.0}})
            b.AddPoint(layer, x, y, LegacyTest::TinPlane(x, y));
        b.Write();
    }
    std::string ModelFolder() const { return std::string(settings_.projectFolder) + "/Geoid"; }
    std::string TempFolder() const { return std::string(settings_.projectFolder) + "/TEMP"; }
    // Lists the private copies. The error code makes a missing folder, or a file in its place,
    // give an empty list instead of an exception. Sorting is needed because a directory is read in
    // no fixed order.
    std::vector<std::string> TempFiles() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(TempFolder(), ec)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The project settings come first: the reference gives a bare file name, which is looked up in
    // the project's folders during the set-up. Gives the combined code or -999.
    int SetUp900(CChartDatum& chart) {
        chart.SetProjectSettings(&settings_);
        return chart.SetHeightReferenceValues(GEOID_LINES, 0, "NAP.PRO", kNoLevelModel, 0, "", 0.0, 1.0, 0);
    }
    // Builds the expected name from the thread id and the object number, each as eight hex digits:
    // thread 0x1A and object 3 give "0000001A_00000003_NAP.PRO". The prefix takes 18 characters
    // and fits the 32. Two chart datums on one thread differ in the object number and so do not
    // share a copy.
    static std::string CopyName(const CChartDatum& chart) {
        char prefix[32];
        std::snprintf(prefix, sizeof prefix, "%08X_%08X_", GetCurrentThreadIdValue(), chart.ObjectNumber());
        return std::string(prefix) + "NAP.PRO";
    }

    // The order of these members matters: the engine uses the folder, so the folder is built first
    // and, as members are destroyed in reverse, removed after the engine has ended.
    OrvTest::TestFolder engineFolder_{"chart_engine"};
    OrvProTest::EngineScope engine_{engineFolder_};
    // The diagonal of the square is about 141.4 long, well within 5000, so the corners are joined
    // into triangles.
    OrvTinTest::ScopedSetting link_{"tin_link_distance_m", "5000"};
    CProjectSettings settings_{0, 1};
};

TEST_F(ChartDatumCopies, AProjectModelFileIsCopiedAndDeletedOnRelease) {
    // Has to be written before the set-up, which uses the extension to find the model file. With
    // "pro" that is the engine project itself, the kind of file that is copied.
    ASSERT_TRUE(CORVRegistry(kProductKavex8, kAreaCore).Write("ProjectGeoidFileExt", std::string("pro")));
    const auto a = Chart();
    auto b = Chart();
    ASSERT_NE(SetUp900(*a), -999) << "the model of the reference's file, not of the list; status " << a->Status();
    ASSERT_NE(SetUp900(*b), -999);
    // The expected order relies on a being made before b: its object number is lower, and hex
    // digits of fixed width sort like the numbers.
    EXPECT_EQ(TempFiles(), (std::vector<std::string>{CopyName(*a), CopyName(*b)})) << "two copies of their own";
    // Bit 2 marks a geoid copy and bit 4 a level copy, so both together give 6. The flags go back
    // to 0 on release.
    EXPECT_EQ(a->CacheFlags(), 2u);
    const CGeoidModel* model = a->GetHeightReference().geoidModel;
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->Path(), TempFolder() + "/" + CopyName(*a));
    EXPECT_TRUE(a->GetHeightReference().geoidProjected);

    // The TIN is queried in the survey grid: z of the plane at (50, 20).
    double p[3] = {50.0, 20.0, 0.0};
    // Converts grid to grid with equal datums and a height of 0, so the correction is the geoid
    // height alone and can be compared with the plane directly.
    const double T = b->ConvertWithHeights(p, 1, 1, 0, 0, 0, 0);
    EXPECT_NEAR(b->GeoidHeight(), LegacyTest::TinPlane(50.0, 20.0), 1e-6);
    EXPECT_NEAR(T, LegacyTest::TinPlane(50.0, 20.0), 1e-6);

    a->ReleaseModels();
    EXPECT_EQ(TempFiles(), std::vector<std::string>{CopyName(*b)}) << "the other's copy stays";
    EXPECT_EQ(a->CacheFlags(), 0u);
    double q[3] = {50.0, 20.0, 0.0};
    // Chart datum b must still be able to query its own file after a has deleted its copy. Sharing
    // one file would break here.
    EXPECT_NEAR(b->ConvertWithHeights(q, 1, 1, 0, 0, 0, 0), T, 1e-9);
    b.reset();
    EXPECT_TRUE(TempFiles().empty()) << "the destructor releases";
}

// Geoid ids run to 999: a geoid copy made next to a level model's copy is
// the geoid's, never taken for (and deleting) the level's.
TEST_F(ChartDatumCopies, AGeoidCopyNextToALevelCopy) {
    ASSERT_TRUE(CORVRegistry(kProductKavex8, kAreaCore).Write("ProjectGeoidFileExt", std::string("pro")));
    // A second file name, so the geoid's copy and the level's copy have different names and can be
    // counted apart in the folder.
    fs::copy_file(ModelFolder() + "/NAP.PRO", ModelFolder() + "/GEO.PRO");
    for (const std::int32_t geoidId : {999, GEOID_LINES, 1}) {
        SCOPED_TRACE(geoidId);
        const auto chart = Chart();
        chart->SetProjectSettings(&settings_);
        // The manual geoid needs no file, so the one copy made by this set-up is the level's and
        // the flags are exactly 4.
        ASSERT_NE(chart->SetHeightReferenceValues(1, 0, "", LEVEL_LINES, 0, "NAP.PRO", 0.0, 1.0, 0), -999);
        ASSERT_EQ(chart->CacheFlags(), 4u);
        const std::string levelCopy = chart->GetHeightReference().levelModel->Path();
        std::string path = ModelFolder() + "/GEO.PRO";
        // Called directly, so that a geoid copy is added while the level copy is in use. The flags
        // must grow from 4 to 6: taking the id for a level id would leave the geoid bit unset and
        // put the level's file at risk.
        ASSERT_TRUE(chart->CopyModelToCache(path, geoidId));
        EXPECT_EQ(chart->CacheFlags(), 6u);
        EXPECT_TRUE(fs::exists(levelCopy)) << "the level model's copy in use";
        EXPECT_TRUE(fs::exists(path));
        EXPECT_EQ(TempFiles().size(), 2u);
        chart->ReleaseModels();
        EXPECT_TRUE(TempFiles().empty()) << "both copies go with the models";
        EXPECT_EQ(chart->CacheFlags(), 0u);
    }
}

// A copy that cannot be made leaves the model in place; a copy whose model
// cannot be made goes at once. Neither is left for a release.
TEST_F(ChartDatumCopies, FailedCopiesAreNotKept) {
    ASSERT_TRUE(CORVRegistry(kProductKavex8, kAreaCore).Write("ProjectGeoidFileExt", std::string("pro")));
    {
        // A plain file with the folder's name keeps the folder from being made, so the copy fails
        // while the model file itself is good. The model is then opened where it lies.
        LegacyTest::SearchFolders::Touch(TempFolder(), "a file where the folder belongs");
        const auto chart = Chart();
        ASSERT_NE(SetUp900(*chart), -999);
        EXPECT_EQ(chart->CacheFlags(), 0u);
        EXPECT_EQ(chart->GetHeightReference().geoidModel->Path(), ModelFolder() + "/NAP.PRO");
        // Clears the way for the second half, which needs a copy that can be made.
        fs::remove(TempFolder());
    }
    // Now the copy succeeds but its content is no engine project, so making the model fails.
    LegacyTest::SearchFolders::Touch(ModelFolder() + "/NAP.PRO", "not an engine project");
    const auto chart = Chart();
    EXPECT_EQ(SetUp900(*chart), -999);
    EXPECT_EQ(chart->Status(), kChartGeoidMissing);
    EXPECT_EQ(chart->CacheFlags(), 0u);
    // Checked while the chart datum still exists, so it is the failed set-up that removed the copy
    // and not the destructor.
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(ChartDatumCopies, OtherModelFilesAreUsedInPlace) {
    // The default project extension: "NAP.PRO" is looked for as NAP.kgfvom.
    LegacyTest::SearchFolders::Touch(ModelFolder() + "/NAP.kgfvom", LegacyTest::TinDrawing());
    const auto chart = Chart();
    ASSERT_NE(SetUp900(*chart), -999);
    EXPECT_EQ(chart->GetHeightReference().geoidModel->Path(), ModelFolder() + "/NAP.kgfvom");
    EXPECT_EQ(chart->CacheFlags(), 0u);
    EXPECT_TRUE(TempFiles().empty());
    std::string path = ModelFolder() + "/NAP.kgfvom";
    // Asked for directly, the copy is also refused: the kind of file decides, not the way the
    // set-up got to it.
    EXPECT_FALSE(chart->CopyModelToCache(path, GEOID_LINES));

    // The level line model likewise from the reference's file name.
    ASSERT_NE(chart->SetHeightReferenceValues(1, 0, "", LEVEL_LINES, 0, "NAP.PRO", 0.0, 1.0, 0), -999);
    ASSERT_NE(chart->GetHeightReference().levelModel, nullptr);
    EXPECT_EQ(chart->GetHeightReference().levelModel->Path(), ModelFolder() + "/NAP.kgfvom");
}

// A model file that the project and search folders do not hold is not
// opened by the path the reference gives.
TEST_F(ChartDatumCopies, AFileOutsideTheFoldersIsNotOpened) {
    // The file exists and holds a usable drawing, and the reference gives its full path. The
    // failure below can thus only come from where the file lies.
    const std::string elsewhere =
        LegacyTest::SearchFolders::Touch(world_.models.folders.Other("elsewhere") + "/far.kgfvom", LegacyTest::TinDrawing());
    const auto chart = Chart();
    chart->SetProjectSettings(&settings_);
    EXPECT_EQ(chart->SetHeightReferenceValues(GEOID_LINES, 0, elsewhere, kNoLevelModel, 0, "", 0.0, 1.0, 0), -999);
    EXPECT_EQ(chart->GetHeightReference().geoidModel, nullptr);
    EXPECT_EQ(chart->Status(), kChartGeoidMissing);
    EXPECT_EQ(chart->GetHeightReference().geoidId, 0);
}

// ---------------------------------------------------------------- copies and comparisons

TEST_F(ChartDatumTest, CopiesAndComparisons) {
    const auto a = Chart(), b = Chart();
    ASSERT_NE(a->SetGeoidAndLevel(kRegional, kLevel, 0.25, 1.0, 0), -999);
    EXPECT_FALSE(*a == *b);
    *b = *a;
    EXPECT_TRUE(*a == *b);
    // Each chart datum releases its own models, so an assignment that copied the pointers would
    // have both delete the same objects.
    EXPECT_NE(b->GetHeightReference().geoidModel, a->GetHeightReference().geoidModel) << "models of its own";
    EXPECT_NE(b->GetHeightReference().geoidModel, nullptr);
    EXPECT_EQ(b->Status(), 0u);
    *b = *b;
    // Also holds after b was assigned to itself just above: releasing its state before reading it
    // would lose the reference.
    EXPECT_TRUE(*a == *b);

    HeightReference copy;
    CopyHeightReference(a->GetHeightReference(), copy, false);
    EXPECT_EQ(copy.geoidModel, nullptr);
    EXPECT_EQ(copy.levelModel, nullptr);
    EXPECT_TRUE(EqualsHeightReference(&copy, &a->GetHeightReference()));
    EXPECT_FALSE(EqualsHeightReferenceAndModels(&copy, &a->GetHeightReference()));
    // With true, the pointers are copied and no new models are made. The copy then refers to
    // models that still belong to a, so it must not release them.
    CopyHeightReference(a->GetHeightReference(), copy, true);
    EXPECT_TRUE(EqualsHeightReferenceAndModels(&copy, &a->GetHeightReference()));
    EXPECT_FALSE(EqualsHeightReference(&copy, nullptr));

    // Each field counts; bytes after a file name's end do not.
    const struct {
        const char* name;
        // Applied to a fresh copy of a's reference, so a row shows the effect of its one change.
        // The row that writes at byte 200 counts on the file name ending before it; in a longer
        // path the letter would become part of the name.
        std::function<void(HeightReference&)> change;
        bool equal;
    } rows[] = {
        {"height side", [](HeightReference& r) { r.heightSide = 1; }, false},
        {"combined code", [](HeightReference& r) { ++r.combinedCode; }, false},
        {"geoid side", [](HeightReference& r) { r.geoidSide = 0; }, false},
        {"geoid id", [](HeightReference& r) { r.geoidId = 1; }, false},
        {"geoid file", [](HeightReference& r) { r.geoidFile[0] = 'X'; }, false},
        {"geoid projected", [](HeightReference& r) { r.geoidProjected = 1; }, false},
        {"geoid reserved", [](HeightReference& r) { r.geoidReserved = 0; }, false},
        {"level side", [](HeightReference& r) { r.levelSide = 1; }, false},
        {"level id", [](HeightReference& r) { r.levelId = kNoLevelModel; }, false},
        {"level file", [](HeightReference& r) { r.levelFile[1] = 'X'; }, false},
        {"level projected", [](HeightReference& r) { r.levelProjected = 1; }, false},
        {"level reserved", [](HeightReference& r) { r.levelReserved = 0; }, false},
        {"offset", [](HeightReference& r) { r.offset = 0.5; }, false},
        {"scale", [](HeightReference& r) { r.scale = 2.0; }, false},
        {"after a file name", [](HeightReference& r) { r.geoidFile[200] = 'X'; }, true},
        {"models", [](HeightReference& r) { r.geoidModel = r.levelModel = nullptr; }, true},
    };
    for (const auto& row : rows) {
        HeightReference changed = a->GetHeightReference();
        row.change(changed);
        EXPECT_EQ(EqualsHeightReference(&changed, &a->GetHeightReference()), row.equal) << row.name;
    }
}

// ---------------------------------------------------------------- record functions

TEST_F(ChartDatumTest, VerticalReferenceRecords) {
    VerticalReference record;
    // Filled with a pattern instead of zeros, so a field that the function left unwritten would
    // show, and so would a reserved area that it did not clear.
    std::memset(&record, 0x5A, sizeof record);
    // This form takes one datum selector and writes it to the height, the geoid and the level
    // alike. The file names come from the model list.
    MakeVerticalReference(&record, -2, kRegional, kLevel, 0.5, 0.0);
    EXPECT_EQ(record.heightDatum, -2);
    EXPECT_EQ(record.geoidDatum, -2);
    EXPECT_EQ(record.levelDatum, -2);
    EXPECT_EQ(record.geoidModelCode, kRegional);
    EXPECT_EQ(record.levelModelCode, kLevel);
    EXPECT_EQ(record.verticalOffset, 0.5);
    EXPECT_EQ(ModelFileNameText(record.geoidFileName), world_.ModelFolder() + "/regional.gtx");
    EXPECT_EQ(ModelFileNameText(record.levelFileName), world_.ModelFolder() + "/level.gtx");
    EXPECT_EQ(record.reserved568[0], 0);

    // One name is given and one is empty: the given one is kept even though the list might know
    // better, while the empty one is filled from the list, both in the record and in the caller's
    // string.
    std::string geoidFile = "own.gtx", levelFile;
    MakeVerticalReference(&record, 0, 1, 0, geoidFile, kLevel, -1, levelFile, 2.0, 0.3);
    EXPECT_EQ(levelFile, world_.ModelFolder() + "/level.gtx") << "given back";
    EXPECT_EQ(ModelFileNameText(record.geoidFileName), "own.gtx");
    EXPECT_EQ(record.standardDeviation, 0.3);
    EXPECT_EQ(record.levelDatum, -1);

    // A level code below the level range, here 999, becomes 1000 and the geoid's offset stays.
    // Without a positive geoid id, the level model and the offset are both dropped: geoid 0 with
    // level 1020 and offset 1.5 ends as level 1000, offset 0.0 and code 0, and geoid -5 gives -5
    // as its code.
    const struct {
        std::int32_t geoid, level;
        double offset;
        std::int32_t wantLevel;
        double wantOffset;
        std::int32_t combined;
    } codes[] = {
        {20, 1020, 1.5, 1020, 1.5, CombineModelCodes(20, 1020)},
        {20, 999, 1.5, 1000, 1.5, CombineModelCodes(20, 1000)},
        {0, 1020, 1.5, 1000, 0.0, 0},
        {-5, 1020, 1.5, 1000, 0.0, -5},
    };
    for (const auto& c : codes) {
        std::int32_t geoid = c.geoid, level = c.level;
        double offset = c.offset;
        EXPECT_EQ(NormalizeModelCodes(geoid, level, offset), c.combined) << c.geoid;
        EXPECT_EQ(level, c.wantLevel) << c.geoid;
        EXPECT_EQ(offset, c.wantOffset) << c.geoid;
    }

    // Sides from the model descriptions, the height selector, or the sum.
    const struct {
        std::int32_t geoid, level, height;
        std::int32_t geoidSide, levelSide, result;
    } sides[] = {
        {1, kNoLevelModel, -1, -1, -1, CombineModelCodes(1, kNoLevelModel)},
        {1, kLevel, -1, -1, 0, CombineModelCodes(1, kLevel)},
        {kRegional, kLevel, 0, -2, 0, CombineModelCodes(kRegional, kLevel)},
        {0, kLevel, -2, 2, 2, 0},
        {std::numeric_limits<std::int32_t>::min(), 0, -3, std::numeric_limits<std::int32_t>::max(),
         std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()},
    };
    for (const auto& s : sides) {
        // Both sides start at 9, which no row expects, so an output that was not written is
        // noticed.
        std::int32_t geoid = s.geoid, level = s.level, geoidSide = 9, levelSide = 9;
        double offset = 1.0;
        EXPECT_EQ(ResolveVerticalReferenceCodes(geoid, geoidSide, level, levelSide, offset, s.height), s.result)
            << s.geoid;
        EXPECT_EQ(geoidSide, s.geoidSide) << s.geoid;
        EXPECT_EQ(levelSide, s.levelSide) << s.geoid;
    }

    VerticalReference a{}, b{};
    MakeVerticalReference(&a, 0, kRegional, kLevel, 0.5, 0.0);
    // Differs from a in the geoid, the level, the offset and the height selector, so that it shows
    // for each part which record it came from.
    MakeVerticalReference(&b, -1, 1, kNoLevelModel, 2.0, 0.0);
    const struct {
        bool geoid, level, offset;
    } parts[] = {{true, false, false}, {false, true, false}, {false, false, true}, {true, true, true}};
    for (const auto& part : parts) {
        // Starts from b again for each combination, so parts copied in an earlier round cannot
        // make a later one look right.
        VerticalReference to = b;
        ASSERT_TRUE(CopyVerticalReferenceParts(&a, &to, part.geoid, part.level, part.offset));
        EXPECT_TRUE(EqualsVerticalReferenceParts(&a, &to, part.geoid, part.level, part.offset));
        EXPECT_EQ(to.geoidModelCode, part.geoid ? a.geoidModelCode : b.geoidModelCode);
        EXPECT_EQ(to.levelModelCode, part.level ? a.levelModelCode : b.levelModelCode);
        EXPECT_EQ(to.verticalOffset, part.offset ? a.verticalOffset : b.verticalOffset);
        const bool all = part.geoid && part.level && part.offset;
        EXPECT_EQ(to.heightDatum, all ? a.heightDatum : b.heightDatum) << "the height selector only with all";
        // After a partial copy the remaining parts are still those of b, so the full comparison
        // may succeed only when the three parts were copied.
        EXPECT_EQ(EqualsVerticalReferenceParts(&a, &to, true, true, true), all);
    }
    EXPECT_FALSE(CopyVerticalReferenceParts(nullptr, &a, true, true, true));
    EXPECT_FALSE(EqualsVerticalReferenceParts(&a, nullptr, true, false, false));

    char field[kModelFileNameField];
    // A name that is too long is cut to 260 characters and still reported as set. An empty name
    // gives false but clears the field all the same, which shows because it held text from the
    // call before.
    EXPECT_TRUE(SetModelFileNameText(field, std::string(300, 'n')));
    EXPECT_EQ(ModelFileNameText(field).size(), 260u);
    EXPECT_FALSE(SetModelFileNameText(field, ""));
    EXPECT_EQ(field[0], 0);
}

}  // namespace
