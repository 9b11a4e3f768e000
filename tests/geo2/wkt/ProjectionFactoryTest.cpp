// The projection factory's choice of class and the parameters each class
// reads, over every name rule, and the rules mended for other producers'
// spellings.
#include "geo2/wkt/ProjectionFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "geo2/projections/AlbersEqualArea.h"
#include "geo2/projections/AmericanPolyconic.h"
#include "geo2/projections/CassiniSoldner.h"
#include "geo2/projections/EquidistantCylindrical.h"
#include "geo2/projections/HotineObliqueMercator.h"
#include "geo2/projections/LambertAzimuthalEqualArea.h"
#include "geo2/projections/LambertConicConformal.h"
#include "geo2/projections/Mercator.h"
#include "geo2/projections/NewZealandMapGrid.h"
#include "geo2/projections/Stereographic.h"
#include "geo2/projections/TangentPlane.h"
#include "geo2/projections/TransverseMercator.h"
#include "geo2/wkt/WktObject.h"
#include "geo2/wkt/WktWriter.h"
#include "foundation/text/StringUtils.h"

namespace {

using namespace Orv::geo2;
using wkt::wkt_object;

// Radians per degree: the texts give angles in degrees and the projections hold radians, so
// expected angles are written as 49 * deg.
constexpr double deg = std::numbers::pi / 180.0;
// Metres per US survey foot, with the same digits as the UNIT text in the OwnUnitUsSurveyFeet row,
// so a false easting of 1000 is expected as 304.800609601219 m.
constexpr double us_foot = 0.304800609601219;

// The PARAMETER nodes of the text, as the builder reads them.
wkt_parameter_list Parameters(const std::string& nodes) {
    // The made-up keyword X gives the comma-separated nodes one parent, since a bare list of
    // PARAMETERs is not a single WKT node. Empty nodes give X[], which has to parse too: several
    // rows pass no parameters at all.
    const wkt_object tree("X[" + nodes + "]");
    // If the parsed object is a root holder, X is its first child and the parameters lie one level
    // further down; otherwise the object is X itself.
    return wkt_parameter_list(tree.is_root() ? tree.children().front().children() : tree.children());
}

// The dynamic type of a polymorphic object, taken from a plain reference.
template <typename T>
std::type_index dynamic_type(const T& object) {
    // For a polymorphic class typeid looks at the object itself, so a map_projection reference
    // yields, say, transverse_mercator. With a T that has no virtual function it would give just
    // the static type.
    return typeid(object);
}

// Builds on WGS 84 with unity as the scale unit; a test that needs another ellipsoid calls
// make_map_projection itself. The result is null when no rule knows the method name, so callers
// check it before use.
std::unique_ptr<map_projection> Make(const std::string& method, const std::string& nodes,
                                     const unit_of_measure& angular = unit_of_measure::degree(),
                                     const unit_of_measure& linear = unit_of_measure::meter(), bool hint = false) {
    return make_map_projection(datum_ellipsoid::wgs_84(), method, Parameters(nodes), angular, linear,
                               unit_of_measure::unity(), hint);
}

using values = std::vector<std::pair<int, double>>;  // parameter id, radians or metres

// The parameter's value; id 27, the axis orientation, has no number slot.
double Value(const map_projection& p, int id) {
    // The orientation is returned as a double so that it can stand in the same list as the
    // numbers: {27, 2} is expected of the south orientated Transverse Mercator and {27, 3} of the
    // west orientated Lambert.
    return id == 27 ? p.axis_orientation() : p.value(static_cast<projection_parameter_id_t>(id));
}

// One row of the table: a method name and its PARAMETER nodes go in; the class, the variant and
// the listed parameter values are expected out.
struct name_rule {
    // Becomes part of the gtest name, so it has to be unique in the table and made of letters,
    // digits and underscores. The real method name, with its blanks and brackets, could not serve.
    const char* test_name;
    const char* method;
    std::string parameters;
    std::type_index type;
    std::int32_t variant;
    // Compared id by id. An id that is left out is not checked, and an empty list checks the class
    // and variant alone.
    values expected;
};

// gtest finds this by argument-dependent lookup and prints the method name for a failing row;
// without it the parameter would be shown as raw bytes.
std::ostream& operator<<(std::ostream& out, const name_rule& r) { return out << r.method; }

// Origin, scale and false origin all differ from their defaults of 0 and 1, so a parameter that
// goes unread shows up in the comparison with kTmRead.
const std::string kTm =
    R"(PARAMETER["latitude_of_origin",49],PARAMETER["central_meridian",-2],PARAMETER["scale_factor",0.9996012717],)"
    R"(PARAMETER["false_easting",400000],PARAMETER["false_northing",-100000])";
const values kTmRead{{7, 49 * deg}, {8, -2 * deg}, {9, 400000}, {10, -100000}, {11, 0.9996012717}};
// Has an azimuth but no rectified_grid_angle, so a row can show which angle the factory fills in;
// rows that need one append it with a leading comma.
const std::string kHotine =
    R"(PARAMETER["latitude_of_center",4],PARAMETER["longitude_of_center",115],PARAMETER["azimuth",53.3158],)"
    R"(PARAMETER["scale_factor",0.99984],PARAMETER["false_easting",590476.87],PARAMETER["false_northing",442857.65])";
// Has no scale factor on purpose: the rows can then show the default of 1, and the Michigan form's
// own scale when it is written out.
const std::string kTwoParallels =
    R"(PARAMETER["latitude_of_origin",23],PARAMETER["central_meridian",-96],PARAMETER["standard_parallel_1",29.5],)"
    R"(PARAMETER["standard_parallel_2",45.5],PARAMETER["false_easting",10],PARAMETER["false_northing",20])";
// Ids 12 and 13 are the two standard parallels. The 1 for id 11 is the default, as the text gives
// no scale.
const values kTwoParallelsRead{{7, 23 * deg},   {8, -96 * deg}, {9, 10}, {10, 20}, {11, 1},
                               {12, 29.5 * deg}, {13, 45.5 * deg}};
// One origin with a scale and no standard parallel; it serves the one-parallel Lambert and several
// other methods that read the same five parameters.
const std::string kOrigin =
    R"(PARAMETER["latitude_of_origin",52.15616055555555],PARAMETER["central_meridian",5.38763888888889],)"
    R"(PARAMETER["scale_factor",0.9999079],PARAMETER["false_easting",155000],PARAMETER["false_northing",463000])";
const values kOriginRead{{7, 52.15616055555555 * deg}, {8, 5.38763888888889 * deg}, {9, 155000}, {10, 463000},
                         {11, 0.9999079}};
// The defaults when a text gives none of these parameters, or when the method ignores them as
// Plate_Carree does: zero for origin and false origin, but 1 for the scale.
const values kNothingRead{{7, 0}, {8, 0}, {9, 0}, {10, 0}, {11, 1}};

// The table behind FactoryNameRules. Near misses stand beside the names they resemble: "South
// Orientated" selects the south class, while "South Oriented" and a bare "South" stay plain
// Transverse Mercator. A new name rule needs a row here, with a test_name of its own.
std::vector<name_rule> NameRules() {
    // Short names for the classes that several rows expect; a class used once or twice is named by
    // typeid in its row.
    const std::type_index tm = typeid(transverse_mercator), south = typeid(transverse_mercator_south),
                          merc = typeid(mercator), pseudo = typeid(pseudo_mercator),
                          hotine = typeid(hotine_oblique_mercator), lcc1 = typeid(lambert_conic_conformal_1sp),
                          lcc2 = typeid(lambert_conic_conformal_2sp), laea = typeid(lambert_azimuthal_equal_area),
                          polar = typeid(polar_stereographic), ec = typeid(equidistant_cylindrical),
                          ecs = typeid(equidistant_cylindrical_spherical);
    // Where a class holds something other than the text, the row expects the held value. The south
    // orientated form turns false origin 400000, -100000 into -400000, 100000. Polar_Stereographic
    // with only a standard parallel of -71 becomes variant B, with its origin placed at -90 and
    // its scale at 1.
    return {
        // 1.1 Hotine: variant A with the rectified grid angle the azimuth, B, the Swiss form.
        {"HotineVariantA", "Hotine_Oblique_Mercator", kHotine, hotine, 1,
         {{7, 4 * deg}, {8, 115 * deg}, {9, 590476.87}, {10, 442857.65}, {11, 0.99984}, {14, 53.3158 * deg},
          {15, 53.3158 * deg}}},
        // Without a grid angle (ESRI's form) the grid is rectified by the azimuth.
        {"HotineAzimuthCenterIsB", "Hotine_Oblique_Mercator_Azimuth_Center", kHotine, hotine, 2,
         {{7, 4 * deg}, {8, 115 * deg}, {9, 590476.87}, {10, 442857.65}, {14, 53.3158 * deg}, {15, 53.3158 * deg}}},
        {"HotineVariantLetterB", "Hotine Oblique Mercator (Variant B)",
         kHotine + R"(,PARAMETER["rectified_grid_angle",-36.8])", hotine, 2, {{15, -36.8 * deg}}},
        {"HotineVariantLetterCIsSwiss", "Hotine Oblique Mercator (Variant C)", kHotine, hotine, 3,
         {{14, 90 * deg}, {15, 90 * deg}, {9, 590476.87}}},
        // 1.2 to 1.4
        {"ObliqueMercatorIsHotineB", "Oblique_Mercator", kHotine, hotine, 2, {{14, 53.3158 * deg}}},
        {"PseudoMercator", "Popular Visualisation Pseudo Mercator", kTm, pseudo, 1, kTmRead},
        {"MercatorAuxiliarySphere", "Mercator_Auxiliary_Sphere", "", pseudo, 1, kNothingRead},
        {"TransverseMercator", "Transverse_Mercator", kTm, tm, 0, kTmRead},
        {"TransverseMercatorBlanksAndCapitals", "TRANSVERSE MERCATOR", kTm, tm, 0, kTmRead},
        {"SouthOrientatedHoldsTheFalseOriginNegated", "Transverse_Mercator_South_Orientated", kTm, south, 0,
         {{7, 49 * deg}, {8, -2 * deg}, {9, -400000}, {10, 100000}, {11, 0.9996012717}, {27, 2}}},
        {"SouthOrientatedInBrackets", "Transverse Mercator (South Orientated)", kTm, south, 0, {{27, 2}}},
        {"SouthOrientedIsPlain", "Transverse Mercator (South Oriented)", kTm, tm, 0, kTmRead},
        {"SouthAloneIsPlain", "Transverse Mercator South", kTm, tm, 0, kTmRead},
        // 1.5 plain Mercator
        {"Mercator1SpWithCentralMeridianIsA", "Mercator_1SP", R"(PARAMETER["central_meridian",3])", merc, 1,
         {{8, 3 * deg}, {7, 0}, {11, 1}}},
        {"MercatorVariantAWithOrigin", "Mercator (variant A)",
         R"(PARAMETER["latitude_of_origin",0],PARAMETER["scale_factor",0.997])", merc, 1, {{11, 0.997}}},
        {"Mercator2SpIsB", "Mercator_2SP", R"(PARAMETER["standard_parallel_1",41],PARAMETER["central_meridian",51])",
         merc, 2, {{8, 51 * deg}, {12, 41 * deg}}},
        {"Mercator2SpWithFalseOriginLatitudeIsC", "Mercator_2SP",
         R"(PARAMETER["standard_parallel_1",41],PARAMETER["latitude_of_false_origin",10],PARAMETER["latitude_of_origin",5])",
         merc, 3, {{7, 10 * deg}, {12, 41 * deg}}},
        {"MercatorVariantBLetter", "Mercator (Variant B)", R"(PARAMETER["standard_parallel_1",41])", merc, 2,
         {{12, 41 * deg}}},
        {"MercatorVariantCWhateverItsParameters", "Mercator (Variant C)",
         R"(PARAMETER["latitude_of_origin",5],PARAMETER["standard_parallel_1",41])", merc, 3,
         {{7, 5 * deg}, {12, 41 * deg}}},
        {"MercatorWithStandardParallelIsB", "Mercator", R"(PARAMETER["standard_parallel_1",41])", merc, 2,
         {{12, 41 * deg}}},
        {"MercatorWithFalseOriginLatitudeIsC", "Mercator", R"(PARAMETER["latitude_of_false_origin",10])", merc, 3,
         {{7, 10 * deg}}},
        {"MercatorWithNeitherIsANeverPseudo", "Mercator", "", merc, 1, kNothingRead},
        // 2, 3
        {"BritishNationalGrid", "British_National_Grid", kTm, tm, 0, kTmRead},
        {"LambertOneStandardParallel", "Lambert Conic Conformal (One Standard Parallel)", kOrigin, lcc1, 1,
         kOriginRead},
        {"LambertTwoStandardParallels", "Lambert Conic Conformal (Two Standard Parallels)", kTwoParallels, lcc2, 2,
         kTwoParallelsRead},
        {"LambertWestOrientatedHoldsTheFalseEastingNegated", "Lambert Conic Conformal (1SP West Orientated)",
         kOrigin, typeid(lambert_conic_conformal_1sp_west), 1,
         {{7, 52.15616055555555 * deg}, {9, -155000}, {10, 463000}, {11, 0.9999079}, {27, 3}}},
        {"LambertBelgium", "Lambert_Conformal_Conic_2SP_Belgium", kTwoParallels,
         typeid(lambert_conic_conformal_2sp_belgium), 2, kTwoParallelsRead},
        {"LambertMichigan", "Lambert_Conformal_Conic_2SP_Michigan", kTwoParallels,
         typeid(lambert_conic_conformal_2sp_michigan), 2, kTwoParallelsRead},
        {"LambertConformalConicWithBothParallelsIs2Sp", "Lambert_Conformal_Conic", kTwoParallels, lcc2, 2,
         kTwoParallelsRead},
        {"LambertConformalConicWithOneParallelIs1Sp", "Lambert_Conformal_Conic",
         R"(PARAMETER["standard_parallel_1",29.5],PARAMETER["central_meridian",-96])", lcc1, 1, {{8, -96 * deg}}},
        {"LambertAzimuthalCentre", "Lambert_Azimuthal_Equal_Area",
         R"(PARAMETER["latitude_of_center",52],PARAMETER["longitude_of_center",10],PARAMETER["central_meridian",3],)"
         R"(PARAMETER["false_easting",4321000],PARAMETER["false_northing",3210000])",
         laea, 0, {{7, 52 * deg}, {8, 10 * deg}, {9, 4321000}, {10, 3210000}}},
        {"LambertAzimuthalOrdinaryOrigin", "Lambert_Azimuthal_Equal_Area",
         R"(PARAMETER["latitude_of_origin",52],PARAMETER["central_meridian",3])", laea, 0,
         {{7, 52 * deg}, {8, 3 * deg}}},
        // 4, 5
        {"Albers", "Albers_Conic_Equal_Area", kTwoParallels, typeid(albers_equal_area), 0, kTwoParallelsRead},
        {"PolarWithoutParallelIsA", "Polar_Stereographic",
         R"(PARAMETER["latitude_of_origin",90],PARAMETER["central_meridian",0],PARAMETER["scale_factor",0.994])",
         polar, 1, {{7, 90 * deg}, {11, 0.994}}},
        {"PolarWithStandardParallelIsB", "Polar_Stereographic",
         R"(PARAMETER["standard_parallel_1",-71],PARAMETER["central_meridian",10])", polar, 2,
         {{7, -90 * deg}, {8, 10 * deg}, {12, -71 * deg}, {11, 1}}},
        {"PolarLatitudeOfStandardParallelIsB", "Polar_Stereographic",
         R"(PARAMETER["latitude_of_standard_parallel",70])", polar, 2, {{12, 70 * deg}}},
        {"PolarVariantC", "Polar Stereographic (Variant C)",
         R"(PARAMETER["latitude_of_standard_parallel",-67],PARAMETER["central_meridian",140],)"
         R"(PARAMETER["false_easting",300000],PARAMETER["false_northing",200000])",
         polar, 3, {{8, 140 * deg}, {12, -67 * deg}, {9, 300000}, {10, 200000}}},
        {"StereographicNorthPoleIsPolar", "Stereographic_North_Pole", "", polar, 1, {{7, 0}}},
        {"ObliqueStereographic", "Oblique_Stereographic", kOrigin, typeid(stereographic), 0, kOriginRead},
        // 6 to 12
        {"NewZealandMapGrid", "New_Zealand_Map_Grid",
         R"(PARAMETER["latitude_of_origin",-41],PARAMETER["central_meridian",173],)"
         R"(PARAMETER["false_easting",2510000],PARAMETER["false_northing",6023150])",
         typeid(new_zealand_map_grid), 0, {{7, -41 * deg}, {8, 173 * deg}, {9, 2510000}, {10, 6023150}, {11, 1}}},
        {"SwissObliqueCylindrical", "Swiss Oblique Cylindrical",
         kHotine + R"(,PARAMETER["rectified_grid_angle",10])", hotine, 3, {{14, 90 * deg}, {15, 90 * deg}}},
        {"EquidistantCylindricalWithoutParallelHasUnitScale", "Equidistant_Cylindrical",
         R"(PARAMETER["latitude_of_origin",30],PARAMETER["scale_factor",2])", ec, 0, {{7, 30 * deg}, {11, 1}}},
        {"EquirectangularWithParallel", "Equirectangular",
         R"(PARAMETER["standard_parallel_1",30],PARAMETER["central_meridian",5],PARAMETER["false_easting",7])", ec, 0,
         {{7, 0}, {8, 5 * deg}, {12, 30 * deg}, {9, 7}}},
        {"EquirectangularSpherical", "Equirectangular (Spherical Earth)", R"(PARAMETER["scale_factor",2])", ecs, 1,
         {{11, 2}}},
        {"EquirectangularSphericalWithParallel", "Equirectangular (Spherical Earth)",
         R"(PARAMETER["standard_parallel_1",30],PARAMETER["latitude_of_origin",10])", ecs, 2,
         {{7, 10 * deg}, {12, 30 * deg}}},
        {"CassiniSoldner", "Cassini_Soldner", kOrigin, typeid(cassini_soldner), 0, kOriginRead},
        {"Polyconic", "Polyconic", kOrigin, typeid(american_polyconic), 0, kOriginRead},
        {"PlateCarreeIgnoresEveryParameter", "Plate_Carree", kOrigin, typeid(plate_carree), 0, kNothingRead},
        {"TangentPlane", "Tangent_Plane",
         kOrigin + R"(,PARAMETER["vertical_offset",12.5],PARAMETER["rectified_grid_angle",30])",
         typeid(tangent_plane), 0, [] {
             // A braced list cannot take in another vector, so the lambda copies the five common
             // values and appends the two that the tangent plane reads besides.
             values v = kOriginRead;
             // Id 18 is the vertical offset, a length, so 12.5 stays as it is in metres.
             v.push_back({18, 12.5});
             // Id 15 is the grid angle, also used by the Hotine rows; as an angle it is held in
             // radians, here about 0.5236.
             v.push_back({15, 30 * deg});
             return v;
         }()},
        // 13 to 15
        {"GaussKruger", "Gauss_Kruger", kTm, tm, 0, kTmRead},
        {"GaussBoaga", "Gauss-Boaga", kTm, tm, 0, kTmRead},
        {"GoogleIsPseudoMercator", "Google Maps Global", "", pseudo, 1, kNothingRead},
        {"OpenStreetMap", "OpenStreetMap", "", pseudo, 1, {}},
        {"PopularVisualisation", "Popular Visualisation", "", pseudo, 1, {}},
        {"Laea", "laea", "", laea, 0, kNothingRead},
        {"LaeaInCapitals", "LAEA", "", laea, 0, {}},
        // Units: a parameter's own unit, else the CRS's unit of its kind.
        {"OwnUnitUsSurveyFeet", "Transverse_Mercator",
         R"(PARAMETER["false_easting",1000,UNIT["US survey foot",0.304800609601219]],PARAMETER["central_meridian",9])",
         tm, 0, {{9, 1000 * us_foot}, {8, 9 * deg}, {11, 1}}},
    };
}

// Needs no state of its own; it exists to hand one name_rule to the test body.
class FactoryNameRules : public testing::TestWithParam<name_rule> {};

// Runs once per row of NameRules, with degrees, metres and no web Mercator hint.
TEST_P(FactoryNameRules, ClassVariantAndParameters) {
    const name_rule& r = GetParam();
    const auto p = Make(r.method, r.parameters);
    // Stops here when no rule took the name, because the lines below dereference the projection.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(dynamic_type(*p), r.type) << dynamic_type(*p).name();
    EXPECT_EQ(p->variant(), r.variant);
    // The tolerance is absolute near zero and relative for large values: 1e-12 for an expected 0,
    // about 4e-7 for 400000. A fixed 1e-12 would be finer than a double can resolve at that size.
    for (const auto& [id, expected] : r.expected)
        EXPECT_NEAR(Value(*p, id), expected, 1e-12 * (1 + std::fabs(expected)))
            << "parameter " << id;
}

// Names the instances by test_name instead of by index, so a failure reads
// EveryRule/FactoryNameRules.ClassVariantAndParameters/HotineVariantA and keeps its name when rows
// are inserted.
INSTANTIATE_TEST_SUITE_P(EveryRule, FactoryNameRules, testing::ValuesIn(NameRules()),
                         [](const testing::TestParamInfo<name_rule>& info) { return info.param.test_name; });

// An unknown method gives a null pointer and not an exception or some default projection.
TEST(ProjectionFactory, NamesWithoutAProjection) {
    // Several of these are close to accepted names: "laea2" must not pass for "laea", nor "gauss"
    // for "Gauss_Kruger", nor "Stereo" for one of the stereographic names. They get the full kTm
    // list, so the refusal comes from the name and not from absent parameters.
    for (const char* method : {"gauss", "Gauss", "Lambert", "Lambert Cylindrical Equal Area", "Azimuthal_Made_Up",
                               "laea2", "Krovak", "", "Stereo"})
        EXPECT_EQ(Make(method, kTm), nullptr) << method;
}

// Two spellings of one method must lead to the same class and the same coordinates.
TEST(ProjectionFactory, CaseAndUnderscoresMakeNoDifference) {
    const auto a = Make("Transverse_Mercator", kTm);
    const auto b = Make("transverse mercator", kTm);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(dynamic_type(*a), dynamic_type(*b));
    // Longitude goes in x and latitude in y, both in radians. The point lies 0.5 degrees east and
    // 1.5 degrees north of the origin at -2, 49, so both coordinates depend on the projection's
    // formulas.
    const Orv::vertex<double> g{-1.5 * deg, 50.5 * deg, 0};
    Orv::vertex<double> ga{}, gb{};
    a->apply(ga, g);
    b->apply(gb, g);
    // Exact equality is right here: both objects have the same parameters and go through the same
    // arithmetic.
    EXPECT_EQ(ga.x, gb.x);
    EXPECT_EQ(ga.y, gb.y);
}

// The CRS's units are the defaults: the PROJCS unit for lengths, the
// GEOGCS unit for angles; a parameter's own unit wins over either.
TEST(ProjectionFactory, DefaultUnitsOfTheCrs) {
    // Two parameters carry no unit and two carry their own, one angle and one length of each sort.
    // The CRS units are grads and US survey feet, so taking the wrong unit changes the number.
    const auto p = Make("Transverse_Mercator",
                        R"(PARAMETER["central_meridian",100],PARAMETER["false_easting",1000],)"
                        R"(PARAMETER["false_northing",10,UNIT["metre",1]],PARAMETER["latitude_of_origin",1,UNIT["degree",0.0174532925199433]])",
                        unit_of_measure::grad(), unit_of_measure::us_survey_foot());
    ASSERT_NE(p, nullptr);
    // 100 grads are 90 degrees.
    EXPECT_NEAR(p->origin().longitude, 90 * deg, 1e-15);
    // The parameter's own degree wins; read in the CRS's grads, the 1 would come out as 0.9
    // degrees.
    EXPECT_NEAR(p->origin().latitude, 1 * deg, 1e-15);
    EXPECT_NEAR(p->false_origin().easting, 1000 * us_foot, 1e-9);
    // A metre factor of exactly 1 leaves 10 unchanged, so no tolerance is needed; in the CRS's
    // feet it would be about 3.048.
    EXPECT_EQ(p->false_origin().northing, 10.0);
}

// A given radius_of_auxiliary_sphere replaces the ellipsoid passed to the factory by a sphere of
// that radius, which then also governs the forward.
TEST(ProjectionFactory, SphereOfTheSphericalEquirectangular) {
    const auto p = Make("Equirectangular (Spherical Earth)", R"(PARAMETER["radius_of_auxiliary_sphere",6371000])");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ellipsoid().a(), 6371000.0);
    EXPECT_EQ(p->ellipsoid().b(), 6371000.0);
    EXPECT_EQ(p->ellipsoid().name(), "spherical");
    Orv::vertex<double> out{};
    // On a sphere with the origin at 0, 0 and scale 1, each coordinate is the radius times the
    // angle in radians: longitude 1 gives 6371000 m and latitude 0.5 gives 3185500 m.
    p->apply(out, {1.0, 0.5, 0});
    EXPECT_NEAR(out.x, 6371000.0, 1e-6);
    EXPECT_NEAR(out.y, 0.5 * 6371000.0, 1e-6);
    // Without the radius parameter the projection keeps the ellipsoid it was given, even for the
    // spherical method.
    const auto on_ellipsoid = Make("Equirectangular (Spherical Earth)", "");
    EXPECT_EQ(on_ellipsoid->ellipsoid().name(), "WGS 84");
}

TEST(ProjectionFactory, NotANumberReadsAsZero) {
    // The quoted word cannot be read as a number. The factory is still expected to build the
    // projection, with the central meridian at 0, and not to refuses the text.
    const auto p = Make("Transverse_Mercator", R"(PARAMETER["central_meridian","east"],PARAMETER["scale_factor",""])");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->origin().longitude, 0.0);
}

// ---- the rules mended for other producers' texts ---------------------------

struct mended_rule {
    // Shown through SCOPED_TRACE, since all the rows run inside one test.
    const char* what;
    const char* method;
    std::string parameters;
    // Handed to the factory as is. For a whole CRS text the value comes from has_web_mercator_hint
    // over the PROJCS children.
    bool hint;
    std::type_index type;
    std::int32_t variant;
    // Ids left out are not checked, as in name_rule.
    values expected;
};

// Covers cases where the method name alone does not decide: the class or the origin depends on the
// hint, on which parameter names occur, or on whether a scale factor is present.
TEST(ProjectionFactory, MendedRules) {
    // Parameters that ordinary World Mercator and web Mercator texts share; the hint is what
    // separates the first two rows.
    const std::string zeros =
        R"(PARAMETER["central_meridian",0],PARAMETER["scale_factor",1],PARAMETER["false_easting",0],PARAMETER["false_northing",0])";
    // A central meridian other than 0, to show that the hint by itself does not make a pseudo
    // Mercator: with 3 degrees the class stays mercator either way.
    const std::string three = R"(PARAMETER["central_meridian",3],PARAMETER["false_easting",0],PARAMETER["false_northing",0])";
    // The origin is given under the center names alone, which must then serve as ids 7 and 8.
    const std::string centre_only =
        R"(PARAMETER["latitude_of_center",23],PARAMETER["longitude_of_center",-96],PARAMETER["standard_parallel_1",29.5],)"
        R"(PARAMETER["standard_parallel_2",45.5],PARAMETER["false_easting",0],PARAMETER["false_northing",0])";
    // Adds the ordinary names with other values, 40 and -100 against 23 and -96, so the result
    // tells which pair was taken.
    const std::string both = centre_only + R"(,PARAMETER["latitude_of_origin",40],PARAMETER["central_meridian",-100])";
    const std::type_index merc = typeid(mercator), pseudo = typeid(pseudo_mercator), albers = typeid(albers_equal_area),
                          polar = typeid(polar_stereographic);
    // The polar rows turn on the scale factor. With one, latitude_of_origin -90 is the origin
    // itself and the variant is 1. Without one, latitude_of_origin -71 is taken as the standard
    // parallel: id 12 becomes -71, the origin moves to -90 and the variant is 2. A
    // standard_parallel_1 also gives variant 2.
    const mended_rule rows[] = {
        {"World Mercator's zeros without the hint", "Mercator_1SP", zeros, false, merc, 1, {{8, 0}, {11, 1}}},
        {"the same with the hint", "Mercator_1SP", zeros, true, pseudo, 1, {{8, 0}}},
        {"3 degrees, no hint", "Mercator_1SP", three, false, merc, 1, {{8, 3 * deg}}},
        {"3 degrees with the hint", "Mercator_1SP", three, true, merc, 1, {{8, 3 * deg}}},
        {"Albers centre only", "Albers_Conic_Equal_Area", centre_only, false, albers, 0,
         {{7, 23 * deg}, {8, -96 * deg}, {12, 29.5 * deg}, {13, 45.5 * deg}}},
        {"Albers ordinary names only", "Albers_Conic_Equal_Area", kTwoParallels, false, albers, 0,
         {{7, 23 * deg}, {8, -96 * deg}}},
        {"Albers both: the ordinary names win", "Albers_Conic_Equal_Area", both, false, albers, 0,
         {{7, 40 * deg}, {8, -100 * deg}}},
        {"polar origin at -90 with a scale factor", "Polar_Stereographic",
         R"(PARAMETER["latitude_of_origin",-90],PARAMETER["central_meridian",0],PARAMETER["scale_factor",0.994])",
         false, polar, 1, {{7, -90 * deg}, {11, 0.994}}},
        {"polar origin -71 without a scale factor", "Polar_Stereographic",
         R"(PARAMETER["latitude_of_origin",-71],PARAMETER["central_meridian",0],PARAMETER["false_easting",0])", false,
         polar, 2, {{7, -90 * deg}, {12, -71 * deg}, {11, 1}}},
        {"polar standard_parallel_1", "Polar_Stereographic",
         R"(PARAMETER["latitude_of_origin",90],PARAMETER["standard_parallel_1",70],PARAMETER["central_meridian",-45])",
         false, polar, 2, {{7, 90 * deg}, {8, -45 * deg}, {12, 70 * deg}}},
    };
    for (const mended_rule& r : rows) {
        SCOPED_TRACE(r.what);
        const auto p = Make(r.method, r.parameters, unit_of_measure::degree(), unit_of_measure::meter(), r.hint);
        // A null result ends the whole test, so the rows after it are not run.
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(dynamic_type(*p), r.type);
        EXPECT_EQ(p->variant(), r.variant);
        // A fixed tolerance is enough because the expected values here are radians and scale
        // factors, with no large false origins among them.
        for (const auto& [id, expected] : r.expected)
            EXPECT_NEAR(Value(*p, id), expected, 1e-12) << "parameter " << id;
    }
}

// The point of EPSG:5070 at its origin comes out at its false origin.
TEST(ProjectionFactory, AlbersCentreIsTheOrigin) {
    // The origin appears under the center names only. If they went unread, it would fall back to
    // 0, 0 and the point below would land far from zero.
    const std::string conus =
        R"(PARAMETER["latitude_of_center",23],PARAMETER["longitude_of_center",-96],PARAMETER["standard_parallel_1",29.5],)"
        R"(PARAMETER["standard_parallel_2",45.5],PARAMETER["false_easting",0],PARAMETER["false_northing",0])";
    // Called directly because Make is tied to WGS 84, while this CRS is on GRS 1980.
    const auto p = make_map_projection(datum_ellipsoid::grs_1980(), "Albers_Conic_Equal_Area", Parameters(conus),
                                       unit_of_measure::degree(), unit_of_measure::meter(), unit_of_measure::unity());
    Orv::vertex<double> out{};
    // The projection's own origin, longitude first. As the false origin is 0, 0, both coordinates
    // must vanish.
    p->apply(out, {-96 * deg, 23 * deg, 0});
    EXPECT_NEAR(out.x, 0.0, 1e-6);
    EXPECT_NEAR(out.y, 0.0, 1e-6);
}

// EPSG 9808: westing and southing from the definition's false origin.
TEST(ProjectionFactory, SouthOrientatedGivesWestingAndSouthing) {
    // The false origin is zero, so the two classes should differ by sign alone.
    const std::string lo29 = R"(PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",29],)"
                             R"(PARAMETER["scale_factor",1],PARAMETER["false_easting",0],PARAMETER["false_northing",0])";
    const auto south = Make("Transverse_Mercator_South_Orientated", lo29);
    const auto plain = Make("Transverse_Mercator", lo29);
    // One degree east of the central meridian and 26 degrees south of the equator.
    const Orv::vertex<double> g{30 * deg, -26 * deg, 0};
    Orv::vertex<double> ws{}, en{};
    south->apply(ws, g);
    plain->apply(en, g);
    EXPECT_EQ(south->method_code(), 9808);
    // Westing is the negated easting and southing the negated northing. This compares the two
    // classes with each other; the sign checks below fix the direction.
    EXPECT_NEAR(ws.x, -en.x, 1e-9);
    EXPECT_NEAR(ws.y, -en.y, 1e-9);
    EXPECT_LT(ws.x, 0.0) << "east of the central meridian is a negative westing";
    EXPECT_GT(ws.y, 0.0) << "south of the equator is a positive southing";
}

// Read, written by the WKT writer and read again: the definition's false
// origin, not the negated one the class holds, goes through the text.
TEST(ProjectionFactory, SouthOrientatedFalseOriginSurvivesWriteAndRead) {
    // The false origin must not be zero here: a sign lost on the way would not show in a zero.
    const std::string definition =
        R"(PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",21],PARAMETER["scale_factor",1],)"
        R"(PARAMETER["false_easting",100000],PARAMETER["false_northing",2000000])";
    const auto first = Make("Transverse_Mercator_South_Orientated", definition);
    ASSERT_NE(first, nullptr);
    const wkt::wkt_writer writer(0);
    // write_projection fills a node that the caller supplies, so the PROJCS node is made first and
    // the method and parameters are looked up among its children afterwards.
    wkt_object written;
    written.set_keyword("PROJCS");
    ASSERT_TRUE(writer.write_projection(*first, written, true));
    const wkt_object* method = written.child("PROJECTION");
    ASSERT_NE(method, nullptr);
    const wkt_parameter_list again(written.children());
    // The text must say 100000 although the class holds -100000. Were the held value written, the
    // next read would negate it again and end with the wrong sign.
    EXPECT_NEAR(again.get("false_easting").value_in(unit_of_measure::meter(), unit_of_measure::meter()), 100000, 1e-6)
        << written.to_string();
    EXPECT_NEAR(again.get("false_northing").value_in(unit_of_measure::meter(), unit_of_measure::meter()), 2000000,
                1e-6);
    // Uses the method name as written, not the one this test began with, so the writer's name has
    // to be one that the factory knows.
    const auto second = make_map_projection(datum_ellipsoid::wgs_84(), method->name(), again,
                                            unit_of_measure::degree(), unit_of_measure::meter(),
                                            unit_of_measure::unity());
    ASSERT_NE(second, nullptr) << written.to_string();
    EXPECT_EQ(dynamic_type(*second), typeid(transverse_mercator_south));
    // Compares the held values, so 9 and 10 are the negated false origin on both sides, and 27
    // shows that the orientation came through.
    for (const int id : {7, 8, 9, 10, 11, 27}) EXPECT_NEAR(Value(*second, id), Value(*first, id), 1e-9) << id;
    Orv::vertex<double> a{}, b{};
    first->apply(a, {22 * deg, -30 * deg, 0});
    second->apply(b, {22 * deg, -30 * deg, 0});
    EXPECT_NEAR(a.x, b.x, 1e-6);
    EXPECT_NEAR(a.y, b.y, 1e-6);
    Orv::vertex<double> plain{};
    // The same definition as a plain Transverse Mercator gives the ordinary easting and northing
    // from which the next two checks derive westing and southing.
    Make("Transverse_Mercator", definition)->apply(plain, {22 * deg, -30 * deg, 0});
    // Taking the false easting off plain.x leaves the true easting E', which is then subtracted
    // from the same false easting. With E' = 96000, for example, plain.x is 196000 and the westing
    // 4000.
    EXPECT_NEAR(a.x, 100000 - (plain.x - 100000), 1e-6) << "W = FE - E'";
    // The same for the northing. South of the equator N' is negative, so the southing comes out
    // above 2000000.
    EXPECT_NEAR(a.y, 2000000 - (plain.y - 2000000), 1e-6) << "S = FN - N'";
}

}  // namespace

namespace {

// Texts that earlier writers stored (the class's own method names, variant
// B's standard_parallel_1) still read, and are written again under names
// that other readers take for the same projection; what is written reads
// back as the same projection, to the nanometre.
TEST(ProjectionFactory, StoredFormsAreWrittenInNamesOtherReadersTake) {
    // Begins with a comma so that it can be appended to kTwoParallels. It is the same factor that
    // the "K implied" row expects to see written when the text gives none.
    const std::string michigan_scale = R"(,PARAMETER["scale_factor",1.0000382])";
    // The first four fields are a stored text and the method name expected in its place. The Swiss
    // row shows that values may change as well: the azimuth of 53.3158 in kHotine does not count
    // for that method, and 90 is written for both angles.
    const struct {
        const char* what;
        const char* method;
        std::string parameters;
        // Compared character by character, so blanks and underscores matter here, although the
        // factory ignores the difference when it reads.
        const char* written_method;
        // Only the listed parameters are checked; an empty list leaves the method name, the
        // variant and the coordinates as the test.
        std::vector<std::pair<const char*, double>> written;  // parameter, value as written
    } rows[] = {
        {"polar stereographic B", "Polar Stereographic (Variant B)",
         R"(PARAMETER["standard_parallel_1",-71],PARAMETER["central_meridian",20],PARAMETER["false_easting",7])",
         "Polar Stereographic (Variant B)", {{"latitude_of_standard_parallel", -71}, {"longitude_of_origin", 20}}},
        {"Swiss", "Swiss Oblique Cylindrical", kHotine, "Hotine_Oblique_Mercator_Azimuth_Center",
         {{"azimuth", 90}, {"rectified_grid_angle", 90}, {"latitude_of_center", 4}}},
        {"Hotine B", "Oblique Mercator", kHotine + R"(,PARAMETER["rectified_grid_angle",-36.8])",
         "Hotine_Oblique_Mercator_Azimuth_Center", {{"azimuth", 53.3158}, {"rectified_grid_angle", -36.8}}},
        {"Michigan with K given", "Lambert Conformal Conic 2SP Michigan", kTwoParallels + michigan_scale,
         "Lambert_Conformal_Conic", {{"scale_factor", 1.0000382}, {"standard_parallel_2", 45.5}}},
        {"Michigan with K implied", "Lambert Conformal Conic 2SP Michigan", kTwoParallels, "Lambert_Conformal_Conic",
         {{"scale_factor", 1.0000382}}},
        {"ESRI's scaled two-parallel Lambert", "Lambert_Conformal_Conic",
         kTwoParallels + R"(,PARAMETER["scale_factor",0.9999])", "Lambert_Conformal_Conic", {{"scale_factor", 0.9999}}},
        {"unscaled two-parallel Lambert", "Lambert_Conformal_Conic", kTwoParallels, "Lambert Conformal Conic 2SP", {}},
        {"Hotine A", "Hotine_Oblique_Mercator", kHotine, "Hotine Oblique Mercator", {{"azimuth", 53.3158}}},
    };
    const wkt::wkt_writer writer(0);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto stored = Make(row.method, row.parameters);
        ASSERT_NE(stored, nullptr);
        wkt_object written;
        written.set_keyword("PROJCS");
        ASSERT_TRUE(writer.write_projection(*stored, written, true));
        const wkt_object* method = written.child("PROJECTION");
        ASSERT_NE(method, nullptr);
        EXPECT_EQ(method->name(), row.written_method) << written.to_string();
        const wkt_parameter_list again(written.children());
        for (const auto& [name, value] : row.written) {
            // Looked up first, so that a parameter the writer left out is reported as absent and
            // not as a wrong value.
            ASSERT_NE(again.find(name), again.end()) << name << " in " << written.to_string();
            // Compares the number in the text itself, without unit conversion: angles are
            // therefore in degrees, such as -71, and not in radians.
            EXPECT_NEAR(Orv::string_to_double(again.get(name).value, 0.0), value, 1e-12) << name;
        }
        // Builds from nothing but the written text, on the same ellipsoid and with the same units
        // that Make used for the stored one.
        const auto back = make_map_projection(datum_ellipsoid::wgs_84(), method->name(), again,
                                              unit_of_measure::degree(), unit_of_measure::meter(),
                                              unit_of_measure::unity());
        ASSERT_NE(back, nullptr) << written.to_string();
        // The variant is compared and not the class, because a form may return under a more
        // general name: the Michigan Lambert is written as Lambert_Conformal_Conic. A Swiss text
        // written as Hotine with both angles at 90 has to come back as the Swiss variant.
        EXPECT_EQ(back->variant(), stored->variant());
        // Around the origin, inside the hemisphere of a polar one.
        const double lon0 = stored->origin().longitude, lat0 = stored->origin().latitude;
        // Offsets from the origin in degrees, longitude first. They are uneven and go to both
        // sides, so that a changed angle, scale or false origin shows. The first pair names the
        // type that the bare braces after it take.
        for (const auto& [dlon, dlat] : {std::pair{0.0, 0.0}, {3.0, 2.0}, {-4.0, -5.0}, {7.0, 6.0}}) {
            // Keeps the points off the poles and within the range of latitudes. For the polar row
            // with its origin at -90, the offsets 0, 2 and -5 all end at -85, while 6 gives -84.
            const double lat = std::clamp(lat0 + dlat * deg, -85 * deg, 85 * deg);
            Orv::vertex<double> a{}, b{};
            stored->apply(a, {lon0 + dlon * deg, lat, 0});
            back->apply(b, {lon0 + dlon * deg, lat, 0});
            // A nanometre leaves room for rounding only, so the writer has to give the parameters
            // with nearly all the digits of a double.
            EXPECT_NEAR(a.x, b.x, 1e-9) << dlon << " " << dlat;
            EXPECT_NEAR(a.y, b.y, 1e-9) << dlon << " " << dlat;
        }
    }
}

}  // namespace
