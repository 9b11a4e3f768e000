/*
 * Exercises coordinate_manager from outside, through three groups of tests: names and authorities
 * looked up by component code, the kind bits with their unit conversions, and the registry of
 * datums and the transformation definitions between them. Small helpers build managers with known
 * entries at known indices, and many tests then walk a table of cases whose expected indices
 * depend on that order of insertion. Where a case alters the manager, the test either builds a
 * fresh one per case or relies on the state left by the previous step, so steps in the second kind
 * can't be reordered. Several checks compare addresses, to tell a stored object from a copy of it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "geo2/manager/CoordinateManager.h"
#include "geo2/operations/Identity.h"
#include "geo2/operations/LocalGrid.h"
#include "geo2/projections/TransverseMercator.h"
#include "tests/geo2/manager/ManagerDatums.h"

namespace {

using namespace Orv::geo2;
using Orv::StringList;
using Orv::vertex;
using OrvTest::Datum;

// The reference is given by name alone, so the vertical datum belongs to an entry of the manager
// through matching text; the renaming tests depend on that text being updated.
vertical_datum Vertical(const std::string& name, const std::string& reference) {
    vertical_datum v(name);
    v.set_reference_datum_name(reference);
    return v;
}

// The name goes on the datum while the ellipsoid keeps its own, so a search can be shown to match
// one or the other: "ETRS89" is found by its name and also by "GRS 1980".
geodetic_datum Named(const std::string& name, const datum_ellipsoid& e) {
    geodetic_datum d(e, datum_meridian());
    d.set_name(name);
    return d;
}

// "B" at 0 and "A" (EPSG 4258), current, at 1; a map projection, a local
// grid and an unnamed vertical datum on "A", none of them named by the manager.
coordinate_manager Components() {
    // "B" goes in first so that the current entry is at 1 and not 0. A look-up that took the first
    // entry instead of the current one would then return "B" and fail.
    coordinate_manager m;
    m.add_datum(Datum("B"));
    geodetic_datum a = Datum("A");
    // The qualified call names the base class's set_authority explicitly. This authority is what
    // codes 2 and 32 are expected to yield later, the latter as a fallback.
    a.authorized_item::set_authority(authority("EPSG", 4258));
    m.add_datum(a);
    m.select_current_datum(1);
    m.set_name(coordinate_manager::component_system, "system");
    // The projection and the grid get names and authorities of their own while codes 4, 8 and 12
    // are left unset on the manager. A plain look-up of code 4 therefore gives "", and one with
    // fallback gives "TM item".
    auto tm = std::make_unique<transverse_mercator>();
    tm->set_name("TM item");
    tm->set_authority(authority("EPSG", 16031));
    m.set_projection(std::move(tm));
    auto grid = std::make_unique<engineering_grid>();
    grid->set_name("Grid item");
    grid->set_authority(authority("ORV", 7));
    m.set_local_grid(std::move(grid));
    m.add_vertical_datum(Vertical("", "A"));
    return m;
}

// Each code is set on a fresh manager and then every listed code is read back, which shows both
// that the right name changed and that the others did not.
TEST(CoordinateManagerComponents, NamesByCode) {
    const coordinate_manager bare = Components();
    struct name_case {
        std::int32_t code;
        std::string plain;     // get_name(code, false) of the bare manager
        std::string fallback;  // get_name(code, true)
        bool settable;
    };
    const name_case cases[] = {
        {2, "A", "A", true},
        {4, "", "TM item", true},
        {8, "", "Grid item", true},
        {12, "", "Grid item", true},  // the local grid before the projection
        {32, "", "A", true},          // an unnamed vertical datum: the current datum's name
        {255, "system", "system", true},
        {0, "", "", false},
        {3, "", "", false},
        {16, "", "", false},
        {256, "", "", false},
        {-1, "", "", false},
    };
    for (const name_case& c : cases) {
        EXPECT_EQ(bare.get_name(c.code, false), c.plain) << c.code;
        EXPECT_EQ(bare.get_name(c.code, true), c.fallback) << c.code;

        // A new manager per case keeps a name set under an earlier code from showing up in this
        // one.
        coordinate_manager m = Components();
        m.set_name(c.code, "New");
        for (const name_case& other : cases) {
            // Codes such as 3 or 256 must change nothing, so their row expects the original names
            // throughout. The plain look-up is compared because a fallback may borrow a name set
            // under another code, as 12 does from 8 below.
            const bool changed = c.settable && other.code == c.code;
            EXPECT_EQ(m.get_name(other.code, false), changed ? "New" : other.plain) << c.code << " " << other.code;
        }
    }

    // Code 12 falls back to the engineering datum's own name, then the projection's.
    coordinate_manager m = Components();
    m.set_name(8, "Site");
    EXPECT_EQ(m.get_name(12, true), "Site");
    // Both sources from the engineering side have to go before the projection can answer: the
    // reset removes the grid with its "Grid item", and the next line empties the name of code 8.
    m.reset_engineering_datum();
    m.set_name(8, "");
    EXPECT_EQ(m.get_name(12, true), "TM item");
    // A name given under code 4 goes before the projection's own, so the fallback of code 12 moves
    // from "TM item" to "UTM".
    m.set_name(4, "UTM");
    EXPECT_EQ(m.get_name(12, true), "UTM");
    m.set_name(12, "Grid");
    m.reset_projection();
    EXPECT_EQ(m.get_name(12, false), "") << "a new projection empties the horizontal system";

    // Code 2 renames the current entry; with none it selects by name.
    m = Components();
    m.set_name(2, "Renamed");
    EXPECT_EQ(m.datum_name(1), "Renamed");
    EXPECT_EQ(m.current_datum_index(), 1);
    m.select_current_datum(-1);
    // With no current entry the name is a search key: "b" matches "B" ignoring case and makes
    // index 0 current.
    m.set_name(2, "b");
    EXPECT_EQ(m.current_datum_index(), 0);
    EXPECT_EQ(m.datum_name(0), "B") << "selected, not renamed";

    // Without a vertical datum code 32 names nothing.
    coordinate_manager flat;
    // There is no vertical datum to hold the name, so "Heights" is dropped. The look-up with
    // fallback still ends at the current datum's name, "A".
    flat.add_datum_as_current(Datum("A"));
    flat.set_name(32, "Heights");
    EXPECT_EQ(flat.get_name(32, false), "");
    EXPECT_EQ(flat.get_name(32, true), "A");
}

// Follows the same codes as the names, with one difference in the fallbacks: code 255 has no
// authority to borrow. The overloads that return a bool are checked beside those that return an
// authority.
TEST(CoordinateManagerComponents, AuthoritiesByCode) {
    const authority none;
    const authority epsg_4258("EPSG", 4258), epsg_16031("EPSG", 16031), orv_7("ORV", 7);
    const coordinate_manager bare = Components();
    struct authority_case {
        std::int32_t code;
        authority plain;
        authority fallback;
    };
    const authority_case cases[] = {
        {2, epsg_4258, epsg_4258}, {4, none, epsg_16031}, {8, none, orv_7},  {12, none, orv_7},
        {32, none, epsg_4258},     {255, none, none},     {3, none, none},   {256, none, none},
    };
    for (const authority_case& c : cases) {
        EXPECT_EQ(bare.get_authority(c.code, false), c.plain) << c.code;
        EXPECT_EQ(bare.get_authority(c.code, true), c.fallback) << c.code;
        // The bool says whether the authority found is valid, but the outputs are written either
        // way. For code 255 the result is false and code changes from its initial 0 to that of a
        // default authority.
        std::string name;
        std::int32_t code = 0;
        EXPECT_EQ(bare.get_authority(c.code, true, name, code), c.fallback.code() >= 0) << c.code;
        EXPECT_EQ(name, c.fallback.name());
        EXPECT_EQ(code, c.fallback.code());

        coordinate_manager m = Components();
        // This overload takes the code as text, and "12" has to come back as the number 12.
        m.set_authority(c.code, "X", "12");
        // 255 can hold an authority even though its fallback is empty; 3 and 256 name no
        // component, so setting them leaves the default authority, whose code reads "-1" as text.
        const bool listed = c.code != 3 && c.code != 256;
        EXPECT_EQ(m.get_authority(c.code, false), listed ? authority("X", 12) : none) << c.code;
        std::string text;
        EXPECT_EQ(m.get_authority(c.code, false, name, text), listed) << c.code;
        EXPECT_EQ(text, listed ? "12" : "-1");
    }

    // An authority without a code or a name is not valid: the fallbacks stand in.
    coordinate_manager m = Components();
    // Four ways to an authority that is not valid: a negative code, an empty name passed as text,
    // an empty name inside an authority object, and a code that is not a number. In each case the
    // look-up with fallback passes over it.
    m.set_authority(8, "ORV", -1);
    m.set_authority(12, "", 5);
    m.set_authority(4, authority("", 5));
    m.set_authority(32, "EPSG", std::string("not a number"));
    EXPECT_EQ(m.get_authority(8, true), orv_7);
    EXPECT_EQ(m.get_authority(12, true), orv_7);
    EXPECT_EQ(m.get_authority(4, true), epsg_16031);
    EXPECT_EQ(m.get_authority(32, true), epsg_4258);
    // The stored value is kept as given although it isn't valid; validity matters when the look-up
    // decides whether to fall back.
    EXPECT_EQ(m.get_authority(8, false), authority("ORV", -1));
    std::string name;
    std::int32_t code = 0;
    // The call reports failure and still hands out the stored code 5, so a caller must test the
    // result and not the outputs.
    EXPECT_FALSE(m.get_authority(12, false, name, code));
    EXPECT_EQ(code, 5);

    // Code 2 writes the current entry's authority too.
    m.set_authority(2, "EPSG", 4937);
    // Both the entry in the list and the manager's view of the current datum must show the new
    // code, since they are read through different calls.
    EXPECT_EQ(m.get_datum(1)->item_authority(), authority("EPSG", 4937));
    EXPECT_EQ(m.current_datum_authority(), authority("EPSG", 4937));
    EXPECT_EQ(m.get_datum(0)->item_authority(), bare.get_datum(0)->item_authority()) << "not current";
}

TEST(CoordinateManagerKinds, AdjustKind) {
    // A (current) with a local grid and a vertical datum holding an offset;
    // B with an empty vertical datum; C with none.
    coordinate_manager m;
    for (const char* n : {"A", "B", "C"}) m.add_datum(Datum(n));
    m.select_current_datum(0);
    m.set_local_grid(std::make_unique<engineering_grid>());
    vertical_datum with_model = Vertical("Heights", "A");
    // An assertion that stops the test, because the gravity height rows below mean nothing unless
    // the vertical datum really holds an offset.
    ASSERT_NE(with_model.add_fixed_vertical_offset(1.5, "A", 0), nullptr);
    m.add_vertical_datum(with_model);
    m.add_vertical_datum(Vertical("Empty", "B"));
    // The copy is made after the set-up is complete and before the reset, so the two managers
    // differ in the local grid alone and m keeps its own.
    coordinate_manager no_grid = m;
    no_grid.reset_engineering_datum();

    struct kind_case {
        const coordinate_manager* manager;
        std::int32_t datum;
        std::uint16_t kind;
        std::uint16_t adjusted;
    };
    // Datum 0 serves both requests, so 0x1028 gains 0x04 and stays gravity based: 0x102C. For
    // datum -1 the same kind loses 0x08 and 0x20 and gains 0x04 and 0x10: 0x1014. So -1 is not
    // read as the current datum here, which would have given 0x102C.
    const kind_case cases[] = {
        {&m, 0, 0x1022, 0x1022},        // a model serves gravity heights
        {&m, 0, 0x1032, 0x1022},        //   and the ellipsoidal bit goes
        {&m, 1, 0x1022, 0x1012},        // no model: ellipsoidal heights
        {&m, 2, 0x1022, 0x1012},        // no vertical datum
        {&m, 2, 0x0102, 0x0112},        // no height bit: ellipsoidal
        {&m, 0, 0x1011, 0x1011},        // geocentric
        {&m, 0, 0x1008, 0x101C},        // the current datum's local grid
        {&m, 1, 0x1008, 0x1014},        // another datum: projected
        {&no_grid, 0, 0x1008, 0x1014},  // no local grid: projected
        {&m, 0, 0x1028, 0x102C},
        {&m, -1, 0x1028, 0x1014},
        {&m, 7, 0x8028, 0x8014},        // the unit bits stay
    };
    for (const kind_case& c : cases)
        EXPECT_EQ(c.manager->adjust_kind(c.datum, c.kind), c.adjusted) << c.datum << " " << std::hex << c.kind;
}

TEST(CoordinateManagerKinds, UnitFactorsOfEveryBit) {
    constexpr double pi = std::numbers::pi;
    coordinate_manager m;
    // 2.5 and 0.25 equal none of the fixed factors in the table, so a result with these values can
    // have come only from the manager's own units.
    m.linear_unit = unit_of_measure(2.5, 1);
    m.angular_unit = unit_of_measure(0.25, 2);
    struct factor_case {
        std::uint16_t kind;
        double linear;
        double angular;
        double degrees;
    };
    // Each row sets the same digit for both unit groups: the top hex digit picks the linear unit
    // and the next one the angular unit. The last column is the angular factor times 180 / pi, so
    // pi / 200 becomes 0.9 degrees. In 0x3300 two bits are set in each digit, which selects no
    // single unit.
    const factor_case cases[] = {
        {0x1100, 1.0, 1.0, 180 / pi},
        {0x2200, 0.3048, pi / 180, 1.0},
        {0x4400, 0.304800609601219, pi / 200, 0.9},
        {0x8800, 2.5, 0.25, 0.25 * 180 / pi},
        {0x0000, 2.5, 0.25, 0.25 * 180 / pi},  // no bits: the manager's units
        {0x3300, 2.5, 0.25, 0.25 * 180 / pi},  // not one unit: the manager's
    };
    for (const factor_case& c : cases) {
        EXPECT_DOUBLE_EQ(m.linear_unit_factor(c.kind), c.linear) << std::hex << c.kind;
        EXPECT_DOUBLE_EQ(m.angular_unit_factor(c.kind), c.angular) << std::hex << c.kind;
        EXPECT_DOUBLE_EQ(m.degrees_per_angular_unit(c.kind), c.degrees) << std::hex << c.kind;
    }

    struct internal_case {
        std::uint16_t kind;
        std::uint16_t internal;
    };
    // Angular kinds lose their linear bit: 0x8212 becomes 0x0112. The others shown with a linear
    // bit have it replaced by the metre bit: 0x4011 becomes 0x1011. A kind without unit bits,
    // 0x0012, gains none.
    const internal_case kinds[] = {{0x0202, 0x0102}, {0x2004, 0x1004}, {0x8212, 0x0112}, {0x0012, 0x0012},
                                   {0x4011, 0x1011}, {0x0802, 0x0102}};
    for (const internal_case& c : kinds) {
        // Called without a manager, so the internal kind can't depend on the units any manager
        // holds.
        EXPECT_EQ(coordinate_manager::internal_unit_kind(c.kind), c.internal) << std::hex << c.kind;
        EXPECT_EQ(coordinate_manager::kind_unit_bits(c.kind), c.kind & 0xFF00);
    }
}

TEST(CoordinateManagerKinds, ToInternalUnitsAndBack) {
    constexpr double pi = std::numbers::pi;
    {
        // A default manager, then single points worked by hand. The conversion changes the point
        // in place and returns the kind that now describes it.
        const coordinate_manager m;
        vertex<double> p{3, 45, 7};
        EXPECT_EQ(m.to_internal_units(0x0202, p), 0x0102);
        EXPECT_DOUBLE_EQ(p.x, 3 * pi / 180);
        EXPECT_DOUBLE_EQ(p.y, 45 * pi / 180);
        EXPECT_EQ(p.z, 7) << "no linear bits: the height stays";
        vertex<double> q{1, 2, 3};
        EXPECT_EQ(m.to_internal_units(0x2004, q), 0x1004);
        // Exact equality, unlike the tolerant checks elsewhere: each coordinate is expected to be
        // the plain product with 0.3048, rounded once.
        EXPECT_EQ(q, (vertex<double>{0.3048, 2 * 0.3048, 3 * 0.3048}));
        vertex<double> r{1, 2, 3};
        EXPECT_EQ(m.to_internal_units(0x0012, r), 0x0012);
        EXPECT_EQ(r, (vertex<double>{1, 2, 3}));
    }

    // Every angular and linear bit, on a manager in metres and radians and on
    // one in US survey feet and grads.
    coordinate_manager us_grads;
    // Units that differ from metres and radians make the manager's own factor visible; with the
    // default manager a forgotten conversion by it would go unnoticed.
    us_grads.linear_unit = unit_of_measure::us_survey_foot();
    us_grads.angular_unit = unit_of_measure::grad();
    const coordinate_manager metres;
    const coordinate_manager* managers[] = {&metres, &us_grads};
    const auto own_linear = [](const coordinate_manager& m) { return m.linear_unit.factor(); };
    const auto own_angular = [](const coordinate_manager& m) { return m.angular_unit.factor(); };
    struct unit_bit {
        std::uint16_t bits;
        double factor;  // 0: the manager's own unit
    };
    // No linear bit means a height factor of 1 here, even on the manager in feet. This differs
    // from linear_unit_factor, where a kind with no unit bits gives the manager's own factor.
    const unit_bit angular[] = {{0x100, 1.0}, {0x200, pi / 180}, {0x400, pi / 200}, {0x800, 0}};
    const unit_bit linear[] = {{0x0000, 1.0}, {0x1000, 1.0}, {0x2000, 0.3048}, {0x4000, 0.304800609601219},
                               {0x8000, 0}};
    const vertex<double> point{12.5, -33.25, 410.75};
    for (const coordinate_manager* m : managers) {
        for (const unit_bit& a : angular)
            for (const unit_bit& l : linear) {
                // For bits 0x200 and 0x2000 the kind is 0x2212: x and y are multiplied by pi / 180
                // and z by 0.3048, so 410.75 becomes 125.1966.
                const auto kind = static_cast<std::uint16_t>(0x12 | a.bits | l.bits);
                const double fa = a.factor != 0 ? a.factor : own_angular(*m);
                const double fl = l.factor != 0 ? l.factor : own_linear(*m);
                vertex<double> p = point;
                // The internal kind is the same for all twenty combinations, because the linear
                // bits are dropped whatever unit the height came in.
                EXPECT_EQ(m->to_internal_units(kind, p), 0x112) << std::hex << kind;
                EXPECT_DOUBLE_EQ(p.x, point.x * fa) << std::hex << kind;
                EXPECT_DOUBLE_EQ(p.y, point.y * fa) << std::hex << kind;
                EXPECT_DOUBLE_EQ(p.z, point.z * fl) << std::hex << kind;
                // The way back takes the original kind and not the returned one, since 0x112 no
                // longer says which units the caller used. The checks that follow allow for
                // rounding in the two steps.
                m->from_internal_units(kind, p);
                EXPECT_DOUBLE_EQ(p.x, point.x) << std::hex << kind;
                EXPECT_DOUBLE_EQ(p.y, point.y) << std::hex << kind;
                EXPECT_DOUBLE_EQ(p.z, point.z) << std::hex << kind;
            }
        for (const unit_bit& l : linear) {
            // With no linear bit the kind would be 0x0014, which has no unit to convert from, so
            // the expected 0x1014 is stated for the four real linear bits.
            if (l.bits == 0) continue;
            const auto kind = static_cast<std::uint16_t>(0x14 | l.bits);
            const double fl = l.factor != 0 ? l.factor : own_linear(*m);
            vertex<double> p = point;
            // In this kind x, y and z are lengths and share one factor: from 0x2014, x goes from
            // 12.5 to 3.81.
            EXPECT_EQ(m->to_internal_units(kind, p), 0x1014) << std::hex << kind;
            EXPECT_DOUBLE_EQ(p.x, point.x * fl) << std::hex << kind;
            EXPECT_DOUBLE_EQ(p.z, point.z * fl) << std::hex << kind;
            m->from_internal_units(kind, p);
            EXPECT_DOUBLE_EQ(p.x, point.x) << std::hex << kind;
            EXPECT_DOUBLE_EQ(p.y, point.y) << std::hex << kind;
            EXPECT_DOUBLE_EQ(p.z, point.z) << std::hex << kind;
        }
    }
}

// ED50 (International 1924) at 0, ETRS89 and NAD83 (GRS 1980) at 1 and 2.
coordinate_manager ThreeDatums() {
    // The tests rely on these positions. Two entries share an ellipsoid so that taking the first
    // match, preferring the current entry and matching by name give different answers. Each test
    // selects the current datum itself.
    coordinate_manager m;
    m.add_datum(Named("ED50", datum_ellipsoid::international_1924()));
    m.add_datum(Named("ETRS89", datum_ellipsoid::grs_1980()));
    m.add_datum(Named("NAD83", datum_ellipsoid::grs_1980()));
    return m;
}

TEST(CoordinateManagerRegistry, DatumIndex) {
    coordinate_manager empty;
    // An empty name gives the first entry when there is one; in an empty manager there is none, so
    // the answer is -1.
    EXPECT_EQ(empty.datum_index(""), -1);
    EXPECT_EQ(empty.datum_index("ED50"), -1);

    coordinate_manager m = ThreeDatums();
    // Index 2 is current so that a fall-back to it can be told from the first entry and from a
    // match at 1.
    m.select_current_datum(2);
    struct index_case {
        std::string name;
        std::int32_t index;
    };
    // A name is looked for among the entries before the current datum stands in. "GRS 1980" fits
    // the ellipsoids at 1 and 2, and the first wins even though 2 is current.
    const index_case cases[] = {
        {"ETRS89", 1},
        {"", 0},             // no words match the first entry
        {"Nowhere", 2},      // unknown: the current datum
        {"ETRS 89", 1},      // by its words
        {"etrs89", 1},       // the words ignore case
        {"89", 1},
        {"GRS 1980", 1},     // the ellipsoid's name
        {"International", 0},
        {"NAD 27", 2},       // not every word: the current datum
    };
    for (const index_case& c : cases) EXPECT_EQ(m.datum_index(c.name), c.index) << c.name;
    m.select_current_datum(-1);
    EXPECT_EQ(m.datum_index("Nowhere"), -1);
    EXPECT_EQ(m.find_datum_index("etrs89"), 1);
    EXPECT_EQ(m.find_datum_index("ETRS 89"), -1) << "the whole name only";
}

// A datum read in place but not kept leaves the list as it was, its storage
// too, whether or not the list had room for one more.
TEST(CoordinateManagerRegistry, DatumReadInPlaceRefused) {
    // The three ways to be refused: the callback returns false, it throws, or it succeeds with a
    // name the list already holds in another case.
    enum class fill_kind { fails, throws, duplicate };
    struct refusal_case {
        const char* what;
        fill_kind fill;
        bool room;
    };
    const refusal_case cases[] = {
        {"failing fill, full list", fill_kind::fails, false},  {"failing fill, room", fill_kind::fails, true},
        {"throwing fill, full list", fill_kind::throws, false}, {"throwing fill, room", fill_kind::throws, true},
        {"name of another case, full list", fill_kind::duplicate, false},
        {"name of another case, room", fill_kind::duplicate, true},
    };
    for (const refusal_case& c : cases) {
        coordinate_manager m;
        m.add_datum(Datum("Alpha"));
        m.add_datum(Datum("Beta"));
        // Reserving leaves room for the new entry without moving the list. The other branch pads
        // until size equals capacity, so that any growth would show as a new address or capacity.
        // The padding names contain the count and so don't clash.
        if (c.room)
            m.reserve_more(4);
        else
            while (m.datums().size() < m.datums().capacity())
                m.add_datum(Datum("Pad " + std::to_string(m.datum_count())));
        const std::int32_t count = m.datum_count();
        // Taken after the padding, since adding entries may itself move the storage. The pointer
        // is compared later and not read through.
        const geodetic_datum* first = m.datums().data();
        const std::size_t capacity = m.datums().capacity();
        const auto fill = [&](geodetic_datum& d) {
            // The name is set before the throw or the false return, so the refused entry is
            // already partly filled when it has to be removed.
            d.set_name("bETA");
            if (c.fill == fill_kind::throws) throw std::runtime_error("unreadable");
            return c.fill == fill_kind::duplicate;
        };
        // The exception must reach the caller; turning it into -1 would hide the reason for the
        // failure.
        if (c.fill == fill_kind::throws)
            EXPECT_THROW(m.add_datum_in_place(fill), std::runtime_error) << c.what;
        else
            EXPECT_EQ(m.add_datum_in_place(fill), -1) << c.what;
        EXPECT_EQ(m.datum_count(), count) << c.what;
        EXPECT_EQ(m.datums().data(), first) << c.what;
        EXPECT_EQ(m.datums().capacity(), capacity) << c.what;
        // The look-up by name must still lead to the original "Beta" and not to the refused
        // "bETA".
        EXPECT_EQ(m.find_datum_index("beta"), 1) << c.what;
        EXPECT_EQ(m.datums()[1].name(), "Beta") << c.what;

        // A new name is kept either way and found by name, ignoring case.
        const std::int32_t kept = m.add_datum_in_place([](geodetic_datum& d) {
            d.set_name("Gamma");
            return true;
        });
        // The refusal used up no index: with room, "Alpha" and "Beta" give a count of 2 and
        // "Gamma" lands at 2. With a full list this same call has to grow it.
        EXPECT_EQ(kept, count) << c.what;
        EXPECT_EQ(m.find_datum_index("GAMMA"), count) << c.what;
        EXPECT_EQ(m.datum_index("Gamma"), count) << c.what;
    }
}

TEST(CoordinateManagerRegistry, Codes) {
    // The default definition (the WGS 84 ellipsoid) at 0 and 2; GRS 1980 at 1.
    coordinate_manager m;
    m.add_datum(Named("First default", geodetic_datum().ellipsoid()));
    m.add_datum(Named("ETRS89", datum_ellipsoid::grs_1980()));
    m.add_datum(Named("Second default", geodetic_datum().ellipsoid()));
    coordinate_manager none = ThreeDatums();
    none.select_current_datum(1);

    struct code_case {
        const char* what;
        coordinate_manager* manager;
        std::int32_t current;
        std::int32_t code;
        std::int32_t resolved;
        std::int32_t entry;  // get_datum's index, -1 for null
        std::string name;
    };
    // For -1 the index is the current one, get_datum gives null and the name is that of the first
    // entry with the default definition. The other negative codes search by definition, trying the
    // current entry first: -7 gives 0 when 1 is current but 2 when 2 is.
    const code_case cases[] = {
        {"valid", &m, 1, 0, 0, 0, "First default"},
        {"valid", &m, 1, 2, 2, 2, "Second default"},
        {"unset", &m, 1, -1, 1, -1, "First default"},
        {"out of range", &m, 1, 3, 1, -1, "??"},
        {"far out", &m, 1, 1000, 1, -1, "??"},
        {"reference", &m, 1, -2, 0, 0, "First default"},
        {"other negative", &m, 1, -7, 0, 0, "First default"},
        {"current first", &m, 2, -7, 2, 2, "Second default"},
        // -3 finds the datum whose ellipsoid is GRS 1980 by name and axes.
        {"GRS 80, none current", &m, -1, -3, 1, 1, "ETRS89"},
        // -2 by the axes alone: GRS 1980 is the WGS 84 ellipsoid within 1 mm.
        {"WGS 84 by its axes", &none, 1, -2, 1, 1, "ETRS89"},
        {"no default, unset", &none, 1, -1, 1, -1, "??"},
    };
    for (const code_case& c : cases) {
        // The result depends on the current datum, so it is set again for every row; this is why
        // the table holds non-const managers.
        c.manager->select_current_datum(c.current);
        EXPECT_EQ(c.manager->resolve_datum_index(c.code), c.resolved) << c.what;
        EXPECT_EQ(c.manager->get_datum(c.code), c.entry >= 0 ? &c.manager->datums()[c.entry] : nullptr) << c.what;
        EXPECT_EQ(c.manager->datum_name(c.code), c.name) << c.what;
    }
}

TEST(CoordinateManagerRegistry, Searches) {
    coordinate_manager m = ThreeDatums();
    const geodetic_datum grs80 = Named("comparison", datum_ellipsoid::grs_1980());
    // The two axes differ from GRS 1980 by 0.5 mm and 10 mm, one on each side of the 1 mm
    // tolerance.
    const datum_ellipsoid near("near", 6378137.0005, 298.257222101);
    const datum_ellipsoid far("far", 6378137.01, 298.257222101);
    struct match_case {
        std::int32_t current;
        StringList words;
        geodetic_datum datum;
        std::int32_t found;
    };
    // A match on words and ellipsoid comes before one on the ellipsoid alone. "ED" fits ED50,
    // whose ellipsoid differs, so the search goes on to the first GRS 1980 entry at 1. With the
    // axis 10 mm off, the matching word "NAD" is not enough.
    const match_case cases[] = {
        {-1, {"NAD"}, grs80, 2},  // mode 4: the words and the ellipsoid
        {-1, {"XYZ"}, grs80, 1},  // mode 3: the first of that ellipsoid
        {2, {"XYZ"}, grs80, 2},   // the current datum first
        {-1, {"ED"}, grs80, 1},   // the words name a datum of another ellipsoid
        {-1, {"NAD"}, Named("n", near), 2},
        {-1, {"NAD"}, Named("f", far), -1},
    };
    for (const match_case& c : cases) {
        m.select_current_datum(c.current);
        EXPECT_EQ(m.find_matching_datum(c.words, c.datum), c.found >= 0 ? m.get_datum(c.found) : nullptr)
            << c.words[0] << " " << c.current;
    }
    m.select_current_datum(-1);
    // Given mode 3 alone, the words are ignored: "NAD" would have led to index 2, but the first
    // entry with that ellipsoid is 1.
    EXPECT_EQ(m.find_matching_datum({"NAD"}, grs80, {3}), m.get_datum(1)) << "the caller's modes";

    // Excluding an entry, even the current one.
    coordinate_manager twins;
    for (const char* n : {"A", "B", "C"}) twins.add_datum(Datum(n));
    // Renaming, unlike adding, allows a name that is already taken. This gives two entries called
    // "A", at 0 and 2, which the exclusion needs.
    ASSERT_EQ(twins.rename_datum("C", "A"), 2);
    twins.select_current_datum(2);
    struct exclude_case {
        std::string name;
        std::int32_t excluded;
        std::int32_t found;
    };
    // Without an exclusion "a" gives 2, the current entry, ahead of the earlier one at 0.
    // Excluding 2 uncovers 0. "c" finds nothing because its entry was renamed.
    const exclude_case excluding[] = {
        {"a", 2, 0}, {"a", 0, 2}, {"a", -1, 2}, {"b", 1, -1}, {"b", 0, 1}, {"c", -1, -1},
    };
    for (const exclude_case& c : excluding)
        EXPECT_EQ(twins.find_datum_excluding(c.name, c.excluded), c.found >= 0 ? twins.get_datum(c.found) : nullptr)
            << c.name << " " << c.excluded;
    EXPECT_EQ(twins.find_datum_index_excluding("A", 0), 2);
    EXPECT_EQ(twins.find_datum_index_excluding("A", 2), 0);

    // By words: the datum name only for the entries, the ellipsoid too for the index.
    EXPECT_EQ(m.find_datum_by_words({"GRS"}), nullptr);
    // "GRS" occurs in no datum name, so this match comes from the ellipsoid. Excluding index 1 on
    // the next line moves on to NAD83, which shares it.
    EXPECT_EQ(m.find_datum_index_by_words({"GRS"}), 1);
    EXPECT_EQ(m.find_datum_index_by_words_excluding({"GRS"}, 1), 2);
    EXPECT_EQ(m.find_datum_by_words({"89"}), m.get_datum(1));
    EXPECT_EQ(m.find_datum_by_words_excluding({"89"}, 1), nullptr);
    EXPECT_EQ(m.count_datums_with_words({"8"}), 2);
    // An empty list of words rules nothing out, so all three entries count.
    EXPECT_EQ(m.count_datums_with_words({}), 3);
    m.select_current_datum(2);
    // The comparison datum's name plays no part, and the current entry at 2 is preferred to the
    // equal one at 1.
    EXPECT_EQ(m.find_datum_with_same_definition(grs80), m.get_datum(2));
    EXPECT_EQ(m.find_datum_with_same_definition(Named("x", datum_ellipsoid::bessel_1841())), nullptr);
}

TEST(CoordinateManagerRegistry, TransformationDefinitions) {
    coordinate_manager m;
    for (const char* n : {"A", "B", "C"}) m.add_datum(Datum(n));
    const null_transformation t(0x1011);
    ASSERT_EQ(m.add_transformation_definition("A", "B", &t, 0), 0);
    ASSERT_EQ(m.add_transformation_definition("C", "B", &t, 0), 1);
    struct index_case {
        std::int32_t a;
        std::int32_t b;
        std::int32_t found;
    };
    // The look-up by indices finds a definition from either end, so 0, 1 and 1, 0 agree. The
    // look-up by names further down is directional, and a negative index is not read as the
    // current datum.
    const index_case cases[] = {{0, 1, 0}, {1, 0, 0}, {2, 1, 1}, {1, 2, 1}, {0, 2, -1}, {-1, 1, -1}, {1, -1, -1}};
    for (const index_case& c : cases)
        EXPECT_EQ(m.find_transformation_definition_index(c.a, c.b), c.found) << c.a << " " << c.b;
    EXPECT_EQ(m.find_transformation_definition("A", "B"), m.get_transformation_definition(0));
    EXPECT_EQ(m.find_transformation_definition("B", "A"), nullptr) << "one direction";
    EXPECT_EQ(m.find_transformation_definition("a", "B"), nullptr) << "exact names";
    EXPECT_EQ(m.find_transformation("C", "B"), m.get_transformation_definition(1)->transformation());
    EXPECT_EQ(m.find_transformation_definition_by_words({"c", "b"}), 1);
    EXPECT_EQ(m.find_transformation_definition_by_words({"x"}), -1);
    // The reverse link between the same two datums is the first one's edge.
    EXPECT_EQ(m.add_transformation_definition("B", "A", &t, 0), 0);
    // The returned 0 is the first definition of the pair, not the position of the new one: the
    // reverse definition has been stored as a third entry all the same.
    EXPECT_EQ(m.transformation_definitions().size(), 3u);
    // The pair look-up follows indices changed after it was last asked:
    // through the definition itself, and by linking the names again.
    m.get_transformation_definition(1)->set_datum_indices(0, 2);
    // Definition 1 still carries the names C and B, but its indices now say A and C, and the
    // look-up goes by the indices.
    EXPECT_EQ(m.find_transformation_definition_index(2, 0), 1);
    EXPECT_EQ(m.find_transformation_definition_index(1, 2), -1);
    // Linking by name again restores the indices for C and B, which undoes the change made by
    // hand.
    m.rebuild();
    EXPECT_EQ(m.find_transformation_definition_index(1, 2), 1);
    EXPECT_EQ(m.find_transformation_definition_index(0, 2), -1);
    EXPECT_EQ(m.add_transformation_definition("A", "C", &t, 0), 3) << "a new pair: the new definition";
    EXPECT_EQ(m.find_transformation_definition_index(2, 0), 3);
}

// A second definition of a pair replaces the stored one's transformation,
// through either overload, and leaves the list as it was.
TEST(CoordinateManagerRegistry, TransformationDefinitionReplaced) {
    coordinate_manager m;
    for (const char* n : {"A", "B", "C"}) m.add_datum(Datum(n));
    ASSERT_EQ(m.add_transformation_definition("A", "C", std::make_unique<null_transformation>(0x1011)), 0);
    // This reference is used before the next add only; the later checks read the list afresh.
    const transformation_definition& stored = m.transformation_definitions()[0];
    EXPECT_EQ(stored.transformation()->source_datum().index(), 0);
    EXPECT_EQ(stored.transformation()->target_datum().index(), 2);

    auto taken = std::make_unique<null_transformation>(0x1011);
    // Remembers the address before ownership moves to the manager, so that the test can tell
    // whether this very object was stored.
    const transformation* given = taken.get();
    EXPECT_EQ(m.add_transformation_definition("A", "C", std::move(taken)), 0);
    ASSERT_EQ(m.transformation_definitions().size(), 1u);
    EXPECT_EQ(m.transformation_definitions()[0].transformation(), given) << "taken over, not copied";
    // Indices are written into the transformation itself when it replaces another, just as for the
    // first one added: A is 0 and C is 2.
    EXPECT_EQ(given->source_datum().index(), 0);
    EXPECT_EQ(given->target_datum().index(), 2);

    transformation_definition link;
    link.set_datum_names("A", "C", false);
    link.set_transformation(std::make_unique<null_transformation>(0x1011));
    EXPECT_EQ(m.add_transformation_definition(std::move(link)), 0);
    ASSERT_EQ(m.transformation_definitions().size(), 1u);
    // Its owner has replaced the earlier transformation by now, so the old address is compared and
    // must not be read through.
    EXPECT_NE(m.transformation_definitions()[0].transformation(), given);
    EXPECT_EQ(m.find_transformation_definition_index(2, 0), 0);
    EXPECT_EQ(m.add_transformation_definition("C", "A", std::make_unique<null_transformation>(0x1011)), 0)
        << "the other direction is a pair of its own, found as the first edge";
    EXPECT_EQ(m.transformation_definitions().size(), 2u);
}

TEST(CoordinateManagerRegistry, RenamingFollowsEveryReference) {
    coordinate_manager m;
    for (const char* n : {"A", "B", "C"}) m.add_datum(Datum(n));
    m.select_current_datum(1);
    // The links place "B" as a source, as a target and not at all, so that each end is seen to
    // follow the new name and the unrelated link is seen to stay.
    const null_transformation t(0x1011);
    m.add_transformation_definition("B", "A", &t, 0);
    m.add_transformation_definition("C", "B", &t, 0);
    m.add_transformation_definition("A", "C", &t, 0);
    m.add_vertical_datum(Vertical("Heights", "B"));

    EXPECT_EQ(m.rename_datum("b", "Bee"), 1) << "found ignoring case";
    EXPECT_EQ(m.datum_name(1), "Bee");
    // The name is held in the entry and in the datum inside it, and both must change.
    EXPECT_EQ(m.get_datum(1)->datum().name(), "Bee");
    EXPECT_EQ(m.current_datum_name(), "Bee");
    EXPECT_EQ(m.datum_index("Bee"), 1);
    EXPECT_EQ(m.find_datum_index("B"), -1);
    // Renaming adds and removes no definitions, so this reference and the address taken from it
    // stay usable for the rest of the test.
    const auto& links = m.transformation_definitions();
    EXPECT_EQ(links[0].source_datum().name(), "Bee");
    EXPECT_EQ(links[0].target_datum().name(), "A");
    EXPECT_EQ(links[1].source_datum().name(), "C");
    EXPECT_EQ(links[1].target_datum().name(), "Bee");
    EXPECT_EQ(links[2].source_datum().name(), "A") << "untouched";
    EXPECT_EQ(m.find_transformation_definition("C", "Bee"), &links[1]);
    EXPECT_EQ(m.vertical_datums()[0].reference_datum_name(), "Bee");

    // A datum that is not current leaves the current name alone.
    EXPECT_EQ(m.rename_datum(m.get_datum(2), "Sea"), 2);
    EXPECT_EQ(m.current_datum_name(), "Bee");
    EXPECT_EQ(links[1].source_datum().name(), "Sea");
    struct refused_case {
        geodetic_datum* entry;
        std::string name;
    };
    // A datum outside the manager's list: the pointer overload accepts one of the manager's own
    // entries and refuses a null, an empty name or a stranger with -1.
    geodetic_datum stranger = Datum("X");
    const refused_case refused[] = {{nullptr, "Y"}, {m.get_datum(0), ""}, {&stranger, "Y"}};
    for (const refused_case& r : refused) EXPECT_EQ(m.rename_datum(r.entry, r.name), -1) << r.name;
    EXPECT_EQ(m.datum_name(0), "A");
    EXPECT_EQ(m.rename_datum("Nowhere", "Y"), -1);
}

TEST(CoordinateManagerRegistry, SetDatum) {
    coordinate_manager m;
    m.add_datum(Named("ETRS89", datum_ellipsoid::grs_1980()));
    m.add_datum(Named("Other", datum_ellipsoid::grs_1980()));
    m.select_current_datum(0);
    m.set_secondary_datum(1, false);
    // The central meridian is 3 degrees in radians. The ellipsoid matches the current datum's, so
    // a change of datum shows up in the projection's axis.
    m.set_projection(std::make_unique<transverse_mercator>(
        datum_ellipsoid::grs_1980(), geographic_origin{0.05235987755982988, 0}, grid_origin{500000, 0}, 0.9996));
    // Kept for comparing addresses alone, since replacing the datum below replaces this projection
    // as well.
    const map_projection* before = m.get_map_projection();
    const null_transformation t(0x1011);
    m.add_transformation_definition("ETRS89", "Other", &t, 0);
    m.add_vertical_datum(Vertical("Heights", "ETRS89"));

    geodetic_datum ed50 = Named("ED50", datum_ellipsoid::international_1924());
    ed50.authorized_item::set_authority(authority("EPSG", 4230));
    // Replacing the entry also changes its name, so everything that refers to "ETRS89" by name
    // must follow: the current name, the definition and the vertical datum are checked in turn.
    EXPECT_EQ(m.set_datum(-1, ed50), 0) << "-1 is the current datum";
    EXPECT_EQ(m.datum_name(0), "ED50");
    EXPECT_EQ(m.current_datum_name(), "ED50");
    EXPECT_EQ(m.current_datum_authority(), authority("EPSG", 4230));
    EXPECT_EQ(m.datum_index("ED50"), 0);
    EXPECT_EQ(m.find_datum_index("ETRS89"), -1);
    EXPECT_EQ(m.transformation_definitions()[0].source_datum().name(), "ED50");
    EXPECT_EQ(m.vertical_datums()[0].reference_datum_name(), "ED50");
    ASSERT_NE(m.get_map_projection(), nullptr);
    EXPECT_NE(m.get_map_projection(), before) << "a clone";
    // The semi-major axis is now that of International 1924; on GRS 1980 it was 6378137.
    EXPECT_DOUBLE_EQ(m.get_map_projection()->ellipsoid().a(), 6378388.0);
    EXPECT_EQ(m.secondary_datum_index(), 1);

    // The secondary datum follows its entry; an unknown name sets nothing.
    EXPECT_EQ(m.set_datum("other", Named("Second", datum_ellipsoid::grs_1980())), 1);
    EXPECT_EQ(m.secondary_datum_index(), 1);
    EXPECT_DOUBLE_EQ(m.get_map_projection()->ellipsoid().a(), 6378388.0) << "not the current datum";
    EXPECT_EQ(m.set_datum("Nowhere", ed50), -1);
    EXPECT_EQ(m.datum_name(1), "Second");
    coordinate_manager empty;
    // Without a current datum -1 has nothing to replace, and index 0 is out of range. Neither call
    // adds the datum instead.
    EXPECT_EQ(empty.set_datum(-1, ed50), -1);
    EXPECT_EQ(empty.set_datum(0, ed50), -1);
}

TEST(CoordinateManagerRegistry, CurrentAndSecondaryDatum) {
    coordinate_manager m;
    EXPECT_EQ(m.add_datum_as_current(Datum("A")), 0);
    EXPECT_EQ(m.add_datum_as_secondary(Datum("B")), 1);
    EXPECT_EQ(m.add_datum_as_current(Datum("a")), 0) << "not added, and A stays current";
    EXPECT_EQ(m.datum_count(), 2);
    // The name matches the current datum, which can't be made secondary this way. The refusal also
    // clears the secondary datum set above, as the next line shows.
    EXPECT_EQ(m.add_datum_as_secondary(Datum("a")), -1) << "the current datum";
    EXPECT_EQ(m.secondary_datum_index(), -1);

    struct secondary_case {
        std::int32_t index;
        bool allow_current;
        std::int32_t result;
        std::int32_t stored;
    };
    // The rows share one manager and must stay in this order: a refused index keeps what the row
    // before stored. After 0 is accepted, 5, -1 and -3 are refused and 0 remains; -1 does not
    // stand for the current datum.
    const secondary_case cases[] = {
        {0, false, -1, -1}, {1, false, 1, 1}, {0, true, 0, 0}, {5, true, -1, 0}, {-1, true, -1, 0}, {-3, true, -1, 0},
    };
    for (const secondary_case& c : cases) {
        EXPECT_EQ(m.set_secondary_datum(c.index, c.allow_current), c.result) << c.index << " " << c.allow_current;
        EXPECT_EQ(m.secondary_datum_index(), c.stored) << c.index << " " << c.allow_current;
    }

    struct adjacency_case {
        std::int32_t first;
        std::int32_t second;
        std::int32_t result;
    };
    // The result is 1 when the second index follows the first, -1 when it precedes it and 0
    // otherwise. A negative index is adjacent to nothing, but 3 and 4 give 1 with no entries
    // there, since the static call knows no list.
    const adjacency_case adjacency[] = {{0, 1, 1}, {1, 0, -1}, {0, 2, 0}, {1, 1, 0}, {0, -1, 0}, {3, 4, 1}};
    for (const adjacency_case& c : adjacency)
        EXPECT_EQ(coordinate_manager::datum_adjacency(c.first, c.second), c.result) << c.first << " " << c.second;
    EXPECT_EQ(m.datum_adjacency("a", "b"), 1);
    EXPECT_EQ(m.datum_adjacency("B", "A"), -1);
    EXPECT_EQ(m.datum_adjacency("A", "Nowhere"), 0);

    EXPECT_EQ(m.current_ellipsoid_name(), "GRS 1980");
    m.set_current_datum_alias("alias");
    EXPECT_EQ(m.current_datum_alias(), "alias");
    m.select_current_datum(-1);
    EXPECT_EQ(m.current_datum_alias(), "");
    EXPECT_EQ(m.current_ellipsoid_name(), "");
    EXPECT_FALSE(m.has_current_datum());
    // Peeking must come before ensure_current_datum, which selects the first entry; the peek
    // itself leaves nothing selected.
    EXPECT_EQ(m.peek_current_datum_index(), -1);
    EXPECT_TRUE(m.ensure_current_datum()) << "the first entry";
    EXPECT_EQ(m.current_datum_name(), "A");
}

TEST(CoordinateManagerRegistry, ForTheCurrentDatumOnly) {
    coordinate_manager m;
    m.add_datum(Datum("A"));
    m.add_datum_as_current(Datum("B"));
    m.set_projection(std::make_unique<transverse_mercator>());
    m.set_projection_grid_shift(std::make_unique<shift_grid>());
    m.set_local_grid(std::make_unique<engineering_grid>());
    // An unknown name ends at the current datum, as in datum_index, and so gets its components
    // too.
    for (const std::string& name : {std::string("B"), std::string("b"), std::string("Nowhere")}) {
        EXPECT_EQ(m.projection_for_datum(name), &m.get_projection()) << name;
        EXPECT_EQ(m.map_projection_for_datum(name), m.get_map_projection()) << name;
        EXPECT_EQ(m.projection_grid_shift_for_datum(name), m.get_projection_grid_shift()) << name;
        EXPECT_EQ(m.engineering_datum_for_datum(name), &m.get_engineering_datum()) << name;
        EXPECT_EQ(m.local_grid_for_datum(name), m.get_local_grid()) << name;
    }
    // Indices are taken literally: 0 is another datum, -1 is not read as the current one and 2 is
    // past the end, so each gives null.
    for (const std::int32_t i : {0, -1, 2}) {
        EXPECT_EQ(m.projection_for_datum(i), nullptr) << i;
        EXPECT_EQ(m.map_projection_for_datum(i), nullptr) << i;
        EXPECT_EQ(m.projection_grid_shift_for_datum(i), nullptr) << i;
        EXPECT_EQ(m.engineering_datum_for_datum(i), nullptr) << i;
        EXPECT_EQ(m.local_grid_for_datum(i), nullptr) << i;
    }
    // The manager's shortcut and the projection's own accessor must yield the same object, which
    // is also why resetting the projection removes the shift.
    EXPECT_EQ(m.get_projection_grid_shift(), m.get_projection().grid_shift());
    m.reset_projection();
    EXPECT_EQ(m.get_map_projection(), nullptr);
    EXPECT_EQ(m.get_projection_grid_shift(), nullptr);
    // Replacing the engineering datum discards the local grid that belonged to the old one, and
    // its name is then what code 8 returns.
    m.set_engineering_datum(engineering_datum("Site"));
    EXPECT_EQ(m.get_local_grid(), nullptr);
    EXPECT_EQ(m.get_name(8, false), "Site");
}

}  // namespace
