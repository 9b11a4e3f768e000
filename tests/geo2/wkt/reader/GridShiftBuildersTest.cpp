/*
 * Runs wkt_reader over short WKT texts and checks the grid shifts it yields, from a single
 * shift_grid up to CONCAT_MT chains of projection, shift and projection. The table tests parse a
 * row, hand it to one reader method with a new reader, then compare the returned flag, the output
 * and reader.message. Messages are appended without a separator, so an expected text is the exact
 * concatenation in the order of the steps. NADCON and NTv2 readings also pass their parameters to
 * the matrix builder, which is why its warnings turn up in successful grid readings.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "geo2/operations/TransformationGrid.h"
#include "geo2/operations/TransformationMatrix.h"
#include "geo2/projections/MapProjection.h"
#include "geo2/wkt/ConstWktObject.h"
#include "geo2/wkt/reader/WktReader.h"

namespace {

using namespace Orv::geo2;
using namespace Orv::geo2::wkt;

// Has to match the reader's wording to the letter, since the tests join it with itself and with
// other messages and compare the whole string.
const std::string value_warning = "Warning: unidentified parameter in matrix value list.";
const std::string not_enough = "Not enough parameters for parameterized transformation.";

// Wraps a bare list of PARAMETER nodes in a PARAM_MT so that the parser accepts it. An empty body
// drops the comma too, giving PARAM_MT["m"] and an empty list. The parsed root holds the PARAM_MT
// as its first child, hence the front() before the second children(). The tree dies on return, so
// callers count on the list not needing it.
wkt_parameter_list parameters(const std::string& body) {
    const wkt_object tree("PARAM_MT[\"m\"" + std::string(body.empty() ? "" : ",") + body + "]");
    return wkt_parameter_list(tree.children().front().children());
}

// Gives access to the grid members behind the base pointer. A dynamic_cast of a null pointer is
// null again, so an empty slot and a transformation of another kind both end in the exception,
// which gtest reports as a failure of the running test. The reference is valid only as long as the
// pointer keeps its object.
const transformation_grid& as_grid(const std::unique_ptr<transformation>& t) {
    const auto* grid = dynamic_cast<const transformation_grid*>(t.get());
    if (grid == nullptr) throw std::runtime_error("no grid transformation");
    return *grid;
}

// The variant follows from the file names: 2 when both contain "hpgn" in either case, 1 as soon as
// one of them does not. Both "accuracy" and "transformation_accuracy" occur as names of the
// accuracy parameter.
TEST(ReadNadconShift, SettingsVariantAndAccuracy) {
    // A null message means that the text is not compared in that row; successful rows use it
    // because the matrix builder leaves warnings there, which the next test spells out.
    struct Row {
        const char* name;
        const char* body;
        bool ok;
        std::int32_t variant;
        double accuracy;
        const char* message;
    };
    const Row rows[] = {
        {"only the latitude file", R"(PARAMETER["latitude_difference_file","conus.las"])", false, 0, 0,
         "Empty or no files specified in NADCON shift."},
        {"no parameters", "", false, 0, 0, "Not enough parameters in NADCON shift."},
        {"HPGN in both", R"(PARAMETER["latitude_difference_file","FLHPGN.LAS"],)"
                         R"(PARAMETER["longitude_difference_file","flhpgn.los"])",
         true, 2, 0, nullptr},
        {"HPGN in one", R"(PARAMETER["latitude_difference_file","flhpgn.las"],)"
                        R"(PARAMETER["longitude_difference_file","conus.los"])",
         true, 1, 0, nullptr},
        {"HPGN in none", R"(PARAMETER["latitude_difference_file","conus.las"],)"
                         R"(PARAMETER["longitude_difference_file","conus.los"])",
         true, 1, 0, nullptr},
        {"accuracy 0", R"(PARAMETER["latitude_difference_file","a.las"],)"
                       R"(PARAMETER["longitude_difference_file","a.los"],PARAMETER["accuracy",0])",
         true, 1, 0, nullptr},
        {"accuracy 0.05", R"(PARAMETER["latitude_difference_file","a.las"],)"
                          R"(PARAMETER["longitude_difference_file","a.los"],)"
                          R"(PARAMETER["transformation_accuracy",0.05])",
         true, 1, 0.05, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        wkt_reader reader;
        std::unique_ptr<transformation> out;
        EXPECT_EQ(reader.read_nadcon_shift(parameters(r.body), out, authority()), r.ok);
        // The null test must come first, as comparing a string with a null char pointer is
        // undefined.
        if (r.message != nullptr) {
            EXPECT_EQ(reader.message, r.message);
        }
        // Refused rows stop here: the slot has to be empty, and as_grid would throw on it.
        if (!r.ok) {
            EXPECT_EQ(out, nullptr);
            continue;
        }
        const transformation_grid& grid = as_grid(out);
        EXPECT_EQ(grid.variant(), r.variant);
        EXPECT_EQ(grid.accuracy(), r.accuracy);
        const shift_grid& s = *grid.grid_shift();
        EXPECT_EQ(s.component_mask, 15);
        EXPECT_EQ(s.coordinate_kind, 0x212);
        EXPECT_EQ(s.file_format, 8);
        EXPECT_EQ(s.interpolation, 0);
        // One arcsecond is 1/3600 of a degree. The second factor has the same size with the sign
        // reversed, and the third leaves its values unscaled. The comparison is exact, so the
        // reader has to arrive at the same double as this division; a rounded literal such as
        // 0.00027778 would fail.
        EXPECT_EQ(s.unit_factors[0], 1.0 / 3600.0);
        EXPECT_EQ(s.unit_factors[1], -1.0 / 3600.0);
        EXPECT_EQ(s.unit_factors[2], 1.0);
    }
}

// Pins a side effect of sharing one parameter list between the shift and the matrix: names that
// only the shift understands are strange to the matrix builder, yet its complaints do not make the
// reading fail.
TEST(ReadNadconShift, FilesAndAccuracyAreReportedToTheHelmertPartButStillRead) {
    wkt_reader reader;
    std::unique_ptr<transformation> out;
    ASSERT_TRUE(reader.read_nadcon_shift(parameters(R"(PARAMETER["latitude_difference_file","a.las"],)"
                                                    R"(PARAMETER["longitude_difference_file","a.los"],)"
                                                    R"(PARAMETER["accuracy",1.5])"),
                                         out, authority()));
    // One warning for each of the three parameters, none of which is a matrix value, followed by
    // the message that no value was left to build from.
    EXPECT_EQ(reader.message, value_warning + value_warning + value_warning + not_enough);
    const transformation_grid& grid = as_grid(out);
    // The longitude file goes first although the text lists the latitude file first; the slot
    // depends on the parameter name, not on the position.
    EXPECT_EQ(grid.grid_shift()->first_file, "a.los");
    EXPECT_EQ(grid.grid_shift()->second_file, "a.las");
    // Checked with ASSERT because the following lines dereference the matrix, which exists even
    // though no shift value was given.
    ASSERT_NE(grid.matrix(), nullptr);
    EXPECT_EQ(grid.matrix()->variant(), 1) << "a zero translation";
    EXPECT_EQ(grid.matrix()->translations(), (Orv::vertex<double>{}));
    EXPECT_EQ(grid.accuracy(), 1.5);
}

// The caller's authority picks the variant: ORV 59 and EPSG 9282 both give 9282, and other pairs
// fall back to 3. Name and code count together, so EPSG 59 gives 3, and the name is compared with
// regard to case, so "orv" 59 gives 3 as well.
TEST(ReadNtv2Shift, VariantFromTheDefinitionAuthorityAndHelmertPart) {
    struct Row {
        authority a;
        std::int32_t variant;
    };
    const Row rows[] = {{authority("ORV", 59), 9282},
                        {authority("EPSG", 9282), 9282},
                        {authority("EPSG", 59), 3},
                        {authority("orv", 59), 3},
                        {authority(), 3}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.a.name() + " " + std::to_string(r.a.code()));
        wkt_reader reader;
        std::unique_ptr<transformation> out;
        // The file name and the three translations travel in one list; the shift takes the first
        // and the matrix the rest.
        ASSERT_TRUE(reader.read_ntv2_shift(
            parameters(R"(PARAMETER["latitude_and_longitude_difference_file","ntv2_0.gsb"],)"
                       R"(PARAMETER["dx",1],PARAMETER["dy",2],PARAMETER["dz",3])"),
            out, r.a));
        const transformation_grid& grid = as_grid(out);
        EXPECT_EQ(grid.variant(), r.variant);
        const shift_grid& s = *grid.grid_shift();
        EXPECT_EQ(s.first_file, "ntv2_0.gsb");
        // A single NTv2 file serves both directions, so the second name stays empty here. This
        // differs from a combined file read by read_grid_shift, which is entered in both slots.
        EXPECT_EQ(s.second_file, "");
        EXPECT_EQ(s.file_format, 6);
        EXPECT_EQ(s.component_mask, 15);
        EXPECT_EQ(s.coordinate_kind, 0x212);
        // All three factors are 1, unlike the arcsecond factors of the NADCON reading.
        EXPECT_EQ(s.unit_factors, (std::array<double, 3>{1.0, 1.0, 1.0}));
        ASSERT_NE(grid.matrix(), nullptr);
        // The variant is 2 although only dx, dy and dz are given; the missing rotations and scale
        // do not lower it to a plain translation.
        EXPECT_EQ(grid.matrix()->variant(), 2) << "seven parameters";
        EXPECT_EQ(grid.matrix()->rotation_convention(), 1) << "position vector";
        EXPECT_EQ(grid.matrix()->translations(), (Orv::vertex<double>{1, 2, 3}));
        EXPECT_EQ(reader.message, value_warning) << "the file name only";
    }
}

// An empty list and a list without a file have messages of their own. In the second case no matrix
// warning about "accuracy" appears, so the file check has to come before the matrix is built. The
// authority that selects 9282 elsewhere does not rescue either row.
TEST(ReadNtv2Shift, Failures) {
    const struct {
        const char* body;
        const char* message;
    } rows[] = {{"", "Not enough parameters in NTv2 shift."},
                {R"(PARAMETER["accuracy",1])", "Empty or no file specified in NTv2 shift."}};
    for (const auto& r : rows) {
        wkt_reader reader;
        std::unique_ptr<transformation> out;
        EXPECT_FALSE(reader.read_ntv2_shift(parameters(r.body), out, authority("ORV", 59)));
        EXPECT_EQ(reader.message, r.message);
        EXPECT_EQ(out, nullptr);
    }
}

// Reads the same text through both tree types, since read_grid_shift has an overload for each and
// they must agree.
TEST(ReadGridShift, ParametersIntoTheShift) {
    for (int tree = 0; tree < 2; ++tree) {
        SCOPED_TRACE(tree);
        const std::string text = R"(PARAM_MT["grid_shift",PARAMETER["coordinates","geographic"],)"
                                 R"(PARAMETER["longitude_difference_file","A"],)"
                                 R"(PARAMETER["latitude_difference_file","B"],)"
                                 R"(PARAMETER["interpolation_method","SPLINE"],PARAMETER["file_format","NTv2"]])";
        wkt_reader reader;
        shift_grid s;
        // The two trees reach the PARAM_MT differently, by children().front() and by
        // first_child(). Each tree is a temporary that lives until the end of this full
        // expression, so the node is valid during the call; taking a reference to it in a
        // statement of its own would leave it dangling.
        const bool ok = tree == 0 ? reader.read_grid_shift(wkt_object(text).children().front(), s)
                                  : reader.read_grid_shift(*const_wkt_object(text).first_child(), s);
        ASSERT_TRUE(ok);
        EXPECT_EQ(s.coordinate_kind, 0x212);
        EXPECT_EQ(s.component_mask, 15);
        // Longitude fills the first slot and latitude the second, the same order as in the NADCON
        // reading.
        EXPECT_EQ(s.first_file, "A");
        EXPECT_EQ(s.second_file, "B");
        EXPECT_EQ(s.unit_factors, (std::array<double, 3>{1.0, 1.0, 1.0}));
        // The words of the text become numbers: "SPLINE" is stored as 1, and "NTv2" as 6, the same
        // format that read_ntv2_shift sets.
        EXPECT_EQ(s.interpolation, 1);
        EXPECT_EQ(s.file_format, 6);
        EXPECT_EQ(reader.message, "");
    }
}

// Covers which node names are accepted, what a partly filled node leaves in the shift, and that a
// refusal leaves the shift as it was. Horizontal files give mask 15 and a geoid file gives 240;
// with factors alone the mask stays 0.
TEST(ReadGridShift, NamesValuesAndRefusals) {
    struct Row {
        const char* name;
        const char* text;
        bool ok;
        std::uint16_t mask, kind;
        // Expected first, second and third file name. A combined easting and northing file is
        // expected in both of the first two.
        const char* east;
        const char* north;
        const char* geoid;
    };
    const Row rows[] = {
        {"lower case with blanks", R"(PARAM_MT["horizontal offset model",PARAMETER["easting_and_northing_difference_file","E"]])",
         true, 15, 0, "E", "E", ""},
        {"blanks then grid_shift", R"(PARAM_MT["  grid_shift_x",PARAMETER["northing_difference_file","N"],)"
                                   R"(PARAMETER["coordinates","topocentric"]])",
         true, 15, 0x1014, "", "N", ""},
        {"geoid file", R"(PARAM_MT["grid_shift",PARAMETER["geoid_model_file","G"],PARAMETER["x_factor",2]])", true,
         240, 0, "", "", "G"},
        // No mask and no kind given: those of a fresh shift.
        {"factors only", R"(PARAM_MT["grid_shift",PARAMETER["z_factor",3]])", true, 0, 0, "", "", ""},
        {"other name", R"(PARAM_MT["ntv2",PARAMETER["geoid_model_file","G"]])", false, 7, 7, "x", "x", "x"},
        {"no parameters", R"(PARAM_MT["grid_shift"])", false, 7, 7, "x", "x", "x"},
        {"unknown coordinates", R"(PARAM_MT["grid_shift",PARAMETER["geoid_model_file","G"],)"
                                R"(PARAMETER["coordinates","polar"]])",
         false, 7, 7, "x", "x", "x"},
        // A value-less parameter is kept by the list only when it has a unit.
        {"empty value", R"(PARAM_MT["grid_shift",PARAMETER["geoid_model_file","G"],)"
                        R"(PARAMETER["x_factor","",UNIT["unity",1]]])",
         false, 7, 7, "x", "x", "x"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        wkt_reader reader;
        shift_grid s;
        // Marks the shift with values that no successful row expects. A refused reading must leave
        // 7 and "x" in place, while a successful one must replace them all: in "factors only" the
        // mask goes from 7 to 0 and the names from "x" to empty, so results do not mix with what
        // the caller had.
        s.component_mask = 7;
        s.coordinate_kind = 7;
        s.first_file = "x";
        s.second_file = "x";
        s.third_file = "x";
        EXPECT_EQ(reader.read_grid_shift(wkt_object(r.text).children().front(), s), r.ok);
        EXPECT_EQ(s.component_mask, r.mask);
        EXPECT_EQ(s.coordinate_kind, r.kind);
        EXPECT_EQ(s.first_file, r.east);
        EXPECT_EQ(s.second_file, r.north);
        EXPECT_EQ(s.third_file, r.geoid);
        // Refusals are silent at this level; the report comes from the caller, as the last test of
        // the chains shows.
        EXPECT_EQ(reader.message, "");
    }
}

// The search takes the first child whose name fits and does not try later ones. Here "ntv2" is
// passed over, the bare Horizontal_Offset_Model is chosen and cannot be read, and the usable
// grid_shift after it is ignored.
TEST(ReadCorrectionGridShift, FirstHorizontalOffsetChild) {
    const wkt_object projcs(R"(PROJCS["p",PARAM_MT["ntv2"],PARAM_MT["Horizontal_Offset_Model"],)"
                            R"(PARAM_MT["grid_shift",PARAMETER["geoid_model_file","G"]]])");
    wkt_reader reader;
    shift_grid s;
    bool present = false;
    EXPECT_FALSE(reader.read_correction_grid_shift(projcs.children().front().children(), s, present))
        << "the first one, without parameters, is the one read";
    // The flag separates a shift that was found but could not be read from one that is not there;
    // the return value is false in both cases.
    EXPECT_TRUE(present);
    const wkt_object other(R"(PROJCS["p",PARAM_MT["ntv2"]])");
    // The flag is still true from the call before, so the next check also shows that the reader
    // resets it.
    EXPECT_FALSE(reader.read_correction_grid_shift(other.children().front().children(), s, present));
    EXPECT_FALSE(present);
}

// The text has to begin with the eight characters of PARAM_MT, because a later test cuts them off
// with substr(8) to put INVERSE_MT in their place.
const std::string tm = R"(PARAM_MT["Transverse_Mercator",PARAMETER["semi_major",6377563.396],)"
                       R"(PARAMETER["semi_minor",6356256.909],PARAMETER["latitude_of_origin",49],)"
                       R"(PARAMETER["central_meridian",-2],PARAMETER["scale_factor",0.9996012717],)"
                       R"(PARAMETER["false_easting",400000],PARAMETER["false_northing",-100000],)"
                       R"(AUTHORITY["EPSG","27700"]])";
// Differs from the Mercator text in method name and has no authority, so that tests can tell which
// projection ended up as source and which as target.
const std::string lcc = R"(PARAM_MT["Lambert_Conformal_Conic_1SP",PARAMETER["semi_major",6378137],)"
                        R"(PARAMETER["semi_minor",6356752.314245],PARAMETER["latitude_of_origin",46.5]])";

const std::string mercator_mt = R"(PARAM_MT["Mercator_1SP",PARAMETER["semi_major",6378137],)"
                                R"(PARAMETER["semi_minor",6356752.314245],PARAMETER["central_meridian",3],)"
                                R"(AUTHORITY["EPSG","3395"]])";

// Writes a shift with one file per axis. The extra text goes in before the closing bracket and
// must bring its own leading comma.
std::string ostn_shift(const char* east, const char* north, const char* extra = "") {
    return std::string(R"(PARAM_MT["grid_shift",PARAMETER["easting_difference_file",")") + east +
           R"("],PARAMETER["northing_difference_file",")" + north + "\"]" + extra + "]";
}

// A chain needs two projections and a shift between them. The variant comes from the two file
// names: both OSTN15 give 7953, both OSTN02 give 7952, and one OSTN15 name beside another file
// gives 0.
TEST(ReadGridTransformation, ProjectionShiftProjectionChains) {
    struct Row {
        const char* name;
        std::string text;
        bool ok;
        std::int32_t variant;
        // Name expected for the source projection, null where the chain is refused and no
        // projection is looked at.
        const char* first;
    };
    // One name is in upper and one in lower case, and both have an extension, so the recognition
    // must depend on neither.
    const std::string os15 = ostn_shift("OSTN15_E.txt", "ostn15_n.txt",
                                        R"(,PARAMETER["transformation_accuracy",0.1],AUTHORITY["EPSG","7953"])");
    const Row rows[] = {
        {"OSTN15", "CONCAT_MT[" + tm + "," + os15 + ",INVERSE_MT" + tm.substr(8) + "]", true, 7953,
         "Transverse_Mercator"},
        {"reversed order", "CONCAT_MT[" + lcc + "," + ostn_shift("OSTN02_E", "OSTN02_N") + "," + tm + "]", true, 7952,
         "Lambert_Conformal_Conic_1SP"},
        {"one OSTN15 file", "CONCAT_MT[" + tm + "," + ostn_shift("OSTN15_E", "other") + "," + tm + "]", true, 0,
         "Transverse_Mercator"},
        {"one projection", "CONCAT_MT[" + tm + "," + os15 + "]", false, 0, nullptr},
        {"no shift", "CONCAT_MT[" + tm + "," + tm + "]", false, 0, nullptr},
        {"not CONCAT_MT", tm, false, 0, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        for (int tree = 0; tree < 2; ++tree) {
            wkt_reader reader;
            // The slot starts out filled, so that a refused chain has to empty it and not merely
            // leave it alone.
            std::unique_ptr<transformation> out = std::make_unique<transformation_grid>(1);
            const bool ok = tree == 0 ? reader.read_grid_transformation(wkt_object(r.text), out)
                                      : reader.read_grid_transformation(const_wkt_object(r.text), out);
            ASSERT_EQ(ok, r.ok);
            if (!r.ok) {
                EXPECT_EQ(out, nullptr);
                EXPECT_EQ(reader.message, "Construction of grid transformation failed.");
                continue;
            }
            EXPECT_EQ(reader.message, "");
            const transformation_grid& grid = as_grid(out);
            EXPECT_EQ(grid.variant(), r.variant);
            ASSERT_NE(grid.source_projection(), nullptr);
            ASSERT_NE(grid.target_projection(), nullptr);
            EXPECT_EQ(grid.source_projection()->name(), r.first);
            // No matrix belongs to a chain, whereas the NADCON and NTv2 readings create one even
            // without values.
            EXPECT_EQ(grid.matrix(), nullptr);
            EXPECT_EQ(grid.grid_shift()->component_mask, 15);
        }
    }
}

// Two authorities must stay apart: the one inside the shift becomes the method authority of the
// whole grid, and the one inside a projection stays with that projection.
TEST(ReadGridTransformation, AccuracyAndAuthorityOfTheShiftAndTheProjectionAuthority) {
    const std::string text = "CONCAT_MT[" + tm + "," +
                             ostn_shift("OSTN15_E", "OSTN15_N",
                                        R"(,PARAMETER["transformation_accuracy",0.1],AUTHORITY["EPSG","7953"])") +
                             "," + lcc + "]";
    wkt_reader reader;
    std::unique_ptr<transformation> out;
    ASSERT_TRUE(reader.read_grid_transformation(wkt_object(text), out));
    const transformation_grid& grid = as_grid(out);
    EXPECT_EQ(grid.accuracy(), 0.1);
    EXPECT_EQ(grid.method_authority(), authority("EPSG", 7953));
    EXPECT_EQ(grid.source_projection()->item_authority(), authority("EPSG", 27700));
    EXPECT_EQ(grid.source_projection()->ellipsoid().a(), 6377563.396);
    // The major axis is compared exactly, the minor one within 1e-6, which leaves room for
    // rounding if the ellipsoid derives it from other parameters.
    EXPECT_NEAR(grid.source_projection()->ellipsoid().b(), 6356256.909, 1e-6);
    // Copies the grid to make sure that the target projection comes along, name included.
    const auto copy = std::make_unique<transformation_grid>(grid);
    ASSERT_NE(copy->target_projection(), nullptr);
    EXPECT_EQ(copy->target_projection()->name(), "Lambert_Conformal_Conic_1SP");
}

// A third projection is dropped, the first two kept in their order (the
// third is of another method, so that one kept in place of the second
// shows); an accuracy of 0 given by the shift is an accuracy set to 0, not
// none.
TEST(ReadGridTransformation, ThreeProjectionsAndAZeroAccuracy) {
    const struct {
        const char* what;
        const char* accuracy;
        bool set;
    } rows[] = {{"accuracy 0", R"(,PARAMETER["transformation_accuracy",0])", true},
                {"no accuracy", "", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string text =
            "CONCAT_MT[" + lcc + "," + ostn_shift("OSTN15_E", "OSTN15_N", row.accuracy) + "," + tm + "," +
            mercator_mt + "]";
        wkt_reader reader;
        std::unique_ptr<transformation> out;
        ASSERT_TRUE(reader.read_grid_transformation(wkt_object(text), out)) << reader.message;
        const transformation_grid& grid = as_grid(out);
        // The accuracy reads 0.0 in both rows, so only is_set can tell a given zero from none at
        // all.
        EXPECT_EQ(grid.is_set(transformation_item::accuracy_id), row.set);
        EXPECT_EQ(grid.accuracy(), 0.0);
        ASSERT_NE(grid.source_projection(), nullptr);
        ASSERT_NE(grid.target_projection(), nullptr);
        EXPECT_EQ(grid.source_projection()->name(), "Lambert_Conformal_Conic_1SP");
        EXPECT_EQ(grid.target_projection()->name(), "Transverse_Mercator");
        // The code 27700 belongs to the second projection; the dropped third one carries 3395.
        EXPECT_EQ(grid.target_projection()->item_authority(), authority("EPSG", 27700));
        // The shift has no authority in this text, so 7953 can only stem from the file names.
        EXPECT_EQ(grid.variant(), 7953);
    }
}

// The coordinates value "polar" makes the shift unreadable. That is noted in the message, the
// second projection is still visited, and only then does the chain fail for want of a shift, which
// gives two messages in this order.
TEST(ReadGridTransformation, UnreadShiftIsReportedAndTheWalkGoesOn) {
    const std::string text = "CONCAT_MT[" + tm + R"(,PARAM_MT["grid_shift",PARAMETER["coordinates","polar"]],)" +
                             tm + "]";
    wkt_reader reader;
    std::unique_ptr<transformation> out;
    EXPECT_FALSE(reader.read_grid_transformation(wkt_object(text), out));
    EXPECT_EQ(reader.message,
              "Grid shift was present, but could not be created.Construction of grid transformation failed.");
}

}  // namespace
