/*
 * Checks how a coordinate manager settles on its reference datums: which datum counts as WGS 84,
 * which datum WGS 84 is joined to by an identity, and when a datum or a link is added or refused.
 * The tests build small managers from hand-made datums and definitions, run a rebuild or a single
 * search step, and then read back the datum list, the definitions and the stored link state. That
 * state is a link mode, the index of the linked datum and the index of the WGS 84 datum, and
 * several tests depend on the order in which calls change it. One test also compares against
 * coordinates computed by the cs2cs tool.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "geo2/manager/CoordinateManager.h"
#include "geo2/operations/Identity.h"
#include "geo2/operations/TransformationGeographic.h"
#include "geo2/operations/TransformationMatrix.h"
#include "tests/support/FixedDecimalYear.h"
#include "tests/support/MissingFixture.h"
#include "tests/support/ToolOracle.h"

namespace {

using namespace Orv::geo2;

// The ellipsoid and the name are the two things the searches under test look at, so the helpers
// vary only these and leave the meridian at its default.
geodetic_datum On(const std::string& name, const datum_ellipsoid& e) { return geodetic_datum(name, e, datum_meridian()); }
geodetic_datum Intl(const std::string& name) { return On(name, datum_ellipsoid::international_1924()); }
geodetic_datum Grs80(const std::string& name) { return On(name, datum_ellipsoid::grs_1980()); }
geodetic_datum Wgs84(const std::string& name) { return On(name, datum_ellipsoid::wgs_84()); }

// The name the manager gives to a WGS 84 datum it adds itself. The name search has to recognise it
// too, as a row in Wgs84ByNameOrCodeOnly checks; otherwise the manager could not find its own
// addition again.
constexpr const char* kAdded = "World Geodetic System 1984 ensemble";

// Datums get their indices in the order of the list, which is why the tests can use literal
// indices. The first one becomes the current datum; an empty list leaves the selection untouched.
coordinate_manager Manager(const std::vector<geodetic_datum>& datums) {
    coordinate_manager m;
    for (const geodetic_datum& d : datums) m.add_datum(d);
    if (!datums.empty()) m.select_current_datum(0);
    return m;
}

TEST(ReferenceDatums, Ed50AndEtrs89GainWgs84JoinedToEtrs89) {
    coordinate_manager m = Manager({Intl("ED50"), Grs80("ETRS89")});
    // This definition takes index 0, so the link made by the rebuild is expected at index 1.
    const transformation_matrix h(-87, -98, -121, unit_of_measure::meter());
    m.add_transformation_definition("ED50", "ETRS89", &h, 0);
    ASSERT_TRUE(m.rebuild());
    ASSERT_EQ(m.datum_count(), 3);
    EXPECT_EQ(m.datum_name(2), kAdded);
    EXPECT_EQ(m.datums()[2].status(), status_made_link);
    ASSERT_EQ(m.transformation_definitions().size(), 2u);
    const transformation_definition& link = m.transformation_definitions()[1];
    EXPECT_EQ(link.source_datum().name(), kAdded);
    EXPECT_EQ(link.target_datum().name(), "ETRS89");
    EXPECT_EQ(link.status(), status_made_link);
    ASSERT_NE(dynamic_cast<const null_transformation*>(link.transformation()), nullptr);
    EXPECT_EQ(link.transformation()->status(), status_made_link);
    // Mode 33 goes with a WGS 84 datum joined to a different datum on GRS 80. The two indices
    // therefore differ here: the link points to ETRS89 at 1, while WGS 84 itself is at 2.
    EXPECT_EQ(m.stored_link_mode(), 33);
    EXPECT_EQ(m.link_datum_index(), 1);
    EXPECT_EQ(m.wgs84_datum_index(), 2);
    EXPECT_EQ(m.link_datum_name(true), "ETRS89");
    EXPECT_EQ(m.wgs84_datum_name(), kAdded);
    EXPECT_TRUE(m.has_wgs84_link(true));
    EXPECT_TRUE(m.link_is_grs80(false));
    // ED50 reaches WGS 84 through its Helmert and the identity.
    ASSERT_NE(m.find_datum_path(0, 2), nullptr);
    // The route crosses two definitions and touches three datums, ED50, ETRS89 and the added one,
    // and five entries are expected for it.
    EXPECT_EQ(m.find_datum_path(0, 2)->size(), 5u);
    // A second rebuild adds nothing more.
    ASSERT_TRUE(m.rebuild());
    EXPECT_EQ(m.datum_count(), 3);
    EXPECT_EQ(m.transformation_definitions().size(), 2u);
}

TEST(ReferenceDatums, ChooseByYear) {
    struct Row {
        const char* what;
        std::vector<const char*> names;
        std::int32_t year;
        std::int32_t chosen;  // index in names, -1 none
    };
    // The distance in years decides. For 2020, ETRF89 is 31 years away and ITRF96 is 24, so index
    // 1 wins; for 1990 they are 1 and 6 years away, so index 0 wins. ITRF05 reads as 2005, 15
    // years from 2020. ITRF2010 and ITRF2030 are both 10 years away, and a tie gives -1. One name
    // without digits spoils a choice among several, yet a single candidate is returned without
    // needing a year.
    const Row rows[] = {
        {"ITRF2014 nearer 2020", {"ITRF2008", "ITRF2014"}, 2020, 1},
        {"two digits: 1996 nearer 2020 than 1989", {"ETRF89", "ITRF96"}, 2020, 1},
        {"two digits: 1989 nearer 1990", {"ETRF89", "ITRF96"}, 1990, 0},
        {"below 20 is this century", {"ITRF05", "ITRF96"}, 2020, 0},
        {"a name without digits", {"ITRF2014", "Local"}, 2020, -1},
        {"a tie", {"ITRF2010", "ITRF2030"}, 2020, -1},
        {"one candidate without digits", {"Local"}, 2020, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        coordinate_manager m;
        std::vector<std::int32_t> candidates;
        for (const char* n : r.names) candidates.push_back(m.add_datum(Grs80(n)));
        // The row gives a position in names, while the manager answers with a datum index, so the
        // position is translated through the indices add_datum returned.
        const std::int32_t expected = r.chosen < 0 ? -1 : candidates[static_cast<std::size_t>(r.chosen)];
        EXPECT_EQ(m.choose_by_year(r.year, candidates), expected);
    }
}

// Equal ellipsoids leave the choice to the year of today's date.
TEST(ReferenceDatums, AddedWgs84JoinsTheRealisationOfTheYear) {
    // 2020 is 6 years from 2014 and 12 from 2008, so the later realisation wins; 2009 is 1 year
    // from 2008 and 5 from 2014, so the earlier one does.
    for (const double year : {2020.5, 2009.25}) {
        SCOPED_TRACE(year);
        // The fixed date has to stay in scope until the end of the iteration, because
        // add_wgs84_datum below makes its choice by the current year.
        const OrvTest::FixedDecimalYear today(year);
        coordinate_manager m = Manager({Grs80("Realisation 2008"), Grs80("Realisation 2014")});
        std::vector<std::int32_t> candidates;
        // Both datums lie on GRS 80 and are equally near, so no single index can be returned. The
        // result is -1 and the tied datums are left in candidates for a further choice.
        EXPECT_EQ(m.nearest_ellipsoid_datums(datum_ellipsoid::wgs_84(), candidates, -1), -1);
        EXPECT_EQ(candidates, (std::vector<std::int32_t>{0, 1}));
        EXPECT_EQ(m.add_wgs84_datum(), 2);
        ASSERT_EQ(m.transformation_definitions().size(), 1u);
        EXPECT_EQ(m.transformation_definitions()[0].target_datum().name(),
                  year > 2015 ? "Realisation 2014" : "Realisation 2008");
        EXPECT_EQ(m.stored_link_mode(), 33);
    }
}

TEST(ReferenceDatums, ChooseByPath) {
    // North and Mid next to Centre; South behind Mid; Lonely apart.
    coordinate_manager m = Manager({Intl("Centre"), Intl("North"), Intl("South"), Intl("Mid"), Intl("Lonely")});
    const transformation_matrix h(1, 2, 3, unit_of_measure::meter());
    m.add_transformation_definition("North", "Centre", &h, 0);
    m.add_transformation_definition("South", "Mid", &h, 0);
    m.add_transformation_definition("Mid", "Centre", &h, 0);
    ASSERT_TRUE(m.rebuild());
    struct Row {
        const char* what;
        std::vector<std::int32_t> candidates;
        std::int32_t chosen;
    };
    // North is one definition away from Centre and South is two, through Mid, so {2, 1} gives 1.
    // Mid and North are both one away, and the order of the candidates, not the lower index,
    // decides: {3, 1} gives 3. Lonely has no path, but a single candidate is returned without
    // looking for one; given twice, it is no longer single and the result is -1.
    const Row rows[] = {
        {"the shorter path", {2, 1}, 1},
        {"the datum itself", {2, 0, 1}, 0},
        {"no path is skipped", {4, 2}, 2},
        {"equal paths: the first", {3, 1}, 3},
        {"one candidate", {4}, 4},
        {"none with a path", {4, 4}, -1},
    };
    for (const Row& r : rows) EXPECT_EQ(m.choose_by_path(0, r.candidates), r.chosen) << r.what;
}

TEST(ReferenceDatums, FoundWgs84AddsNothing) {
    coordinate_manager m = Manager({Intl("ED50"), Wgs84("WGS 84")});
    ASSERT_TRUE(m.rebuild());
    EXPECT_EQ(m.datum_count(), 2);
    EXPECT_TRUE(m.transformation_definitions().empty());
    // Mode 12 marks a WGS 84 datum found among the manager's own datums. The link then points at
    // that same datum, so both indices are 1 and no definition is needed.
    EXPECT_EQ(m.stored_link_mode(), 12);
    EXPECT_EQ(m.wgs84_datum_index(), 1);
    EXPECT_EQ(m.link_datum_index(), 1);
    EXPECT_TRUE(m.link_is_same_datum(false));

    // An ITRF datum stands for WGS 84 when allowed.
    coordinate_manager itrf = Manager({Intl("ED50"), Grs80("ITRF2014")});
    // These calls must keep their order. The stored mode can only be seen at -1 while nothing but
    // a failed search and the index form have run; the successful find_wgs84_datum(true)
    // afterwards stores 22.
    EXPECT_EQ(itrf.find_wgs84_datum(false), -1);
    EXPECT_EQ(itrf.find_wgs84_datum_index(true), 1);
    EXPECT_EQ(itrf.stored_link_mode(), -1) << "the index form keeps nothing";
    EXPECT_EQ(itrf.find_wgs84_datum(true), 1);
    EXPECT_EQ(itrf.stored_link_mode(), 22);
    EXPECT_EQ(itrf.wgs84_datum(), &itrf.datums()[1]);
}

// WGS 84 by its name or code, never by its ellipsoid or a few of its words:
// a datum of its own on the WGS 84 ellipsoid keeps its shift to WGS 84.
TEST(ReferenceDatums, Wgs84ByNameOrCodeOnly) {
    // A row passes through either name: "mine" counts because of its datum name, and "WGS 84"
    // counts with an empty one. Extra words disqualify, so "WGS 84 local" fails, while a
    // realisation in brackets such as "(G1762)" is accepted.
    const struct {
        const char* crs_name;
        const char* datum_name;
        bool wgs84;
    } rows[] = {
        {"WGS 84", "", true},
        {"WGS84", "", true},
        {"GCS_WGS_1984", "D_WGS_1984", true},
        {"World Geodetic System 1984 ensemble", "", true},
        {"WGS 84 (G1762)", "", true},
        {"mine", "WGS_1984", true},
        {"shifted", "WGS_1984_shifted", false},
        {"WGS 84 local", "", false},
        {"Test TOWGS84 1984", "", false},
        {"WGS 72", "WGS_1972", false},
        {"VN-2000", "Vietnam 2000", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.crs_name) + " / " + r.datum_name);
        // The datum sits on the WGS 84 ellipsoid in every row, so the false rows prove that the
        // ellipsoid alone decides nothing.
        geodetic_datum d = Wgs84(r.crs_name);
        d.datum().set_name(r.datum_name);
        // ED50 goes first so that a match is index 1 and cannot be confused with the current datum
        // at 0.
        coordinate_manager m = Manager({Intl("ED50"), d});
        EXPECT_EQ(m.find_wgs84_datum_index(false), r.wgs84 ? 1 : -1);
    }
    // By code whatever the name.
    geodetic_datum by_code = Wgs84("shifted");
    // The name "shifted" gives no hint of WGS 84, so a match can come only from the code 6326.
    by_code.datum().set_authority(authority("EPSG", 6326));
    EXPECT_EQ(Manager({by_code}).find_wgs84_datum_index(false), 0);
}

TEST(ReferenceDatums, LinkToNearest) {
    struct Row {
        const char* what;
        std::vector<geodetic_datum> datums;
        const char* definition_name;  // a definition between the last two, so named
        bool unconditional;
        bool adds;
    };
    // The definition in the fourth row joins ETRS89 and ED50, not WGS 84. Its name alone, matched
    // despite the lower case and the missing space, is enough to hold the link back. In the last
    // row the datums left besides WGS 84 are on International 1924 and Airy 1830, and neither may
    // be joined by an identity.
    const Row rows[] = {
        {"two datums", {Wgs84("WGS 84"), Grs80("ETRS89")}, nullptr, false, false},
        {"two datums, unconditional", {Wgs84("WGS 84"), Grs80("ETRS89")}, nullptr, true, true},
        {"three datums", {Wgs84("WGS 84"), Grs80("ETRS89"), Intl("ED50")}, "", false, true},
        {"a definition named for WGS 84", {Wgs84("WGS 84"), Grs80("ETRS89"), Intl("ED50")}, "ETRS89 to wgs84", false,
         false},
        {"no WGS 84 datum", {Intl("ED50"), Grs80("ETRS89"), Intl("ED79")}, "", false, false},
        {"nearest on another ellipsoid", {Wgs84("WGS 84"), Intl("ED50"), On("OSGB 1936", datum_ellipsoid::airy_1830())},
         "", false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        coordinate_manager m = Manager(r.datums);
        // Only the unconditional row names the WGS 84 datum beforehand; the other rows start
        // without a preset one.
        if (r.unconditional) m.set_wgs84_datum("WGS 84");
        // A null name means no definition at all, whereas an empty one still adds a definition,
        // only without a telling name.
        if (r.definition_name != nullptr) {
            const transformation_matrix h(1, 2, 3, unit_of_measure::meter());
            const std::int32_t n = m.datum_count();
            const std::int32_t k = m.add_transformation_definition(m.datum_name(n - 2), m.datum_name(n - 1), &h, 0);
            m.set_transformation_definition_name(static_cast<std::size_t>(k), r.definition_name);
        }
        // Counted after the row's own definition is in place, so any growth comes from the link
        // alone.
        const std::size_t before = m.transformation_definitions().size();
        m.link_wgs84_to_nearest(r.unconditional);
        ASSERT_EQ(m.transformation_definitions().size(), before + (r.adds ? 1 : 0));
        if (!r.adds) continue;
        const transformation_definition& link = m.transformation_definitions().back();
        EXPECT_EQ(link.source_datum().name(), "WGS 84");
        EXPECT_EQ(link.target_datum().name(), "ETRS89");
        EXPECT_EQ(link.status(), status_made_link);
    }
}

TEST(ReferenceDatums, SecondaryDatum) {
    coordinate_manager m = Manager({Wgs84("WGS 84"), Intl("ED50")});
    ASSERT_TRUE(m.resolve_wgs84(true));
    ASSERT_EQ(m.stored_link_mode(), 12);
    EXPECT_EQ(m.select_secondary_datum(true), -1) << "WGS 84 is current";
    EXPECT_FALSE(m.has_secondary_datum(true));
    EXPECT_EQ(m.secondary_datum_name(true), "??");
    m.select_current_datum(1);
    EXPECT_EQ(m.select_secondary_datum(false), 0);
    EXPECT_EQ(m.secondary_datum(false), &m.datums()[0]);
    // Modes 11, 21 and 33 offer WGS 84 only when the link is allowed.
    m.set_wgs84_link_direct(33, 0);
    EXPECT_EQ(m.select_secondary_datum(false), -1);
    EXPECT_EQ(m.secondary_datum_index(true), 0);
    // The index form answers for its own flag and keeps nothing, so false still gives -1 right
    // after true gave 0. The call to select_secondary_datum(true) below does keep its choice,
    // which is why the name is then available even with false.
    EXPECT_EQ(m.secondary_datum_index(false), -1);
    EXPECT_EQ(m.select_secondary_datum(true), 0);
    EXPECT_EQ(m.secondary_datum_name(false), "WGS 84");
}

TEST(ReferenceDatums, Wgs84Matrix) {
    struct Row {
        const char* what;
        std::vector<std::vector<const char*>> helmerts;  // source, target
        const char* current;
        bool molodensky;  // a Molodensky definition from A to WGS 84
        bool found;
        double dx;
    };
    // The matrix wanted leads from the current datum to WGS 84. A definition stored as WGS 84 to A
    // with dx 100 must be turned round and gives -100. When WGS 84 is current the result is a zero
    // shift, not null. Two Helmerts are not merged into one, so that path gives null, while an
    // identity next to a single Helmert leaves its 100 unchanged.
    const Row rows[] = {
        {"defined from WGS 84: inverted", {{"WGS 84", "A"}}, "A", false, true, -100},
        {"defined to WGS 84", {{"A", "WGS 84"}}, "A", false, true, 100},
        {"current is WGS 84", {{"A", "WGS 84"}}, "WGS 84", false, true, 0},
        {"two Helmerts on the path", {{"A", "B"}, {"B", "WGS 84"}}, "A", false, false, 0},
        {"one Helmert and an identity", {{"A", "B"}}, "A", false, true, 100},
        {"no path", {{"B", "WGS 84"}}, "A", false, false, 0},
        {"another kind of transformation on the path", {}, "A", true, false, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        coordinate_manager m = Manager({Intl("A"), Intl("B"), Wgs84("WGS 84")});
        m.select_current_datum(r.current);
        const transformation_matrix h(100, 0, 0, unit_of_measure::meter());
        for (const auto& e : r.helmerts) m.add_transformation_definition(e[0], e[1], &h, 0);
        // The extra identity is chosen by the text of the row, so this string has to be changed
        // together with the one in the table.
        if (std::string(r.what) == "one Helmert and an identity") {
            const null_transformation identity(0x1011);
            m.add_transformation_definition("B", "WGS 84", &identity, 0);
        }
        if (r.molodensky) {
            const transformation_geographic molodensky(-87, -98, -121);
            m.add_transformation_definition("A", "WGS 84", &molodensky, 0);
        }
        m.rebuild();
        const auto t = m.wgs84_matrix();
        ASSERT_EQ(t != nullptr, r.found);
        // Rows that expect no matrix end here, since there is nothing to look into.
        if (!t) continue;
        const auto* matrix = dynamic_cast<const transformation_matrix*>(t.get());
        ASSERT_NE(matrix, nullptr);
        EXPECT_NEAR(matrix->translations().x, r.dx, 1e-9);
    }
    coordinate_manager none;
    EXPECT_EQ(none.wgs84_matrix(), nullptr);
}

TEST(ReferenceDatums, LinkTransitions) {
    // WGS 84 at 0, ETRS89 (GRS 80) at 1.
    struct Row {
        const char* what;
        std::int32_t mode;
        std::int32_t link;
        bool wgs84_known;
        bool direct;
        std::int32_t call_mode;
        std::int32_t call_index;
        std::int32_t expect_mode;
        std::int32_t expect_link;
    };
    // The plain setter respects what is already stored: with mode 12 and link 0, a call with 33
    // and 2 changes nothing. While 33 is stored without a link, a call with 21 and 2 keeps mode 33
    // and only fills in link 2. The direct setter overwrites instead, and for modes other than -1
    // and 33 it ignores the index given and takes the WGS 84 datum: 22 with index 2 ends as link
    // 0.
    const Row rows[] = {
        {"-1 clears", 12, 0, true, false, -1, 5, -1, -1},
        {"33 from none", -1, -1, true, false, 33, 2, 33, 2},
        {"33 needs an index", -1, -1, true, false, 33, -1, -1, -1},
        {"33 fills a missing link", 33, -1, true, false, 33, 2, 33, 2},
        {"33 keeps a link", 33, 1, true, false, 33, 2, 33, 1},
        {"33 leaves another mode", 12, 0, true, false, 33, 2, 12, 0},
        {"other from none", -1, -1, true, false, 21, 2, 21, 0},
        {"other from none without WGS 84", -1, -1, false, false, 21, 2, -1, -1},
        {"the same mode fills a missing link", 21, -1, true, false, 21, 2, 21, 0},
        {"other while 33 without a link", 33, -1, true, false, 21, 2, 33, 2},
        {"other while 33, negative index: the GRS 80 datum", 33, -1, true, false, 23, -1, 33, 1},
        {"other leaves another mode", 12, 0, true, false, 21, 2, 12, 0},
        {"direct -1", 12, 0, true, true, -1, 3, -1, -1},
        {"direct 33", -1, -1, true, true, 33, 2, 33, 2},
        {"direct other takes WGS 84", 33, 2, true, true, 22, 2, 22, 0},
        {"direct other without WGS 84", -1, -1, false, true, 12, 2, 12, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        coordinate_manager m = Manager({Wgs84("WGS 84"), Grs80("ETRS89"), Intl("ED50")});
        // The starting state: the search keeps WGS 84 (mode 12) unless the
        // mode wanted has no link yet.
        const bool unlinked_other = r.mode != -1 && r.mode != 12 && r.mode != 33 && r.link == -1;
        if (r.wgs84_known && !unlinked_other) m.find_wgs84_datum(false);
        m.set_wgs84_link_direct(r.mode, r.link);
        if (r.wgs84_known && unlinked_other) m.find_wgs84_datum(false);
        // The starting state is confirmed before the call under test, so a failure of the setup is
        // not taken for a wrong transition.
        ASSERT_EQ(m.stored_link_mode(), r.mode);
        ASSERT_EQ(m.link_datum_index(), r.link);
        ASSERT_EQ(m.wgs84_datum_index(), r.wgs84_known ? 0 : -1);
        if (r.direct)
            m.set_wgs84_link_direct(r.call_mode, r.call_index);
        else
            m.set_wgs84_link(r.call_mode, r.call_index);
        EXPECT_EQ(m.stored_link_mode(), r.expect_mode);
        EXPECT_EQ(m.link_datum_index(), r.expect_link);
    }
}

TEST(ReferenceDatums, LinkTests) {
    struct Row {
        std::int32_t mode;
        bool transformed[2];  // flag false, true
        bool same[2];
        bool grs80[2];
    };
    // The flag works in opposite directions: it turns modes 21 and 22 on but turns 23 off. Mode 33
    // counts both as transformed and as GRS 80 whatever the flag, and -1 answers false throughout.
    const Row rows[] = {
        {-1, {false, false}, {false, false}, {false, false}}, {11, {true, true}, {false, false}, {false, false}},
        {12, {false, false}, {true, true}, {false, false}},   {21, {false, true}, {false, false}, {false, false}},
        {22, {false, false}, {false, true}, {false, false}},  {23, {true, false}, {false, false}, {true, false}},
        {33, {true, true}, {false, false}, {true, true}},
    };
    for (const Row& r : rows) {
        coordinate_manager m;
        // The manager holds no datums at all, so the answers can depend only on the stored mode.
        m.set_wgs84_link_direct(r.mode, 0);
        for (const int flag : {0, 1}) {
            EXPECT_EQ(m.link_is_transformed(flag == 1), r.transformed[flag]) << r.mode << " " << flag;
            EXPECT_EQ(m.link_is_same_datum(flag == 1), r.same[flag]) << r.mode << " " << flag;
            EXPECT_EQ(m.link_is_grs80(flag == 1), r.grs80[flag]) << r.mode << " " << flag;
        }
    }
}

TEST(ReferenceDatums, DatumNamesOfTheReferenceCodes) {
    coordinate_manager m = Manager({Intl("ED50"), Grs80("ETRS89"), Wgs84("WGS 84")});
    EXPECT_EQ(m.datum_name(-2), "WGS 84");
    EXPECT_EQ(m.datum_name(-3), "ETRS89") << "by the ellipsoid when no name holds the words";
    coordinate_manager ed50 = Manager({Intl("ED50")});
    EXPECT_EQ(ed50.datum_name(-3), "??");
    EXPECT_EQ(m.find_grs80_datum(false), 1);
    // This datum is on International 1924, so only its name can qualify it, and that counts only
    // with the flag set. ensure_grs80_datum(true) accepts it as well and leaves the count at 2.
    coordinate_manager itrf = Manager({Intl("ED50"), Intl("ITRF-like")});
    EXPECT_EQ(itrf.find_grs80_datum(false), -1);
    EXPECT_EQ(itrf.find_grs80_datum(true), 1);
    EXPECT_TRUE(itrf.ensure_grs80_datum(true));
    EXPECT_EQ(itrf.datum_count(), 2);
    EXPECT_TRUE(ed50.ensure_grs80_datum(false));
    ASSERT_EQ(ed50.datum_count(), 2);
    EXPECT_EQ(ed50.datum_name(1), "GRS 1980");
    EXPECT_TRUE(ed50.transformation_definitions().empty()) << "International 1924 is no GRS 80";
}

// The identity the manager adds joins datums of the WGS 84 ellipsoid only:
// ED50 taken for WGS 84 would be some 100 m off.
TEST(ReferenceDatums, NoIdentityToAnotherEllipsoid) {
    {
        coordinate_manager m = Manager({Intl("ED50")});
        m.rebuild();
        ASSERT_EQ(m.datum_count(), 2);
        EXPECT_EQ(m.datum_name(1), kAdded);
        EXPECT_EQ(m.datums()[1].status(), status_made_link);
        EXPECT_TRUE(m.transformation_definitions().empty());
        // Knowing a WGS 84 datum and having a link to it are separate things: the added datum is
        // at index 1, yet the mode stays -1 because nothing joins it to ED50.
        EXPECT_EQ(m.stored_link_mode(), -1);
        EXPECT_EQ(m.wgs84_datum_index(), 1);
        EXPECT_FALSE(m.has_wgs84_link(true));
        EXPECT_EQ(m.find_datum_path(0, 1), nullptr) << "no conversion through an identity";
        EXPECT_EQ(m.wgs84_matrix(), nullptr);
    }
    {
        coordinate_manager m = Manager({Wgs84("WGS 84"), Intl("ED50"), On("OSGB 1936", datum_ellipsoid::airy_1830())});
        const transformation_matrix h(1, 2, 3, unit_of_measure::meter());
        m.add_transformation_definition("ED50", "OSGB 1936", &h, 0);
        m.rebuild();
        EXPECT_EQ(m.transformation_definitions().size(), 1u) << "no identity from WGS 84";
        EXPECT_EQ(m.stored_link_mode(), 12);
    }
    {
        coordinate_manager m = Manager({Grs80("NAD83")});
        m.rebuild();
        ASSERT_EQ(m.transformation_definitions().size(), 1u) << "GRS 1980 has the WGS 84 axes within 1 mm";
        EXPECT_EQ(m.stored_link_mode(), 33);
        EXPECT_EQ(m.link_datum_index(), 0);
    }

    // The tool is needed only from here on, so the checks on the managers above run even where it
    // is absent.
    if (!OrvTest::ToolAvailable("cs2cs")) return OrvTest::SkipOrFailUnderCi("no cs2cs (package proj-bin)");
    // ED50 to WGS 84 by the EPSG three-parameter Helmert moves every point
    // by far more than the identity's nothing.
    std::mt19937 random(50);
    std::uniform_real_distribution<double> lon(-10.0, 30.0);
    std::uniform_real_distribution<double> lat(35.0, 70.0);
    std::ostringstream input;
    // Twelve significant digits keep the rounding of the input far below a millimetre, which is
    // nothing against the 30 m limit.
    input.precision(12);
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < 300; ++i) {
        points.emplace_back(lon(random), lat(random));
        input << points.back().first << ' ' << points.back().second << " 0\n";
    }
    const auto rows = OrvTest::RunToolOnLines(
        "cs2cs -f %.12f +proj=longlat +ellps=intl +towgs84=-87,-98,-121 +no_defs +to +proj=longlat +datum=WGS84 "
        "+no_defs",
        input.str());
    // Results are matched to points by position alone, so the counts must agree before the loop
    // indexes both.
    ASSERT_EQ(rows.size(), points.size());
    constexpr double kDegree = 0.017453292519943295;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_GE(rows[i].size(), 2u);
        // Degrees become metres on a sphere of radius 6378137, with longitude shrunk by the cosine
        // of the latitude: at 60 degrees north one degree of longitude is about 55.7 km instead of
        // 111.3. That is accurate enough for a lower limit.
        const double dx = (rows[i][0] - points[i].first) * kDegree * 6378137.0 * std::cos(points[i].second * kDegree);
        const double dy = (rows[i][1] - points[i].second) * kDegree * 6378137.0;
        EXPECT_GT(std::hypot(dx, dy), 30.0) << points[i].first << " " << points[i].second;
    }
}

// Managers the reference datum search leaves alone when the nearest
// ellipsoid cannot be told: no datum of the manager is taken for WGS 84.
TEST(ReferenceDatums, UndecidedNearestTakesNoDatumForWgs84) {
    // North and South share the ellipsoid nearest to WGS 84, their names hold no year, and no
    // definition joins either to the current datum Airy, so none of the ways of choosing can
    // settle the tie.
    coordinate_manager m = Manager({On("Airy", datum_ellipsoid::airy_1830()), Intl("North"), Intl("South")});
    EXPECT_FALSE(m.resolve_wgs84(true));
    EXPECT_EQ(m.wgs84_datum_index(), -1);
    EXPECT_EQ(m.stored_link_mode(), -1);
    EXPECT_EQ(m.datum_count(), 3);
    EXPECT_EQ(m.add_wgs84_datum(), 0) << "the current index, nothing added";
}

}  // namespace
