/*
 * Checks how TRANSFORM and PARAM_MT nodes become transformation objects.
 * read_transformation_definition finds two datums among the GEOGCS children, reads the
 * transformation children, and only then registers the datums with the coordinate_manager;
 * read_transformation picks a builder by method name or EPSG code and fills the caller's slot. The
 * helpers build the text, run it through a new wkt_reader and return the outcome with its message,
 * and describe turns a built object into a short string for the tables. A failed read must leave
 * the slot and the manager as they were. The last tests look at builders that convert units and
 * choose variants.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "geo2/datums/GeodeticDatum.h"
#include "geo2/manager/CoordinateManager.h"
#include "geo2/operations/Identity.h"
#include "geo2/operations/TransformationDefinition.h"
#include "geo2/operations/TransformationGeographic.h"
#include "geo2/operations/TransformationGrid.h"
#include "geo2/operations/TransformationMatrix.h"
#include "geo2/operations/TransformationPolynomial.h"
#include "geo2/wkt/ConstWktObject.h"
#include "geo2/wkt/WktObject.h"
#include "geo2/wkt/reader/WktReader.h"

namespace {

using namespace Orv::geo2;
using namespace Orv::geo2::wkt;
using Orv::vertex;

// The results carry the name of the GEOGCS and not that of its DATUM, so the tests look for A and
// B, never for Datum A or Datum B.
const std::string geogcs_a =
    R"(GEOGCS["A",DATUM["Datum A",SPHEROID["GRS 1980",6378137,298.257222101]],PRIMEM["Greenwich",0],)"
    R"(UNIT["degree",0.0174532925199433]])";
const std::string geogcs_b =
    R"(GEOGCS["B",DATUM["Datum B",SPHEROID["International 1924",6378388,297]],PRIMEM["Greenwich",0],)"
    R"(UNIT["degree",0.0174532925199433]])";
const std::string geogcs_c =
    R"(GEOGCS["C",DATUM["Datum C",SPHEROID["Clarke 1866",6378206.4,294.9786982138982]],PRIMEM["Greenwich",0]])";
// The SPHEROID has an axis but no inverse flattening, so the ellipsoid, and with it the datum,
// cannot be read.
const std::string bad_datum = R"(GEOGCS["Bad",DATUM["Datum X",SPHEROID["short",6378137]]])";
// Messages are joined without a separator. The reason, such as not_supported or a builder's own
// text, comes first and not_constructed follows it, while not_param_mt stands alone because the
// node is refused before a method is tried.
const std::string not_constructed = "Transformation is not constructed.";
const std::string not_supported = "Transformation is not supported.";
const std::string not_param_mt = "Transformation is not of param_mt type.";
const std::string no_datums = "Transformation definition does not have both from and to datum (geog_cs).";
const std::string value_warning = "Warning: unidentified parameter in matrix value list.";

// body must not be empty, since the comma after the name is written in any case.
std::string transform(const std::string& body) { return "TRANSFORM[\"T\"," + body + "]"; }

// A short description of the class and its level or variant.
std::string describe(const transformation* t) {
    if (t == nullptr) return "none";
    if (dynamic_cast<const null_transformation*>(t)) return "null";
    if (const auto* m = dynamic_cast<const transformation_matrix_epoch*>(t))
        return "epoch " + std::to_string(m->epoch_mode()) + " pv " + std::to_string(m->rotation_convention());
    if (const auto* m = dynamic_cast<const transformation_matrix*>(t))
        return "matrix " + std::to_string(m->variant()) + " pv " + std::to_string(m->rotation_convention());
    if (dynamic_cast<const transformation_grid*>(t)) return "grid " + std::to_string(t->variant());
    if (dynamic_cast<const transformation_polynomial*>(t)) return "polynomial " + std::to_string(t->variant());
    if (dynamic_cast<const transformation_geographic*>(t)) return "geographic " + std::to_string(t->variant());
    if (dynamic_cast<const norway_offshore_transformation*>(t)) return "norway " + std::to_string(t->variant());
    return "other";
}

// The reader fills definition and manager in place, and a test can look at both after a failure to
// see that nothing was added.
struct definition_read {
    bool ok = false;
    std::string message;
    transformation_definition definition;
    coordinate_manager manager;
};

// With with_manager false the reader gets a null manager, so the datums are read but registered
// nowhere.
definition_read read_definition(const std::string& text, bool with_manager = true) {
    definition_read r;
    wkt_reader reader;
    r.ok = reader.read_transformation_definition(wkt_object(text), r.definition, with_manager ? &r.manager : nullptr);
    r.message = reader.message;
    return r;
}

struct method_read {
    bool ok = false;
    std::string message;
    std::unique_ptr<transformation> out;
};

// The source is GRS 1980 under the name A and the target is the default datum; the Molodensky test
// looks for these two ellipsoids in its result. definition_authority stands for the AUTHORITY of a
// surrounding TRANSFORM and is separate from the one inside the text, which names the method.
method_read read_method(const std::string& text, const authority& definition_authority = authority()) {
    method_read r;
    wkt_reader reader;
    geodetic_datum source = geodetic_datum::grs_1980();
    source.set_name("A");
    const geodetic_datum target;  // WGS 84
    r.ok = reader.read_transformation(wkt_object(text), r.out, source, target, definition_authority);
    r.message = reader.message;
    return r;
}

// A code of 0 writes no AUTHORITY, so the method can be found by its name alone; another code is
// added as an EPSG code after the parameters. The name ntv2 with an empty body and code 9615 gives
// PARAM_MT["ntv2",AUTHORITY["EPSG","9615"]].
std::string param_mt(const std::string& name, const std::string& body, std::int32_t code = 0) {
    std::string text = "PARAM_MT[\"" + name + "\"";
    if (!body.empty()) text += "," + body;
    if (code != 0) text += ",AUTHORITY[\"EPSG\",\"" + std::to_string(code) + "\"]";
    return text + "]";
}

// The first GEOGCS that can be read is the source and the second the target. One that cannot be
// read is passed over but leaves its message, so a successful read can still carry a text. Fewer
// than two datums make the read fail.
TEST(ReadTransformationDefinition, TheTwoDatums) {
    struct Row {
        const char* what;
        std::string body;
        bool ok;
        const char* source;
        const char* target;
        std::string message;
    };
    const std::string helmert = R"(PARAM_MT["Position_Vector",PARAMETER["dx",1]])";
    const Row rows[] = {
        {"two GEOGCS, no transformation child", geogcs_a + "," + geogcs_b, true, "A", "B", ""},
        {"GEOGCS with only a name counts", R"(GEOGCS["Named"],)" + geogcs_b + "," + helmert, true, "Named", "B", ""},
        {"GEOGCS without a value is not found", R"(GEOGCS[],)" + geogcs_b, false, "", "", no_datums},
        {"unreadable datum is not found: the next GEOGCS is the source",
         bad_datum + "," + geogcs_a + "," + geogcs_b, true, "A", "B", "Not enough parameters in ellipsoid."},
        {"a third GEOGCS is ignored", geogcs_a + "," + geogcs_b + "," + geogcs_c, true, "A", "B", ""},
        {"one GEOGCS", geogcs_a + "," + helmert, false, "", "", no_datums},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const definition_read d = read_definition(transform(r.body));
        EXPECT_EQ(d.ok, r.ok);
        EXPECT_EQ(d.message, r.message);
        // The name is there even in the rows that fail for want of a datum.
        EXPECT_EQ(d.definition.name(), "T");
        if (!r.ok) {
            EXPECT_EQ(d.manager.datum_count(), 0) << "nothing registered";
            continue;
        }
        EXPECT_EQ(d.definition.source_datum().name(), r.source);
        EXPECT_EQ(d.definition.target_datum().name(), r.target);
        // The count is asserted first because the next lines index into the manager. The source is
        // registered before the target.
        ASSERT_EQ(d.manager.datum_count(), 2);
        EXPECT_EQ(d.manager.datum_name(0), r.source);
        EXPECT_EQ(d.manager.datum_name(1), r.target);
    }
    // A definition without a transformation child is valid and simply holds a null transformation.
    const definition_read none = read_definition(transform(geogcs_a + "," + geogcs_b));
    EXPECT_EQ(none.definition.transformation(), nullptr);
}

// One failing child is enough to refuse the whole definition. In the third row Position_Vector can
// be built and affine cannot, so the finished first transformation and the two datums are dropped
// together.
TEST(ReadTransformationDefinition, RefusalsAndFailures) {
    const std::string datums = geogcs_a + "," + geogcs_b + ",";
    struct Row {
        const char* what;
        std::string text;
        // An empty message here means that some text must be present but its words are not
        // checked, unlike in the other tables.
        std::string message;
    };
    const Row rows[] = {
        {"not TRANSFORM", geogcs_a, "Not of type transform."},
        {"TRANSFORM without children", R"(TRANSFORM["T"])", "Not of type transform."},
        {"one failing child among good ones",
         transform(datums + R"(PARAM_MT["Position_Vector",PARAMETER["dx",1]],PARAM_MT["affine",PARAMETER["dx",1]])"),
         not_supported + not_constructed},
        {"a failing CONCAT_MT", transform(datums + R"(CONCAT_MT[PARAM_MT["Transverse_Mercator"]])"), ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const definition_read d = read_definition(r.text);
        EXPECT_FALSE(d.ok);
        if (r.message.empty()) {
            EXPECT_FALSE(d.message.empty());
        } else {
            EXPECT_EQ(d.message, r.message);
        }
        EXPECT_EQ(d.manager.datum_count(), 0) << "the manager changes only after every child succeeded";
        EXPECT_EQ(d.definition.source_datum().name(), "") << "datum names untouched";
        EXPECT_EQ(d.definition.transformation(), nullptr);
    }
}

TEST(ReadTransformationDefinition, NameAuthorityAndRegistration) {
    const std::string text = R"(TRANSFORM["",)" + geogcs_a + "," + geogcs_b +
                             R"(,PARAM_MT["Geocentric_Translation",PARAMETER["dx",-87]],AUTHORITY["EPSG","1133"]])";
    const definition_read d = read_definition(text);
    ASSERT_TRUE(d.ok) << d.message;
    EXPECT_EQ(d.definition.name(), "A to B") << "an empty name is made from the datums";
    // This AUTHORITY is a child of TRANSFORM and not of PARAM_MT, so its code goes to the
    // definition.
    EXPECT_EQ(d.definition.authority_code(), 1133);
    EXPECT_EQ(describe(d.definition.transformation()), "matrix 1 pv 0");

    // The root container stands for its first child; a datum the manager
    // holds already is not added again; no manager registers nothing.
    wkt_reader reader;
    coordinate_manager manager;
    geodetic_datum held = geodetic_datum::grs_1980();
    // The small letter shows that datum names are matched without regard to case: the source A
    // counts as held and only B is added. The count is therefore 2 and not 3, and the held datum
    // keeps its own spelling.
    held.set_name("a");
    manager.add_datum(held);
    transformation_definition definition;
    ASSERT_TRUE(reader.read_transformation_definition(const_wkt_object(text), definition, &manager));
    ASSERT_EQ(manager.datum_count(), 2);
    EXPECT_EQ(manager.datum_name(0), "a");
    EXPECT_EQ(manager.datum_name(1), "B");
    EXPECT_TRUE(read_definition(text, false).ok);

    // A later transformation child replaces an earlier one.
    const definition_read two = read_definition(
        transform(geogcs_a + "," + geogcs_b +
                  R"(,PARAM_MT["Geocentric_Translation",PARAMETER["dx",1]],PARAM_MT["Position_Vector",PARAMETER["ex",1]])"));
    ASSERT_TRUE(two.ok) << two.message;
    EXPECT_EQ(describe(two.definition.transformation()), "matrix 2 pv 1");
}

// Every row of the dispatch table, once by its method name and once by an
// EPSG method code under a name no row knows.
TEST(ReadTransformation, DispatchByNameAndByCode) {
    // Each body holds parameters that its builder can use, because a builder may fail without
    // them, as ntv2 does when no file is named.
    const std::string helmert = R"(PARAMETER["dx",1],PARAMETER["ex",2],PARAMETER["ppm",3])";
    const std::string badekas = helmert + R"(,PARAMETER["cx",4])";
    const std::string rates = R"(PARAMETER["dx",1],PARAMETER["rate_dx",0.1],PARAMETER["t_0",2010])";
    const std::string specific = R"(PARAMETER["dx",1],PARAMETER["t_trans",2015.5])";
    const std::string nadcon =
        R"(PARAMETER["latitude_difference_file","conus.las"],PARAMETER["longitude_difference_file","conus.los"])";
    const std::string ntv2 = R"(PARAMETER["latitude_and_longitude_difference_file","ntv2_0.gsb"])";
    const std::string polynomial = R"(PARAMETER["dim",2],PARAMETER["a_u0v0",1])";
    const std::string offsets = R"(PARAMETER["dx",1],PARAMETER["dy",2],PARAMETER["dz",3])";
    struct Row {
        const char* name;
        std::int32_t code;
        std::string body;
        // The text that describe gives for the built object. Apart from the polynomial rows, the
        // name and the code of a row must both lead to it.
        const char* built;
    };
    // A name may stand with several codes: position_vector goes with 9606, 1033 and 1037, and each
    // of them builds a matrix 2 with convention 1. In this table the translation methods give
    // matrix 1, the Helmert methods matrix 2 and the Badekas methods matrix 3, while epoch 2 goes
    // with the time-dependent and epoch 3 with the time-specific methods. A new method needs a row
    // for each of its codes to be covered on both paths.
    const Row rows[] = {
        {"nadcon", 9613, nadcon, "grid 1"},
        {"ntv2", 9615, ntv2, "grid 3"},
        {"molodensky_badekas", 9636, badekas, "matrix 3 pv 0"},
        {"molodensky_badekas", 1034, badekas, "matrix 3 pv 0"},
        {"molodensky_badekas", 1039, badekas, "matrix 3 pv 0"},
        {"molodensky_badekas_position_vector", 1061, badekas, "matrix 3 pv 1"},
        {"Molodensky-Badekas (PV geog2D domain)", 1063, badekas, "matrix 3 pv 1"},
        {"molodensky_badekas_pv", 1062, badekas, "matrix 3 pv 1"},
        {"helmert", 9607, helmert, "matrix 2 pv 0"},
        {"coordinate_frame", 1032, helmert, "matrix 2 pv 0"},
        {"coordinate_frame", 1038, helmert, "matrix 2 pv 0"},
        {"position_vector", 9606, helmert, "matrix 2 pv 1"},
        {"position_vector", 1033, helmert, "matrix 2 pv 1"},
        {"position_vector", 1037, helmert, "matrix 2 pv 1"},
        {"geocentric_translation", 9603, offsets, "matrix 1 pv 0"},
        {"geocentric_translation", 1031, offsets, "matrix 1 pv 0"},
        {"geocentric_translation", 1035, offsets, "matrix 1 pv 0"},
        {"time_dependent_coordinate_frame", 1056, rates, "epoch 2 pv 0"},
        {"time_dependent_coordinate_frame", 1057, rates, "epoch 2 pv 0"},
        {"time_dependent_coordinate_frame", 1058, rates, "epoch 2 pv 0"},
        {"time_dependent_position_vector", 1053, rates, "epoch 2 pv 1"},
        {"time_dependent_position_vector", 1054, rates, "epoch 2 pv 1"},
        {"time_dependent_position_vector", 1055, rates, "epoch 2 pv 1"},
        {"time_specific_coordinate_frame", 1066, specific, "epoch 3 pv 0"},
        {"time_specific_position_vector", 1065, specific, "epoch 3 pv 1"},
        {"polynomial_transformation", 9645, polynomial, "polynomial 0"},
        {"polynomial_transformation", 9646, polynomial, "polynomial 0"},
        {"polynomial_transformation", 9647, polynomial, "polynomial 0"},
        {"polynomial_transformation", 9648, polynomial, "polynomial 0"},
        {"standard_molodensky", 9604, offsets, "geographic 1"},
        {"abridged_molodensky", 9605, offsets, "geographic 2"},
        {"geographic_offset_2d", 9619, offsets, "geographic 0"},
        {"geographic_offset_3d", 9660, offsets, "geographic 0"},
        {"norway_offshore_interpolation", 9620, R"(PARAMETER["option",1])", "norway 1"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " / " + std::to_string(r.code));
        // No code is passed, so the text has no AUTHORITY and only the name can select the method.
        const method_read by_name = read_method(param_mt(r.name, r.body));
        EXPECT_TRUE(by_name.ok) << by_name.message;
        EXPECT_EQ(describe(by_name.out.get()), r.built);

        // Here the name is of no help, and the EPSG code has to select the method by itself.
        const method_read by_code = read_method(param_mt("unnamed method", r.body, r.code));
        if (std::string(r.built).starts_with("polynomial")) {
            // Reached by its code, the polynomial builder itself still wants its own name.
            EXPECT_EQ(by_code.message, "Failed to create polynomial transformation." + not_constructed);
            continue;
        }
        EXPECT_TRUE(by_code.ok) << by_code.message;
        EXPECT_EQ(describe(by_code.out.get()), r.built);
        // EXPECT_TRUE does not end the test, so out can still be null at this point.
        if (by_code.out) {
            EXPECT_EQ(by_code.out->method_authority().name(), "EPSG");
            EXPECT_EQ(by_code.out->method_authority().code(), r.code);
        }
    }
}

// A method is found when either its lower-cased name or its EPSG code fits a row of the dispatch
// table, and the rows are tried in order. NADCON with code 9615 fits the nadcon row by name before
// the ntv2 row by code, so it builds grid 1 and not grid 3. The authority must be EPSG, in any
// letter case, for its code to count.
TEST(ReadTransformation, NamesAndAuthorities) {
    const std::string helmert = R"(PARAMETER["dx",1],PARAMETER["ex",2])";
    struct Row {
        const char* what;
        std::string text;
        bool ok;
        const char* built;
        std::string message;
    };
    // Parameters with empty names do not count as parameters. The method null, which wants none,
    // accepts them, and position_vector with nothing else is refused like a node without any. In
    // the NADCON row the two file parameters are unknown to the matrix value list, hence two
    // warnings and the complaint about too few parameters, yet the read succeeds.
    const Row rows[] = {
        {"capitals are lower-cased first", param_mt("Position_Vector", helmert), true, "matrix 2 pv 1", ""},
        {"POSITION_VECTOR", param_mt("POSITION_VECTOR", helmert), true, "matrix 2 pv 1", ""},
        {"authority name epsg in lower case",
         R"(PARAM_MT["whatever",)" + helmert + R"(,AUTHORITY["epsg","9606"]])", true, "matrix 2 pv 1", ""},
        {"another authority's code is no method code",
         R"(PARAM_MT["whatever",)" + helmert + R"(,AUTHORITY["ORV","9606"]])", false, "none",
         not_supported + not_constructed},
        {"NADCON with the NTv2 code: row 1 first",
         param_mt("NADCON",
                  R"(PARAMETER["latitude_difference_file","a.las"],PARAMETER["longitude_difference_file","a.los"])",
                  9615),
         true, "grid 1",
         value_warning + value_warning + "Not enough parameters for parameterized transformation."},
        {"null without parameters", R"(PARAM_MT["null"])", true, "null", ""},
        {"NULL in capitals", R"(PARAM_MT["NULL"])", true, "null", ""},
        {"null with a dx", R"(PARAM_MT["null",PARAMETER["dx",1]])", false, "none",
         not_supported + not_constructed},
        {"empty parameter names count as none", R"(PARAM_MT["null",PARAMETER["",1],PARAMETER["",2]])", true, "null",
         ""},
        {"empty parameter names under another name",
         R"(PARAM_MT["position_vector",PARAMETER["",1]])", false, "none", not_param_mt},
        {"no parameters", R"(PARAM_MT["position_vector"])", false, "none", not_param_mt},
        {"no values", R"(PARAM_MT[])", false, "none", not_param_mt},
        {"not PARAM_MT", R"(CONCAT_MT["x",PARAMETER["dx",1]])", false, "none", not_param_mt},
        {"unknown method", param_mt("affine", helmert), false, "none", not_supported + not_constructed},
        {"a builder that fails", param_mt("ntv2", R"(PARAMETER["dx",1])"), false, "none",
         "Empty or no file specified in NTv2 shift." + not_constructed},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const method_read m = read_method(r.text);
        EXPECT_EQ(m.ok, r.ok);
        EXPECT_EQ(describe(m.out.get()), r.built);
        EXPECT_EQ(m.message, r.message);
    }
}

// The two failures lie at different depths: affine finds no row in the dispatch table, while ntv2
// reaches its builder, which fails for want of a file name. On both paths the slot may be touched
// only once a new object is complete, so that the caller's earlier transformation survives.
TEST(ReadTransformation, AFailureLeavesTheSlotAsItWas) {
    wkt_reader reader;
    std::unique_ptr<transformation> out = std::make_unique<null_transformation>(0x1011);
    // The address is enough to tell whether the slot still holds the same object.
    const transformation* before = out.get();
    const geodetic_datum datum;
    EXPECT_FALSE(reader.read_transformation(wkt_object(param_mt("affine", R"(PARAMETER["dx",1])")), out, datum, datum,
                                            authority()));
    EXPECT_EQ(out.get(), before);
    EXPECT_FALSE(reader.read_transformation(wkt_object(param_mt("ntv2", R"(PARAMETER["dx",1])")), out, datum, datum,
                                            authority()));
    EXPECT_EQ(out.get(), before);
}

// transformation_accuracy is read apart from the matrix values. The matrix list does not know the
// name and warns once, but the read succeeds and the accuracy is kept.
TEST(ReadTransformation, AccuracyAndDefinitionAuthority) {
    const method_read m = read_method(
        param_mt("position_vector", R"(PARAMETER["dx",1],PARAMETER["transformation_accuracy",0.25])", 9606));
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.out->accuracy(), 0.25);
    EXPECT_EQ(m.message, value_warning) << "the accuracy is no matrix value";

    // The definition's authority chooses the NTv2 variant.
    const std::string ntv2 = param_mt("ntv2", R"(PARAMETER["latitude_and_longitude_difference_file","a.gsb"])");
    // The method node is the same in both calls, so the authority EPSG 9282 alone turns grid 3
    // into grid 9282. The temporary result lives until the end of the statement and describe
    // returns a string of its own, so no pointer outlives the object.
    EXPECT_EQ(describe(read_method(ntv2, authority("EPSG", 9282)).out.get()), "grid 9282");
    EXPECT_EQ(describe(read_method(ntv2).out.get()), "grid 3");
}

TEST(GeographicBuilder, MolodenskyVariants) {
    // The UNIT stands only on dz, the last of the three, yet it holds for all of them: a dx of -87
    // feet is kept as -26.5176 metres. Conversion therefore has to wait until the last parameter
    // has been read.
    const std::string body = R"(PARAMETER["dx",-87],PARAMETER["dy",-98],PARAMETER["dz",-121,UNIT["foot",0.3048]])";
    struct Row {
        const char* name;
        std::int32_t code;
        std::int32_t variant;
    };
    // Variant 1 is the standard method, 2 the abridged and 3 the iterative one. Code 9604 goes
    // before the name, so abridged with 9604 gives 1. Code 9605 counts only where the name does
    // not decide: Standard_Molodensky with 9605 stays at 1, while plain molodensky with 9605 gives
    // 2.
    const Row rows[] = {
        {"standard_molodensky", 0, 1},   {"abridged", 0, 2},
        {"abridged_molodensky", 0, 2},   {"iterative", 0, 3},
        {"iterative_molodensky", 0, 3},  {"molodensky", 9604, 1},  // 9604 is the standard method by any name
        {"abridged", 9604, 1},           {"Standard_Molodensky", 9605, 1},
        {"molodensky", 9605, 2},         {"", 9604, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " / " + std::to_string(r.code));
        const method_read m = read_method(param_mt(r.name, body, r.code));
        ASSERT_TRUE(m.ok) << m.message;
        // The slot has the type of the base class, so a cast is needed to reach the offsets and
        // units; a null here would mean that another builder was chosen.
        const auto* g = dynamic_cast<const transformation_geographic*>(m.out.get());
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->variant(), r.variant);
        // Held in metres, the unit kept for writing them back.
        EXPECT_DOUBLE_EQ(g->offsets().x, -87 * 0.3048);
        EXPECT_DOUBLE_EQ(g->offsets().y, -98 * 0.3048);
        EXPECT_DOUBLE_EQ(g->offsets().z, -121 * 0.3048);
        EXPECT_EQ(g->linear_unit().name(), "foot");
        // The ellipsoids are not in the text; they come from the two datums that read_method
        // passes in.
        EXPECT_EQ(g->source_ellipsoid().name(), "GRS 1980");
        EXPECT_EQ(g->target_ellipsoid().name(), "WGS 84");
    }
}

// Offsets are read in their units and held in radians and metres.
TEST(GeographicBuilder, OffsetsInTheirUnits) {
    const double degree = 3.14159265358979323846 / 180;
    const double arcsecond = degree / 3600;
    struct Row {
        const char* what;
        std::string text;
        vertex<double> offsets;
        const char* angular;
        const char* linear;
    };
    // ex fills x and ey fills y, both as angles, and dz fills z as a length. A unit given on one
    // angle serves both: with arc-seconds on ex, an ey of 3.2 becomes 3.2 / 3600 degrees, about
    // 1.5514e-05 radians. Without a UNIT an ex of 0.5 counts as degrees and becomes about
    // 0.0087266 radians. In the last row dx and dy leave x and z at 0, and only ey has an effect.
    const Row rows[] = {
        {"degrees and metres by default",
         param_mt("geographic_offset_3d", R"(PARAMETER["ex",0.5],PARAMETER["ey",-0.25],PARAMETER["dz",12])"),
         {0.5 * degree, -0.25 * degree, 12}, "degree", "meter"},
        {"arc-seconds and feet",
         param_mt("geographic_offset_2d",
                  R"(PARAMETER["ex",-5.5,UNIT["arc-second",4.84813681109536e-06]],PARAMETER["ey",3.2],)"
                  R"(PARAMETER["dz",1,UNIT["foot",0.3048]])"),
         {-5.5 * arcsecond, 3.2 * arcsecond, 0.3048}, "arc-second", "foot"},
        {"by code 9619, dx and dy are no offsets",
         param_mt("offsets", R"(PARAMETER["dx",7],PARAMETER["dy",8],PARAMETER["ey",1])", 9619), {0, degree, 0}, "degree",
         "meter"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const method_read m = read_method(r.text);
        ASSERT_TRUE(m.ok) << m.message;
        const auto* g = dynamic_cast<const transformation_geographic*>(m.out.get());
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->variant(), 0);
        // The unit factor in the text has 15 digits, while the expected angles are computed from
        // pi, so a small tolerance is needed. It is far below the offsets themselves, the smallest
        // of which is about 1.5e-05 apart from the zero.
        EXPECT_NEAR(g->offsets().x, r.offsets.x, 1e-15);
        EXPECT_NEAR(g->offsets().y, r.offsets.y, 1e-15);
        EXPECT_DOUBLE_EQ(g->offsets().z, r.offsets.z);
        EXPECT_EQ(g->angular_unit().name(), r.angular);
        EXPECT_EQ(g->linear_unit().name(), r.linear);
    }
    // A parameter with an unknown name brings a warning but does not make the read fail, even when
    // it is the only one.
    const method_read warned = read_method(param_mt("geographic_offset_2d", R"(PARAMETER["dlat",1])"));
    EXPECT_TRUE(warned.ok);
    EXPECT_EQ(warned.message, value_warning);
}

// The name option is accepted in any letter case. A value that is no number gives variant 0, while
// a first parameter with another name gives 2, so the two cases can be told apart. Because of
// that, option 1 in second place still ends as 2.
TEST(NorwayOffshoreBuilder, OptionIsTheVariant) {
    struct Row {
        const char* body;
        std::int32_t variant;
    };
    const Row rows[] = {
        {R"(PARAMETER["option",1])", 1},
        {R"(PARAMETER["Option",3])", 3},
        {R"(PARAMETER["option","x"])", 0},
        {R"(PARAMETER["other",1])", 2},
        {R"(PARAMETER["other",1],PARAMETER["option",1])", 2},  // only the first parameter is looked at
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.body);
        // The capitals in the method name send this read through the lower-casing of the dispatch
        // as well.
        const method_read m = read_method(param_mt("Norway_Offshore_Interpolation", r.body));
        ASSERT_TRUE(m.ok) << m.message;
        EXPECT_EQ(describe(m.out.get()), "norway " + std::to_string(r.variant));
    }
}

}  // namespace
