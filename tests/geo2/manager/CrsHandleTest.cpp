// CRS handles over definitions of a free-standing transform manager: the
// neutral answers of an empty handle, texts of a list with a VDATUM and
// TRANSFORM nodes, units, kinds, zone names and comparisons.
#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "geo2/epsg/EpsgDatabase.h"
#include "geo2/manager/CrsDefinition.h"
#include "geo2/manager/CrsHandle.h"
#include "geo2/wkt/WktObject.h"
#include "tests/geo2/manager/TransformManagerFixture.h"

namespace Orv::geo2 {
namespace {

using test::own_geographic;
using test::utm31n_wkt;
using test::wgs84_geogcs;
using wkt::wkt_object;

// Checks what CRS handles answer, from WKT texts and unit symbols to zone numbers, comparisons and
// projection factors. Most cases get their handles from the fixture's handle(), which takes a WKT
// text, and then compare the answers with a table or with texts built from the constants below.
// Expected texts pass through one_line first: it parses a text and writes it back without line
// breaks, so that both sides of a comparison have the same layout. The constants are joined with
// commas into lists of a CRS, an optional VDATUM and any TRANSFORM nodes.
std::string one_line(const std::string& text) { return wkt_object(text).to_string(false); }

const std::string ed50_geogcs = R"(GEOGCS["ED50",)" + test::ed50_geogcs_body + "]";
// The transforms below share this one parameter block, including the ETRS89 one. The tests look at
// how texts are selected and joined, not at the shifts.
const std::string helmert = R"(PARAM_MT["Geocentric_Translation",PARAMETER["dx",-87],PARAMETER["dy",-98],)"
                            R"(PARAMETER["dz",-121]])";
// Differs from second_transform in its name alone, which is enough to reveal a swapped order or a
// dropped node in the joined texts.
const std::string first_transform =
    R"(TRANSFORM["ED50 to WGS 84 first",)" + ed50_geogcs + "," + wgs84_geogcs + "," + helmert + "]";
const std::string second_transform =
    R"(TRANSFORM["ED50 to WGS 84 second",)" + ed50_geogcs + "," + wgs84_geogcs + "," + helmert + "]";
const std::string etrs89_geogcs =
    R"(GEOGCS["ETRS89",DATUM["European_Terrestrial_Reference_System_1989",SPHEROID["GRS 1980",6378137,)"
    R"(298.257222101]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433],AUTHORITY["EPSG","4258"]])";
const std::string etrs89_transform =
    R"(TRANSFORM["ETRS89 to WGS 84",)" + etrs89_geogcs + "," + wgs84_geogcs + "," + helmert + "]";
const std::string metre_vdatum = R"(VDATUM["BD_Unspecified_Meters",UNIT["meter",1.0]])";

// A compound CRS over WGS 84 whose heights are in the unit.
std::string compound_in(const std::string& unit_name, double factor, int code) {
    // std::to_string writes six decimals, so the factor in the text can be rounded: 0.3048006096
    // becomes 0.304801. The unit's EPSG code goes in beside it, and the unit test below relies on
    // that code for the exact value.
    return R"(COMPD_CS["WGS 84 + height in )" + unit_name + R"(",)" + wgs84_geogcs +
           R"(,VERT_CS["height in )" + unit_name + R"(",VERT_DATUM["Mean Sea Level",2005],UNIT[")" + unit_name +
           R"(",)" + std::to_string(factor) + R"(,AUTHORITY["EPSG",")" + std::to_string(code) +
           R"("]],AXIS["Up",UP]]])";
}

using ManagerHandles = test::ManagerSuite;

TEST_F(ManagerHandles, EmptyHandleGivesNeutralAnswers) {
    const CrsHandle empty;
    const CrsHandle other = handle(wgs84_geogcs);
    ASSERT_FALSE(other.empty());
    using text_query = std::string (CrsHandle::*)() const;
    // Member pointers let one loop put the same expectation to the whole group of text queries. A
    // new query with a neutral answer of "" can simply be added to the list.
    for (const text_query q : {&CrsHandle::wkt, &CrsHandle::name, &CrsHandle::crs_wkt, &CrsHandle::vertical_datum_name,
                               &CrsHandle::vertical_datum_wkt, &CrsHandle::geographic_name, &CrsHandle::transforms_wkt,
                               &CrsHandle::horizontal_transforms_wkt, &CrsHandle::geographic_wkt,
                               &CrsHandle::crs_and_transforms_wkt, &CrsHandle::full_wkt, &CrsHandle::horizontal_wkt,
                               &CrsHandle::vertical_wkt, &CrsHandle::horizontal_unit_name,
                               &CrsHandle::vertical_unit_symbol})
        EXPECT_EQ((empty.*q)(), "");
    EXPECT_EQ(empty.node_name("GEOGCS"), "");
    EXPECT_EQ(empty.node_wkt("GEOGCS"), "");
    EXPECT_EQ(empty.horizontal_unit_factor(), 1.0);
    EXPECT_EQ(empty.vertical_unit_factor(), 1.0);
    using test_query = bool (CrsHandle::*)() const;
    for (const test_query q : {&CrsHandle::has_vertical_scale, &CrsHandle::has_vertical_unit_symbol,
                               &CrsHandle::is_valid, &CrsHandle::is_geographic, &CrsHandle::is_projected,
                               &CrsHandle::is_compound, &CrsHandle::is_engineering, &CrsHandle::is_polar,
                               &CrsHandle::is_plain_wgs84})
        EXPECT_FALSE((empty.*q)());
    // Id 0 belongs to a handle without a definition. The empty CRS, made from an empty text, has
    // id 1 instead.
    EXPECT_EQ(empty.id(), 0);
    EXPECT_EQ(empty.epsg_codes(), nullptr);
    EXPECT_EQ(empty.epsg_code(), 0);
    // A factor of 1 keeps a conversion neutral: a caller who multiplies by the unit of an empty
    // handle gets the value back unchanged.
    for (const unit_of_measure& u : {empty.horizontal_unit(), empty.vertical_unit()}) {
        EXPECT_EQ(u.factor(), 1.0);
        EXPECT_EQ(u.type(), 0);
        EXPECT_EQ(u.name(), "");
    }
    // The value -7 cannot be a real answer, so finding it afterwards proves that the failed call
    // left the zone alone. The scale factors below use the same device.
    int zone = -7, hemisphere = -7;
    EXPECT_FALSE(empty.utm_zone(&zone, &hemisphere));
    EXPECT_EQ(zone, -7);
    double k = -7.0, h = -7.0;
    EXPECT_EQ(empty.scale_factors(3.0, 52.0, &k, &h), 0);
    EXPECT_EQ(k, -7.0);
    EXPECT_EQ(h, -7.0);
    EXPECT_EQ(empty.convergence(3.0, 52.0), 0.0);
    // Either side empty.
    EXPECT_FALSE(empty.same_horizontal_crs(other));
    // Asked in both directions, because the empty side may be the object or the argument and
    // either one has to lead to false.
    EXPECT_FALSE(other.same_horizontal_crs(empty));
    EXPECT_FALSE(empty.same_vertical_datum(other, false));
    EXPECT_FALSE(other.same_vertical_datum(empty, false));
    EXPECT_FALSE(other.same_crs(empty, false));
}

TEST_F(ManagerHandles, CopiesShareTheDefinition) {
    const CrsHandle a = handle(utm31n_wkt);
    const CrsHandle b = a;
    EXPECT_EQ(a.definition(), b.definition());
    // The definition is filed under its EPSG code, so looking up 32631 in the manager returns the
    // same object that both handles point to.
    EXPECT_EQ(a.definition(), manager.find_by_id(32631));
    EXPECT_EQ(a, handle(utm31n_wkt));
}

TEST_F(ManagerHandles, TextsOfAListWithVdatumAndTransforms) {
    // A transform holding a vertical CRS counts for heights only.
    const std::string vertical_transform =
        R"(TRANSFORM["heights",VERT_CS["h",VERT_DATUM["Mean Sea Level",2005],UNIT["metre",1]],)"
        R"(VERT_CS["g",VERT_DATUM["Geoid",2005],UNIT["metre",1]],PARAM_MT["x"]])";
    // The order in this list matters: the joined texts below must repeat the transforms in the
    // sequence first, second, heights.
    const CrsHandle h = handle(ed50_geogcs + "," + metre_vdatum + "," + first_transform + "," + second_transform +
                               "," + vertical_transform);
    ASSERT_FALSE(h.empty());
    const std::string crs = one_line(ed50_geogcs), vdatum = one_line(metre_vdatum);
    const std::string t1 = one_line(first_transform), t2 = one_line(second_transform);
    const std::string tv = one_line(vertical_transform);
    EXPECT_EQ(h.crs_wkt(), crs);
    EXPECT_EQ(h.vertical_datum_wkt(), vdatum);
    EXPECT_EQ(h.vertical_datum_name(), "BD_Unspecified_Meters");
    EXPECT_EQ(h.transforms_wkt(), t1 + "," + t2 + "," + tv);
    // The heights transform falls out here, since its source and target are VERT_CS nodes, while
    // transforms_wkt() above still includes it.
    EXPECT_EQ(h.horizontal_transforms_wkt(), t1 + "," + t2);
    EXPECT_EQ(h.full_wkt(), crs + vdatum + "," + t1 + "," + t2 + "," + tv);
    // Unlike the full text, this one leaves out the VDATUM but keeps all three transforms.
    EXPECT_EQ(h.crs_and_transforms_wkt(), crs + "," + t1 + "," + t2 + "," + tv);
    // Combines two selections: no VDATUM and no heights transform, which leaves the geographic CRS
    // with the two horizontal transforms.
    EXPECT_EQ(h.geographic_wkt(), crs + "," + t1 + "," + t2);
    EXPECT_EQ(h.geographic_name(), "ED50");
    EXPECT_EQ(h.node_name("SPHEROID"), "International 1924");
    // The CRS itself has no VERT_CS, so the search has to reach into the transforms. It returns
    // the first one met, "h", and not the target "g" that follows it.
    EXPECT_EQ(h.node_wkt("VERT_CS"), one_line(R"(VERT_CS["h",VERT_DATUM["Mean Sea Level",2005],UNIT["metre",1]])"));

    // Without transforms and VDATUM the texts are the CRS alone.
    const CrsHandle plain = handle(utm31n_wkt);
    EXPECT_EQ(plain.full_wkt(), plain.crs_wkt());
    EXPECT_EQ(plain.crs_and_transforms_wkt(), plain.crs_wkt());
    EXPECT_EQ(plain.transforms_wkt(), "");
    // For a projected CRS the geographic text is the GEOGCS nested inside it, not the whole
    // PROJCS.
    EXPECT_EQ(plain.geographic_wkt(), plain.node_wkt("GEOGCS"));
    EXPECT_EQ(plain.geographic_name(), "WGS 84");
}

TEST_F(ManagerHandles, VerticalUnitSymbolAndScale) {
    // The symbol is empty for a unit that has none, and scaled says whether heights need
    // converting to metres, which is so for a factor other than 1.
    struct unit_case {
        const char* name;
        double factor;
        int code;
        std::string symbol;
        bool scaled;
    };
    const std::vector<unit_case> cases{
        {"metre", 1.0, 9001, "m", false},
        {"foot", 0.3048, 9002, "ft", true},
        {"US survey foot", 0.3048006096, 9003, "USft", true},
        {"fathom", 1.8288, 9014, "fath", true},
        // No symbol of its own: the unit's alias, which the dataset leaves empty.
        {"nautical mile", 1852.0, 9030, "", true},
    };
    for (const unit_case& c : cases) {
        SCOPED_TRACE(c.name);
        const CrsHandle h = handle(compound_in(c.name, c.factor, c.code));
        ASSERT_TRUE(h.is_valid());
        EXPECT_EQ(h.vertical_unit().authority_code(), c.code);
        EXPECT_EQ(h.vertical_unit_symbol(), c.symbol);
        // For code 9030 the symbol has to equal the unit's alias, and for the other rows the
        // symbol in the table. This ties the empty answer to the alias it is taken from.
        EXPECT_EQ(h.vertical_unit_symbol().empty() ? "" : h.vertical_unit_symbol(),
                  c.code == 9030 ? h.vertical_unit().alias() : c.symbol);
        EXPECT_EQ(h.has_vertical_unit_symbol(), !c.symbol.empty());
        EXPECT_EQ(h.has_vertical_scale(), c.scaled);
        // The text of the US survey foot carries the rounded 0.304801, yet 12 / 39.37 =
        // 0.30480060960... is expected. The factor must therefore come from the unit's code and
        // not from the number in the text.
        EXPECT_DOUBLE_EQ(h.vertical_unit_factor(), c.code == 9003 ? 12.0 / 39.37 : c.factor);
    }
    // The metre is spelt the other way.
    EXPECT_EQ(handle(utm31n_wkt).horizontal_unit().name(), "meter");
    EXPECT_EQ(handle(utm31n_wkt).horizontal_unit_name(), "meter");
}

TEST_F(ManagerHandles, UtmZoneFromTheName) {
    // Hemisphere is 1 for north, 0 for south and -1 for any other letter. Zone and hemisphere are
    // compared only for names in which a zone is found.
    struct zone_case {
        std::string name;
        bool found;
        int zone;
        int hemisphere;
    };
    // A match needs the word "zone" in either case, then a number, then a letter. "UTM 31N" lacks
    // the word, "zone 31" the letter and "zone N" the number. The last row has a number too large
    // for an int and has to be refused, not wrapped round.
    const std::vector<zone_case> cases{
        {"WGS 84 / UTM zone 31N", true, 31, 1},
        {"Local zone 17s", true, 17, 0},
        {"Local ZONE 5x", true, 5, -1},
        {"ETRS89 / UTM 31N", false, 0, 0},
        {"Local zone 31", false, 0, 0},
        {"Local zone", false, 0, 0},
        {"Local zone N", false, 0, 0},
        {"Local zone 99999999999N", false, 0, 0},
    };
    double radius = 6371000.0;
    for (const zone_case& c : cases) {
        SCOPED_TRACE(c.name);
        // A datum of its own for each, so that no name is matched to another.
        const CrsHandle h = handle(own_geographic(c.name, radius += 1.0));
        ASSERT_EQ(h.name(), c.name);
        int zone = -7, hemisphere = -7;
        EXPECT_EQ(h.utm_zone(&zone, &hemisphere), c.found);
        // A name without a zone must leave both outputs at -7, so callers can rely on values they
        // set beforehand.
        EXPECT_EQ(zone, c.found ? c.zone : -7);
        EXPECT_EQ(hemisphere, c.found ? c.hemisphere : -7);
        // Without a place for the zone the call returns false, even for the names above that do
        // contain one.
        EXPECT_FALSE(h.utm_zone(nullptr, &hemisphere));
    }
}

TEST_F(ManagerHandles, KindsAndCodes) {
    // An id of -1 in the table means that the id is not compared. The south polar CRS uses it,
    // having no EPSG code to give it a known id.
    struct kind_case {
        const char* label;
        std::string text;
        bool valid, geographic, compound, polar, plain_wgs84;
        std::int64_t id;
        std::int32_t code;
    };
    // ETRS89 with code 4258 counts as plain WGS 84 just as 4326 does, but a transform of its own
    // in the list takes that away while id and code stay the same.
    const std::vector<kind_case> cases{
        {"WGS 84", wgs84_geogcs, true, true, false, false, true, 4326, 4326},
        {"ETRS89", etrs89_geogcs, true, true, false, false, true, 4258, 4258},
        {"ETRS89 with a transform of its own", etrs89_geogcs + "," + etrs89_transform, true, true, false, false,
         false, 4258, 4258},
        {"UTM 31N", utm31n_wkt, true, false, false, false, false, 32631, 32631},
        {"south polar", test::polar_stereographic("Test south polar", -90.0), true, false, false, true, false, -1, 0},
        {"the empty CRS", "", false, false, false, false, false, 1, 1},
    };
    for (const kind_case& c : cases) {
        SCOPED_TRACE(c.label);
        const CrsHandle h = handle(c.text);
        ASSERT_FALSE(h.empty());
        EXPECT_EQ(h.is_valid(), c.valid);
        EXPECT_EQ(h.is_geographic(), c.geographic);
        // Projected is expected wherever geographic is not, and that includes the empty CRS. A
        // true answer here therefore does not imply a valid CRS; is_valid() has to be asked
        // separately.
        EXPECT_EQ(h.is_projected(), !c.geographic);
        EXPECT_EQ(h.is_compound(), c.compound);
        EXPECT_EQ(h.is_polar(), c.polar);
        EXPECT_EQ(h.is_plain_wgs84(), c.plain_wgs84);
        if (c.id >= 0) { EXPECT_EQ(h.id(), c.id); }
        EXPECT_EQ(h.epsg_code(), c.code);
    }
}

TEST_F(ManagerHandles, SameHorizontalAndVertical) {
    const CrsHandle wgs84 = handle(wgs84_geogcs);
    const CrsHandle wgs84_metres = handle(wgs84_geogcs + "," + metre_vdatum);
    const CrsHandle wgs84_msl = handle(compound_in("metre", 1.0, 9001));
    const CrsHandle utm = handle(utm31n_wkt);
    const CrsHandle mine = handle(own_geographic("Mine", 6371001.0));
    // Has another name than "Mine" but the same radius, 6371001. Neither has an EPSG code, so
    // their match below comes from the trees and shows that the CRS name does not count.
    const CrsHandle mine_again = handle(own_geographic("Mine again", 6371001.0));
    // By the horizontal codes when both have one, else by the trees.
    EXPECT_TRUE(wgs84.same_horizontal_crs(wgs84_metres));
    EXPECT_TRUE(wgs84.same_horizontal_crs(wgs84_msl));
    EXPECT_FALSE(wgs84.same_horizontal_crs(utm));
    EXPECT_TRUE(mine.same_horizontal_crs(mine_again));
    EXPECT_FALSE(mine.same_horizontal_crs(wgs84));

    // Lenient: a side without VDATUM matches; strict: it does not.
    EXPECT_TRUE(wgs84.same_vertical_datum(wgs84_metres, false));
    EXPECT_FALSE(wgs84.same_vertical_datum(wgs84_metres, true));
    // Two sides that both lack a VDATUM agree even under the strict rule; strictness only rejects
    // a VDATUM present on one side.
    EXPECT_TRUE(wgs84.same_vertical_datum(wgs84, true));
    EXPECT_TRUE(wgs84.same_crs(wgs84_metres, false));
    EXPECT_FALSE(wgs84.same_crs(wgs84_metres, true));
    // The vertical sides agree here, so the false answer comes from the horizontal part:
    // same_crs() needs both to match.
    EXPECT_FALSE(wgs84.same_crs(utm, false));
    // Vertical codes 5703 and 0: strict tells them apart, lenient does not
    // (the other side has no VDATUM text).
    const CrsHandle navd88 = handle(R"(COMPD_CS["WGS 84 + NAVD88 height",)" + wgs84_geogcs + "," + test::navd88_vert_cs + "]");
    // Asserted, not just expected, because the next line reads through this pointer.
    ASSERT_NE(navd88.epsg_codes(), nullptr);
    ASSERT_EQ(navd88.epsg_codes()->vertical_crs, 5703);
    ASSERT_EQ(wgs84.epsg_codes()->vertical_crs, 0);
    EXPECT_FALSE(navd88.same_vertical_datum(wgs84, true));
    EXPECT_TRUE(navd88.same_vertical_datum(wgs84, false));
    // Both sides have a vertical CRS this time, so the lenient rule has no missing side to excuse
    // and the difference counts. The message shows the other side's code.
    EXPECT_FALSE(navd88.same_vertical_datum(wgs84_msl, false)) << wgs84_msl.epsg_codes()->vertical_crs;
}

// Meridian convergence and both scale factors of Transverse Mercator CRSs
// against PROJ's factors (equal scales there: the projection is conformal)
// over a fixed-seed sample of each zone (3 degrees either side of the
// central meridian: beyond, the projection's analytic scale series drifts
// past 1e-9).
TEST_F(ManagerHandles, ConvergenceAndScaleAgainstProjFactors) {
    // The same projection is given twice, as WKT for the handle and as a PROJ string for the
    // reference. The parameters of the two must agree, or the comparison measures the difference
    // between two projections.
    struct tm_case {
        const char* label;
        std::string wkt;
        std::string proj;
        double central_meridian;
    };
    const std::vector<tm_case> cases{
        {"UTM zone 31N", utm31n_wkt, "+proj=tmerc +lat_0=0 +lon_0=3 +k=0.9996 +x_0=500000 +y_0=0 +ellps=WGS84", 3.0},
        {"zone 60 north", test::utm_projcs("Test TM at 177E", 177.0, 0.0),
         "+proj=tmerc +lat_0=0 +lon_0=177 +k=0.9996 +x_0=500000 +y_0=0 +ellps=WGS84", 177.0},
    };
    // One generator serves both rows, so adding or reordering rows changes the points drawn for
    // those that follow.
    std::mt19937 random(20261217);
    for (const tm_case& c : cases) {
        SCOPED_TRACE(c.label);
        const CrsHandle h = handle(c.wkt);
        ASSERT_TRUE(h.is_projected());
        PJ* proj = proj_create(PJ_DEFAULT_CTX, c.proj.c_str());
        ASSERT_NE(proj, nullptr);
        // For the central meridian 177 the longitudes run from 174 to 180, which brings the sample
        // up to the antimeridian without crossing it.
        std::uniform_real_distribution<double> lon(c.central_meridian - 3.0, c.central_meridian + 3.0), lat(-80.0, 80.0);
        double worst_gamma = 0.0, worst_scale = 0.0;
        for (int i = 0; i < 300; ++i) {
            const double x = lon(random), y = lat(random);
            // PROJ expects radians here, while the handle takes degrees. The convergence comes
            // back in radians on both sides and is compared without conversion.
            const PJ_FACTORS f = proj_factors(proj, proj_coord(proj_torad(x), proj_torad(y), 0.0, 0.0));
            double k = 0.0, m = 0.0;
            ASSERT_EQ(h.scale_factors(x, y, &k, &m), 1);
            // Keeps the largest deviation of the 300 points, so that one check after the loop
            // covers the whole sample and the figure can be recorded.
            worst_gamma = std::max(worst_gamma, std::fabs(h.convergence(x, y) - f.meridian_convergence));
            worst_scale = std::max({worst_scale, std::fabs(k - f.parallel_scale), std::fabs(m - f.meridional_scale)});

        }
        proj_destroy(proj);
        RecordProperty(std::string(c.label) + " worst convergence (rad)", std::to_string(worst_gamma));
        EXPECT_LT(worst_gamma, 1e-9);
        EXPECT_LT(worst_scale, 1e-9);
    }
    // A geographic CRS has no projection: no convergence, unit scales.
    double k = 0.0, m = 0.0;
    EXPECT_EQ(handle(wgs84_geogcs).convergence(3.0, 52.0), 0.0);
    EXPECT_EQ(handle(wgs84_geogcs).scale_factors(3.0, 52.0, &k, &m), 1);
    EXPECT_EQ(k, 1.0);
    EXPECT_EQ(m, 1.0);
}

TEST(UtmZoneOfLongitude, ZonesOfTheRule) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Longitudes outside the usual range are wrapped first: 1e6 less 2777 turns of 360 is 280, or
    // -80, which lies in zone 17. Both 180 and -180 give zone 1. On a boundary the side depends on
    // the sign: 0 goes to the eastern zone 31, but -6 to the western zone 29. NaN and the
    // infinities give 0, which is no zone number.
    const struct {
        double longitude;
        int zone;
    } cases[] = {{0.0, 31},   {-0.5, 30}, {-3.0, 30}, {-6.0, 29}, {179.9, 60}, {180.0, 1},
                 {-180.0, 1}, {360.0, 31}, {-360.0, 31}, {1e6, 17},  {3.0, 31},   {-177.0, 1},
                 {nan, 0},    {inf, 0},   {-inf, 0}};
    for (const auto& c : cases) EXPECT_EQ(utm_zone_of_longitude(c.longitude), c.zone) << c.longitude;
}

}  // namespace
}  // namespace Orv::geo2
