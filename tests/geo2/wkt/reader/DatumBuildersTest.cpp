/*
 * Feeds short WKT 1 texts to wkt_reader's methods for spheroids, datums, geographic systems and
 * engineering grids, and checks the objects they fill. Each method returns a bool and writes its
 * result through reference arguments; a failure also leaves its reason in the reader's `message`.
 * Reading a GEOGCS or DATUM has a further output, a unique_ptr slot that receives the
 * transformation found in the DATUM, or null. Several tests are tables of rows run through both
 * tree types, wkt_object and const_wkt_object, so the two must give the same results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "geo2/datums/GeodeticDatum.h"
#include "geo2/items/DatumEllipsoid.h"
#include "geo2/operations/LocalGrid.h"
#include "geo2/operations/TransformationGrid.h"
#include "geo2/operations/TransformationMatrix.h"
#include "geo2/wkt/ConstWktObject.h"
#include "geo2/wkt/reader/WktReader.h"

namespace {

using namespace Orv::geo2;
using namespace Orv::geo2::wkt;
using Orv::vertex;

// Metres in a US survey foot, about 0.3048006096. The texts below write it rounded to 15 decimals,
// which the tolerances absorb.
constexpr double us_foot = 1200.0 / 3937.0;

// Goes through the geodetic_item base, which holds the name of the GEOGCS; the inner DATUM's name
// is reached by `datum.datum().name()`. The reference is valid only while `d` lives.
const std::string& item_name(const geodetic_datum& d) { return static_cast<const geodetic_item&>(d).name(); }

TEST(ReadSpheroid, InverseFlatteningOrSemiMinorAxisAndTheUnit) {
    struct Row {
        const char* name;
        const char* text;
        // `a` is in metres whatever unit the text uses. An `inverse_flattening` of 0 means the
        // loop does not compare it.
        double a, inverse_flattening;
        const char* unit;
        // A default authority() is expected where the text has no AUTHORITY.
        authority a_uthority;
    };
    const ellipsoid grs80(6378137.0, 298.257222101);
    const Row rows[] = {
        {"inverse flattening", R"(SPHEROID["GRS 1980",6378137,298.257222101,AUTHORITY["EPSG","7019"]])", 6378137.0,
         298.257222101, "meter", authority("EPSG", 7019)},
        {"semi-minor axis", R"(SPHEROID["GRS 1980",6378137,6356752.314140356])", 6378137.0, 298.257222101, "meter",
         authority()},
        {"US survey feet, both axes", R"(SPHEROID["Clarke 1866 ft",20925832.16,20854892.01,UNIT["US survey foot",0.304800609601219]])",
         20925832.16 * us_foot, 0, "US survey foot", authority()},
        {"US survey feet, 1/f unscaled", R"(SPHEROID["c",20925832.16,294.978698214,UNIT["US survey foot",0.304800609601219]])",
         20925832.16 * us_foot, 294.978698214, "US survey foot", authority()},
        {"sphere", R"(SPHEROID["s",6371000,0])", 6371000.0, 0, "meter", authority()},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Passes 0 and 1 hand over the root of each tree type. Pass 2 hands over the root's first
        // child, the SPHEROID node itself, so the reader must accept both the holder and the node.
        for (int tree = 0; tree < 3; ++tree) {
            wkt_reader reader;
            // Starts from a filled ellipsoid, so that a field the reader forgets to overwrite
            // shows up as a leftover WGS 84 value.
            datum_ellipsoid e = datum_ellipsoid::wgs_84();
            const std::string text = tree == 2 ? std::string(r.text) : r.text;
            // The parsed tree is a temporary that is gone after this statement, so the checks
            // below also need `e` to stand on its own.
            const bool ok = tree == 0   ? reader.read_spheroid(wkt_object(text), e)
                            : tree == 1 ? reader.read_spheroid(const_wkt_object(text), e)
                                        : reader.read_spheroid(wkt_object(text).children().front(), e);
            ASSERT_TRUE(ok);
            EXPECT_NEAR(e.a(), r.a, 1e-9 * r.a);
            // Skipped for the sphere and for the row giving both axes in feet. The latter's second
            // axis is checked after the loop.
            if (r.inverse_flattening != 0) {
                EXPECT_NEAR(e.inverse_flattening(), r.inverse_flattening, 1e-9 * r.inverse_flattening);
            }
            EXPECT_EQ(e.unit().name(), r.unit);
            EXPECT_EQ(e.item_authority(), r.a_uthority) << "not the EPSG 7030 of the default";
        }
    }
    // The two forms of GRS 1980 give the same shape.
    wkt_reader reader;
    datum_ellipsoid by_axes, by_flattening;
    // The row numbers here and below depend on the table's order: 1 is the semi-minor axis form, 0
    // the inverse flattening form and 2 the one with both axes in feet. Keep them in step when
    // adding rows.
    ASSERT_TRUE(reader.read_spheroid(wkt_object(rows[1].text), by_axes));
    ASSERT_TRUE(reader.read_spheroid(wkt_object(rows[0].text), by_flattening));
    // Only one of the two texts has an AUTHORITY, and the next line compares against another name,
    // so this equality must depend on neither.
    EXPECT_TRUE(by_axes == by_flattening);
    EXPECT_TRUE(by_axes == datum_ellipsoid("x", grs80));
    // Feet: b is the second value scaled too.
    datum_ellipsoid feet;
    ASSERT_TRUE(reader.read_spheroid(wkt_object(rows[2].text), feet));
    // 20854892.01 survey feet are about 6356583.8 metres.
    EXPECT_NEAR(feet.b(), 20854892.01 * us_foot, 1e-6);
}

// Messages are compared in full, so changing a word in the reader breaks a row here. The "inner"
// rows put the fault in a nested node and call the reader of an outer one, which must fail too and
// pass on the inner message. The CONCAT_MT row expects two messages joined without a space.
TEST(DatumBuilders, FailureMessages) {
    struct Row {
        const char* name;
        const char* text;
        int reader;  // 0 GEOGCS, 1 DATUM, 2 SPHEROID, 3 engineering grid
        const char* message;
    };
    const Row rows[] = {
        {"GEOGCS of DATUM", R"(DATUM["d"])", 0, "Not of type geog_cs."},
        {"DATUM of GEOGCS", R"(GEOGCS["g"])", 1, "Not of type datum."},
        {"SPHEROID of DATUM", R"(DATUM["d"])", 2, "Not of type ellipsoid."},
        {"two values", R"(SPHEROID["e",6378137])", 2, "Not enough parameters in ellipsoid."},
        {"inner SPHEROID", R"(GEOGCS["g",DATUM["d",SPHEROID["e",1]]])", 0, "Not enough parameters in ellipsoid."},
        {"inner PRIMEM", R"(GEOGCS["g",PRIMEM["Greenwich"]])", 0, "Not enough parameters in meridian."},
        {"a length for the angles", R"(GEOGCS["g",UNIT["meter",1,AUTHORITY["EPSG","9001"]]])", 0,
         "Geographic CRS unit \"meter\" is not an angle unit."},
        {"inner TOWGS84", R"(DATUM["d",TOWGS84[1,2,3]])", 1,
         "Construction of matrix transformation from towgs84 failed."},
        {"inner CONCAT_MT", R"(DATUM["d",CONCAT_MT[PARAM_MT["grid_shift"]]])", 1,
         "Grid shift was present, but could not be created.Construction of grid transformation failed."},
        {"not engineering", R"(PARAM_MT["Engineering",PARAMETER["x_local",1],PARAMETER["y_local",2]])", 3,
         "Not of type param_mt and name of engineering grid."},
        {"not PARAM_MT", R"(DATUM["engineering"])", 3, "Not of type param_mt and name of engineering grid."},
        {"one parameter", R"(PARAM_MT["engineering",PARAMETER["x_local",1]])", 3,
         "Not enough parameters in engineering grid."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A new reader for each row keeps one row's message out of the next.
        wkt_reader reader;
        const wkt_object tree(r.text);
        // The reader gets the first child, the node written in the text, and not the root that
        // holds it. This is a reference into `tree`, which must stay alive through the switch.
        const wkt_object& node = tree.children().front();
        geodetic_datum datum;
        unit_of_measure unit;
        datum_ellipsoid e;
        engineering_grid grid;
        std::unique_ptr<transformation> slot;
        bool ok = true;
        switch (r.reader) {
            case 0: ok = reader.read_geographic_datum(node, datum, unit, slot); break;
            case 1: ok = reader.read_datum(node, datum, slot); break;
            case 2: ok = reader.read_spheroid(node, e); break;
            default: ok = reader.read_engineering_grid(node, grid); break;
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(reader.message, r.message);
        // Matters for cases 0 and 1, which are given the slot: a failed TOWGS84 or CONCAT_MT must
        // not leave a half-built transformation behind. The other readers never receive it.
        EXPECT_EQ(slot, nullptr);
    }
}

// The GEOGCS and its DATUM each have a name and an authority, and the test checks that they are
// not mixed up. The text also pairs a grad unit with a PRIMEM in degrees: read as grads,
// 2.33722917 would give about 0.0367131 radians instead of 0.0407923.
TEST(ReadGeographicDatum, NamesUnitsMeridianAndEllipsoid) {
    // The raw strings need the x delimiter because the names end in a parenthesis followed by a
    // quote, which would close a plain raw string early.
    const std::string text =
        R"x(GEOGCS["NTF (Paris)",DATUM["Nouvelle_Triangulation_Francaise_Paris",)x"
        R"x(SPHEROID["Clarke 1880 (IGN)",6378249.2,293.466021293627,AUTHORITY["EPSG","7011"]],)x"
        R"(AUTHORITY["EPSG","6807"]],PRIMEM["Paris",2.33722917,AUTHORITY["EPSG","8903"]],)"
        R"(UNIT["grad",0.01570796326794897,AUTHORITY["EPSG","9105"]],AUTHORITY["EPSG","4807"]])";
    for (int tree = 0; tree < 2; ++tree) {
        SCOPED_TRACE(tree);
        wkt_reader reader;
        geodetic_datum datum;
        unit_of_measure unit;
        std::unique_ptr<transformation> slot;
        const bool ok = tree == 0 ? reader.read_geographic_datum(wkt_object(text), datum, unit, slot)
                                  : reader.read_geographic_datum(const_wkt_object(text), datum, unit, slot);
        ASSERT_TRUE(ok) << reader.message;
        // The outer name and authority 4807 belong to the GEOGCS; the next checks find the DATUM's
        // own name and 6807 one level down.
        EXPECT_EQ(item_name(datum), "NTF (Paris)");
        EXPECT_EQ(static_cast<const geodetic_item&>(datum).item_authority(), authority("EPSG", 4807));
        EXPECT_EQ(datum.datum().name(), "Nouvelle_Triangulation_Francaise_Paris");
        EXPECT_EQ(datum.datum().item_authority(), authority("EPSG", 6807));
        EXPECT_EQ(datum.ellipsoid().name(), "Clarke 1880 (IGN)");
        // Compared exactly: a value in metres must come through without any scaling or rounding.
        EXPECT_EQ(datum.ellipsoid().a(), 6378249.2);
        // The angle unit is returned twice, in the caller's argument and inside the datum, and
        // both must agree.
        EXPECT_EQ(unit.name(), "grad");
        EXPECT_EQ(datum.unit().name(), "grad");
        // The PRIMEM value is in degrees, not in the GEOGCS's grads.
        EXPECT_NEAR(datum.meridian().longitude(), 2.33722917 * M_PI / 180.0, 1e-15);
        EXPECT_EQ(datum.meridian().item_authority(), authority("EPSG", 8903));
        // The DATUM has neither TOWGS84 nor CONCAT_MT, so there is no transformation to return.
        EXPECT_EQ(slot, nullptr);
    }
}

TEST(ReadGeographicDatum, DefaultsWhenChildrenAreMissing) {
    {
        // No UNIT: degree, whatever the caller passed.
        wkt_reader reader;
        geodetic_datum datum;
        // Grad differs from the expected degree, so the check fails if the reader leaves the
        // argument alone.
        unit_of_measure unit = unit_of_measure::grad();
        std::unique_ptr<transformation> slot;
        ASSERT_TRUE(reader.read_geographic_datum(wkt_object(R"(GEOGCS["g",PRIMEM["Ferro",-17.66666666666667]])"),
                                                 datum, unit, slot));
        EXPECT_EQ(unit.name(), "degree");
        EXPECT_EQ(datum.unit().name(), "degree");
        // PRIMEM but no DATUM: the default ellipsoid, the meridian read.
        EXPECT_TRUE(datum.ellipsoid() == datum_ellipsoid::wgs_84());
        EXPECT_EQ(datum.meridian().name(), "Ferro");
        // West longitudes are negative: -17.6667 degrees is about -0.308342 radians.
        EXPECT_NEAR(datum.meridian().longitude(), -17.66666666666667 * M_PI / 180.0, 1e-15);
        EXPECT_EQ(datum.meridian().item_authority(), authority()) << "the PRIMEM has none";
    }
    {
        // An empty GEOGCS keeps the datum it was given.
        wkt_reader reader;
        // Neither part is the WGS 84 and Greenwich pair, so a reset to defaults would be noticed.
        geodetic_datum datum(datum_ellipsoid::airy_1830(), datum_meridian::paris());
        unit_of_measure unit;
        std::unique_ptr<transformation> slot;
        ASSERT_TRUE(reader.read_geographic_datum(wkt_object(R"(GEOGCS["g"])"), datum, unit, slot));
        EXPECT_TRUE(datum.ellipsoid() == datum_ellipsoid::airy_1830());
        EXPECT_EQ(datum.meridian().name(), "Paris");
    }
}

// A DATUM can carry its transformation as TOWGS84 or as CONCAT_MT, and the slot's operation type
// tells which kind was built. Each kind is read from both tree types.
TEST(ReadDatum, Towgs84AndConcatMtFillTheSlot) {
    const std::string tm = R"(PARAM_MT["Transverse_Mercator",PARAMETER["semi_major",6377563.396],)"
                           R"(PARAMETER["semi_minor",6356256.909]])";
    // The chain has three steps, a projection, the grid shift, and the same projection again. The
    // shift names one file for eastings and one for northings.
    const std::string concat = "CONCAT_MT[" + tm +
                               R"(,PARAM_MT["grid_shift",PARAMETER["easting_difference_file","OSTN15_E"],)"
                               R"(PARAMETER["northing_difference_file","OSTN15_N"]],)" +
                               tm + "]";
    struct Row {
        const char* name;
        std::string text;
        // Type 4 is expected for the seven TOWGS84 values, the case cast to transformation_matrix
        // at the end of the test. Type 6 is expected for the chain.
        std::int32_t operation_type;  // 0 for an empty slot
    };
    const Row rows[] = {
        {"TOWGS84", R"(DATUM["d",SPHEROID["Airy 1830",6377563.396,299.3249646],TOWGS84[446.448,-125.157,542.06,0.15,0.247,0.842,-20.489]])", 4},
        {"CONCAT_MT", R"(DATUM["OSGB_1936",)" + concat + "]", 6},
        {"neither", R"(DATUM["d",AUTHORITY["EPSG","6277"]])", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        for (int tree = 0; tree < 2; ++tree) {
            wkt_reader reader;
            geodetic_datum datum;
            // The slot starts filled, so the row without a transformation proves that the reader
            // clears it and does not merely leave it alone.
            std::unique_ptr<transformation> slot = std::make_unique<transformation_grid>(1);
            const bool ok = tree == 0 ? reader.read_datum(wkt_object(r.text), datum, slot)
                                      : reader.read_datum(const_wkt_object(r.text), datum, slot);
            ASSERT_TRUE(ok) << reader.message;
            if (r.operation_type == 0) {
                EXPECT_EQ(slot, nullptr) << "the slot is emptied first";
                // Goes on to the next pass, since the checks below dereference the slot.
                continue;
            }
            ASSERT_NE(slot, nullptr);
            EXPECT_EQ(slot->operation_type(), r.operation_type);
        }
    }
    wkt_reader reader;
    geodetic_datum datum;
    std::unique_ptr<transformation> slot;
    ASSERT_TRUE(reader.read_datum(wkt_object(rows[0].text), datum, slot));
    EXPECT_EQ(datum.ellipsoid().name(), "Airy 1830");
    // A cast to a reference throws if the slot holds another type, which fails the test. The
    // translations are the first three of the seven TOWGS84 values.
    EXPECT_EQ(dynamic_cast<const transformation_matrix&>(*slot).translations(),
              (vertex<double>{446.448, -125.157, 542.06}));
}

// An engineering grid can be given by one point with scales and angles, which is method 1, or by
// two points in each system, which is method 2. The table covers the first form and the text after
// the loop the second.
TEST(ReadEngineeringGrid, BothFormsAndTheScales) {
    struct Row {
        const char* name;
        const char* body;
        std::int32_t method;
        vertex<double> local_scale;
        // Expected in radians, though the texts give degrees. A `local_rotation` is expected as
        // the global azimuth, with the local azimuth left at 0.
        double local_azimuth, global_azimuth;
    };
    // Radians per degree, so that 30 * rad is about 0.523599.
    const double rad = 1.0 / 57.29577951308232;
    const Row rows[] = {
        {"scales and rotation",
         R"(PARAMETER["x_local",10],PARAMETER["y_local",20],PARAMETER["x_global",500000],)"
         R"(PARAMETER["y_global",6000000],PARAMETER["x_scale",1.5],PARAMETER["y_scale",2],PARAMETER["local_rotation",30])",
         1, {1.5, 2, 1}, 0, 30 * rad},
        {"azimuths", R"(PARAMETER["x_local",10],PARAMETER["azimuth_local",10],PARAMETER["azimuth_global",45])", 1,
         {1, 1, 1}, 10 * rad, 45 * rad},
        // A missing scale is 1, not a grid that folds the plane onto a point.
        {"no x_scale", R"(PARAMETER["x_local",10],PARAMETER["y_local",20],PARAMETER["y_scale",3])", 1, {1, 3, 1}, 0,
         0},
        // A scale written as 0 reads as 1 (the definition's zero rule).
        {"x_scale 0", R"(PARAMETER["x_local",10],PARAMETER["x_scale",0])", 1, {1, 1, 1}, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        for (int tree = 0; tree < 2; ++tree) {
            const std::string text = std::string(R"(PARAM_MT["engineering",)") + r.body + "]";
            wkt_reader reader;
            engineering_grid grid;
            // The reader is given the PARAM_MT node, not the root. The temporary tree lives until
            // the end of this statement, long enough for the call; `grid` is checked after it is
            // gone.
            const bool ok = tree == 0 ? reader.read_engineering_grid(wkt_object(text).children().front(), grid)
                                      : reader.read_engineering_grid(*const_wkt_object(text).first_child(), grid);
            ASSERT_TRUE(ok) << reader.message;
            EXPECT_EQ(grid.calculation_method(), r.method);
            EXPECT_EQ(grid.local_scale(), r.local_scale);
            // `x_scale` and `y_scale` go to the local side only, so the global scale stays 1 in
            // each row.
            EXPECT_EQ(grid.global_scale(), (vertex<double>{1, 1, 1}));
            // Allows a few units in the last place, because the angles go through a conversion
            // that rounds. The scales above are compared exactly.
            EXPECT_DOUBLE_EQ(grid.local_azimuth(), r.local_azimuth);
            EXPECT_DOUBLE_EQ(grid.global_azimuth(), r.global_azimuth);
            // Holds for the whole table because each body sets `x_local` to 10; a new row must do
            // the same.
            EXPECT_EQ(grid.local_origin().x, 10);
        }
    }
    // Two points; the z of the second points is not read.
    const wkt_object two(R"(PARAM_MT["engineering",PARAMETER["x_local",1],PARAMETER["y_local",2],)"
                         R"(PARAMETER["z_local",3],PARAMETER["x_global",4],PARAMETER["y_global",5],)"
                         R"(PARAMETER["x_local_to",6],PARAMETER["y_local_to",7],PARAMETER["z_local_to",8],)"
                         R"(PARAMETER["x_global_to",9],PARAMETER["y_global_to",10],AUTHORITY["ORV","77"]])");
    wkt_reader reader;
    engineering_grid grid;
    ASSERT_TRUE(reader.read_engineering_grid(two.children().front(), grid));
    // The text gives no method number; the parameters ending in `_to` are what set it apart from
    // the rows above.
    EXPECT_EQ(grid.calculation_method(), 2);
    EXPECT_EQ(grid.local_origin(), (vertex<double>{1, 2, 3}));
    // `z_global` is not in the text, so it reads as 0, while the given `z_local` of 3 is kept in
    // the local origin.
    EXPECT_EQ(grid.global_origin(), (vertex<double>{4, 5, 0}));
    EXPECT_EQ(grid.local_to(), (vertex<double>{6, 7, 0}));
    EXPECT_EQ(grid.global_to(), (vertex<double>{9, 10, 0}));
    EXPECT_EQ(grid.item_authority(), authority("ORV", 77));
}

// Looks up a definition in a list of WKT texts by authority name and code. The kind of node has to
// match as well, so a spheroid and a prime meridian can share one list.
TEST(AuthorizedDefinitions, SpheroidAndPrimeMeridianByAuthority) {
    const std::vector<std::string> texts = {
        R"(SPHEROID["Airy 1830",6377563.396,299.3249646,AUTHORITY["EPSG","7001"]])",
        R"(PRIMEM["Paris",2.33722917,AUTHORITY["EPSG","8903"]])",
        R"(SPHEROID["Bessel 1841",6377397.155,299.1528128,AUTHORITY["EPSG","7004"]])",
    };
    wkt_reader reader;
    datum_ellipsoid e;
    // Code 7004 is in the last text, so the search has to pass another spheroid and a PRIMEM
    // before it matches.
    ASSERT_TRUE(reader.read_authorized_spheroid(texts, "EPSG", 7004, e));
    EXPECT_EQ(e.name(), "Bessel 1841");
    EXPECT_EQ(e.item_authority(), authority("EPSG", 7004));
    datum_meridian m;
    ASSERT_TRUE(reader.read_authorized_prime_meridian(texts, "EPSG", 8903, m));
    EXPECT_NEAR(m.longitude(), 2.33722917 * M_PI / 180.0, 1e-15);
    // The PRIMEM text has no unit, so its value is taken as degrees.
    EXPECT_EQ(m.unit().name(), "degree");
    // Code 8903 is in the list but belongs to a PRIMEM, so asking for it as a spheroid must fail.
    EXPECT_FALSE(reader.read_authorized_spheroid(texts, "EPSG", 8903, e));
    // The authority name is matched with its case: "epsg" does not find "EPSG".
    EXPECT_FALSE(reader.read_authorized_prime_meridian(texts, "epsg", 8903, m));
    // The failed lookup above must leave the earlier result in `e` untouched.
    EXPECT_EQ(e.name(), "Bessel 1841");
}

}  // namespace
