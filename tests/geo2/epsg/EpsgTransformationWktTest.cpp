// Transformation WKT composition over the fixture: each method family in
// both directions and both styles, byte for byte, the edges with their
// messages, the null transformation and the height composer.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/geo2/epsg/EpsgTransformationWktDataset.h"

namespace Orv::geo2::test {
namespace {

// Composes coordinate transformation texts from the fixture's codes and compares them with
// expected strings written out or assembled here. The CRS parts of an expected text mostly come
// from the same reader through crs(), so these tests pin what surrounds the CRSs, their order and
// the messages, not the CRS definitions themselves. A composer returns the text and appends its
// messages to the caller's string, so a test must start from a known string to compare messages
// exactly. A negative code asks for the reverse, and style 0 or 1 selects the TRANSFORM or
// GEOGTRAN form. The flavour is reader state and is put back after each test.
class EpsgTransformationWkt : public shared_reader_suite<transformation_wkt_dataset> {
protected:
    // One test sets flavour 2 on the reader. Resetting here rather than at the end of that test
    // also covers an early exit through a failed ASSERT, so a later test on the same reader still
    // sees flavour 0.
    void TearDown() override { reader().set_wkt_flavour(0); }

    // Gives the CRS text with name flag 0, so it fits only expectations for calls made with flag
    // 0. Messages go to a local string, which keeps them out of the error string a test is
    // checking.
    std::string crs(std::int64_t code) {
        std::string ignored;
        return reader().crs_wkt(code, false, 0, ignored);
    }
    // The counterpart of crs(): the same call, but the text is dropped and the messages are kept,
    // so a test can expect them without spelling them out.
    std::string crs_messages(std::int64_t code) {
        std::string messages;
        reader().crs_wkt(code, false, 0, messages);
        return messages;
    }
};

// The trailing space is part of the message, because messages are joined without a separator. This
// must stay defined above the families table, which copies it while being initialised: objects in
// one source file are initialised in the order of their definition.
const std::string not_reversible = "Not Reversible. Original order used. ";

// One row of the families table. The expected text is assembled from these fields, so a row states
// the result of a direction explicitly instead of deriving it from the forward row.
struct family_case {
    const char* what;
    std::int64_t code;  // negative: the reverse
    // 0 expects the TRANSFORM form; any other value is treated by the test as GEOGTRAN. The rows
    // use only 0 and 1.
    int style;
    const char* name;
    // Written per row because a reverse does not always exchange them: 8401 has 4230, 4326 and
    // -8401 has 4326, 4230, while -8408 keeps the forward order 4269, 4326.
    std::int64_t first, second;  // the CRSs in the order written
    // May be empty: the method is then still written, with empty quotes, as the rows for 8414
    // expect.
    const char* keyword;
    // Must end with a comma, since the next element is appended directly. Order counts too: the
    // position vector ends with "ppm" in style 0 but starts with "Scale_Difference" in style 1.
    // Values are in the output unit, so 0.3048 is one foot in metres and 0.41252961249419 is two
    // microradians in arc-seconds.
    const char* parameters;  // the PARAMETER elements between method and accuracy
    // Left empty in the style 1 rows, whose text has no transformation_accuracy element.
    const char* accuracy;    // style 0
    // Reaches the expected text in style 0 only; style 1 names the method without its authority.
    std::int64_t method;
    // The complete message string, compared exactly, so an empty value requires that nothing was
    // reported.
    std::string error;
};

// Values: stored units converted by the fixture's factors (microradians and
// parts per billion, feet, sexagesimal degrees, millimetres per year).
const family_case families[] = {
    {"geocentric translation", 8401, 0, "ED50 to WGS 84 (1)", 4230, 4326, "geocentric_translation",
     R"(PARAMETER["dx",-87],PARAMETER["dy",-98],PARAMETER["dz",-121],)", "5", 9603, ""},
    {"geocentric translation reversed", -8401, 0, "ED50 to WGS 84 (1)", 4326, 4230, "geocentric_translation",
     R"(PARAMETER["dx",87],PARAMETER["dy",98],PARAMETER["dz",121],)", "5", 9603, ""},
    {"geocentric translation, cached names", 8401, 1, "ED50 to WGS 84 (1)", 4230, 4326, "geocentric_translation",
     R"(PARAMETER["X_Axis_Translation",-87],PARAMETER["Y_Axis_Translation",-98],PARAMETER["Z_Axis_Translation",-121],)",
     "", 9603, ""},
    {"geocentric translation reversed, cached names", -8401, 1, "ED50 to WGS 84 (1)", 4326, 4230,
     "geocentric_translation",
     R"(PARAMETER["X_Axis_Translation",87],PARAMETER["Y_Axis_Translation",98],PARAMETER["Z_Axis_Translation",121],)",
     "", 9603, ""},
    {"position vector: microradians, parts per billion", 8402, 0, "Test position vector", 4230, 4326,
     "position_vector",
     R"(PARAMETER["dx",565.04],PARAMETER["dy",49.91],PARAMETER["dz",465.84],PARAMETER["ex",0.41252961249419],PARAMETER["ey",0],PARAMETER["ez",-0.2062648062471],PARAMETER["ppm",4.812],)",
     "1", 9606, ""},
    {"position vector reversed", -8402, 0, "Test position vector", 4326, 4230, "position_vector",
     R"(PARAMETER["dx",-565.04],PARAMETER["dy",-49.91],PARAMETER["dz",-465.84],PARAMETER["ex",-0.41252961249419],PARAMETER["ey",0],PARAMETER["ez",0.2062648062471],PARAMETER["ppm",-4.812],)",
     "1", 9606, ""},
    {"position vector, cached names", 8402, 1, "Test position vector", 4230, 4326, "position_vector",
     R"(PARAMETER["Scale_Difference",4.812],PARAMETER["X_Axis_Rotation",0.41252961249419],PARAMETER["X_Axis_Translation",565.04],PARAMETER["Y_Axis_Rotation",0],PARAMETER["Y_Axis_Translation",49.91],PARAMETER["Z_Axis_Rotation",-0.2062648062471],PARAMETER["Z_Axis_Translation",465.84],)",
     "", 9606, ""},
    {"coordinate frame: a translation in feet", 8403, 0, "Test coordinate frame", 4258, 4326, "coordinate_frame",
     R"(PARAMETER["dx",0.3048],PARAMETER["dy",0],PARAMETER["dz",0],PARAMETER["ex",0.1],PARAMETER["ey",0.2],PARAMETER["ez",-0.3],PARAMETER["ppm",1.2],)",
     "0.1", 9607, ""},
    {"coordinate frame reversed, cached names", -8403, 1, "Test coordinate frame", 4326, 4258, "coordinate_frame",
     R"(PARAMETER["Scale_Difference",-1.2],PARAMETER["X_Axis_Rotation",-0.1],PARAMETER["X_Axis_Translation",-0.3048],PARAMETER["Y_Axis_Rotation",-0.2],PARAMETER["Y_Axis_Translation",0],PARAMETER["Z_Axis_Rotation",0.3],PARAMETER["Z_Axis_Translation",0],)",
     "", 9607, ""},
    {"Molodensky-Badekas: the evaluation point in metres", 8404, 0, "Test Molodensky-Badekas", 4230, 4326,
     "molodensky_badekas_coordinate_frame",
     R"(PARAMETER["cx",2464351.59],PARAMETER["cy",-5783466.61],PARAMETER["cz",297122.030088],PARAMETER["dx",-270.933],PARAMETER["dy",115.599],PARAMETER["dz",-360.226],PARAMETER["ex",-5.266],PARAMETER["ey",-1.238],PARAMETER["ez",2.381],PARAMETER["ppm",-5.109],)",
     "1", 9636, ""},
    {"Molodensky-Badekas reversed: the evaluation point keeps its sign", -8404, 0, "Test Molodensky-Badekas", 4326,
     4230, "molodensky_badekas_coordinate_frame",
     R"(PARAMETER["cx",2464351.59],PARAMETER["cy",-5783466.61],PARAMETER["cz",297122.030088],PARAMETER["dx",270.933],PARAMETER["dy",-115.599],PARAMETER["dz",360.226],PARAMETER["ex",5.266],PARAMETER["ey",1.238],PARAMETER["ez",-2.381],PARAMETER["ppm",5.109],)",
     "1", 9636, ""},
    {"time-dependent: rates per year in metres and ppm", 8405, 0, "Test time-dependent position vector", 4258,
     4326, "time_dependent_position_vector",
     R"(PARAMETER["dx",0.01],PARAMETER["dy",-0.02],PARAMETER["dz",0.03],PARAMETER["rate_dx",0.0015],PARAMETER["rate_dy",-0.0005],PARAMETER["rate_dz",2],PARAMETER["rate_ex",0.0001],PARAMETER["rate_ppm",0.0001],PARAMETER["t_0",2010],)",
     "0.01", 1054, ""},
    {"time-dependent reversed: rates negated, the epoch kept", -8405, 0, "Test time-dependent position vector",
     4326, 4258, "time_dependent_position_vector",
     R"(PARAMETER["dx",-0.01],PARAMETER["dy",0.02],PARAMETER["dz",-0.03],PARAMETER["rate_dx",-0.0015],PARAMETER["rate_dy",0.0005],PARAMETER["rate_dz",-2],PARAMETER["rate_ex",-0.0001],PARAMETER["rate_ppm",-0.0001],PARAMETER["t_0",2010],)",
     "0.01", 1054, ""},
    {"time-dependent reversed, cached names", -8405, 1, "Test time-dependent position vector", 4326, 4258,
     "time_dependent_position_vector",
     R"(PARAMETER["Parameter_Reference_Epoch",2010],PARAMETER["Rate_OF_Change_OF_Scale_Difference",-0.0001],PARAMETER["Rate_OF_Change_OF_X_Axis_Rotation",-0.0001],PARAMETER["Rate_OF_Change_OF_X_Axis_Translation",-0.0015],PARAMETER["Rate_OF_Change_OF_Y_Axis_Translation",0.0005],PARAMETER["Rate_OF_Change_OF_Z_Axis_Translation",-2],PARAMETER["X_Axis_Translation",-0.01],PARAMETER["Y_Axis_Translation",0.02],PARAMETER["Z_Axis_Translation",-0.03],)",
     "", 1054, ""},
    {"time-dependent coordinate frame reversed: the transformation epoch kept", -8406, 0,
     "Test time-dependent coordinate frame", 4326, 4258, "time_dependent_coordinate_frame",
     R"(PARAMETER["dx",-1],PARAMETER["dy",-2],PARAMETER["dz",-3],PARAMETER["rate_dx",-0.0015],PARAMETER["t_trans",2020],)",
     "0.01", 1057, ""},
    {"geocentric composer: rates converted, unknown keyword in lower case", 8407, 0,
     "Test geocentric time-dependent", 4978, 4979, "time_dependent_position_vector",
     R"(PARAMETER["dx",0.01],PARAMETER["rate_dx",0.0015],PARAMETER["t_0",2010],PARAMETER["test_extra_parameter",0.5],)",
     "0.01", 1053, ""},
    {"geocentric composer reversed: the forward text", -8407, 0, "Test geocentric time-dependent", 4978, 4979,
     "time_dependent_position_vector",
     R"(PARAMETER["dx",0.01],PARAMETER["rate_dx",0.0015],PARAMETER["t_0",2010],PARAMETER["test_extra_parameter",0.5],)",
     "0.01", 1053, ""},
    {"geocentric composer, cached names", -8407, 1, "Test geocentric time-dependent", 4978, 4979,
     "time_dependent_position_vector",
     R"(PARAMETER["Parameter_Reference_Epoch",2010],PARAMETER["Rate_OF_Change_OF_X_Axis_Translation",0.0015],PARAMETER["Test_Extra_Parameter",0.5],PARAMETER["X_Axis_Translation",0.01],)",
     "", 1053, ""},
    {"NADCON: only file parameters", 8408, 0, "Test NADCON", 4269, 4326, "nadcon",
     R"(PARAMETER["latitude_difference_file","conus.las"],PARAMETER["longitude_difference_file","conus.los"],)",
     "0.15", 9613, ""},
    {"NADCON reversed: the forward text", -8408, 0, "Test NADCON", 4269, 4326, "nadcon",
     R"(PARAMETER["latitude_difference_file","conus.las"],PARAMETER["longitude_difference_file","conus.los"],)",
     "0.15", 9613, not_reversible},
    {"NADCON, files named by their reference", 8408, 1, "Test NADCON", 4269, 4326, "nadcon",
     R"(PARAMETER["conus.las",0],PARAMETER["conus.los",0],)", "", 9613, ""},
    {"NTv2", 8409, 0, "Test NTv2", 4230, 4326, "ntv2",
     R"(PARAMETER["latitude_and_longitude_difference_file","ntv2_0.gsb"],)", "0.5", 9615, ""},
    {"NTv2 reversed, cached names: the forward text", -8409, 1, "Test NTv2", 4230, 4326, "ntv2",
     R"(PARAMETER["ntv2_0.gsb",0],)", "", 9615, not_reversible},
    {"geographic offset: degrees as ex and ey", 8412, 0, "Test geographic offset", 4230, 4326,
     "geographic_offset_2d", R"(PARAMETER["ex",0.00122222222222],PARAMETER["ey",-0.005],)", "5", 9619, ""},
    {"geographic offset reversed", -8412, 0, "Test geographic offset", 4326, 4230, "geographic_offset_2d",
     R"(PARAMETER["ex",-0.00122222222222],PARAMETER["ey",0.005],)", "5", 9619, ""},
    {"geographic offset, cached names in degrees", 8412, 1, "Test geographic offset", 4230, 4326,
     "geographic_offset_2d", R"(PARAMETER["Latitude_Offset",-0.005],PARAMETER["Longitude_Offset",0.00122222222222],)",
     "", 9619, ""},
    {"geographic offset 3D: sexagesimal degrees, a height in feet", 8413, 0, "Test geographic offset 3D", 4230,
     4326, "geographic_offset_3d",
     R"(PARAMETER["dz",3.048],PARAMETER["ex",-0.00069444444444],PARAMETER["ey",0.005],)", "5", 9660, ""},
    {"geographic offset 3D reversed: all three negated", -8413, 0, "Test geographic offset 3D", 4326, 4230,
     "geographic_offset_3d", R"(PARAMETER["dz",-3.048],PARAMETER["ex",0.00069444444444],PARAMETER["ey",-0.005],)",
     "5", 9660, ""},
    {"a method without keyword", 8414, 0, "Test no keyword", 4230, 4326, "",
     R"(PARAMETER["Latitude_Offset",0.00027777777778],)", "1", 9618, ""},
    {"a method without keyword, style 1", 8414, 1, "Test no keyword", 4230, 4326, "",
     R"(PARAMETER["Latitude_Offset",0.00027777777778],)", "", 9618, ""},
};

// Uses EXPECT rather than ASSERT so that one failing row does not hide the others; the row's
// description identifies it in the output.
TEST_F(EpsgTransformationWkt, MethodFamiliesByDirectionAndStyle) {
    for (const family_case& c : families) {
        // For code -8401 in style 0 this gives TRANSFORM["ED50 to WGS 84 (1)", followed by the
        // text of 4326, then that of 4230.
        std::string expected = std::string(c.style == 0 ? "TRANSFORM" : "GEOGTRAN") + "[\"" + c.name + "\"," +
                               crs(c.first) + "," + crs(c.second) + ",";
        // Here the parameters, the accuracy and the method's authority all sit inside PARAM_MT,
        // which closes before the transformation's own authority.
        if (c.style == 0) {
            expected += "PARAM_MT[\"" + std::string(c.keyword) + "\"," + c.parameters +
                        "PARAMETER[\"transformation_accuracy\"," + c.accuracy + "]," +
                        epsg_authority_text(c.method) + "],";
        } else {
            // METHOD closes before the parameters, so they are its siblings and not nested in it
            // as in PARAM_MT.
            expected += "METHOD[\"" + std::string(c.keyword) + "\"]," + c.parameters;
        }
        // The authority carries the positive code in both directions: -8401 is still written as
        // 8401. The last bracket closes the whole element.
        expected += epsg_authority_text(c.code < 0 ? -c.code : c.code) + "]";
        // Fresh for each row, because the composer appends and messages of an earlier row would
        // otherwise remain.
        std::string error;
        EXPECT_EQ(reader().transformation_wkt(c.code, c.style, 0, error), expected) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

// Checks 8401 against literals, including the authority elements, so a mistake shared by the
// composer and the helper that builds authority text in the table test would show here.
TEST_F(EpsgTransformationWkt, WorkedExampleShapes) {
    std::string error;
    const std::string forward = reader().transformation_wkt(8401, 0, 0, error);
    const std::string tail =
        R"(,PARAM_MT["geocentric_translation",PARAMETER["dx",-87],PARAMETER["dy",-98],PARAMETER["dz",-121],PARAMETER["transformation_accuracy",5],AUTHORITY["EPSG","9603"]],AUTHORITY["EPSG","8401"]])";
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test. The raw string needs its own delimiter because the name ends in a bracket
    // followed by a quote, which would close a plain raw string early.
    EXPECT_EQ(forward.rfind(R"w(TRANSFORM["ED50 to WGS 84 (1)",GEOGCS["ED50",)w", 0), 0u) << forward;
    // Must stop the test: for a text shorter than the tail the subtraction below would wrap around
    // and substr would throw.
    ASSERT_GE(forward.size(), tail.size());
    EXPECT_EQ(forward.substr(forward.size() - tail.size()), tail);
    const std::string cached = reader().transformation_wkt(8401, 1, 0, error);
    EXPECT_NE(cached.find(R"(,METHOD["geocentric_translation"],PARAMETER["X_Axis_Translation",-87],)"),
              std::string::npos)
        << cached;
    // Both calls above used the same string, so this covers the messages of the two styles
    // together.
    EXPECT_EQ(error, "");
}

// With flag 1 spaces and brackets in "ED50 to WGS 84 (1)" become single underscores and none is
// left at the end, giving ED50_to_WGS_84_1. Flag 2 leaves the name as stored, so not every nonzero
// value cleans.
TEST_F(EpsgTransformationWkt, NamesAreCleanedOnlyWithTheFlag) {
    std::string error;
    EXPECT_EQ(reader().transformation_wkt(8401, 0, 1, error).rfind(R"(TRANSFORM["ED50_to_WGS_84_1",)", 0), 0u);
    EXPECT_EQ(reader().transformation_wkt(8401, 0, 2, error).rfind(R"w(TRANSFORM["ED50 to WGS 84 (1)",)w", 0), 0u);
}

TEST_F(EpsgTransformationWkt, TwoUsagesGiveOneTextAndTheMessagesTwice) {
    // 1311 has two usages and composes without messages.
    std::string error;
    const std::string expected =
        R"w(TRANSFORM["ED50 to WGS 84 (18)",)w" + crs(4230) + "," + crs(4326) +
        R"(,PARAM_MT["position_vector",PARAMETER["dx",-89.5],PARAMETER["dy",-93.8],PARAMETER["dz",-123.1],PARAMETER["ex",0],PARAMETER["ey",0],PARAMETER["ez",-0.156],PARAMETER["ppm",1.2],PARAMETER["transformation_accuracy",1],AUTHORITY["EPSG","9606"]],AUTHORITY["EPSG","1311"]])";
    EXPECT_EQ(reader().transformation_wkt(1311, 0, 0, error), expected);
    EXPECT_EQ(error, "");

    const std::string once = crs_messages(7612);
    // Without this guard an empty message would make the last comparison expect an empty string,
    // and the test would pass without showing any repetition.
    ASSERT_NE(once, "");
    error.clear();
    const std::string text = reader().transformation_wkt(8416, 0, 0, error);
    EXPECT_EQ(text.rfind(R"(TRANSFORM["Test messages twice",)" + crs(7612) + ",", 0), 0u) << text;
    // Exactly two copies: the source CRS's messages are repeated for the second usage although
    // only one text results, and nothing else adds a message.
    EXPECT_EQ(error, once + once);
}

// Style 0 picks the parameter name from the file's ending: .las gives the latitude, .los the
// longitude and .bin the combined difference file. A file with no match is left out and reported,
// but the rest of the text is still given.
TEST_F(EpsgTransformationWkt, FileParametersNamedByTheirEnding) {
    std::string error;
    const std::string text = reader().transformation_wkt(8411, 0, 0, error);
    // The accuracy follows "c.bin" directly in the searched string, so nothing may be written
    // between them for the file that was left out.
    EXPECT_NE(
        text.find(
            R"(,PARAM_MT["ntv2",PARAMETER["latitude_difference_file","a.las"],PARAMETER["longitude_difference_file","b.los"],PARAMETER["latitude_and_longitude_difference_file","c.bin"],PARAMETER["transformation_accuracy",0.5],)"),
        std::string::npos)
        << text;
    // Endings compare case-sensitively: "d.LAS" has no name.
    EXPECT_EQ(text.find("d.LAS"), std::string::npos);
    EXPECT_EQ(error, "Parameter not found. ");
}

// Each failure gives an empty text and the same single message. The cases separate the causes:
// 8401 exists, so only its style 2 can fail, and INT64_MIN has no positive counterpart in 64 bits,
// so it cannot be negated into a forward code.
TEST_F(EpsgTransformationWkt, NothingToCompose) {
    const struct {
        const char* what;
        std::int64_t code;
        int style;
    } cases[] = {
        {"a method without a name", 8415, 0},
        {"a code the dataset lacks", 8499, 0},
        {"a reverse code the dataset lacks", -8499, 1},
        {"code 0", 0, 0},
        {"a conversion, not a transformation", 16031, 0},
        {"an undefined style", 8401, 2},
        {"the most negative code", INT64_MIN, 0},
    };
    for (const auto& c : cases) {
        // Prefilled to show that the message is appended and that the caller's earlier content
        // survives.
        std::string error = "kept ";
        EXPECT_EQ(reader().transformation_wkt(c.code, c.style, 0, error), "") << c.what;
        EXPECT_EQ(error, "kept No transform found. ") << c.what;
    }
}

TEST_F(EpsgTransformationWkt, SubstituteCrsStandsForItsRotatedTwin) {
    // 1193 is NTF (4275) to WGS 84; 4275 is the longitude rotation of 4807.
    const struct {
        // The last two are the CRSs expected in written order. Substitute 4275 puts 4807 in its
        // place, first for 1193 and second for -1193; substitute 0 leaves both CRSs as stored.
        std::int64_t code, substitute, first, second;
    } cases[] = {
        {1193, 0, 4275, 4326},
        {1193, 4275, 4807, 4326},
        {-1193, 4275, 4326, 4807},
        {1193, 4326, 4275, 4326},  // no twin: unchanged
        {1193, 4230, 4275, 4326},  // neither CRS
    };
    for (const auto& c : cases) {
        std::string error;
        const std::string text = reader().transformation_wkt(c.code, 0, 0, error, c.substitute);
        // The prefix reaches past the comma after the second CRS, so both CRSs are compared in
        // full, while the parameters are left to other tests.
        EXPECT_EQ(text.rfind(R"w(TRANSFORM["NTF to WGS 84 (1)",)w" + crs(c.first) + "," + crs(c.second) + ",", 0), 0u)
            << c.code << " substitute " << c.substitute << ": " << text;
        EXPECT_EQ(error, "");
    }
}

// This composer takes the style and two CRS codes instead of a transformation code. Equal CRSs
// need no transformation: the text is empty and, unlike a failed lookup, no message is added.
TEST_F(EpsgTransformationWkt, NullTransformation) {
    std::string error = "kept ";
    EXPECT_EQ(reader().compose_geogtran_wkt(0, 4326, 4326, 0, error), "");
    EXPECT_EQ(error, "kept ");

    error.clear();
    // The name joins the two CRS names with _TO_ and turns the space in "WGS 84" into an
    // underscore even with flag 0. There is no transformation code, so the only authority after
    // the CRSs is the method's, 9603.
    EXPECT_EQ(reader().compose_geogtran_wkt(0, 4269, 4326, 0, error),
              R"(TRANSFORM["NAD83_TO_WGS_84",)" + crs(4269) + "," + crs(4326) +
                  R"(,PARAM_MT["geocentric_translation",PARAMETER["dx",0],PARAMETER["dy",0],PARAMETER["dz",0],PARAMETER["transformation_accuracy",0],AUTHORITY["EPSG","9603"]]])");
    EXPECT_EQ(error, "");

    // Style 1 writes the method name with capitals, unlike the lower-case keyword in style 0, and
    // has neither accuracy nor authority.
    const std::string fixed_tail =
        R"(METHOD["Geocentric_Translation"],PARAMETER["X_Axis_Translation",0],PARAMETER["Y_Axis_Translation",0],PARAMETER["Z_Axis_Translation",0]])";
    // Guards the literal itself, so an accidental edit is caught before the comparisons below rely
    // on it.
    ASSERT_EQ(fixed_tail.size(), 135u);
    // Flag 1 also applies to the CRS parts, so crs() with its fixed flag 0 cannot be used here.
    // The calls share one error string, which is harmless in whatever order they run because none
    // of them adds a message.
    EXPECT_EQ(reader().compose_geogtran_wkt(1, 4269, 4326, 1, error),
              R"(GEOGTRAN["NAD83_TO_WGS_84",)" + reader().crs_wkt(4269, false, 1, error) + "," +
                  reader().crs_wkt(4326, false, 1, error) + "," + fixed_tail);
    // Any other style: no keyword and nothing after the CRSs.
    EXPECT_EQ(reader().compose_geogtran_wkt(5, 4269, 4326, 0, error),
              R"(["NAD83_TO_WGS_84",)" + crs(4269) + "," + crs(4326) + ",");
    // Covers the calls since the clear, including the one with undefined style 5: unlike the
    // composers that take a code, this one does not report it.
    EXPECT_EQ(error, "");

    // A code the dataset lacks leaves an empty CRS part (and a name cleaned
    // of its trailing separator); the text is still given.
    EXPECT_EQ(reader().compose_geogtran_wkt(1, 4269, 8499, 0, error),
              R"(GEOGTRAN["NAD83_TO",)" + crs(4269) + ",," + fixed_tail);
}

TEST_F(EpsgTransformationWkt, NullTransformationNameFollowsTheCaseMode) {
    // Changes the reader for the rest of this test; TearDown sets it back.
    reader().set_wkt_flavour(2);
    std::string error;
    const std::string text = reader().compose_geogtran_wkt(0, 4269, 4326, 0, error);
    // The joined name before cleaning, with the space in "WGS 84" still there; the expected result
    // is then computed with case mode 4.
    std::string name = "NAD83_TO_WGS 84";
    // The flavour's case mode, whatever the flag.
    const std::string flavour_name = "TRANSFORM[" + epsg_database::quoted(cleaned_epsg_name(name, 4)) + ",";
    EXPECT_EQ(text.rfind(flavour_name, 0), 0u) << text;
}

// Geoid models and vertical offsets.

TEST_F(EpsgTransformationWkt, GeoidModelWorkedExample) {
    // Height texts put the method before the CRSs, the opposite of the geographic ones. The third
    // argument asks for a 2D source, so 3858 is written with 8431 in place of its stored 4979.
    std::string error;
    EXPECT_EQ(
        reader().height_transformation_wkt(3858, 0, true, 0, error),
        R"(TRANSFORM["WGS_84_to_EGM2008_height_1",PARAM_MT["Geoid_Height_Model",PARAMETER["geoid_model_file","egm08_25.gtx"],PARAMETER["file_format","GTX"],PARAMETER["interpolation_method","spline"],PARAMETER["transformation_accuracy",1],AUTHORITY["EPSG","1025"]],)" +
            crs(8431) + "," + crs(3855) + R"(,AUTHORITY["EPSG","3858"]])");
    // Reported although the text is complete: the model file is written as geoid_model_file, and
    // the message does not mean failure.
    EXPECT_EQ(error, "No parameters. ");
    // Makes sure 8431 really composes to a text. Had crs() returned an empty string, the
    // comparison above could have matched with the CRS absent on both sides.
    ASSERT_EQ(crs(8431).rfind(R"(GEOGCS["WGS 84",)", 0), 0u);
}

// The table is local because its texts call crs(), which needs the fixture's reader. A reverse
// vertical offset negates 0.3 to -0.3 and exchanges the CRSs, whereas a reverse geoid model keeps
// the forward text and says so.
TEST_F(EpsgTransformationWkt, HeightTransformationEdges) {
    const struct {
        const char* what;
        std::int64_t code;
        int style;
        // If the source has no 2D counterpart, as with 4937 in 8423, the stored 3D source is kept
        // and a message is added.
        bool source_2d;
        // The file ending decides the format: .gtx gives GTX and .bin gives LLDLLD. For .xyz both
        // file_format and interpolation_method are left out, but the text is still composed.
        std::string text;
        // Order matters within the string. For -8424 the reversal message comes once and first,
        // then "No parameters. " twice, once for each of the two usages.
        std::string error;
    } cases[] = {
        {"a reverse geoid model: the forward text, the message once", -8424, 0, true,
         R"(TRANSFORM["Test_geoid_two_usages",PARAM_MT["Geoid_Height_Model",PARAMETER["geoid_model_file","egm08_25.gtx"],PARAMETER["file_format","GTX"],PARAMETER["interpolation_method","spline"],PARAMETER["transformation_accuracy",1],AUTHORITY["EPSG","1025"]],)" +
             crs(8431) + "," + crs(3855) + R"(,AUTHORITY["EPSG","8424"]])",
         not_reversible + "No parameters. No parameters. "},
        {"a vertical offset", 8420, 0, false,
         R"(TRANSFORM["Test_vertical_offset",PARAM_MT["Fixed_Height_Offset",PARAMETER["vertical_offset",0.3],PARAMETER["transformation_accuracy",0],AUTHORITY["EPSG","9616"]],)" +
             crs(5714) + "," + crs(5621) + R"(,AUTHORITY["EPSG","8420"]])",
         ""},
        {"a reverse vertical offset: negated, CRSs exchanged", -8420, 0, false,
         R"(TRANSFORM["Test_vertical_offset",PARAM_MT["Fixed_Height_Offset",PARAMETER["vertical_offset",-0.3],PARAMETER["transformation_accuracy",0],AUTHORITY["EPSG","9616"]],)" +
             crs(5621) + "," + crs(5714) + R"(,AUTHORITY["EPSG","8420"]])",
         ""},
        {"a vertical offset in feet, reversed, style 1", -8421, 1, false,
         R"(GEOGTRAN["Test_vertical_offset_in_feet",METHOD["Fixed_Height_Offset"],PARAMETER["vertical_offset",-0.3048],)" +
             crs(5621) + "," + crs(5714) + R"(,AUTHORITY["EPSG","8421"]])",
         ""},
        {"style 1 with a grid file", 8423, 1, false,
         R"(GEOGTRAN["Test_geoid_bin",METHOD["Geoid_Height_Model"],PARAMETER["geoid.bin",0],)" + crs(4937) + "," +
             crs(3855) + R"(,AUTHORITY["EPSG","8423"]])",
         ""},
        {"a 3D source without 2D counterpart", 8423, 0, true,
         R"(TRANSFORM["Test_geoid_bin",PARAM_MT["Geoid_Height_Model",PARAMETER["geoid_model_file","geoid.bin"],PARAMETER["file_format","LLDLLD"],PARAMETER["interpolation_method","spline"],PARAMETER["transformation_accuracy",1],AUTHORITY["EPSG","1025"]],)" +
             crs(4937) + "," + crs(3855) + R"(,AUTHORITY["EPSG","8423"]])",
         "No corresponding geographic 2d CRS was found. No parameters. "},
        {"an unknown file ending", 8422, 0, false,
         R"(TRANSFORM["Test_geoid_unknown_file",PARAM_MT["Geoid_Height_Model",PARAMETER["geoid_model_file","geoid.xyz"],PARAMETER["transformation_accuracy",1],AUTHORITY["EPSG","1025"]],)" +
             crs(4979) + "," + crs(3855) + R"(,AUTHORITY["EPSG","8422"]])",
         "File format unknown. No parameters. "},
        {"not a height transformation's code", 8499, 0, true, "", "No transform found. "},
        {"an undefined style", 8420, 3, false, "", "No transform found. "},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(reader().height_transformation_wkt(c.code, c.style, c.source_2d, 0, error), c.text) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

// The counterpart of the worked example: the same code 3858 with the 2D request off, which must
// leave 4979 as the source and give the same message.
TEST_F(EpsgTransformationWkt, HeightSourceAsStoredWithoutTheFlag) {
    std::string error;
    const std::string text = reader().height_transformation_wkt(3858, 0, false, 0, error);
    // The stored geographic 3D source: its GEOGCS carries three AXIS elements.
    EXPECT_NE(text.find("]]," + crs(4979) + "," + crs(3855) + ","), std::string::npos) << text;
    // Confirms that the text of 4979 has the ellipsoidal height axis, so finding it above does
    // prove a 3D source.
    EXPECT_NE(crs(4979).find(R"(AXIS["ellipsoidal",UP])"), std::string::npos);
    EXPECT_EQ(error, "No parameters. ");
}

}  // namespace
}  // namespace Orv::geo2::test
