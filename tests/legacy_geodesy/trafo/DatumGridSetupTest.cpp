// A datum grid (kind 3) on its way from the project's shift record to the
// survey side's ellipsoid: the loader completes the shift's kind from its
// definition, moves it onto the datum whose spheroid the definition names,
// and the side builder attaches the grid to that datum's ellipsoid.
#include "geo2/items/DatumEllipsoid.h"
#include "legacy_geodesy/Ellipsoid.h"
#include "legacy_geodesy/shifts/ShiftList.h"
#include "legacy_geodesy/trafo/DatumTrafo.h"
#include "legacy_geodesy/trafo/GeodeticSetupLoader.h"
#include "tests/legacy_geodesy/support/FakeGeo2.h"
#include "tests/legacy_geodesy/support/NadconFiles.h"
#include "tests/legacy_geodesy/support/SearchFolders.h"
#include "tests/legacy_geodesy/trafo/GeodeticProject.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

using Orv::geo2::datum_ellipsoid;
using Orv::geo2::wkt::shift_model_info;
using namespace SetupTest;

constexpr int kHarnCode = 5102;  // GRS 80 datum grid, kind 3

std::shared_ptr<shift_model_info> HarnModel() {
    auto model = std::make_shared<shift_model_info>();
    model->orv_id = Orv::geo2::uint128{static_cast<std::uint64_t>(kHarnCode), 0};
    model->method_code = 9613;
    model->grid_file = "flhpgn.las";
    model->source_ellipsoid = datum_ellipsoid::grs_1980();
    model->target_ellipsoid = datum_ellipsoid::grs_1980();
    return model;
}

class DatumGridSetup : public ::testing::Test {
protected:
    DatumGridSetup() : geo2(false, {HarnModel()}) {
        std::filesystem::create_directories(folders.Resources() + "/Shift");
        std::filesystem::copy_file(ORV_SHIPPED_SPHEROID_DAT, folders.Resources() + "/Shift/SPHEROID.DAT");
        const std::string nadcon = folders.SharedGeo() + "/NadCon";
        std::filesystem::create_directories(nadcon);
        LegacyTest::WriteNadconPair(
            nadcon + "/flhpgn", LegacyTest::NadconNodes(30, 20, -100.0, 0.5, 30.0, 0.5, [](double, double, float& a, float& o) {
                a = 0.01F;
                o = -0.02F;
            }));
        GetShiftList().RemoveAll();
    }
    ~DatumGridSetup() override { GetShiftList().RemoveAll(); }

    LegacyTest::SearchFolders folders;
    LegacyTest::FakeGeo2 geo2;
};

TEST_F(DatumGridSetup, ShiftRecordBecomesTheSurveyDatumsGrid) {
    CHdrList project;
    std::uint8_t* survey = Etrs89(1).AddTo(project);
    DatumEllipsoidRecord(2, "NAD27", "Clarke 1866", 6378206.4, 294.9786982138982).AddTo(project);
    AddUtm31(project);
    std::uint8_t* shift = DatumShiftParameters(206, 2, 1, kR, kR, 0.0, kHarnCode, 0).AddTo(project);
    CDatumTrafo trafo(&project, nullptr, 0, 0, 0);

    EXPECT_EQ(SlotInt(shift, 16), 0);  // no longer a shift of its own
    EXPECT_EQ(SlotInt(shift, 20), 0);
    std::int16_t model[2];
    std::memcpy(model, survey + 44, 4);
    EXPECT_EQ(model[0], kHarnCode);
    EXPECT_EQ(model[1], 3);
    EXPECT_EQ(trafo.CurrentSetup().datums[0].modelKind, 3);
    ASSERT_NE(trafo.SurveyEllipsoid(), nullptr);
    EXPECT_NE(trafo.SurveyEllipsoid()->GetDatumGrid(), nullptr);
}

}  // namespace
