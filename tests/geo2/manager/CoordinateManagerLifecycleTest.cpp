/*
 * Exercises a coordinate_manager through copying, assignment, moving, clearing, preparing and
 * linking, and checks what survives each step. Source fills an unbuilt manager and ExpectCopyOf
 * compares a copy with those values, while BuiltEd50Utm, OwnsItsOperations and RoundTrip serve the
 * tests that need a built manager and real conversions. Operations point back to their owning
 * manager, so the move tests check that pointer as well as the converted numbers. The last test
 * runs random edits on a manager and on DatumModel side by side and compares the two after each
 * step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "geo2/grids/GeoidGrids.h"
#include "geo2/grids/GridSettings.h"
#include "geo2/grids/VerticalModels.h"
#include "geo2/manager/CoordinateManager.h"
#include "geo2/operations/Identity.h"
#include "geo2/operations/LocalGrid.h"
#include "geo2/operations/TransformationGrid.h"
#include "geo2/operations/TransformationMatrix.h"
#include "geo2/projections/TransverseMercator.h"
#include "tests/geo2/manager/ManagerDatums.h"
#include "tests/support/TestFolder.h"

namespace {

using namespace Orv::geo2;
using OrvTest::Datum;

// The reference is given by name only; turning it into a datum index is left to the manager that
// receives or links the vertical datum.
vertical_datum Vertical(const std::string& name, const std::string& reference) {
    vertical_datum v(name);
    v.set_reference_datum_name(reference);
    return v;
}

// A manager with something in every member the copy takes.
coordinate_manager Source() {
    coordinate_manager m;
    m.set_name(coordinate_manager::component_system, "ED50 / UTM 31N");
    m.set_alias("system alias");
    m.set_authority(authority("EPSG", 23031));
    // Both units differ from the cleared state, which has factor 1.0 and type 0, so a copy that
    // dropped them would show up in ExpectCopyOf.
    m.linear_unit = unit_of_measure::us_survey_foot();
    m.angular_unit = unit_of_measure::grad();
    for (const char* n : {"ED50", "ETRS89", "WGS 84"}) m.add_datum(Datum(n));
    // Adding a datum does not make it current, so ED50 at index 0 is selected explicitly. The
    // secondary datum, WGS 84 at index 2, has to differ from the current one because the false
    // argument refuses the current datum.
    m.select_current_datum(0);
    m.set_secondary_datum(2, false);
    const null_transformation t(0x1011);
    m.add_transformation_definition("ED50", "WGS 84", &t, 0);
    m.add_vertical_datum(Vertical("Heights", "ED50"));
    auto tm = std::make_unique<transverse_mercator>();
    tm->set_name("TM");
    m.set_projection(std::move(tm));
    m.set_local_grid(std::make_unique<engineering_grid>());
    m.set_name(coordinate_manager::component_engineering, "Site");
    m.set_name(coordinate_manager::component_horizontal, "Site grid");
    m.set_authority(coordinate_manager::component_horizontal, "ORV", 12);
    // The two policies get different modes, so a copy that swapped them or took one for both would
    // be caught.
    m.set_coverage_policy(error_policy::policy_null);
    m.coverage_policy().set_message("outside");
    m.set_input_policy(error_policy::policy_throw);
    // Neither prepare nor rebuild has run here, so callers start from an unbuilt manager and have
    // to call rebuild themselves when they need operations.
    return m;
}

// Holds the literal values set in Source, so the two must be changed together. A failed ASSERT
// leaves only this function; the calling test carries on, and the trace text tells which copy went
// wrong.
void ExpectCopyOf(const coordinate_manager& c, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(c.name(), "ED50 / UTM 31N");
    EXPECT_EQ(c.alias(), "system alias");
    EXPECT_EQ(c.item_authority(), authority("EPSG", 23031));
    EXPECT_EQ(c.linear_unit.name(), "US survey foot");
    EXPECT_EQ(c.linear_unit.type(), 1);
    // Compared without tolerance: copying must keep the factor bit for bit, not recompute it.
    EXPECT_EQ(c.linear_unit.factor(), 0.304800609601219);
    EXPECT_EQ(c.angular_unit.name(), "grad");
    EXPECT_EQ(c.datum_count(), 3);
    EXPECT_EQ(c.datum_name(2), "WGS 84");
    EXPECT_EQ(c.peek_current_datum_index(), 0);
    EXPECT_EQ(c.current_datum_name(), "ED50");
    EXPECT_EQ(c.secondary_datum_index(), 2);
    // The size is asserted first because the next line indexes the list. The definition was added
    // by name, and its target must resolve to 2, the position of WGS 84 among ED50, ETRS89 and WGS
    // 84.
    ASSERT_EQ(c.transformation_definitions().size(), 1u);
    EXPECT_EQ(c.transformation_definitions()[0].target_datum().index(), 2);
    ASSERT_EQ(c.vertical_datums().size(), 1u);
    EXPECT_EQ(c.vertical_datums()[0].reference_datum_index(), 0);
    ASSERT_NE(c.get_map_projection(), nullptr);
    EXPECT_EQ(c.get_map_projection()->name(), "TM");
    EXPECT_NE(c.get_local_grid(), nullptr);
    EXPECT_EQ(c.get_name(coordinate_manager::component_engineering, false), "Site");
    EXPECT_EQ(c.get_name(coordinate_manager::component_horizontal, false), "Site grid");
    EXPECT_EQ(c.get_authority(coordinate_manager::component_horizontal, false), authority("ORV", 12));
    auto& owner = const_cast<coordinate_manager&>(c);
    EXPECT_EQ(owner.coverage_policy().mode(), error_policy::policy_null);
    EXPECT_EQ(owner.coverage_policy().message(), "outside");
    EXPECT_EQ(owner.input_policy().mode(), error_policy::policy_throw);
    EXPECT_TRUE(c.is_prepared()) << "a copy of an unbuilt manager is prepared";
}

TEST(CoordinateManagerLifecycle, CopyAndAssignment) {
    const coordinate_manager source = Source();
    const coordinate_manager copy(source);
    ExpectCopyOf(copy, "copy");
    // Each manager must hold its own transformation object. Sharing one pointer would tie the copy
    // to the lifetime of the source.
    EXPECT_NE(copy.transformation_definitions()[0].transformation(),
              source.transformation_definitions()[0].transformation());

    // The target starts with other datums, another current index, another vertical datum and
    // another policy, so anything that assignment merges instead of replacing fails the checks
    // below.
    coordinate_manager target;
    target.add_datum(Datum("Old"));
    target.add_datum(Datum("Older"));
    target.select_current_datum(1);
    target.add_vertical_datum(Vertical("Old heights", "Old"));
    target.set_input_policy(error_policy::policy_pass);
    target = source;
    ExpectCopyOf(target, "assigned");
    EXPECT_EQ(target.find_datum_index("Old"), -1);

    // The alias makes one object both sides of the assignment. An implementation that cleared the
    // target before reading the source would lose everything here.
    coordinate_manager& self = target;
    target = self;
    ExpectCopyOf(target, "self-assigned");
}

// A built manager that holds only ED50 gains a WGS 84 datum for reference
// but no link to it (another ellipsoid); a copy, an assignment and a move
// hold the same, not a link of mode 12 through the WGS 84 they copied.
TEST(CoordinateManagerLifecycle, CopiesOfAnEd50OnlyManagerHaveNoWgs84Link) {
    // Returns a new manager on each call, because a move uses up its source and the original must
    // stay intact for comparison.
    const auto ed50_only = [] {
        coordinate_manager m;
        m.add_datum_as_current(geodetic_datum("ED50", datum_ellipsoid::international_1924(), datum_meridian()));
        m.rebuild();
        return m;
    };
    coordinate_manager original = ed50_only();
    // One datum was added and two are counted: the second comes from rebuild. These assertions fix
    // the starting state, so a later failure points at the copy or move and not at the build.
    ASSERT_EQ(original.datum_count(), 2);
    ASSERT_FALSE(original.has_wgs84_link(true));
    ASSERT_EQ(original.stored_link_mode(), -1);
    ASSERT_EQ(original.secondary_datum_index(), -1);

    const auto expect_like_original = [&](coordinate_manager& c, const char* what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(c.datum_count(), original.datum_count());
        EXPECT_EQ(c.stored_link_mode(), -1);
        EXPECT_FALSE(c.has_wgs84_link(true));
        EXPECT_EQ(c.secondary_datum_index(), -1);
        // The two indices are compared with the original rather than with fixed numbers; the rule
        // is that a copy agrees with its source.
        EXPECT_EQ(c.link_datum_index(), original.link_datum_index());
        EXPECT_EQ(c.wgs84_datum_index(), original.wgs84_datum_index());
        EXPECT_TRUE(c.transformation_definitions().empty());
        // Index 0 is ED50 and index 1 is the datum that rebuild added. Having both in the list
        // must not produce a conversion between them.
        EXPECT_EQ(c.find_datum_path(0, 1), nullptr) << "no conversion to WGS 84";
    };
    coordinate_manager copy(original);
    expect_like_original(copy, "copy");
    coordinate_manager assigned;
    assigned.add_datum(Datum("Old"));
    assigned = original;
    expect_like_original(assigned, "assigned");
    coordinate_manager moved(ed50_only());
    expect_like_original(moved, "move-constructed");
    coordinate_manager move_assigned;
    move_assigned = ed50_only();
    expect_like_original(move_assigned, "move-assigned");
}

// A built manager moved elsewhere keeps no operation that answers to the
// old object; built again, every operation is the new one's.
TEST(CoordinateManagerLifecycle, AMovedBuiltManagerOwnsItsOperations) {
    coordinate_manager source = Source();
    ASSERT_TRUE(source.rebuild());
    ASSERT_FALSE(source.datum_operations().empty());
    // Null entries are passed over, and empty lists count as owned. The check after a move
    // therefore accepts operations that were dropped as well as ones that were handed over to the
    // new owner.
    const auto owned_by = [](const coordinate_manager& m) {
        for (const auto* list : {&m.datum_operations(), &m.transformation_operations()})
            for (const operation* op : *list)
                if (op != nullptr && op->owner() != &m) return false;
        return true;
    };
    // Read before the move, since the source can no longer be asked for its contents afterwards.
    const std::int32_t datums = source.datum_count();
    coordinate_manager moved(std::move(source));
    EXPECT_TRUE(owned_by(moved)) << "constructed";
    EXPECT_EQ(moved.datum_count(), datums);
    EXPECT_EQ(moved.current_datum_name(), "ED50");
    // Building again must work from the moved contents alone. The list is then required to be
    // non-empty, so the ownership check that follows has real operations to look at.
    ASSERT_TRUE(moved.rebuild());
    EXPECT_FALSE(moved.datum_operations().empty());
    EXPECT_TRUE(owned_by(moved)) << "built again";

    coordinate_manager assigned;
    assigned = std::move(moved);
    EXPECT_TRUE(owned_by(assigned)) << "assigned";
    EXPECT_EQ(assigned.datum_count(), datums);
    EXPECT_EQ(assigned.current_datum_name(), "ED50");
}

// ED50 with a Helmert to WGS 84 and a transverse Mercator, built.
std::unique_ptr<coordinate_manager> BuiltEd50Utm() {
    auto m = std::make_unique<coordinate_manager>();
    // The same ellipsoid goes to the ED50 datum and to the projection, so grid coordinates are
    // computed on the surface the datum uses.
    const datum_ellipsoid international = datum_ellipsoid::international_1924();
    m->add_datum_as_current(geodetic_datum("ED50", international, datum_meridian()));
    // The default datum serves as WGS 84, the name that the definition below and RoundTrip look
    // up.
    m->add_datum(geodetic_datum());
    const transformation_matrix helmert(-87.0, -98.0, -121.0, unit_of_measure::meter());
    m->add_transformation_definition("ED50", "WGS 84", &helmert, 0);
    // The origin is in radians, so 3 degrees becomes about 0.05236. With a false easting of 500000
    // m and a scale of 0.9996 this is UTM zone 31; a point at longitude 2.5 lies west of the
    // central meridian and gets an easting below 500000.
    m->set_map_projection(std::make_unique<transverse_mercator>(international, geographic_origin{3.0 * M_PI / 180.0, 0.0},
                                                                grid_origin{500000.0, 0.0}, 0.9996));
    m->rebuild();
    return m;
}

// Every operation the manager's lists and conversions hold answers to it.
bool OwnsItsOperations(const coordinate_manager& m) {
    // An operation left pointing at the old manager after a move would dangle once that manager is
    // destroyed. The two lists are walked first, then the operations inside each datum's
    // conversion.
    for (const auto* list : {&m.datum_operations(), &m.transformation_operations()})
        for (const operation* op : *list)
            if (op != nullptr && op->owner() != &m) return false;
    // A datum may have no conversion, for which a null pointer comes back and is skipped. A
    // manager without datums or operations passes.
    for (std::int32_t i = 0; i < m.datum_count(); ++i)
        if (const datum_conversion* c = m.datum_conversions().conversion(i))
            for (const operation* op : c->operations())
                if (op != nullptr && op->owner() != &m) return false;
    return true;
}

constexpr std::uint16_t kGeographicDegrees = 0x0212;
constexpr std::uint16_t kGridMetres = 0x1014;

// WGS 84 degrees to ED50 grid metres and back; false when the manager
// cannot convert.
bool RoundTrip(coordinate_manager& m, const Orv::vertex<double>& p, Orv::vertex<double>& grid,
               Orv::vertex<double>& back) {
    // Each request is filled by prepare_conversion before convert reads it, and the chain stops at
    // the first failure, so grid and back mean something only when the result is true. The output
    // is the first argument of convert: grid is written from p, then back from grid.
    conversion_request there, home;
    return m.prepare_conversion("WGS 84", kGeographicDegrees, "ED50", kGridMetres, there) &&
           m.prepare_conversion("ED50", kGridMetres, "WGS 84", kGeographicDegrees, home) &&
           m.convert(grid, p, there) && m.convert(back, grid, home);
}

// The target of a move converts as the source did, with its operations
// answering to it once the source is gone; a self-move changes nothing.
TEST(CoordinateManagerLifecycle, AMoveAssignedManagerConvertsAsTheSourceDid) {
    std::unique_ptr<coordinate_manager> source = BuiltEd50Utm();
    ASSERT_FALSE(source->datum_operations().empty());
    // Built by the same steps but not moved, so it gives the expected result for each point.
    std::unique_ptr<coordinate_manager> reference = BuiltEd50Utm();
    // The target is already built with three datums of its own. The move has to replace both the
    // datums and the operations, which is why a count of 2 is expected below.
    coordinate_manager target = Source();
    ASSERT_TRUE(target.rebuild());
    target = std::move(*source);
    // The source is destroyed before the target is used, so an operation that still relied on it
    // would be working with a dead manager.
    source.reset();
    EXPECT_TRUE(OwnsItsOperations(target));
    EXPECT_EQ(target.datum_count(), 2);
    EXPECT_EQ(target.find_datum_index("Old"), -1);

    std::mt19937 random(2027);
    // The longitudes span the six degrees of the zone around its central meridian at 3, where the
    // transverse Mercator is meant to be used.
    std::uniform_real_distribution<double> lon(0.0, 6.0), lat(36.0, 70.0);
    coordinate_manager& self = target;
    for (int i = 0; i < 200; ++i) {
        // The self-move comes halfway: points 0 to 99 test the manager after the first move, and
        // 100 to 199 test that moving it onto itself lost nothing.
        if (i == 100) {
            target = std::move(self);
            EXPECT_TRUE(OwnsItsOperations(target)) << "self-moved";
            EXPECT_EQ(target.datum_count(), 2) << "self-moved";
        }
        const Orv::vertex<double> p{lon(random), lat(random), 10.0};
        Orv::vertex<double> grid{}, back{}, grid_ref{}, back_ref{};
        ASSERT_TRUE(RoundTrip(target, p, grid, back)) << i;
        ASSERT_TRUE(RoundTrip(*reference, p, grid_ref, back_ref)) << i;
        // Exact equality is intended. Both managers should run the same arithmetic on the same
        // input, so even a difference in the last bit means their state differs.
        EXPECT_EQ(grid, grid_ref) << i;
        EXPECT_EQ(back, back_ref) << i;
    }
}

// Copies, moves, self-moves, rebuilds and destruction in a random order:
// every manager alive answers for its own operations and converts as a
// fresh one does (AddressSanitizer sees any operation left with a manager
// that is gone).
TEST(CoordinateManagerLifecycle, CopyMoveAndDestructionInRandomOrderKeepOwnersAtHome) {
    std::unique_ptr<coordinate_manager> reference = BuiltEd50Utm();
    const Orv::vertex<double> p{2.5, 51.0, 0.0};
    Orv::vertex<double> grid_ref{}, back_ref{};
    ASSERT_TRUE(RoundTrip(*reference, p, grid_ref, back_ref));

    std::vector<std::unique_ptr<coordinate_manager>> slots;
    for (int i = 0; i < 4; ++i) slots.push_back(BuiltEd50Utm());
    std::mt19937 random(20261217);
    // Gives an index from 0 to n - 1, both ends included. n must be at least 1, because n - 1 on
    // an unsigned zero would wrap around.
    const auto pick = [&random](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    for (int step = 0; step < 300; ++step) {
        // The two picks may be equal, in which case the copy and move cases below act on a single
        // object.
        const std::size_t a = pick(slots.size());
        const std::size_t b = pick(slots.size());
        switch (pick(6)) {
            case 0: *slots[a] = *slots[b]; break;
            // Unless a and b are equal, slot b stays behind as a moved-from manager. Later steps
            // may copy, move or rebuild it, so that state has to accept all of these.
            case 1: *slots[a] = std::move(*slots[b]); break;
            // Brings in a full manager again; otherwise moved-from slots could spread by copying
            // until few were left to convert with.
            case 2: slots[a] = BuiltEd50Utm(); break;
            case 3: slots[a]->rebuild(); break;
            // The contents go to a new object at another address, and replacing the slot destroys
            // the old one. Any operation still tied to the old address is exposed by the checks
            // below.
            case 4: {
                auto moved = std::make_unique<coordinate_manager>();
                *moved = std::move(*slots[a]);
                slots[a] = std::move(moved);
                break;
            }
            default: {
                coordinate_manager& self = *slots[a];
                *slots[a] = std::move(self);
                break;
            }
        }
        // All the slots are checked after each step, not just a and b, so an operation that
        // strayed into an untouched manager is noticed at once. Ownership is tested before the
        // skip and so covers moved-from managers too.
        for (std::size_t i = 0; i < slots.size(); ++i) {
            coordinate_manager& m = *slots[i];
            ASSERT_TRUE(OwnsItsOperations(m)) << "step " << step << " slot " << i;
            if (m.datum_count() == 0) continue;  // moved from
            Orv::vertex<double> grid{}, back{};
            ASSERT_TRUE(RoundTrip(m, p, grid, back)) << "step " << step << " slot " << i;
            EXPECT_EQ(grid, grid_ref) << "step " << step << " slot " << i;
            EXPECT_EQ(back, back_ref) << "step " << step << " slot " << i;
        }
    }
}

TEST(CoordinateManagerLifecycle, CopyDropsNamesClashingIgnoringCase) {
    coordinate_manager m;
    for (const char* n : {"ED50", "X", "Y"}) m.add_datum(Datum(n));
    // Renaming permits a clash that adding would refuse, so the list becomes ED50, ed50, Y. The
    // clashing entry at index 1 is then made current and Y at index 2 secondary.
    ASSERT_EQ(m.rename_datum("X", "ed50"), 1);
    m.select_current_datum(1);
    m.set_secondary_datum(2, false);
    // A copy adds the names again in order: ED50 goes to 0, ed50 is refused and maps to the
    // existing 0, and Y goes to 1. So current 1 becomes 0 and secondary 2 becomes 1. Both copy
    // assignment and copy construction, the latter followed by a move, must give this.
    for (const bool assign : {false, true}) {
        coordinate_manager copy;
        if (assign)
            copy = m;
        else
            copy = coordinate_manager(m);
        EXPECT_EQ(copy.datum_count(), 2) << assign;
        EXPECT_EQ(copy.datum_name(0), "ED50") << assign;
        EXPECT_EQ(copy.datum_name(1), "Y") << "later indices shift";
        EXPECT_EQ(copy.peek_current_datum_index(), 0) << "the kept entry of the dropped name";
        EXPECT_EQ(copy.secondary_datum_index(), 1);
    }
}

TEST(CoordinateManagerLifecycle, ClearKeepsTheIdentity) {
    coordinate_manager m = Source();
    m.clear();
    EXPECT_EQ(m.name(), "ED50 / UTM 31N");
    EXPECT_EQ(m.item_authority(), authority("EPSG", 23031));
    // The engineering name belongs to the identity that clear keeps, whereas the horizontal name
    // and authority checked further down go with the contents.
    EXPECT_EQ(m.get_name(coordinate_manager::component_engineering, false), "Site");
    EXPECT_EQ(m.datum_count(), 0);
    EXPECT_TRUE(m.transformation_definitions().empty());
    EXPECT_TRUE(m.vertical_datums().empty());
    EXPECT_EQ(m.get_map_projection(), nullptr);
    EXPECT_EQ(m.get_local_grid(), nullptr);
    EXPECT_EQ(m.current_datum_name(), "");
    EXPECT_EQ(m.peek_current_datum_index(), -1);
    EXPECT_EQ(m.secondary_datum_index(), -1);
    EXPECT_EQ(m.get_name(coordinate_manager::component_horizontal, false), "");
    EXPECT_EQ(m.get_authority(coordinate_manager::component_horizontal, false), authority());
    EXPECT_EQ(m.linear_unit.factor(), 1.0);
    EXPECT_EQ(m.linear_unit.type(), 0);
    EXPECT_EQ(m.linear_unit.name(), "");
    EXPECT_EQ(m.angular_unit.type(), 0);
    EXPECT_EQ(m.coverage_policy().mode(), 0);
    EXPECT_EQ(m.coverage_policy().message(), "");
    EXPECT_EQ(m.input_policy().mode(), 0);
    EXPECT_FALSE(m.is_prepared());
    EXPECT_EQ(m.find_wgs84_datum(true), -1);
    EXPECT_EQ(m.source_position().crs_id, -1);

    // clear_datums leaves the other contents.
    coordinate_manager d = Source();
    // Transformation definitions refer to datums and go with them, as do the current and secondary
    // selections. The vertical datums, projection and units stay until they are cleared
    // separately.
    d.clear_datums();
    EXPECT_EQ(d.datum_count(), 0);
    EXPECT_TRUE(d.transformation_definitions().empty());
    EXPECT_EQ(d.current_datum_name(), "");
    EXPECT_EQ(d.secondary_datum_index(), -1);
    EXPECT_FALSE(d.is_prepared());
    EXPECT_EQ(d.vertical_datums().size(), 1u);
    EXPECT_NE(d.get_map_projection(), nullptr);
    EXPECT_EQ(d.linear_unit.name(), "US survey foot");
    d.clear_vertical_datums();
    EXPECT_TRUE(d.vertical_datums().empty());
    EXPECT_EQ(d.crs_kind_flags(true), 0x100C);
}

TEST(CoordinateManagerLifecycle, RebuildNameMap) {
    coordinate_manager m;
    for (const char* n : {"A", "B", "C"}) m.add_datum(Datum(n));
    // The names are now A, B, A, and D joins at index 3 as the current datum. The rebuild returns
    // the index the map holds for the current name, hence 3, and a later equal name overwrites an
    // earlier one, hence 2 for A.
    m.rename_datum("C", "A");
    m.add_datum_as_current(Datum("D"));
    EXPECT_EQ(m.rebuild_name_map(), 3);
    EXPECT_EQ(m.datum_index("A"), 2) << "the later of two equal names";
    m.select_current_datum(-1);
    EXPECT_EQ(m.rebuild_name_map(), -1) << "an empty current name names no datum";
}

TEST(CoordinateManagerLifecycle, Prepare) {
    coordinate_manager empty;
    EXPECT_FALSE(empty.prepare()) << "no datums";

    // No current datum: the first one becomes current.
    coordinate_manager first;
    first.add_datum(Datum("A"));
    first.add_datum(Datum("B"));
    EXPECT_TRUE(first.prepare());
    EXPECT_EQ(first.current_datum_name(), "A");
    EXPECT_EQ(first.angular_unit.name(), "degree") << "the current datum's unit";
    EXPECT_EQ(first.angular_unit.type(), 2);

    // A definition whose datum does not resolve fails, and the rest still runs.
    coordinate_manager unresolved;
    unresolved.add_datum_as_current(Datum("A"));
    // The lower-case reference must still find datum A at index 0: vertical references are matched
    // ignoring case.
    unresolved.add_vertical_datum(Vertical("Heights", "a"));
    transformation_definition link;
    link.set_datum_names("A", "Missing", false);
    link.set_transformation(std::make_unique<null_transformation>(0x1011));
    unresolved.add_transformation_definition(link);
    // The failure is remembered while the remaining steps still run, which is why the vertical
    // datum is linked and the angular unit adopted despite the false result. The manager stays
    // unprepared, so a second call tries again and fails again.
    EXPECT_FALSE(unresolved.prepare());
    EXPECT_FALSE(unresolved.is_prepared());
    EXPECT_EQ(unresolved.vertical_datums()[0].reference_datum_index(), 0);
    EXPECT_EQ(unresolved.angular_unit.name(), "degree");
    EXPECT_FALSE(unresolved.prepare()) << "still unresolved";

    // The linear unit comes from the map projection when that has an authority.
    struct unit_case {
        const char* what;
        unit_of_measure projection_unit;
        unit_of_measure own_unit;
        std::string adopted;
        double factor;
    };
    const unit_of_measure unnamed(0.3, 1);
    // The projection's unit is adopted only in the first row. It is refused when it has no
    // authority, when the manager's own factor is not 1, as with 2.0, and when the manager's unit
    // already has a name, as with meter despite its factor of 1.0.
    const unit_case units[] = {
        {"adopted", unit_of_measure::us_survey_foot(), unit_of_measure(1.0, 0), "US survey foot", 0.304800609601219},
        {"no authority", unnamed, unit_of_measure(1.0, 0), "", 1.0},
        {"own unit", unit_of_measure::us_survey_foot(), unit_of_measure(2.0, 0), "", 2.0},
        {"own name", unit_of_measure::us_survey_foot(), unit_of_measure::meter(), "meter", 1.0},
    };
    for (const unit_case& c : units) {
        coordinate_manager m;
        m.add_datum(Datum("A"));
        m.linear_unit = c.own_unit;
        auto tm = std::make_unique<transverse_mercator>();
        tm->set_linear_unit(c.projection_unit);
        m.set_projection(std::move(tm));
        // Guards the table itself: the projection must report an authority exactly when the unit
        // given to it had one, or the rows would not test the condition they are named for.
        ASSERT_EQ(m.get_map_projection()->linear_unit().authority_code() >= 0, c.projection_unit.authority_code() >= 0)
            << c.what;
        EXPECT_TRUE(m.prepare()) << c.what;
        EXPECT_EQ(m.linear_unit.name(), c.adopted) << c.what;
        EXPECT_EQ(m.linear_unit.factor(), c.factor) << c.what;
    }
}

TEST(CoordinateManagerLifecycle, VerticalDatumLinking) {
    coordinate_manager m;
    m.add_datum(Datum("A"));
    m.add_datum_as_current(Datum("B"));
    vertical_datum v = Vertical("Heights", "a");
    // Index -1 leaves both offsets unresolved, so the indices checked after linking are the work
    // of link_vertical_datum.
    v.add_fixed_vertical_offset(1.5, "", -1);
    v.add_fixed_vertical_offset(2.5, "A", -1);
    ASSERT_EQ(v.models().size(), 2u);
    m.link_vertical_datum(v);
    EXPECT_EQ(v.reference_datum_index(), 0) << "by words";
    EXPECT_EQ(v.models()[0]->reference_datum().name(), "B") << "the current datum's name";
    EXPECT_EQ(v.models()[0]->reference_datum().index(), 1);
    EXPECT_EQ(v.models()[1]->reference_datum().index(), 0);
    // An unknown reference falls back to the current datum, B at index 1, unlike a transformation
    // definition, where an unknown name makes prepare fail.
    vertical_datum lost = Vertical("Lost", "Nowhere");
    m.link_vertical_datum(lost);
    EXPECT_EQ(lost.reference_datum_index(), 1) << "an unknown name: the current datum";
}

TEST(CoordinateManagerLifecycle, LinkTransformationDefinitionsListsTheFiles) {
    const OrvTest::TestFolder folder("manager_link_files");
    // The temporary stream closes at the end of the statement, so the file is on disk before
    // linking looks for it. It is the only file created; the other names must be reported as not
    // found.
    std::ofstream(folder.File("first.gsb")) << "x";
    // The folder setting outlives the test, so a destructor resets it even when an ASSERT returns
    // early. Being declared after the test folder, it runs before the folder object is destroyed.
    struct folders_cleared {
        ~folders_cleared() { settings::clear_folders(); }
    } const cleared;
    settings::set_data_folder(settings::shift, folder.Path().string());

    shift_grid shift;
    shift.first_file = "first.gsb";
    shift.second_file = "second.gsb";
    shift.third_file = "third.gtx";
    const transformation_grid grid(0, &shift, nullptr);
    coordinate_manager m;
    m.add_datum_as_current(Datum("A"));
    m.add_datum(Datum("B"));
    m.add_transformation_definition("A", "B", &grid, 0);
    shift_grid projection_shift;
    projection_shift.first_file = "";
    projection_shift.second_file = "";
    projection_shift.third_file = "correction.gtx";
    m.set_projection(std::make_unique<transverse_mercator>());
    m.set_projection_grid_shift(std::make_unique<shift_grid>(projection_shift));
    grid_model_parameters p;
    p.set_file_name("geoid.gtx");
    const geoid_grid_bilinear g(p);
    vertical_datum v = Vertical("Heights", "A");
    ASSERT_NE(v.add_geoid_model(&g, "model", 0, model_geoid), nullptr);
    // A fixed offset uses no file, so it must add no record: the five expected below come from the
    // definition, the projection and the geoid model.
    ASSERT_NE(v.add_fixed_vertical_offset(1.0, "A", 0), nullptr);
    m.add_vertical_datum(v);

    EXPECT_TRUE(m.link_transformation_definitions());
    struct file_case {
        std::string path;
        std::int32_t kind;
        std::int32_t status;
    };
    // The order is part of the expectation: the definition's three files, then the projection's,
    // then the vertical datum's. A file that is found is listed with its full path, and one that
    // is missing keeps the name it was given.
    const file_case files[] = {
        {settings::join(folder.Path().string(), "first.gsb"), 1, model_file_record::found},
        {"second.gsb", 2, model_file_record::not_found},
        {"third.gtx", 3, model_file_record::not_found},
        {"correction.gtx", 3, model_file_record::not_found},
        {"geoid.gtx", 3, model_file_record::not_found},
    };
    const auto& records = m.referenced_files().records();
    ASSERT_EQ(records.size(), std::size(files));
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].path, files[i].path) << i;
        EXPECT_EQ(records[i].kind, files[i].kind) << i;
        EXPECT_EQ(records[i].status, files[i].status) << i;
    }
    EXPECT_TRUE(m.link_transformation_definitions());
    EXPECT_EQ(m.referenced_files().size(), records.size()) << "listed paths are refreshed";

    model_file_list geoids;
    // Only the geoid model's file is collected. The projection's correction.gtx has the same kind,
    // 3, but must stay out.
    m.collect_geoid_files(geoids);
    ASSERT_EQ(geoids.size(), 1u);
    EXPECT_EQ(geoids.records()[0].path, "geoid.gtx");
    EXPECT_EQ(geoids.records()[0].kind, 3);

    // A name that no datum has, ignoring case, fails the link.
    m.rename_datum("B", "C");
    // The copy is made after the rename and before the stray definition is added, so it holds just
    // the definition between A and B, whose target must now be known as C.
    coordinate_manager renamed = m;
    EXPECT_TRUE(renamed.link_transformation_definitions()) << "the definition followed the rename";
    transformation_definition stray;
    stray.set_datum_names("A", "Missing", false);
    stray.set_transformation(std::make_unique<null_transformation>(0x1011));
    m.add_transformation_definition(stray);
    EXPECT_FALSE(m.link_transformation_definitions());
}

// The manager's names, indices, current and secondary datum against a model
// of them, over random adds, renames, replacements, selections, copies,
// assignments and clears.
class DatumModel {
public:
    // Folds only the letters A to Z, so the result does not depend on the locale.
    static std::string lower(std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return s;
    }

    // Takes the first match, while datum_index prefers the last exact one. After renames have
    // produced duplicates the two can differ: for A, B, A this gives 0 and datum_index gives 2.
    std::int32_t find_index(const std::string& name) const {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (lower(names[i]) == lower(name)) return static_cast<std::int32_t>(i);
        return -1;
    }
    // The test names are single words of letters: the words test is a
    // search for the name ignoring case; no ellipsoid name holds one.
    std::int32_t datum_index(const std::string& name) const {
        // Three stages: the last exact match, then the first name containing the word ignoring
        // case, then the current datum. With A, B, Dx and current 0, looking up dx gives 2 and Ex
        // gives 0. The test before the decrement lets the unsigned index stop at zero without
        // wrapping.
        for (std::size_t i = names.size(); i-- > 0;)
            if (names[i] == name) return static_cast<std::int32_t>(i);
        for (std::size_t i = 0; i < names.size(); ++i)
            if (lower(names[i]).find(lower(name)) != std::string::npos) return static_cast<std::int32_t>(i);
        return current;
    }
    bool valid(std::int32_t i) const { return i >= 0 && i < static_cast<std::int32_t>(names.size()); }

    std::int32_t add(const std::string& name) {
        if (find_index(name) >= 0) return -1;
        names.push_back(name);
        return static_cast<std::int32_t>(names.size() - 1);
    }
    // Makes no check for a clash, unlike add. This is how equal names, or names differing only in
    // case, come to coexist until a copy drops them.
    std::int32_t rename(std::int32_t i, const std::string& name) {
        if (!valid(i) || name.empty()) return -1;
        names[static_cast<std::size_t>(i)] = name;
        return i;
    }
    // An invalid index is not ignored: it clears the current datum and leaves the secondary as it
    // was. Selecting the secondary datum clears that role, so one datum does not end up with both.
    std::int32_t select(std::int32_t i) {
        if (!valid(i)) {
            current = -1;
            return -1;
        }
        current = i;
        if (secondary == i) secondary = -1;
        return i;
    }
    // An invalid index leaves the previous secondary in place, unlike select. With allow_current
    // one datum may hold both roles.
    std::int32_t set_secondary(std::int32_t i, bool allow_current) {
        if (!valid(i) || (i == current && !allow_current)) return -1;
        secondary = i;
        return i;
    }
    std::int32_t set_datum(std::int32_t code, const std::string& name) {
        // An index out of range means the current datum; without one, nothing changes and -1 is
        // returned.
        const std::int32_t i = valid(code) ? code : current;
        if (!valid(i)) return -1;
        names[static_cast<std::size_t>(i)] = name;
        // The current datum is looked up again by its new name and may move to a later equal
        // entry. With C, A and current 0, setting entry 0 to A gives A, A and the current index
        // becomes 1, while the return value is still 0, the entry written.
        if (i == current) select(datum_index(name));
        // Runs after the current datum has settled, because the secondary is looked up the same
        // way and dropped if it lands on the new current one.
        if (i == secondary) {
            const std::int32_t j = datum_index(name);
            secondary = valid(j) && j != current ? j : -1;
        }
        return i;
    }
    DatumModel copy() const {
        DatumModel c;
        for (std::size_t i = 0; i < names.size(); ++i) {
            // A refused name stands for the entry already kept, and the selections follow it
            // there. With A, a, B, current 1 and secondary 0, the secondary is first set to 0,
            // then a also maps to 0 and selecting it clears the secondary again.
            std::int32_t added = c.add(names[i]);
            if (added < 0) added = c.find_index(names[i]);
            if (static_cast<std::int32_t>(i) == current) c.select(added);
            if (static_cast<std::int32_t>(i) == secondary) c.secondary = added != c.current ? added : -1;
        }
        // Preparing the copy makes the first datum current when none is.
        if (c.current == -1 && !c.names.empty()) c.select(0);
        return c;
    }

    std::vector<std::string> names;
    std::int32_t current = -1;
    std::int32_t secondary = -1;
};

void ExpectModel(const coordinate_manager& m, const DatumModel& model, const std::vector<std::string>& pool,
                 std::size_t step) {
    SCOPED_TRACE("step " + std::to_string(step));
    // Must be an ASSERT, since the loop below reads the manager by the model's indices.
    ASSERT_EQ(m.datum_count(), static_cast<std::int32_t>(model.names.size()));
    for (std::size_t i = 0; i < model.names.size(); ++i)
        EXPECT_EQ(m.datum_name(static_cast<std::int32_t>(i)), model.names[i]);
    EXPECT_EQ(m.peek_current_datum_index(), model.current);
    EXPECT_EQ(m.current_datum_name(), model.valid(model.current) ? model.names[model.current] : "");
    EXPECT_EQ(m.secondary_datum_index(), model.secondary);
    // The whole pool is looked up, including names not in the list at that moment, so the misses
    // and the fallback to the current datum are compared too.
    for (const std::string& name : pool) {
        EXPECT_EQ(m.find_datum_index(name), model.find_index(name)) << name;
        EXPECT_EQ(m.datum_index(name), model.datum_index(name)) << name;
        for (std::int32_t k = 0; k < m.datum_count(); ++k) {
            // Datum k itself must not come back, even when it bears the name. A null result is
            // accepted; a datum that is returned must match ignoring case.
            const geodetic_datum* found = m.find_datum_excluding(name, k);
            EXPECT_NE(found, m.get_datum(k)) << name << " " << k;
            if (found != nullptr) {
                EXPECT_EQ(DatumModel::lower(found->name()), DatumModel::lower(name));
            }
        }
    }
}

TEST(CoordinateManagerLifecycle, RandomSequenceAgainstAModel) {
    // Pairs that differ only in case make refused adds, clashing renames and dropped copies
    // frequent.
    const std::vector<std::string> pool = {"A", "a", "B", "b", "C", "Dx", "dx", "Ex"};
    std::mt19937 random(20261216);
    const auto pick = [&random](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    const auto any_index = [&](const DatumModel& model) {
        // With two names the result runs from -1 to 3, of which only 0 and 1 are valid. It also
        // works on an empty list, where no index is valid.
        return static_cast<std::int32_t>(pick(model.names.size() + 3)) - 1;  // -1 and one out of range
    };
    coordinate_manager m;
    DatumModel model;
    for (std::size_t step = 0; step < 600; ++step) {
        const std::string& name = pool[pick(pool.size())];
        // Nine outcomes: adding has two of them, so lists grow, and clearing happens in a quarter
        // of the last one, about once in 36 steps, so they have time to fill up in between.
        switch (pick(9)) {
            case 0:
            case 1: EXPECT_EQ(m.add_datum(Datum(name)), model.add(name)) << step; break;
            case 2: {
                const std::int32_t i = any_index(model);
                EXPECT_EQ(m.rename_datum(m.get_datum(i), name), model.rename(i, name)) << step;
                break;
            }
            case 3: {
                const std::int32_t i = any_index(model);
                EXPECT_EQ(m.set_datum(i, Datum(name)), model.set_datum(i, name)) << step;
                break;
            }
            case 4: {
                const std::int32_t i = any_index(model);
                EXPECT_EQ(m.select_current_datum(i), model.select(i)) << step;
                break;
            }
            case 5: {
                const std::int32_t i = any_index(model);
                const bool allow = pick(4) == 0;
                EXPECT_EQ(m.set_secondary_datum(i, allow), model.set_secondary(i, allow)) << step;
                break;
            }
            case 6: {
                // Only the copy can drop names or change the selections; moving it back must
                // change nothing more, so the model is copied just once.
                coordinate_manager copy(m);
                m = std::move(copy);
                model = model.copy();
                break;
            }
            case 7: {
                coordinate_manager target;
                // The target starts with a current datum of its own, which the assignment must
                // replace completely before the result is moved back.
                target.add_datum_as_current(Datum("Old"));
                target = m;
                m = std::move(target);
                model = model.copy();
                break;
            }
            default:
                if (pick(4) == 0) {
                    m.clear();
                    model = DatumModel();
                }
                break;
        }
        ExpectModel(m, model, pool, step);
        // Stops at the first mismatch. From then on the manager and the model are in different
        // states, and further steps would only report consequences of the first one.
        if (::testing::Test::HasFailure()) break;
    }
}

}  // namespace
