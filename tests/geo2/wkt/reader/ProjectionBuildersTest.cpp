/*
 * Checks how a map projection is chosen and read from the children of a PROJCS node.
 * make_map_projection and map_projection_class pick a class from the method name, the parameters
 * and a web Mercator hint, and read_map_projection works on the children and adds the name, the
 * authority and the units. The hint matters because EPSG 3857 and EPSG 3395 can carry the same
 * method and parameters. The tests parse WKT texts and keep each tree alive while its children are
 * in use.
 */
#include <gtest/gtest.h>

#include <string>

#include "geo2/items/DatumEllipsoid.h"
#include "geo2/projections/HotineObliqueMercator.h"
#include "geo2/projections/LambertAzimuthalEqualArea.h"
#include "geo2/projections/LambertConicConformal.h"
#include "geo2/projections/MapProjection.h"
#include "geo2/projections/Mercator.h"
#include "geo2/projections/AmericanPolyconic.h"
#include "geo2/projections/Stereographic.h"
#include "geo2/projections/TransverseMercator.h"
#include "geo2/wkt/ProjectionFactory.h"
#include "geo2/wkt/WktObject.h"
#include "geo2/wkt/reader/WktReader.h"

namespace {

using namespace Orv::geo2;
using namespace Orv::geo2::wkt;

// Written by `projinfo -o WKT1_GDAL --single-line` (PROJ 9).
const char* const kEpsg3857 =
    R"(PROJCS["WGS 84 / Pseudo-Mercator",GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4326"]],PROJECTION["Mercator_1SP"],PARAMETER["central_meridian",0],PARAMETER["scale_factor",1],PARAMETER["false_easting",0],PARAMETER["false_northing",0],UNIT["metre",1,AUTHORITY["EPSG","9001"]],AXIS["Easting",EAST],AXIS["Northing",NORTH],EXTENSION["PROJ4","+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +k=1 +units=m +nadgrids=@null +wktext +no_defs"],AUTHORITY["EPSG","3857"]])";
// Its PROJECTION and PARAMETER nodes equal those of kEpsg3857, so they cannot tell the two apart.
// The digits 3395 occur only once in the text, in the last AUTHORITY, which lets Replace change
// the code with a short search string.
const char* const kEpsg3395 =
    R"(PROJCS["WGS 84 / World Mercator",GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4326"]],PROJECTION["Mercator_1SP"],PARAMETER["central_meridian",0],PARAMETER["scale_factor",1],PARAMETER["false_easting",0],PARAMETER["false_northing",0],UNIT["metre",1,AUTHORITY["EPSG","9001"]],AXIS["Easting",EAST],AXIS["Northing",NORTH],AUTHORITY["EPSG","3395"]])";

// Returns a reference into its argument, so the tree has to be a named object that outlives the
// result. A root container must hold at least one child before front() is called.
const wkt_object& Top(const wkt_object& tree) { return tree.is_root() ? tree.children().front() : tree; }

// The class the factory chose for p, in the factory's names.
std::string ClassName(const map_projection& p) {
    if (typeid(p) == typeid(pseudo_mercator)) return "pseudo_mercator";
    // Variants count from 1, so variant 1 gives mercator_a and variant 2 gives mercator_b.
    if (typeid(p) == typeid(mercator)) return std::string("mercator_") + char('a' + p.variant() - 1);
    // This text depends on the compiler, so it serves only to make a failed comparison readable.
    return typeid(p).name();
}

// Changes the first match only, and returns the text unchanged when there is none. A search string
// that does not fit would go unnoticed here, which is why the hint test checks its edited texts at
// the end.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The parameter list is empty, so the name alone decides. A fragment such as Lambert or a longer
// word such as laea2 finds nothing, and a name that finds nothing gives a null pointer, not a
// default projection.
TEST(MakeMapProjection, ClassTestsOnTheNormalisedName) {
    const wkt_parameter_list none;
    struct Row {
        const char* method;
        const std::type_info* type;  // null: no projection
    };
    const Row rows[] = {
        {"Transverse_Mercator", &typeid(transverse_mercator)},
        {"laea", &typeid(lambert_azimuthal_equal_area)},
        {"LAEA", &typeid(lambert_azimuthal_equal_area)},  // lower-cased first
        {"Polyconic", &typeid(american_polyconic)},
        {"Lambert_Conformal_Conic_2SP", &typeid(lambert_conic_conformal_2sp)},
        {"Hotine_Oblique_Mercator_Azimuth_Center", &typeid(hotine_oblique_mercator)},
        {"Mercator (variant B)", &typeid(mercator)},
        {"Popular Visualisation Pseudo Mercator", &typeid(pseudo_mercator)},
        {"Polar_Stereographic", &typeid(polar_stereographic)},
        {"Gauss_Kruger", &typeid(transverse_mercator)},
        {"Lambert", nullptr},
        {"Azimuthal_Made_Up", nullptr},
        {"laea2", nullptr},
        {"", nullptr},
    };
    for (const Row& r : rows) {
        const auto p = make_map_projection(ellipsoid(6378137.0, 298.257223563), r.method, none,
                                           unit_of_measure::degree(), unit_of_measure::meter(),
                                           unit_of_measure::unity());
        EXPECT_EQ(p != nullptr, r.type != nullptr) << r.method;
        if (p) {
            // typeid evaluates its operand for a polymorphic class, so it is given a plain
            // reference and not an expression that calls the pointer's operator.
            const map_projection& made = *p;
            EXPECT_EQ(typeid(made), *r.type) << r.method;
            EXPECT_EQ(p->ellipsoid().a(), 6378137.0) << r.method;
        }
    }
}

// The class pseudo_mercator needs both a fitting parameter list and the hint. The same three zeros
// give mercator_a without the hint and pseudo_mercator with it. The second list, with
// latitude_of_origin and no false easting or northing, stays mercator_a although the hint is true.
TEST(MakeMapProjection, SphericalMercatorShapeNeedsTheHint) {
    // Only the children are used, so the keyword X has no meaning.
    const wkt_object zeros(
        R"(X[PARAMETER["central_meridian",0],PARAMETER["false_easting",0],PARAMETER["false_northing",0]])");
    const wkt_parameter_list p(Top(zeros).children());
    EXPECT_EQ(map_projection_class("Mercator_1SP", p, unit_of_measure::degree(), false), "mercator_a") << "World Mercator keeps its ellipsoid";
    EXPECT_EQ(map_projection_class("Mercator_1SP", p, unit_of_measure::degree(), true), "pseudo_mercator");
    const wkt_object origin(R"(X[PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",0]])");
    EXPECT_EQ(map_projection_class("Mercator_1SP", wkt_parameter_list(Top(origin).children()), unit_of_measure::degree(), true), "mercator_a");
}

// The hint can come from the EXTENSION, whose PROJ string has equal a and b, or from an AUTHORITY
// such as EPSG 3857, EPSG 3785 or ESRI 102100. Either one alone is enough.
TEST(ReadMapProjection, WebMercatorHintFromProjWkt) {
    struct Row {
        const char* what;
        std::string text;
        bool hint;
    };
    // The search text ends in two brackets, one for AUTHORITY and one for PROJCS, so the
    // replacement puts one back to keep the node closed.
    const std::string extension_only = Replace(kEpsg3857, R"(,AUTHORITY["EPSG","3857"]])", "]");
    // With b unequal to a the PROJ string describes an ellipsoid, so it gives no hint and only the
    // AUTHORITY is left to do so.
    const std::string authority_only =
        Replace(kEpsg3857, R"(+a=6378137 +b=6378137)", "+a=6378137 +b=6356752.314245");
    const Row rows[] = {
        {"EPSG:3857", kEpsg3857, true},
        {"EPSG:3857, its EXTENSION alone", extension_only, true},
        {"EPSG:3857, its AUTHORITY alone", authority_only, true},
        {"EPSG:3395", kEpsg3395, false},
        {"ESRI 102100", Replace(kEpsg3395, R"(AUTHORITY["EPSG","3395"])", R"(AUTHORITY["ESRI","102100"])"), true},
        {"EPSG 3785", Replace(kEpsg3395, "3395", "3785"), true},
    };
    for (const Row& r : rows) {
        const wkt_object tree(r.text);
        const wkt_object& projcs = Top(tree);
        ASSERT_TRUE(projcs.keyword_is("PROJCS")) << r.what;
        EXPECT_EQ(has_web_mercator_hint(projcs.children()), r.hint) << r.what;
        wkt_reader reader;
        const auto p = reader.read_map_projection(projcs.children(), datum_ellipsoid::wgs_84(),
                                                  unit_of_measure::degree());
        ASSERT_NE(p, nullptr) << r.what;
        // Ties the hint to its effect: the reader has to reach the same answer from the same
        // children.
        EXPECT_EQ(ClassName(*p), r.hint ? "pseudo_mercator" : "mercator_a") << r.what;
        EXPECT_EQ(p->name(), "Mercator_1SP");
    }
    // Replace is silent on a miss, so these checks prove that the source text has an EXTENSION and
    // that both edits took place.
    ASSERT_NE(std::string(kEpsg3857).find("EXTENSION"), std::string::npos);
    EXPECT_EQ(extension_only.find(R"("3857")"), std::string::npos);
    EXPECT_EQ(authority_only.find("+b=6378137 "), std::string::npos);
}

// Whichever of PROJECTION and PROJECTION_NAME comes first gives the name and the authority code.
// The linear unit comes from the UNIT child, or is the meter when there is none.
TEST(ReadMapProjection, NameAuthorityAndUnit) {
    struct Row {
        const char* what;
        const char* children;
        const char* name;
        // A negative code means that the row expects nothing of the authority code.
        std::int32_t code;
        const char* linear_unit;
    };
    const Row rows[] = {
        {"PROJECTION first",
         R"(PROJECTION["Transverse_Mercator",AUTHORITY["EPSG","9807"]],PROJECTION_NAME["UTM 31N",AUTHORITY["EPSG","16031"]],PARAMETER["central_meridian",3],UNIT["US survey foot",0.304800609601219])",
         "Transverse_Mercator", 9807, "US survey foot"},
        {"PROJECTION_NAME first",
         R"(PROJECTION_NAME["UTM 31N",AUTHORITY["EPSG","16031"]],PROJECTION["Transverse_Mercator",AUTHORITY["EPSG","9807"]],PARAMETER["central_meridian",3])",
         "UTM 31N", 16031, "meter"},
        {"no UNIT", R"(PROJECTION["Cassini_Soldner"],PARAMETER["central_meridian",3])", "Cassini_Soldner", -1,
         "meter"},
        {"a unit known by its factor only",
         R"(PROJECTION["Cassini_Soldner"],PARAMETER["central_meridian",3],UNIT["chain",20.1168])",
         "Cassini_Soldner", -1, "chain"},
    };
    for (const Row& r : rows) {
        const wkt_object tree(std::string("PROJCS[\"p\",") + r.children + "]");
        wkt_reader reader;
        // No text in the table mentions grad, so finding it afterwards proves that the angular
        // unit comes from this argument.
        const auto p =
            reader.read_map_projection(Top(tree).children(), datum_ellipsoid::wgs_84(), unit_of_measure::grad());
        ASSERT_NE(p, nullptr) << r.what;
        EXPECT_EQ(p->name(), r.name) << r.what;
        if (r.code >= 0) {
            EXPECT_EQ(p->authority_code(), r.code) << r.what;
        }
        EXPECT_EQ(p->linear_unit().name(), r.linear_unit) << r.what;
        EXPECT_EQ(p->linear_unit().type(), 1) << r.what;
        EXPECT_EQ(p->angular_unit().name(), "grad") << r.what;
        EXPECT_EQ(p->scale_unit().name(), "unity") << r.what;
        EXPECT_EQ(reader.message, "") << r.what;
    }
}

// The message stays empty when there is nothing to build from: no parameters, no PROJECTION, or
// one without a name. Once there is a method to try, a failure says why. The first UNIT counts, so
// a degree there is refused even though a metre follows, and unity is refused although its factor
// of 1 equals that of the metre.
TEST(ReadMapProjection, NoneAndTheMessage) {
    struct Row {
        const char* children;
        const char* message;
    };
    const Row rows[] = {
        {R"(PROJECTION["Transverse_Mercator"])", ""},  // no parameters
        {R"(PARAMETER["central_meridian",3])", ""},    // no PROJECTION
        {R"(PROJECTION[],PARAMETER["central_meridian",3])", ""},
        {R"(PROJECTION["Made_Up"],PARAMETER["central_meridian",3])", "Map projection could not be created."},
        // An angle where the grid's length unit belongs (a PROJCS whose
        // GEOGCS closed early, so its degree unit became the PROJCS's first).
        {R"(PROJECTION["Cassini_Soldner"],PARAMETER["central_meridian",3],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],UNIT["metre",1])",
         "Projection unit \"degree\" is not a length unit. Map projection could not be created."},
        {R"(PROJECTION["Cassini_Soldner"],PARAMETER["central_meridian",3],UNIT["unity",1,AUTHORITY["EPSG","9201"]])",
         "Projection unit \"unity\" is not a length unit. Map projection could not be created."},
    };
    for (const Row& r : rows) {
        const wkt_object tree(std::string("PROJCS[\"p\",") + r.children + "]");
        wkt_reader reader;
        EXPECT_EQ(
            reader.read_map_projection(Top(tree).children(), datum_ellipsoid::wgs_84(), unit_of_measure::degree()),
            nullptr)
            << r.children;
        EXPECT_EQ(reader.message, r.message) << r.children;
    }
}

}  // namespace
