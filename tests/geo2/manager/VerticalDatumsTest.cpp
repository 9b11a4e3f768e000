// The vertical datums of the coordinate manager: one per geodetic datum,
// their units, models and fixed offsets, the height separation, and heights
// through the manager against PROJ's vgridshift of EGM96, on a geographic
// and on a projected manager; and an engineering datum's local grid.

#include <gtest/gtest.h>
#include <proj.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "geo2/grids/VerticalModels.h"
#include "geo2/manager/CoordinateManager.h"
#include "geo2/operations/DatumOperations.h"
#include "geo2/operations/LocalGrid.h"
#include "geo2/projections/TransverseMercator.h"
#include "tests/geo2/grids/ProjGridOracle.h"
#include "tests/geo2/manager/ManagerDatums.h"
#include "tests/geo2/support/GridWriter.h"
#include "tests/support/MissingFixture.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;
using OrvTest::Datum;

// One degree in radians. Geographic positions go to the manager as longitude and latitude in
// radians, so test values in degrees are multiplied by this and divided by it again for messages.
constexpr double kRadians = 0.017453292519943295;
// Coordinate kinds passed with each position. Each gravity kind differs from its plain partner in
// the same way, 0x20 in place of 0x10, and a conversion between the two partners changes the
// height only.
constexpr std::uint16_t kGeographic = 0x0112;
constexpr std::uint16_t kGeographicGravity = 0x0122;
constexpr std::uint16_t kProjected = 0x1014;
constexpr std::uint16_t kProjectedGravity = 0x1024;

// "WGS 84" current, "ED50" beside it.
coordinate_manager Manager() {
    // The tests rely on this order: "WGS 84" is datum 0 and "ED50" is datum 1, and a datum
    // argument of -1 means the current one, here 0.
    coordinate_manager m;
    m.add_datum_as_current(Datum("WGS 84"));
    m.add_datum(Datum("ED50"));
    return m;
}

// Names the geodetic datum but gives no index; the manager finds the index when the vertical datum
// is added, for example 1 for "ED50".
vertical_datum Vertical(const std::string& name, const std::string& reference) {
    vertical_datum v(name);
    v.set_reference_datum_name(reference);
    return v;
}

// A geoid of a grid file, as the registry makes it.
std::unique_ptr<geoid> GridGeoid(const std::string& path) {
    // The path is split because the parameters take folder and file name apart. The id and name
    // are the same for whatever grid is passed, so the small made-up grid also reports the EGM96
    // name. A null result is left for the caller to assert on.
    grid_model_parameters p;
    p.set_orv_id(96);
    p.set_name("EGM96 - WGS 84 - 15 minutes");
    p.set_file_format_by_name("gtx");
    p.set_interpolation_by_name("bilinear");
    p.set_folder(std::filesystem::path(path).parent_path().string());
    p.set_file_name(std::filesystem::path(path).filename().string());
    p.set_file_unit_by_name("degrees");
    return geoid_cache::get(p);
}

TEST(ManagerVerticalDatums, OnePerGeodeticDatum) {
    const struct {
        const char* name;
        const char* first_datum;
        const char* second_name;
        const char* second_datum;
        std::size_t count;
        const char* kept_name;
    } cases[] = {
        {"same datum, other name", "WGS 84", "Second", "WGS 84", 1, "First"},
        {"another datum", "WGS 84", "Second", "ED50", 2, "First"},
        {"an unknown datum is the current one", "WGS 84", "Second", "NAD27", 1, "First"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        coordinate_manager m = Manager();
        vertical_datum* first = m.add_vertical_datum("First", c.first_datum);
        ASSERT_NE(first, nullptr);
        vertical_datum* second = m.add_vertical_datum(c.second_name, c.second_datum);
        ASSERT_EQ(m.vertical_datums().size(), c.count);
        EXPECT_EQ(m.vertical_datums()[0].name(), c.kept_name);
        // The pointer shows whether an entry was found or made. With "NAD27" the lookup falls back
        // to the current datum, WGS 84, which already has an entry, so the call must hand back
        // entry 0, still named "First".
        if (c.count == 1) { EXPECT_EQ(second, &m.vertical_datums()[0]); }
    }

    // The form with a vertical datum assigns it to the datum's entry.
    coordinate_manager m = Manager();
    // Unlike the form with two names, which keeps an existing entry as it is, this form overwrites
    // it: "First" becomes "Given" and brings its 2 m offset along.
    m.add_vertical_datum("First", "ED50");
    vertical_datum given = Vertical("Given", "ED50");
    ASSERT_NE(given.add_fixed_vertical_offset(2.0, "ED50", 1), nullptr);
    const vertical_datum* r = m.add_vertical_datum(given);
    ASSERT_EQ(m.vertical_datums().size(), 1u);
    EXPECT_EQ(r->name(), "Given");
    EXPECT_EQ(r->reference_datum_index(), 1);
    EXPECT_EQ(m.fixed_height_offset(1, -1), 2.0);
}

// find_vertical_datum by its definition: the first entry whose reference
// index is the datum's, or whose reference name finds it.
const vertical_datum* FirstVerticalOf(const coordinate_manager& m, std::int32_t index) {
    // List order decides, not the kind of match: an earlier entry that matches by name wins over a
    // later one that matches by stored index. An index outside the datum list gives null.
    if (index < 0 || m.get_datum(index) == nullptr) return nullptr;
    for (const vertical_datum& v : m.vertical_datums())
        if (v.reference_datum_index() == index || m.find_datum_index(v.reference_datum_name()) == index) return &v;
    return nullptr;
}

// The manager's indexed lookup against that definition over a fixed-seed
// run of the changes that move entries or their references: datums added
// after the vertical datums naming them (found by name while the stored
// index is another), names differing in case, renamed datums, cleared
// vertical datums, prepare, copies and moves.
TEST(ManagerVerticalDatums, LookupAgreesWithTheLinearDefinition) {
    // The fixed seed makes a failing round repeat exactly.
    std::mt19937 random(183);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const auto reference = [&]() {
        std::string name = "Datum " + std::to_string(pick(60));
        // About one name in four is put in upper case, so "DATUM 7" can refer to "Datum 7". With
        // only 60 numbers for 1500 rounds, names repeat and many references are made before their
        // datum exists.
        if (pick(4) == 0)
            for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return name;
    };
    coordinate_manager m = Manager();
    for (int round = 0; round < 1500; ++round) {
        // The cases are weighted so that the lists grow: three of twelve add a datum and five add
        // a vertical datum. Clearing needs a second draw of one in eight, about 1 round in 96, or
        // some 16 times in the run.
        switch (pick(12)) {
        case 0:
        case 1:
        case 2: m.add_datum(Datum("Datum " + std::to_string(pick(60)))); break;
        case 3:
            if (pick(8) == 0) m.clear_vertical_datums();
            break;
        case 4: {
            const std::int32_t i = pick(static_cast<int>(m.datums().size()));
            // The new name may be one that another datum already holds or that a vertical datum
            // already refers to, so a rename can change which entry belongs to which datum.
            m.rename_datum(m.datums()[static_cast<std::size_t>(i)].name(), reference());
            break;
        }
        case 5: m.prepare(); break;
        case 6: {
            // A copy followed by a move gives m new storage, so a lookup that kept addresses into
            // the old lists would fail the comparison below.
            coordinate_manager copy(m);
            m = std::move(copy);
            break;
        }
        case 7: m.add_vertical_datum(Vertical("Given " + std::to_string(round), reference())); break;
        default: m.add_vertical_datum("Height " + std::to_string(round), reference()); break;
        }
        // Runs one step past both ends, -1 and the datum count, where both lookups must return
        // null.
        for (std::int32_t i = -1; i <= static_cast<std::int32_t>(m.datums().size()); ++i) {
            // Compares addresses, not contents, so two entries that look alike cannot be mistaken
            // for each other.
            ASSERT_EQ(m.find_vertical_datum(i), FirstVerticalOf(m, i)) << "round " << round << ", datum " << i;
        }
    }
    // Guards against an empty run, in which both lookups would agree by returning null each time.
    EXPECT_GT(m.vertical_datums().size(), 10u);
}

// Only the current datum of a projected manager takes the projection's linear unit; other vertical
// datums start in metres.
TEST(ManagerVerticalDatums, UnitOfANewVerticalDatum) {
    const struct {
        const char* name;
        bool projected;
        const char* datum;
        const char* unit;
        double factor;
    } cases[] = {
        {"current datum of a projected manager", true, "WGS 84", "US survey foot", 0.304800609601219},
        {"another datum", true, "ED50", "meter", 1.0},
        {"geographic manager", false, "WGS 84", "meter", 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        coordinate_manager m = Manager();
        // The projection is set before the vertical datum is added, so that its unit is there to
        // be taken.
        if (c.projected) {
            auto tm = std::make_unique<transverse_mercator>();
            tm->set_linear_unit(unit_of_measure::us_survey_foot());
            m.set_projection(std::move(tm));
        }
        const vertical_datum* v = m.add_vertical_datum("Heights", c.datum);
        EXPECT_EQ(v->unit().name(), c.unit);
        EXPECT_EQ(v->unit().factor(), c.factor);
    }
}

TEST(ManagerVerticalDatums, FixedHeightOffsets) {
    coordinate_manager m = Manager();
    const unit_of_measure foot = unit_of_measure::foot();
    // The calls run while the array is filled, so the checks after it see the manager after all
    // three. 1e-17 ft is about 3e-18 m, not exactly zero, yet it is refused as zero.
    const struct {
        const char* name;
        vertical_datum* added;
    } refused[] = {
        {"zero metres", m.add_fixed_height_offset("WGS 84", 0.0)},
        {"zero in a unit", m.add_fixed_height_offset("WGS 84", 1e-17, foot)},
        {"unknown datum", m.add_fixed_height_offset("NAD27", 1.0)},
    };
    for (const auto& c : refused) EXPECT_EQ(c.added, nullptr) << c.name;
    EXPECT_TRUE(m.vertical_datums().empty()) << "no vertical datum made for them";
    EXPECT_EQ(m.vertical_models(), nullptr);
    // Setting needs an existing vertical datum, whereas adding makes one when the datum has none.
    EXPECT_FALSE(m.set_fixed_height_offset("WGS 84", 1.0)) << "no vertical datum yet";

    // Both offsets go to the one vertical datum of WGS 84 as separate models, and their sum is 1.5
    // - 0.25 = 1.25 m.
    ASSERT_NE(m.add_fixed_height_offset("WGS 84", 1.5), nullptr);
    ASSERT_NE(m.add_fixed_height_offset("WGS 84", -0.25), nullptr);
    ASSERT_EQ(m.vertical_datums().size(), 1u);
    ASSERT_NE(m.vertical_models("WGS 84"), nullptr);
    EXPECT_EQ(m.vertical_models()->size(), 2u);
    EXPECT_EQ(m.vertical_models(1), nullptr);
    const struct {
        std::int32_t datum;
        int i;
        double metres;
    } sums[] = {{-1, -1, 1.25}, {0, -1, 1.25}, {-1, 0, 1.5}, {-1, 1, -0.25}, {-1, 2, 0.0}, {1, -1, 0.0}};
    // An offset number of -1 asks for the sum and 0 or more for a single offset in the order
    // added. A number past the end, such as 2 here, and a datum without a vertical datum both give
    // 0 instead of an error. In feet the sum is 1.25 / 0.3048, about 4.101.
    for (const auto& c : sums) {
        SCOPED_TRACE(testing::Message() << c.datum << " " << c.i);
        EXPECT_DOUBLE_EQ(m.fixed_height_offset(c.datum, c.i), c.metres);
        EXPECT_DOUBLE_EQ(m.fixed_height_offset_in_unit(c.datum, c.i, foot), c.metres / 0.3048);
    }

    EXPECT_NE(m.find_fixed_height_offset("WGS 84", 1.5), nullptr);
    // The value is given in feet, about -0.82, and has to match the offset that was stored from
    // metres.
    EXPECT_NE(m.find_fixed_height_offset("WGS 84", -0.25 / 0.3048, foot), nullptr);
    EXPECT_EQ(m.find_fixed_height_offset("WGS 84", 2.0), nullptr);
    EXPECT_EQ(m.find_fixed_height_offset("WGS 84", 0.0), nullptr);
    EXPECT_EQ(m.find_fixed_height_offset("ED50", 1.5), nullptr);

    // The new value comes before the old one: 1.5 becomes 3.0, and the sum 3.0 - 0.25 gives 2.75.
    EXPECT_TRUE(m.replace_fixed_height_offset("WGS 84", 3.0, 1.5));
    EXPECT_DOUBLE_EQ(m.fixed_height_offset(-1, -1), 2.75);
    EXPECT_FALSE(m.replace_fixed_height_offset("ED50", 3.0, 1.5)) << "no vertical datum";
    EXPECT_FALSE(m.replace_fixed_height_offset("NAD27", 3.0, 1.5));
    // Setting replaces all offsets of the datum, so 3.0 and -0.25 both go and a single 0.5 is
    // left.
    EXPECT_TRUE(m.set_fixed_height_offset("WGS 84", 0.5));
    EXPECT_DOUBLE_EQ(m.fixed_height_offset(-1, -1), 0.5);
    EXPECT_EQ(m.vertical_models()->size(), 1u);
}

// A built manager's chains hold the vertical datums' operations: adding a
// vertical datum moves the list, and the chains are built again on it.
TEST(ManagerVerticalDatums, AddedToABuiltManager) {
    coordinate_manager m = Manager();
    ASSERT_TRUE(m.rebuild());
    ASSERT_NE(m.add_fixed_height_offset("WGS 84", 1.5), nullptr);
    // The two passes differ. "ED50" has no vertical datum yet, so the list grows and its entries
    // may move; "WGS 84" has one, which only gains a second model.
    for (const char* datum : {"ED50", "WGS 84"}) {
        SCOPED_TRACE(datum);
        ASSERT_NE(m.add_fixed_height_offset(datum, 2.0), nullptr);
        EXPECT_FALSE(m.datum_operations().empty()) << "built again";
    }
    const vertex<double> p{0.1, 0.8, 100.0};
    // The offsets of one datum add up, 1.5 + 2.0 = 3.5, while ED50 has only its own 2.0.
    EXPECT_DOUBLE_EQ(m.height_separation(p, "WGS 84", kGeographic, true), 3.5);
    EXPECT_DOUBLE_EQ(m.height_separation(p, "ED50", kGeographic, true), 2.0);
    // Assigning a vertical datum without models drops ED50's 2 m offset. The separation must
    // follow at once, which shows that the chains do not keep using the replaced entry, and WGS 84
    // must stay as it was.
    m.add_vertical_datum(Vertical("Replaced", "ED50"));
    EXPECT_EQ(m.height_separation(p, "ED50", kGeographic, true), 0.0) << "no models left";
    EXPECT_DOUBLE_EQ(m.height_separation(p, "WGS 84", kGeographic, true), 3.5);
}

TEST(ManagerVerticalDatums, PrepareNamesTheModelsDatum) {
    // The datums are added without selecting one, so nothing is current until prepare picks datum
    // 0, ED50.
    coordinate_manager m;
    m.add_datum(Datum("ED50"));
    m.add_datum(Datum("WGS 84"));
    vertical_datum v = Vertical("Heights", "WGS 84");
    // Both models start with index -1, and only the second names its datum. Prepare gives the
    // first the current datum, ED50 at 0, and not the WGS 84 of the vertical datum that holds it.
    // The second keeps its name and gains index 1.
    ASSERT_NE(v.add_fixed_vertical_offset(1.0, "", -1), nullptr);
    ASSERT_NE(v.add_fixed_vertical_offset(2.0, "WGS 84", -1), nullptr);
    m.add_vertical_datum(v);
    EXPECT_EQ(m.vertical_datums()[0].models()[0]->reference_datum().name(), "") << "no current datum yet";
    ASSERT_TRUE(m.prepare());
    const auto& models = m.vertical_datums()[0].models();
    EXPECT_EQ(models[0]->reference_datum().name(), "ED50") << "the current datum, selected by prepare";
    EXPECT_EQ(models[0]->reference_datum().index(), 0);
    EXPECT_EQ(models[1]->reference_datum().name(), "WGS 84");
    EXPECT_EQ(models[1]->reference_datum().index(), 1);
    EXPECT_EQ(m.vertical_datums()[0].reference_datum_index(), 1);
}

// A geoid of 30 m over 4 by 3 degrees around (-2, 41.5): points outside
// leave the height unshifted and marked.
class SmallGeoid : public testing::Test {
protected:
    // Nine by seven nodes at half a degree, starting at (-4, 40), reach to (0, 43). Each node
    // holds 30 m, so bilinear interpolation gives 30 anywhere inside and the expected values need
    // no grid arithmetic.
    void SetUp() override {
        const std::uint32_t columns = 9, rows = 7;
        OrvTest::grid_nodes nodes{columns, rows, {}};
        for (std::uint32_t i = 0; i < columns * rows; ++i) nodes.values.push_back({30.0, 0.0});
        OrvTest::grid_writer w;
        w.header = OrvTest::gtx_header({columns, rows, -4.0, 40.0, 0.5, 0.5}, true);
        // GTX files are big-endian, so the node values must be written in the same order as the
        // header.
        w.big_endian = true;
        path_ = files_.write("small.gtx", w.write(nodes));
        geoid_ = GridGeoid(path_);
        ASSERT_NE(geoid_, nullptr);
    }

    // Members are destroyed in reverse order, so the geoid goes before the files it was read from.
    OrvTest::scratch_files files_;
    std::string path_;
    std::unique_ptr<geoid> geoid_;
};

TEST_F(SmallGeoid, HeightSeparation) {
    coordinate_manager m = Manager();
    ASSERT_NE(m.add_geoid_model("WGS 84", geoid_.get(), "WGS 84", model_geoid_height), nullptr);
    ASSERT_NE(m.add_fixed_height_offset("WGS 84", 1.5), nullptr);
    // The separation is what an ellipsoidal height loses on the way to a gravity-related one: 30 +
    // 1.5 = 31.5, so 100 becomes 68.5. With the flag set, a gravity-related height gives the same
    // sign; without it the sign turns round. Outside the grid the result is NaN, not 0, which is
    // kept for a datum without a vertical datum.
    const struct {
        const char* name;
        double lon, lat, h;
        const char* datum;
        std::uint16_t kind;
        bool flag;
        double separation;  // NaN: none
    } cases[] = {
        {"inside: geoid and offset", -2.0, 41.5, 100.0, "WGS 84", kGeographic, true, 31.5},
        {"a gravity-related height given", -2.0, 41.5, 68.5, "WGS 84", kGeographicGravity, true, 31.5},
        {"gravity-related, read as ellipsoidal", -2.0, 41.5, 68.5, "WGS 84", kGeographicGravity, false, -31.5},
        {"datum without a vertical datum", -2.0, 41.5, 100.0, "ED50", kGeographic, true, 0.0},
        {"outside the geoid", 10.0, 41.5, 100.0, "WGS 84", kGeographic, true, std::nan("")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double s = m.height_separation({c.lon * kRadians, c.lat * kRadians, c.h}, c.datum, c.kind, c.flag);
        // NaN is unequal to itself and fails any tolerance test, so it needs a check of its own.
        if (std::isnan(c.separation))
            EXPECT_TRUE(std::isnan(s)) << s;
        else
            EXPECT_NEAR(s, c.separation, 1e-9);
    }

    // The corrections of the last conversion, per model type.
    vertex<double> out;
    // The corrections read below belong to the last conversion, so one has to run first.
    m.set_source({-2.0 * kRadians, 41.5 * kRadians, 100.0}, 0, kGeographic);
    ASSERT_TRUE(m.get_result(out, 0, kGeographicGravity));
    EXPECT_NEAR(out.z, 68.5, 1e-9);
    // Starting at -1 shows that each output is written: the height correction, for which there is
    // no model, must come back as 0.
    double geoid = -1, correction = -1, offset = -1;
    EXPECT_TRUE(m.last_model_corrections(geoid, correction, offset));
    EXPECT_NEAR(geoid, 30.0, 1e-9);
    EXPECT_EQ(correction, 0.0);
    EXPECT_NEAR(offset, 1.5, 1e-12);
    EXPECT_TRUE(m.last_model_corrections("WGS 84", geoid, correction, offset));
    EXPECT_FALSE(m.last_model_corrections(1, geoid, correction, offset));
    EXPECT_EQ(geoid, 0.0) << "the outputs start at 0";

    // Here the starting "-" shows the opposite rule: a name with no model behind it is left as the
    // caller set it.
    std::string geoid_name = "-", correction_name = "-";
    EXPECT_TRUE(m.geoid_model_names(geoid_name, correction_name));
    EXPECT_EQ(geoid_name, "EGM96 - WGS 84 - 15 minutes");
    EXPECT_EQ(correction_name, "-") << "no height correction model";
    EXPECT_FALSE(m.geoid_model_names("ED50", geoid_name, correction_name));

    // The models by type (a grid file is no TIN file) and model datum.
    const struct {
        const char* name;
        std::int32_t type;
        const char* model_datum;
        bool found;
    } searches[] = {
        {"geoid height model", model_geoid_height, "wgs 84", true},
        {"fixed offset", model_fixed_height_offset, "WGS 84", true},
        {"height correction", model_height_correction, "WGS 84", false},
        {"another model datum", model_geoid_height, "ED50", false},
        {"unknown model datum", model_geoid_height, "NAD27", false},
    };
    // The model datum is matched without regard to case, so "wgs 84" finds the geoid. The fixed
    // offset is found although a grid file name is passed with it.
    for (const auto& c : searches) {
        vertical_model* found = m.find_vertical_model("WGS 84", c.type, "small.gtx", c.model_datum);
        EXPECT_EQ(found != nullptr, c.found) << c.name;
        if (found != nullptr) { EXPECT_EQ(found->model_type(), c.type) << c.name; }
    }
    EXPECT_NE(m.find_vertical_model("WGS 84", model_geoid_height, "", 0), nullptr) << "by datum code";
    EXPECT_EQ(m.find_vertical_model("ED50", model_geoid_height, "", 0), nullptr) << "no vertical datum";

    // A second geoid model of the same kind and datum is refused; an
    // unknown model datum adds nothing.
    EXPECT_EQ(m.add_geoid_model("WGS 84", geoid_.get(), "WGS 84", model_geoid_height), nullptr);
    EXPECT_EQ(m.add_geoid_model("ED50", geoid_.get(), "NAD27", model_geoid_height), nullptr);
    // The refused call must not leave an empty vertical datum behind for ED50.
    EXPECT_EQ(m.find_vertical_datum(1), nullptr);
}

// EGM96 as PROJ's vgridshift gives it, through a manager: on WGS 84
// geographic, with a fixed offset behind the geoid, and on UTM, where the
// geoid's model is run on geographic coordinates through the manager.
class Egm96Manager : public testing::Test {
protected:
    // The grid is an installed data file and may be absent, in which case nothing after this check
    // is set up. The expected heights are computed once per test, and entry i of vgrid_ belongs to
    // point i of sample_, hence the size check.
    void SetUp() override {
        path_ = OrvTest::proj_data_file("egm96_15.gtx");
        if (path_.empty()) return OrvTest::SkipOrFailUnderCi("no egm96_15.gtx (package proj-data)");
        geoid_ = GridGeoid(path_);
        ASSERT_NE(geoid_, nullptr);
        sample_ = OrvGridOracle::egm96_sample(20261220);
        vgrid_ = OrvGridOracle::through_proj("+proj=vgridshift +grids=" + path_, sample_, PJ_FWD, false);
        ASSERT_EQ(vgrid_.size(), sample_.size());
    }

    std::string path_;
    std::unique_ptr<geoid> geoid_;
    std::vector<PJ_COORD> sample_, vgrid_;
};

TEST_F(Egm96Manager, GeographicHeightsAsVgridshift) {
    const struct {
        const char* name;
        double offset;
    } cases[] = {{"geoid", 0.0}, {"geoid and a fixed offset", 1.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        coordinate_manager m = Manager();
        ASSERT_NE(m.add_geoid_model("WGS 84", geoid_.get(), "WGS 84", model_geoid_height), nullptr);
        // A zero offset would be refused with a null result, so the plain geoid case must skip the
        // call.
        if (c.offset != 0.0) { ASSERT_NE(m.add_fixed_height_offset("WGS 84", c.offset), nullptr); }
        for (std::size_t i = 0; i < sample_.size(); ++i) {
            const vertex<double> p{sample_[i].lpz.lam, sample_[i].lpz.phi, sample_[i].lpz.z};
            SCOPED_TRACE(testing::Message() << p.x / kRadians << " " << p.y / kRadians);
            vertex<double> gravity, back;
            m.set_source(p, 0, kGeographic);
            ASSERT_TRUE(m.get_result(gravity, 0, kGeographicGravity));
            EXPECT_EQ(m.result_position().kind, kGeographicGravity);
            // Only the height may change; longitude and latitude are compared exactly because they
            // should be passed through, not computed again.
            EXPECT_EQ(gravity.x, p.x);
            EXPECT_EQ(gravity.y, p.y);
            // PROJ knows the geoid only, so the fixed offset is taken off its result: for 100 m
            // and a geoid of 45 m, 100 - 45 - 1.5 = 53.5. The assertion ends the test at the first
            // bad point instead of reporting thousands.
            ASSERT_NEAR(gravity.z, vgrid_[i].lpz.z - c.offset, 1e-3);
            m.set_source(gravity, 0, kGeographicGravity);
            ASSERT_TRUE(m.get_result(back, 0, kGeographic));
            ASSERT_NEAR(back.z, p.z, 1e-3);
        }
    }
}

TEST_F(Egm96Manager, ProjectedHeightsAsVgridshift) {
    coordinate_manager m = Manager();
    ASSERT_NE(m.set_utm_zone(31, true), nullptr);
    ASSERT_NE(m.add_geoid_model("WGS 84", geoid_.get(), "WGS 84", model_geoid_height), nullptr);
    // Points of the zone, projected by PROJ.
    std::mt19937 random(31);
    // UTM zone 31 covers 0 to 6 degrees east, and the latitudes stay in the northern half set
    // above.
    std::uniform_real_distribution<double> lon(0.0, 6.0), lat(0.0, 80.0), h(-100.0, 3000.0);
    std::vector<PJ_COORD> geographic;
    for (int i = 0; i < 2000; ++i)
        geographic.push_back(proj_coord(lon(random) * kRadians, lat(random) * kRadians, h(random), 0));
    // PROJ runs twice from the same geographic points: once for the eastings and northings given
    // to the manager, once for the heights expected from it. Point i must be the same in all three
    // lists.
    const std::vector<PJ_COORD> en = OrvGridOracle::through_proj("+proj=utm +zone=31 +ellps=WGS84", geographic, PJ_FWD);
    const std::vector<PJ_COORD> gravity =
        OrvGridOracle::through_proj("+proj=vgridshift +grids=" + path_, geographic, PJ_FWD);
    ASSERT_EQ(en.size(), geographic.size());
    ASSERT_EQ(gravity.size(), geographic.size());
    for (std::size_t i = 0; i < en.size(); ++i) {
        // The height is taken from the geographic point, since projecting changes only the
        // horizontal coordinates.
        const vertex<double> p{en[i].enu.e, en[i].enu.n, geographic[i].lpz.z};
        SCOPED_TRACE(testing::Message() << p.x << " " << p.y);
        vertex<double> out, back;
        m.set_source(p, 0, kProjected);
        ASSERT_TRUE(m.get_result(out, 0, kProjectedGravity));
        EXPECT_EQ(m.result_position().kind, kProjectedGravity);
        // The geoid is looked up at the point's geographic coordinates, but the easting and
        // northing given must come back unchanged, not projected again with rounding.
        EXPECT_EQ(out.x, p.x);
        EXPECT_EQ(out.y, p.y);
        ASSERT_NEAR(out.z, gravity[i].lpz.z, 1e-3);
        m.set_source(out, 0, kProjectedGravity);
        ASSERT_TRUE(m.get_result(back, 0, kProjected));
        ASSERT_NEAR(back.z, p.z, 1e-3);
    }
}

TEST(ManagerEngineeringDatum, ProjectedToLocalAndBack) {
    coordinate_manager m = Manager();
    ASSERT_NE(m.set_utm_zone(31, true), nullptr);
    const engineering_grid grid({1000.0, 2000.0, 0.0}, {440000.0, 5500000.0, 0.0}, {1.0, 1.0, 1.0},
                                {0.9996, 0.9996, 1.0}, 0.25, 0.0);
    // The manager gets its own copy, so the local object stays apart and can supply the expected
    // values.
    m.set_local_grid(std::make_unique<engineering_grid>(grid));
    // A request for 0x1018 is turned into 0x101C once a local grid is set, and the result reports
    // that kind below.
    EXPECT_EQ(m.adjust_kind(0, 0x1018), 0x101C);
    std::mt19937 random(8);
    // The points lie within 10 km either way of (440000, 5500000), the position given to the grid.
    std::uniform_real_distribution<double> east(430000.0, 450000.0), north(5490000.0, 5510000.0), h(-50.0, 500.0);
    for (int i = 0; i < 300; ++i) {
        const vertex<double> p{east(random), north(random), h(random)};
        SCOPED_TRACE(testing::Message() << p.x << " " << p.y);
        vertex<double> local, back, expected;
        grid.apply(expected, p);
        m.set_source(p, 0, kProjected);
        ASSERT_TRUE(m.get_result(local, 0, 0x1018));
        EXPECT_EQ(m.result_position().kind, 0x101C) << "the conversion stops at the local grid";
        EXPECT_NEAR(local.x, expected.x, 1e-9);
        EXPECT_NEAR(local.y, expected.y, 1e-9);
        EXPECT_NEAR(local.z, expected.z, 1e-9);
        // The way back is asked with 0x1018 although the result above was marked 0x101C; both name
        // the local coordinates here.
        m.set_source(local, 0, 0x1018);
        ASSERT_TRUE(m.get_result(back, 0, kProjected));
        EXPECT_EQ(m.result_position().kind, kProjected);
        // The tolerance is wider than for the way out, since neighbouring doubles near 5.5 million
        // are already about 9e-10 apart and two conversions add their rounding.
        EXPECT_NEAR(back.x, p.x, 1e-6);
        EXPECT_NEAR(back.y, p.y, 1e-6);
        EXPECT_NEAR(back.z, p.z, 1e-6);
    }
    // The last conversion in the loop ran from local to projected, yet the cached operation is
    // still described in the forward sense, from projected to 0x101C.
    const operation* op = m.get_engineering_datum().cached_operation();
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->source().kind, kProjected);
    EXPECT_EQ(op->target().kind, 0x101C);
}

}  // namespace
