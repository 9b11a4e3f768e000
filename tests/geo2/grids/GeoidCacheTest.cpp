/*
 * Checks how a parameter record becomes a geoid, and how geoids and geoid models hold, copy and
 * rebuild what they own. Records go to geoid_cache::get, which picks a registered prototype, gives
 * the new geoid the record's values, looks up the file's folder and builds the shift. A
 * geoid_model keeps such a geoid of its own, and either one hands out an operation through
 * new_operation. The registry and the folder settings are shared by the whole program, so tests
 * that change them use fixtures that put back the defaults or clear the folders.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "geo2/grids/GeoidGrids.h"
#include "geo2/grids/GridSettings.h"
#include "geo2/grids/ShiftGrid.h"
#include "geo2/grids/TinShift.h"
#include "geo2/grids/VerticalModels.h"
#include "tests/support/TestFolder.h"

namespace {

using namespace Orv::geo2;

// The value none stands for a null geoid as well as for a type not listed here.
enum class kind { none, bilinear, spline, tin };

// The spline is asked for before the bilinear grid, so that a spline type derived from the
// bilinear one would still be reported as a spline.
kind kind_of(const geoid* g) {
    if (g == nullptr) return kind::none;
    if (dynamic_cast<const geoid_grid_spline*>(g) != nullptr) return kind::spline;
    if (dynamic_cast<const geoid_grid_bilinear*>(g) != nullptr) return kind::bilinear;
    if (dynamic_cast<const geoid_tin*>(g) != nullptr) return kind::tin;
    return kind::none;
}

// A null argument leaves that field unset, which differs from setting an empty text, and an id of
// 0 leaves the id unset. The default id 5 is an ordinary one that get accepts, whereas -1 makes it
// refuse the record.
grid_model_parameters record(const char* interpolation, const char* format, const char* file, std::int32_t id = 5) {
    grid_model_parameters p;
    p.set_name("model");
    if (id != 0) p.set_orv_id(id);
    if (interpolation != nullptr) p.set_interpolation_by_name(interpolation);
    if (format != nullptr) p.set_file_format_by_name(format);
    if (file != nullptr) p.set_file_name(file);
    return p;
}

// Restores the three defaults after a test that changes the registry.
class GeoidRegistry : public ::testing::Test {
protected:
    // Registered prototypes would otherwise stay in place and change what get returns in later
    // tests.
    ~GeoidRegistry() override { geoid_cache::register_defaults(); }
};

TEST(GeoidCacheGet, PrototypeFromInterpolationFormatOrFileName) {
    struct Row {
        const char* what;
        grid_model_parameters p;
        kind made;
    };
    // The interpolation decides first, then the TIN format or file ending, in either case of
    // letters. A gtx format or file alone does not say which grid interpolation to use, so there
    // is no geoid. The id -1 overrules everything else.
    const Row rows[] = {
        {"spline", record("spline", "gtx", "g.gtx"), kind::spline},
        {"bilinear", record("bilinear", nullptr, nullptr), kind::bilinear},
        {"interpolation before a TIN name", record("bilinear", nullptr, "h.kgfvom"), kind::bilinear},
        {"capital .KGFVOM", record(nullptr, nullptr, "HARBOUR.KGFVOM"), kind::tin},
        {".kgf file", record(nullptr, nullptr, "harbour.kgf"), kind::tin},
        {"format pro", record(nullptr, "pro", nullptr), kind::tin},
        {"format gtx, .gtx file", record(nullptr, "gtx", "egm.gtx"), kind::none},
        {"nothing", record(nullptr, nullptr, nullptr), kind::none},
        {"ORV id -1", record("bilinear", "gtx", "egm.gtx", -1), kind::none},
        {"ORV id -1, TIN file", record(nullptr, nullptr, "h.kgfvom", -1), kind::none},
    };
    for (const Row& r : rows) {
        const std::unique_ptr<geoid> g = geoid_cache::get(r.p);
        EXPECT_EQ(kind_of(g.get()), r.made) << r.what;
        // A row that expects no geoid is finished here; the checks below need an object.
        if (!g) continue;
        EXPECT_EQ(g->name(), "model") << r.what;
        EXPECT_NE(g->shift(), nullptr) << r.what << ": the shift is built";
    }
}

class GeoidCacheFolders : public ::testing::Test {
protected:
    GeoidCacheFolders() : root_("geoid_cache_folders") {
        // The relative folder "Geoid" is combined with the support scope, so the two files below
        // are found by the normal folder search and not by a path in the record.
        settings::set_data_folder(settings::geoid, "Geoid");
        settings::set_scope_folder(settings::support, (root_.Path() / "support").string());
        std::filesystem::create_directories(root_.Path() / "support" / "Geoid");
        std::ofstream(root_.Path() / "support/Geoid/Harbour.kgfvom") << "x";
        std::ofstream(root_.Path() / "support/Geoid/egm.gtx") << "x";
    }
    // The folders are shared settings, and without clearing them later tests would search below
    // this test's root.
    ~GeoidCacheFolders() override { settings::clear_folders(); }

    // Ends with a slash, as the folders returned by the settings do, so that it can be compared
    // directly and joined with a file name.
    std::string Support() const { return (root_.Path() / "support" / "Geoid").string() + "/"; }

    OrvTest::TestFolder root_;
};

TEST_F(GeoidCacheFolders, OldProjectFilesAndTheFolderSearch) {
    struct Row {
        const char* what;
        const char* file;
        const char* folder;  // null: none given
        std::string file_after;
        std::string folder_after;
    };
    // A .pro name is changed to .kgfvom and its given folder is discarded: the new name is
    // searched for, and the folder is empty if it is nowhere. Other files keep a given folder, so
    // "mine" stays although egm.gtx lies in support; without one they are searched for.
    const Row rows[] = {
        {".pro held in a geoid folder", "Harbour.pro", "old/folder", "Harbour.kgfvom", Support()},
        {".PRO in capitals", "Harbour.PRO", nullptr, "Harbour.kgfvom", Support()},
        {".pro nowhere", "Dock.pro", "old/folder", "Dock.kgfvom", ""},
        {"a grid found", "egm.gtx", nullptr, "egm.gtx", Support()},
        {"a grid nowhere", "none.gtx", nullptr, "none.gtx", ""},
        {"a given folder stays", "egm.gtx", "mine", "egm.gtx", "mine"},
    };
    for (const Row& r : rows) {
        grid_model_parameters p = record("bilinear", nullptr, r.file);
        if (r.folder != nullptr) p.set_folder(r.folder);
        const std::unique_ptr<geoid> g = geoid_cache::get(p);
        // An ASSERT, because the next lines use the pointer.
        ASSERT_NE(g, nullptr) << r.what;
        EXPECT_EQ(g->file_name(), r.file_after) << r.what;
        EXPECT_EQ(g->folder(), r.folder_after) << r.what;
    }
    // Without interpolation the .pro name picks the TIN prototype, whose
    // shift reads the renamed file where it was found.
    const std::unique_ptr<geoid> tin = geoid_cache::get(record(nullptr, nullptr, "Harbour.pro"));
    ASSERT_EQ(kind_of(tin.get()), kind::tin);
    const auto* s = dynamic_cast<const shift_tin*>(tin->shift());
    ASSERT_NE(s, nullptr);
    // The shift holds the full path, folder plus renamed file, so the search must be finished
    // before the shift is built.
    EXPECT_EQ(s->file_name, Support() + "Harbour.kgfvom");
}

TEST_F(GeoidRegistry, ClearReleaseAndRegisteredNames) {
    const grid_model_parameters records[] = {record("bilinear", nullptr, nullptr), record("spline", nullptr, nullptr),
                                             record(nullptr, nullptr, "h.kgfvom")};
    // After clear the registry stays empty and get returns null. After release the defaults come
    // back by themselves at the next lookup.
    geoid_cache::clear();
    for (const auto& p : records) EXPECT_EQ(geoid_cache::get(p), nullptr) << p.interpolation_name();
    EXPECT_EQ(geoid_cache::find("bilinear"), nullptr);
    geoid_cache::release();
    for (const auto& p : records) EXPECT_NE(geoid_cache::get(p), nullptr) << "defaults back after a release";
    EXPECT_EQ(kind_of(geoid_cache::find("tin")), kind::tin);

    // Names are stored as given; get looks up lower-case keys only.
    grid_model_parameters marked;
    marked.set_name("Marked");
    // The key "Spline" is kept next to the default "spline" and can be found by its exact
    // spelling, but get does not use it for a record with spline interpolation.
    geoid_cache::register_prototype("Spline", geoid_grid_bilinear(marked));
    EXPECT_NE(geoid_cache::find("Spline"), nullptr);
    EXPECT_EQ(geoid_cache::find("Spline")->name(), "Marked");
    EXPECT_EQ(kind_of(geoid_cache::get(records[1]).get()), kind::spline) << "the default still answers";
    // The same key replaces the default. The record still says spline, yet the result is bilinear,
    // because the type comes from the prototype while the name comes from the record and not from
    // "Marked".
    geoid_cache::register_prototype("spline", geoid_grid_bilinear(marked));
    EXPECT_EQ(kind_of(geoid_cache::get(records[1]).get()), kind::bilinear) << "replaced";
    EXPECT_EQ(geoid_cache::get(records[1])->name(), "model") << "the record's own name";
    // Puts the default spline back and also removes added names such as "Spline".
    geoid_cache::register_defaults();
    EXPECT_EQ(geoid_cache::find("Spline"), nullptr);
    EXPECT_EQ(kind_of(geoid_cache::get(records[1]).get()), kind::spline);
}

TEST(GeoidModel, SetParametersKeepsAGeoidOfTheSameId) {
    geoid_model m(record("bilinear", "gtx", "a.gtx", 40), "WGS 84", 0);
    ASSERT_TRUE(m.is_valid());
    const geoid* held = m.held_geoid();
    // The id decides whether there is anything to do: 40 is already held, so the new interpolation
    // and file are ignored. The next call with 41 does replace the geoid.
    m.set_parameters(record("spline", "gtx", "b.gtx", 40));
    EXPECT_EQ(m.held_geoid(), held) << "same ORV id: kept, other parameters aside";
    EXPECT_EQ(m.file_name(), "a.gtx");
    m.set_parameters(record("spline", "gtx", "b.gtx", 41));
    EXPECT_EQ(kind_of(m.held_geoid()), kind::spline);
    EXPECT_EQ(m.orv_id(), 41);
    // The id -1 removes the geoid. The accessors then still answer, with -1, an empty name and
    // operation type 0.
    m.set_parameters(record("bilinear", nullptr, nullptr, -1));
    EXPECT_FALSE(m.is_valid()) << "no geoid for a record without id";
    EXPECT_EQ(m.orv_id(), -1);
    EXPECT_EQ(m.file_name(), "");
    EXPECT_EQ(m.operation_type(), 0);
}

TEST(GeoidModel, AccessorsAndSetGeoid) {
    grid_model_parameters p = record("bilinear", "gtx", "egm.gtx", 9);
    p.set_accuracy(0.3);
    geoid_model m(p, "WGS 84", 0, model_geoid_height);
    EXPECT_EQ(m.display_name(), "model");
    EXPECT_EQ(m.accuracy(), 0.3);
    EXPECT_TRUE(m.has_orv_id());
    EXPECT_TRUE(m.has_file_name());
    EXPECT_EQ(m.linear_unit().factor(), 1.0);
    m.set_reference_name("ETRS89");
    EXPECT_EQ(m.reference_datum().name(), "ETRS89");

    const geoid* held = m.held_geoid();
    // Setting the geoid the model already holds must not delete it first; without force the call
    // leaves it in place.
    m.set_geoid(held, false);
    EXPECT_EQ(m.held_geoid(), held) << "the same geoid without force";
    grid_model_parameters q;
    // A negative accuracy means that the geoid has none, so the model's own value of 0.04 is
    // returned further down.
    q.set_accuracy(-1.0);
    const geoid_grid_spline other(q);
    m.set_geoid(&other, false);
    // The model must hold a copy, since "other" is a local object that the model could neither own
    // nor outlive.
    EXPECT_NE(m.held_geoid(), &other);
    EXPECT_EQ(kind_of(m.held_geoid()), kind::spline);
    EXPECT_EQ(m.display_name(), "ETRS89") << "an unnamed geoid";
    m.set_accuracy(0.04);
    EXPECT_EQ(m.accuracy(), 0.04) << "the model's own when the geoid has none";
    m.set_geoid(nullptr, true);
    EXPECT_FALSE(m.is_valid());

    // Copies and assignment clone the geoid.
    geoid_model a(p, "WGS 84", 0);
    const geoid_model copy(a);
    EXPECT_NE(copy.held_geoid(), a.held_geoid());
    EXPECT_TRUE(copy.equals(a));
    geoid_model assigned;
    assigned = a;
    EXPECT_NE(assigned.held_geoid(), a.held_geoid());
    EXPECT_TRUE(assigned.equals(a));
    // Resetting the source leaves the assigned model valid, which would fail if the two shared one
    // geoid.
    a.reset();
    EXPECT_FALSE(a.is_valid());
    EXPECT_EQ(a.model_type(), 0);
    EXPECT_TRUE(assigned.is_valid());
}

// The geoid's hook: the shift's coordinate kind follows the file unit.
TEST(Geoid, FileUnitGivesTheShiftsCoordinateKind) {
    struct Row {
        std::int32_t unit;
        std::uint16_t kind;
    };
    // Units 1 and 2 give the same kind, as do 3 and 4; units outside 0 to 4 give 0.
    const Row rows[] = {{0, 0x112}, {1, 0x212}, {2, 0x212}, {3, 0x1014}, {4, 0x1014}, {5, 0}, {-1, 0}};
    for (const Row& r : rows) {
        for (const bool tin : {false, true}) {
            grid_model_parameters p;
            p.set_file_unit(r.unit);
            // The first branch is converted explicitly, because the two make_unique types have no
            // common type for the conditional.
            std::unique_ptr<geoid> g = tin ? std::unique_ptr<geoid>(std::make_unique<geoid_tin>(p))
                                           : std::make_unique<geoid_grid_bilinear>(p);
            EXPECT_EQ(g->shift(), nullptr) << "a new geoid has no shift";
            EXPECT_EQ(g->operation_type(), 0);
            g->rebuild_shift();
            ASSERT_NE(g->shift(), nullptr);
            EXPECT_EQ(g->shift()->coordinate_kind, r.kind) << r.unit << (tin ? " tin" : " grid");
            // The type belongs to the shift: it was 0 before rebuild_shift and is now 12 for a TIN
            // and 10 for a grid.
            EXPECT_EQ(g->operation_type(), tin ? 12 : 10);
            // A change of the file location reaches the hook.
            g->set_file_unit(1, false);
            // The unit was passed with false and the name with true. After this second call the
            // shift shows the kind of unit 1, whichever unit the row began with.
            g->set_file_name("x", true);
            EXPECT_EQ(g->shift()->coordinate_kind, 0x212);
        }
    }
}

TEST(Geoid, CopiesDropTheShiftAndTheOperationMakesOne) {
    grid_model_parameters p = record("bilinear", "gtx", "missing.gtx", 3);
    const std::unique_ptr<geoid> g = geoid_cache::get(p);
    ASSERT_NE(g->shift(), nullptr);
    const std::unique_ptr<geoid> c = g->clone();
    // A clone starts without a shift, and equals still holds, so the shift takes no part in the
    // comparison.
    EXPECT_EQ(c->shift(), nullptr);
    EXPECT_TRUE(c->equals(*g));
    std::unique_ptr<operation> op;
    // The clone is given no shift beforehand; new_operation builds it when it is needed.
    c->new_operation(op);
    ASSERT_NE(op, nullptr) << "a missing file fails quietly when the grid is used";
    EXPECT_EQ(op->type(), 10);
    EXPECT_NE(c->shift(), nullptr) << "made for the operation";
    geoid_grid_bilinear assigned;
    assigned.rebuild_shift();
    // The target had a shift of its own, which must go, since it was built for the old parameters.
    assigned = geoid_grid_bilinear(p);
    EXPECT_EQ(assigned.shift(), nullptr);
    EXPECT_EQ(assigned.file_name(), "missing.gtx");
    g->release_shift();
    EXPECT_EQ(g->shift(), nullptr);
}

// The operation of a geoid model sits at its reference's node.
TEST(GeoidModel, OperationCarriesTheReference) {
    const geoid_model m(record("bilinear", "gtx", "missing.gtx", 3), "WGS 84", 6, model_geoid_height);
    std::unique_ptr<operation> op;
    m.new_operation(op);
    ASSERT_NE(op, nullptr);
    // Both ends carry the model's reference, id and name alike, because heights change while the
    // reference system stays.
    for (const position_item* side : {&op->source(), &op->target()}) {
        EXPECT_EQ(side->crs_id, 6);
        EXPECT_EQ(side->crs_name, "WGS 84");
    }
    const geoid_model none;
    // op still holds the operation made above. A model without a geoid must set it to null, not
    // leave the old one for the caller to use.
    none.new_operation(op);
    EXPECT_EQ(op, nullptr);
}

}  // namespace
