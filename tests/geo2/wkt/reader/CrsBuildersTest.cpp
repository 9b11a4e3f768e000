/*
 * Tests the WKT reader by building small coordinate system texts, having wkt_reader fill a
 * coordinate_manager from them, and checking the return flag, the message and what the manager
 * then holds. Most tests go through read(), which uses a new reader for each text, so no message
 * or setting carries over from one text to the next. Tests that keep a reader of their own do so
 * to see what stays on it between calls, or to call one of its narrower read methods directly.
 * Most messages are compared whole, so their wording, their trailing spaces and the order in which
 * nested failures are joined are part of what is tested.
 */
#include <gtest/gtest.h>

#include <string>

#include "geo2/datums/VerticalDatum.h"
#include "geo2/grids/VerticalModels.h"
#include "geo2/manager/CoordinateManager.h"
#include "geo2/manager/TransformManager.h"
#include "geo2/operations/LocalGrid.h"
#include "geo2/wkt/WktObject.h"
#include "geo2/wkt/WktWriter.h"
#include "geo2/wkt/reader/WktReader.h"

namespace {

using namespace Orv::geo2;
using namespace Orv::geo2::wkt;

// The datum_body text lands inside DATUM, right after SPHEROID, so it has to bring its own leading
// comma, as in ",TOWGS84[1,2,3,0,0,0,0]". The name goes to the GEOGCS and, with "D_" before it, to
// the DATUM, which lets a test tell which of the two the manager took: geogcs("A") is expected
// back as "A", not "D_A".
std::string geogcs(const std::string& name, const std::string& datum_body = "") {
    return R"(GEOGCS[")" + name + R"(",DATUM["D_)" + name + R"(",SPHEROID["GRS 1980",6378137,298.257222101])" +
           datum_body + R"(],PRIMEM["Greenwich",0],UNIT["grad",0.015707963267949,AUTHORITY["EPSG","9105"]]])";
}

// Starts without a comma because projcs() puts one before it. TextsRefusedWithTheirReason searches
// for "500000" and the false_northing parameter by their exact spelling, so a change here has to
// be made there too.
const std::string utm_body =
    R"(PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",3],)"
    R"(PARAMETER["scale_factor",0.9996],PARAMETER["false_easting",500000],PARAMETER["false_northing",0],)"
    R"(UNIT["foot",0.3048,AUTHORITY["EPSG","9002"]])";

// An empty inner leaves the PROJCS without a GEOGCS of its own, so it can only be read when an
// earlier root child has supplied one. Anything else, such as a GEOGCS followed by a grid shift,
// goes in front of the projection with the separating comma added here.
std::string projcs(const std::string& name, const std::string& inner) {
    return R"(PROJCS[")" + name + R"(",)" + (inner.empty() ? "" : inner + ",") + utm_body +
           R"(,AUTHORITY["EPSG","32631"]])";
}

const std::string vert_cs = R"(VERT_CS["MSL height",VERT_DATUM["Mean Sea Level",2005],UNIT["metre",1]])";
// Names a model and asks for bilinear interpolation; the vertical tests expect exactly one model
// from it.
const std::string good_geoid =
    R"(PARAM_MT["Geoid_Height_Model",PARAMETER["geoid_model_name","G"],PARAMETER["interpolation_method","bilinear"]])";
// Differs from good_geoid in two ways, no geoid_model_name and cubic interpolation, and is
// expected to fail with geoid_failed.
const std::string bad_geoid = R"(PARAM_MT["Geoid_Height_Model",PARAMETER["interpolation_method","cubic"]])";
const std::string geoid_failed =
    "Could not construct geoid object - file type or interpolation method not supported.";

// Carries the outcome out of read(), whose reader is gone when it returns. A test must look at ok
// and message separately, since a successful read can also leave a message.
struct entry_read {
    bool ok = false;
    std::string message;
    coordinate_manager manager;
    wkt_settings settings;
};

// The result is filled even when reading fails, so tests can check what a failed read leaves in
// the manager.
entry_read read(const std::string& text) {
    entry_read r;
    wkt_reader reader;
    r.ok = reader.read_coordinate_manager(text, r.manager, false);
    r.message = reader.message;
    r.settings = reader.settings;
    return r;
}

// A tree without content and a tree whose root has a keyword are both refused before the manager
// is touched.
TEST(ReadCoordinateManager, RootRefusals) {
    wkt_reader reader;
    // Old values are set first so that the checks can tell apart what a refusal replaces, the
    // message, from what it leaves alone, the settings.
    reader.message = "old";
    reader.settings.comment = "kept";
    coordinate_manager manager;
    EXPECT_FALSE(reader.read_coordinate_manager(wkt_object(), manager, true));
    EXPECT_EQ(reader.message, "WKT object is empty.");
    EXPECT_EQ(reader.settings.comment, "kept");
    EXPECT_EQ(manager.datum_count(), 0);
    EXPECT_FALSE(manager.is_prepared());

    // Parsing wraps the text in a root without a keyword, whose first child is the GEOGCS. Passing
    // that child makes the GEOGCS itself the root, which is refused although the same text is
    // accepted when it is passed whole.
    const wkt_object tree(geogcs("A"));
    EXPECT_FALSE(reader.read_coordinate_manager(tree.children().front(), manager, false));
    // The message was not cleared after the previous refusal, so an exact match also shows that it
    // is replaced and not added to.
    EXPECT_EQ(reader.message, "Incorrect root WKT object submitted.");
    EXPECT_EQ(manager.datum_count(), 0);

    transform_manager list;
    // Cleared so that the empty message below can only mean that append_coordinate_manager wrote
    // nothing.
    reader.message.clear();
    EXPECT_FALSE(reader.append_coordinate_manager(tree.children().front(), list, false));
    EXPECT_EQ(reader.message, "") << "a root with a keyword: no message";
    EXPECT_TRUE(reader.append_coordinate_manager(geogcs("A"), list, false));
    // This PROJCS has no GEOGCS inside it and none before it in its own text. The A appended by
    // the call above does not help, because each appended text gets its own manager.
    EXPECT_FALSE(reader.append_coordinate_manager(projcs("P", ""), list, false));
    ASSERT_EQ(list.count(), 1) << "only a successful manager is appended";
    EXPECT_EQ(list.get(0)->name(), "A");
}

// A text the reader cannot take whole is refused with what is wrong in it,
// never read as true with an empty or half-built manager: numbers that are
// none (NaN and infinity in any case and sign, beyond the range of a
// double), a root keyword it does not know (in any case or script), and
// nesting past the tree's limit.
TEST(ReadCoordinateManager, TextsRefusedWithTheirReason) {
    // The UTM text with one written value replaced.
    const auto utm_with = [](const std::string& from, const std::string& to) {
        // Only the first occurrence is replaced, so the searched text must be unique or come
        // first. It must also be present: find would otherwise return npos, and replace would
        // throw std::out_of_range.
        std::string text = projcs("P", geogcs("A"));
        return text.replace(text.find(from), from.size(), to);
    };
    // Makes 130 nested levels, two more than the 128 named in the expected message. The brackets
    // balance, so the depth is the only thing wrong with the nesting.
    std::string deep;
    for (int i = 0; i < 130; ++i) deep += "A[";
    deep += std::string(130, ']');
    // Has to match the SPHEROID in geogcs() character for character, because utm_with() searches
    // for it.
    const std::string spheroid = R"(SPHEROID["GRS 1980",6378137,298.257222101])";
    // With b = a(1 - 1/rf), an inverse flattening of 1 gives b = 0 and 0.5 gives b = -a, so
    // neither describes an ellipsoid. A second value as large as 6378137 is reported as a
    // semi-minor axis instead, here longer than the semi-major 6356752.314. Signs are also
    // reported differently: "-nan" appears in the message as "nan", while "-1e999" keeps its
    // minus. The substr(6) calls cut off the six letters of GEOGCS so that another keyword can
    // stand in front of the same body.
    const struct {
        const char* what;
        std::string text;
        // Searched for inside the message, not compared whole, so a row may give only the part
        // that matters to it.
        std::string message_part;
    } rows[] = {
        {"NaN semi-major axis", utm_with(spheroid, R"(SPHEROID["S",NaN,298.257])"), "Not a finite number: NaN."},
        {"signed lower-case nan", utm_with(spheroid, R"(SPHEROID["S",-nan,298.257])"), "Not a finite number: nan."},
        {"infinite flattening", utm_with(spheroid, R"(SPHEROID["S",6378137,inf])"), "Not a finite number: inf."},
        {"Infinity parameter", utm_with("500000", "Infinity"), "Not a finite number: Infinity."},
        {"overflowing axis", utm_with(spheroid, R"(SPHEROID["S",1e400,298.257])"), "Not a finite number: 1e400."},
        {"overflowing negative false easting", utm_with("500000", "-1e999"), "Not a finite number: -1e999."},
        {"negative semi-major axis", utm_with(spheroid, R"(SPHEROID["s",-6378137,298.257223563])"),
         "Semi-major axis of ellipsoid not positive: -6378137."},
        {"zero semi-major axis", utm_with(spheroid, R"(SPHEROID["s",0,298.257223563])"),
         "Semi-major axis of ellipsoid not positive: 0."},
        {"flattening of 1", utm_with(spheroid, R"(SPHEROID["s",6378137,1])"),
         "Inverse flattening of ellipsoid gives no ellipsoid: 1."},
        {"flattening above 1", utm_with(spheroid, R"(SPHEROID["s",6378137,0.5])"),
         "Inverse flattening of ellipsoid gives no ellipsoid: 0.5."},
        {"negative inverse flattening", utm_with(spheroid, R"(SPHEROID["s",6378137,-298.257])"),
         "Inverse flattening of ellipsoid gives no ellipsoid: -298.257."},
        {"semi-minor axis above the semi-major", utm_with(spheroid, R"(SPHEROID["s",6356752.314,6378137])"),
         "Semi-minor axis of ellipsoid gives no ellipsoid: 6378137."},
        {"lower-case root", "geogcs" + geogcs("A").substr(6), "Unknown WKT keyword \"geogcs\"."},
        {"made-up root", R"(CRS_OF_MY_OWN["A"])", "Unknown WKT keyword \"CRS_OF_MY_OWN\"."},
        // The keyword ends at the first letter outside ASCII.
        {"root with a Cyrillic Es", "GEOG\u0421S" + geogcs("A").substr(6), "Unknown WKT keyword \""},
        {"a known root before an unknown one", geogcs("A") + ",FOO[1]", "Unknown WKT keyword \"FOO\"."},
        {"nested deeper than the limit", deep, "nested deeper than 128"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const entry_read r = read(row.text);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.message.find(row.message_part), std::string::npos) << r.message;
        // In the row that ends with FOO[1] a valid GEOGCS comes first, yet no datum is left. An
        // unknown root keyword therefore refuses the whole text, unlike a known root that fails to
        // build, after which the other roots are still read.
        EXPECT_EQ(r.manager.datum_count(), 0) << "nothing half-built";
    }
    // A number too small for a double is a number: it reads as 0.
    const entry_read tiny = read(utm_with("PARAMETER[\"false_northing\",0]", "PARAMETER[\"false_northing\",1e-400]"));
    EXPECT_TRUE(tiny.ok) << tiny.message;
}

// ESRI writes a compound CRS as its horizontal and its vertical CRS side by
// side (PROJ's WKT1_ESRI of EPSG 5972 and 6697 below). The horizontal CRS is
// read as if it stood alone, and the message says the VERTCS is left out; a
// VERTCS with no horizontal CRS is no coordinate manager.
TEST(ReadCoordinateManager, EsriCompoundReadsItsHorizontalCrs) {
    // Parameter names are capitalised differently from those in utm_body, the unit is spelled
    // "Meter" and there are no AUTHORITY entries, so the reader has to cope with this style as
    // well.
    const std::string utm32 =
        R"(PROJCS["ETRS_1989_UTM_Zone_32N",GEOGCS["GCS_ETRS_1989",DATUM["D_ETRS_1989",SPHEROID["GRS_1980",)"
        R"(6378137.0,298.257222101]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],)"
        R"(PROJECTION["Transverse_Mercator"],PARAMETER["False_Easting",500000.0],PARAMETER["False_Northing",0.0],)"
        R"(PARAMETER["Central_Meridian",9.0],PARAMETER["Scale_Factor",0.9996],PARAMETER["Latitude_Of_Origin",0.0],)"
        R"(UNIT["Meter",1.0]])";
    const std::string nn2000 =
        R"(VERTCS["NN2000_height",VDATUM["Norway_Normal_Null_2000"],PARAMETER["Vertical_Shift",0.0],)"
        R"(PARAMETER["Direction",1.0],UNIT["Meter",1.0]])";
    const std::string jgd2011 =
        R"(GEOGCS["GCS_JGD_2011",DATUM["D_JGD_2011",SPHEROID["GRS_1980",6378137.0,298.257222101]],)"
        R"(PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]])";
    const std::string jgd_height =
        R"(VERTCS["JGD2011_vertical_height",VDATUM["Japanese_Geodetic_Datum_2011_vertical"],)"
        R"(PARAMETER["Vertical_Shift",0.0],PARAMETER["Direction",1.0],UNIT["Meter",1.0]])";
    // The vertical_name repeats the name written in the VERTCS text, because the expected note is
    // built from it.
    const struct {
        std::string horizontal, vertical, vertical_name;
    } rows[] = {{utm32, nn2000, "NN2000_height"}, {jgd2011, jgd_height, "JGD2011_vertical_height"}};
    for (const auto& row : rows) {
        const entry_read alone = read(row.horizontal);
        ASSERT_TRUE(alone.ok) << alone.message;
        const std::string note = "The vertical CRS VERTCS[\"" + row.vertical_name + "\"] is not read.";
        // Both orders are tried, so the vertical CRS must be passed over whether it comes before
        // or after the horizontal one.
        for (const std::string& text : {row.horizontal + "," + row.vertical, row.vertical + "," + row.horizontal}) {
            SCOPED_TRACE(text);
            entry_read both = read(text);
            ASSERT_TRUE(both.ok) << both.message;
            // The read succeeds and still leaves a message, so a caller cannot take a non-empty
            // message as a failure.
            EXPECT_EQ(both.message, note);
            EXPECT_EQ(both.manager.datum_count(), alone.manager.datum_count());
            EXPECT_EQ(both.manager.name(), alone.manager.name());
            EXPECT_TRUE(both.manager.vertical_datums().empty());
            // Read a second time because alone is const, while the writer is given a modifiable
            // manager on both sides.
            entry_read copy = read(row.horizontal);
            wkt_writer writer(0);
            // Comparing the written WKT catches differences in projection, units or parameters
            // that the datum count and the name would not show.
            EXPECT_EQ(writer.manager_wkt(both.manager, false), writer.manager_wkt(copy.manager, false));
        }
    }
    const entry_read lone = read(nn2000);
    EXPECT_FALSE(lone.ok);
    EXPECT_NE(lone.message.find("No horizontal CRS is read."), std::string::npos) << lone.message;
    EXPECT_EQ(lone.manager.datum_count(), 0);
}

// With nothing but a GEOGCS, its datum becomes the current one and the manager takes its name and
// angular unit from it.
TEST(ReadCoordinateManager, OneGeographicCrs) {
    const entry_read r = read(geogcs("A"));
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.message, "");
    ASSERT_EQ(r.manager.datum_count(), 1);
    EXPECT_EQ(r.manager.datum_name(0), "A");
    EXPECT_TRUE(r.manager.has_current_datum());
    EXPECT_EQ(r.manager.current_datum_item().name(), "A");
    EXPECT_EQ(r.manager.name(), "A");
    EXPECT_EQ(r.manager.angular_unit.name(), "grad");
    // Angular units have type 2 here; the linear unit of a PROJCS is checked further down as type
    // 1.
    EXPECT_EQ(r.manager.angular_unit.type(), 2);
    EXPECT_EQ(r.manager.angular_unit.authority_code(), 9105);
    EXPECT_TRUE(r.manager.is_prepared());
}

// Root children are read in text order, and a PROJCS without a GEOGCS uses the geographic CRS read
// before it. In the first row A is known by the time B is read. In the second B comes first and
// fails, after which A is still added.
TEST(ReadCoordinateManager, TheGeographicCrsNameIsSharedByTheRootChildren) {
    struct Row {
        const char* what;
        std::string text;
        bool ok;
        std::string message;
        const char* projection;
    };
    const Row rows[] = {
        {"GEOGCS A then PROJCS B", geogcs("A") + "," + projcs("B", ""), true, "", "B"},
        {"PROJCS B then GEOGCS A", projcs("B", "") + "," + geogcs("A"), false,
         "Not of type proj_cs.Creation of Projected Survey CRS failed.", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const entry_read e = read(r.text);
        EXPECT_EQ(e.ok, r.ok);
        // The failing row's text is two messages joined without a space: the reason, then the line
        // naming which kind of CRS could not be created.
        EXPECT_EQ(e.message, r.message);
        ASSERT_EQ(e.manager.datum_count(), 1) << "A is added either way";
        EXPECT_EQ(e.manager.datum_name(0), "A");
        EXPECT_EQ(e.manager.get_projection().name(), r.projection);
        if (r.ok) {
            EXPECT_EQ(e.manager.name(), "B");
            ASSERT_NE(e.manager.get_map_projection(), nullptr);
            EXPECT_EQ(e.manager.get_projection().authority_code(), 32631);
            EXPECT_EQ(e.manager.linear_unit.name(), "foot");
            EXPECT_EQ(e.manager.linear_unit.type(), 1);
            EXPECT_EQ(e.manager.current_datum_item().name(), "A");
        } else {
            EXPECT_EQ(e.manager.get_map_projection(), nullptr);
            // OneGeographicCrs shows that a lone A gives its name to the manager. Here A is
            // present too, but the failed PROJCS keeps the name empty.
            EXPECT_EQ(e.manager.name(), "") << "no datum completion after a failure";
        }
    }
}

// A grid shift that cannot be built does not fail the PROJCS: the projection is kept without a
// shift, and only the message tells of the loss.
TEST(ReadCoordinateManager, ProjectedCrsWithAMalformedCorrectionGridShift) {
    const std::string shift = R"(PARAM_MT["Horizontal_Offset_Model"])";
    const entry_read r = read(projcs("P", geogcs("A") + "," + shift));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, "Correction grid shift was present, but could not be created.");
    EXPECT_NE(r.manager.get_map_projection(), nullptr);
    EXPECT_EQ(r.manager.get_projection().grid_shift(), nullptr);
}

TEST(ReadCoordinateManager, Metadata) {
    wkt_reader reader;
    coordinate_manager manager;
    // Set to a value the text does not mention, so that the 0.0 expected afterwards proves that
    // reading METADATA overwrites fields it has no entry for.
    reader.settings.version = 2.0;
    ASSERT_TRUE(reader.read_coordinate_manager(
        geogcs("A") + R"(,METADATA["Survey",AREA["North Sea",BBOX[-4,10,51,62],AUTHORITY["EPSG","2136"]],)"
                      R"(PARAMETER["comment","c"],PARAMETER["Timestamp","2024-01-02"],PARAMETER["t",2020.5],)"
                      R"(PARAMETER["source","EPSG"],PARAMETER["code",4258]])",
        manager, false));
    EXPECT_EQ(reader.settings.name, "Survey");
    EXPECT_EQ(reader.settings.version, 0.0) << "no version: every field is written";
    EXPECT_EQ(reader.settings.comment, "c");
    EXPECT_EQ(reader.settings.timestamp, "2024-01-02");
    EXPECT_EQ(reader.settings.t, 2020.5);
    EXPECT_EQ(reader.settings.source, "EPSG");
    EXPECT_EQ(reader.settings.code, 4258);
    EXPECT_EQ(reader.settings.area_of_use.name(), "North Sea");
    // The AUTHORITY inside AREA belongs to the area alone, while the settings' own code, 4258,
    // comes from the "code" parameter.
    EXPECT_EQ(reader.settings.area_of_use.authority_code(), 2136);

    // Without METADATA the settings stay; with skip_metadata one is not read.
    coordinate_manager second;
    // The same reader is used again, so the settings of the first text outlive the reading of a
    // second text without METADATA.
    ASSERT_TRUE(reader.read_coordinate_manager(geogcs("B"), second, false));
    EXPECT_EQ(reader.settings.name, "Survey");
    EXPECT_EQ(reader.settings.code, 4258);
    // This has to be set before the call. The text for C does carry METADATA named "Other", so the
    // unchanged name shows that it was passed over.
    reader.skip_metadata = true;
    coordinate_manager third;
    ASSERT_TRUE(reader.read_coordinate_manager(geogcs("C") + R"(,METADATA["Other",PARAMETER["version",3]])", third,
                                               false));
    EXPECT_EQ(reader.settings.name, "Survey");

    wkt_settings direct;
    // Returns false when the tree holds no METADATA at all; the next call finds one nested inside
    // a COMPD_CS.
    EXPECT_FALSE(reader.read_metadata(geogcs("A"), direct));
    EXPECT_TRUE(reader.read_metadata(R"(COMPD_CS["x",METADATA["Nested",PARAMETER["version",2.1]]])", direct));
    EXPECT_EQ(direct.name, "Nested") << "found depth-first";
    EXPECT_EQ(direct.version, 2.1);
}

// A TOWGS84 becomes a transformation definition from its own datum to WGS 84. When the manager has
// no WGS 84 it is added behind the source, so A stays at index 0 and remains the current datum.
TEST(ReadCoordinateManager, Towgs84AddsWgs84AndOneDefinition) {
    const entry_read r = read(geogcs("A", ",TOWGS84[1,2,3,0,0,0,0]"));
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(r.manager.datum_count(), 2);
    EXPECT_EQ(r.manager.datum_name(0), "A");
    EXPECT_EQ(r.manager.datum_name(1), "WGS 84");
    ASSERT_EQ(r.manager.transformation_definitions().size(), 1u);
    const transformation_definition& link = r.manager.transformation_definitions()[0];
    EXPECT_EQ(link.source_datum().name(), "A");
    EXPECT_EQ(link.target_datum().name(), "WGS 84");
    EXPECT_EQ(link.target_datum().index(), 1);
    ASSERT_NE(link.transformation(), nullptr);
    EXPECT_EQ(r.manager.current_datum_item().name(), "A");

    // A manager that holds a WGS 84 datum already links to it.
    const entry_read two = read(geogcs("WGS 84") + "," + geogcs("A", ",TOWGS84[1,2,3,0,0,0,0]"));
    ASSERT_TRUE(two.ok) << two.message;
    // WGS 84 comes first in this text and is reused as the target, so the count is 2 and not 3. It
    // is matched although its DATUM is written "D_WGS 84" on a GRS 1980 spheroid.
    EXPECT_EQ(two.manager.datum_count(), 2);
    ASSERT_EQ(two.manager.transformation_definitions().size(), 1u);
    EXPECT_EQ(two.manager.transformation_definitions()[0].target_datum().name(), "WGS 84");
}

// Only a datum that is WGS 84 by name or code drops its TOWGS84, and a
// shift that is not nothing is then named in the message.
TEST(ReadCoordinateManager, Towgs84OfWhatIsWgs84AndOfWhatOnlyLooksLikeIt) {
    // Two datums and one definition mean that a link was made, one and none that the shift was
    // dropped. In the last row the two datums are A and B and the definition is the TRANSFORM
    // itself: A is already present when it is named again with a shift, so no WGS 84 is added. A
    // dropped zero shift changes nothing and gives no warning.
    const struct {
        const char* what;
        std::string text;
        std::int32_t datums;
        std::size_t definitions;
        const char* message;
    } rows[] = {
        {"another datum on the WGS 84 ellipsoid", geogcs("WGS_1984_shifted", ",TOWGS84[1,2,3,0,0,0,0]"), 2, 1, ""},
        {"WGS 84 with a zero shift", geogcs("WGS 84", ",TOWGS84[0,0,0,0,0,0,0]"), 1, 0, ""},
        {"WGS 84 with a shift", geogcs("WGS 84", ",TOWGS84[1,2,3,0,0,0,0]"), 1, 0,
         "Warning: TOWGS84 of 'WGS 84' not used. "},
        {"a shift on an end of a transformation", geogcs("A") + R"(,TRANSFORM["A to B",)" +
             geogcs("A", ",TOWGS84[1,2,3,0,0,0,0]") + "," + geogcs("B") +
             R"(,PARAM_MT["Geocentric_Translation",PARAMETER["dx",1],PARAMETER["dy",2],PARAMETER["dz",3]]])",
         2, 1, "Warning: TOWGS84 of 'A' not used. "},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const entry_read read_back = read(r.text);
        ASSERT_TRUE(read_back.ok) << read_back.message;
        EXPECT_EQ(read_back.manager.datum_count(), r.datums);
        EXPECT_EQ(read_back.manager.transformation_definitions().size(), r.definitions);
        EXPECT_EQ(read_back.message, r.message);
    }
}

TEST(ReadCoordinateManager, CompoundCrs) {
    const std::string text = R"(COMPD_CS["C",)" + projcs("P", geogcs("A")) + "," + vert_cs +
                             R"(,AUTHORITY["EPSG","7415"]])";
    const entry_read r = read(text);
    ASSERT_TRUE(r.ok) << r.message;
    // Name and code come from the COMPD_CS. The PROJCS inside has its own, "P" and 32631, and
    // these must not replace them.
    EXPECT_EQ(r.manager.name(), "C");
    EXPECT_EQ(r.manager.authority_code(), 7415);
    EXPECT_EQ(r.manager.get_projection().name(), "P");
    ASSERT_EQ(r.manager.vertical_datums().size(), 1u);
    const vertical_datum& v = r.manager.vertical_datums()[0];
    EXPECT_EQ(v.name(), "MSL height");
    EXPECT_EQ(v.datum().name(), "Mean Sea Level");
    // The vertical datum is tied to the geographic CRS inside the PROJCS, by name and by its index
    // in the manager.
    EXPECT_EQ(v.reference_datum_name(), "A");
    EXPECT_EQ(v.reference_datum_index(), 0);

    wkt_reader reader;
    coordinate_manager manager;
    std::string name;
    EXPECT_FALSE(reader.read_compound_cs(geogcs("A"), name, manager));
    EXPECT_EQ(reader.message, "Not of type compound.");
}

// What a TRANSFORM becomes depends on its content: an engineering grid goes to the engineering
// datum, a geoid model to a vertical datum, and a pair of GEOGCS to a transformation definition.
// The first two leave the list of definitions empty.
TEST(ReadCoordinateManager, TransformChildren) {
    const std::string engineering =
        R"(TRANSFORM["E",PARAM_MT["engineering",PARAMETER["x_local",10],PARAMETER["y_local",20]]])";
    const entry_read e = read(geogcs("A") + "," + engineering);
    ASSERT_TRUE(e.ok) << e.message;
    ASSERT_NE(e.manager.get_engineering_datum().local_grid(), nullptr);
    EXPECT_TRUE(e.manager.transformation_definitions().empty());

    const entry_read v = read(geogcs("A") + R"(,TRANSFORM["H",)" + good_geoid + "," + vert_cs +
                              R"(,AUTHORITY["ORV","12"]])");
    ASSERT_TRUE(v.ok) << v.message;
    EXPECT_TRUE(v.manager.transformation_definitions().empty());
    ASSERT_EQ(v.manager.vertical_datums().size(), 1u);
    const vertical_datum& vd = v.manager.vertical_datums()[0];
    EXPECT_EQ(vd.reference_datum_name(), "A");
    EXPECT_EQ(vd.reference_datum_index(), 0);
    ASSERT_EQ(vd.models().size(), 1u);
    // The name and code written on the TRANSFORM are found on entry 2 of the vertical datum.
    EXPECT_EQ(vd.entry(2).name(), "H");
    EXPECT_EQ(vd.entry(2).authority_code(), 12);

    // A datum transformation: the definition and the target datum.
    const entry_read t = read(projcs("P", geogcs("A")) + R"(,TRANSFORM["A to B",)" + geogcs("A") + "," + geogcs("B") +
                              R"(,PARAM_MT["Geocentric_Translation",PARAMETER["dx",1]]])");
    ASSERT_TRUE(t.ok) << t.message;
    ASSERT_EQ(t.manager.transformation_definitions().size(), 1u);
    // A is named by both the PROJCS and the TRANSFORM but stored once; only B is new, at index 1.
    EXPECT_EQ(t.manager.datum_count(), 2);
    EXPECT_EQ(t.manager.secondary_datum_index(), 1) << "the source is current: the target is selected";

    // A failed TRANSFORM adds no message of the entry's own.
    const entry_read f = read(geogcs("A") + R"(,TRANSFORM["T",)" + geogcs("A") + "]");
    // A failed PROJCS or COMPD_CS is followed by a "Creation of ... failed." line, whereas here
    // the reason stands alone.
    EXPECT_FALSE(f.ok);
    EXPECT_EQ(f.message, "Transformation definition does not have both from and to datum (geog_cs).");
}

// A failing model in a CONCAT_MT makes the result false but does not stop the loop: the good model
// after it is kept, so a caller can get false together with a filled datum.
TEST(ReadVerticalTransformation, ModelsAndTheirDatum) {
    struct Row {
        const char* what;
        std::string body;
        bool ok;
        std::string message;
        std::size_t models;
    };
    const Row rows[] = {
        {"CONCAT_MT whose first model fails still tries the second",
         R"(CONCAT_MT[)" + bad_geoid + "," + good_geoid + "]," + vert_cs, false, geoid_failed, 1},
        {"empty CONCAT_MT", R"(CONCAT_MT[],)" + vert_cs, false, "No models in concat_mt list of vertical transformation.", 0},
        {"only a VERT_CS and models: tied to datum 0", good_geoid + "," + vert_cs, true, "", 1},
        {"models without a VERT_CS", good_geoid, false,
         "No geographic CRS found - Vertical to vertical transformations are not currently supported. ", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        wkt_reader reader;
        coordinate_manager manager;
        // Models that come with only a VERT_CS are tied to datum 0, so the manager needs one
        // before the call.
        manager.add_datum(geodetic_datum());  // "WGS 84" at index 0
        vertical_datum datum;
        const bool ok = reader.read_vertical_transformation(R"(TRANSFORM["H",)" + r.body + "]", datum, manager);
        EXPECT_EQ(ok, r.ok);
        EXPECT_EQ(reader.message, r.message);
        ASSERT_EQ(datum.models().size(), r.models);
        for (const auto& m : datum.models()) {
            EXPECT_EQ(m->reference_datum().name(), "WGS 84");
            EXPECT_EQ(m->reference_datum().index(), 0);
        }
    }

    // A new reader, manager and datum: from here on the manager starts without any datum.
    wkt_reader reader;
    coordinate_manager manager;
    vertical_datum datum;
    EXPECT_FALSE(reader.read_vertical_transformation(geogcs("A"), datum, manager));
    EXPECT_EQ(reader.message, "Vertical transformation not of type transform. ");
    // Cleared between the direct calls so that each comparison sees only the text of the call
    // before it.
    reader.message.clear();
    EXPECT_FALSE(reader.read_vertical_transformation(R"(TRANSFORM["H"])", datum, manager));
    EXPECT_EQ(reader.message, "No elements in vertical transformation. ");
    reader.message.clear();
    // This GEOGCS is only a name, with no datum to build from, and the manager has no A to match
    // it with. The full GEOGCS used afterwards is added instead.
    EXPECT_FALSE(reader.read_vertical_transformation(R"(TRANSFORM["H",GEOGCS["A"],)" + good_geoid + "]", datum,
                                                     manager));
    EXPECT_EQ(reader.message, "Vertical transformation referred to a non-existent horizontal CRS.");

    // A GEOGCS that the manager lacks is added and the models tied to it.
    reader.message.clear();
    ASSERT_TRUE(reader.read_vertical_transformation(R"(TRANSFORM["H",)" + geogcs("A") + "," + good_geoid + "]", datum,
                                                    manager))
        << reader.message;
    EXPECT_EQ(manager.datum_name(0), "A");
    // One model and not two, so the refused call above left its geoid model out of the datum.
    // Likewise A at index 0 shows that the failed calls added no datum.
    ASSERT_EQ(datum.models().size(), 1u);
    EXPECT_EQ(datum.models()[0]->reference_datum().name(), "A");
}

// An offset read inside a TRANSFORM refers to the TRANSFORM's datum, as a
// geoid model does: the vertical datum is tied to it only afterwards.
TEST(ReadVerticalTransformation, OffsetRefersToTheTransformsDatum) {
    wkt_reader reader;
    coordinate_manager manager;
    // With WGS 84 already at index 0, the index 1 expected below can only be A, not a fallback to
    // the first datum.
    manager.add_datum(geodetic_datum());  // "WGS 84" at index 0
    vertical_datum datum;
    // The offset stands before the GEOGCS in the text, so its reference datum must not depend on
    // the order of the two.
    ASSERT_TRUE(reader.read_vertical_transformation(
        R"(TRANSFORM["H",PARAM_MT["Vertical_Offset",PARAMETER["vertical_offset",2]],)" + geogcs("A") + "]", datum,
        manager))
        << reader.message;
    ASSERT_EQ(datum.models().size(), 1u);
    EXPECT_EQ(datum.models()[0]->reference_datum().name(), "A");
    EXPECT_EQ(datum.models()[0]->reference_datum().index(), 1);

    // A vertical datum already tied keeps its own.
    vertical_datum tied;
    // Name and index are set together and must point to the same datum of the manager; here both
    // mean WGS 84.
    tied.set_reference_datum_name("WGS 84");
    tied.set_reference_datum_index(0);
    ASSERT_TRUE(reader.read_vertical_transformation(
        R"(TRANSFORM["H",PARAM_MT["Vertical_Offset",PARAMETER["vertical_offset",2]],)" + geogcs("A") + "]", tied,
        manager));
    ASSERT_EQ(tied.models().size(), 1u);
    // The same text as before, including its GEOGCS A, but the tie made beforehand wins.
    EXPECT_EQ(tied.models()[0]->reference_datum().name(), "WGS 84");
}

TEST(ReadCoordinateManager, NestedFailureMessagesInOrder) {
    // The SPHEROID has an axis but no flattening, so the failure starts at the innermost object
    // and has to travel up through each level around it.
    const std::string bad = R"(GEOGCS["A",DATUM["D",SPHEROID["short",6378137]],PRIMEM["Greenwich",0]])";
    const entry_read r = read(R"(COMPD_CS["C",)" + projcs("P", bad) + "," + vert_cs + "]");
    EXPECT_FALSE(r.ok);
    // Each level adds its message after that of the level inside it, innermost first and with no
    // separator, which is why the expected text runs together.
    EXPECT_EQ(r.message,
              "Not enough parameters in ellipsoid."
              "Could not construct Geographic CRS."
              "Geographic CRS failure inside a Projected CRS."
              "Projected CRS failure inside a Compound CRS."
              "Creation of Compound Survey CRS failed.");
    EXPECT_EQ(r.manager.name(), "C") << "the compound names the manager whatever the result";
    EXPECT_TRUE(r.manager.is_prepared() || r.manager.datum_count() == 0) << "finalize still runs";

    // The loop goes on after a failure.
    const entry_read two = read(projcs("P", bad) + "," + geogcs("B"));
    EXPECT_FALSE(two.ok);
    // The broken A inside P leaves no datum behind, so B takes index 0.
    EXPECT_EQ(two.manager.datum_count(), 1);
    EXPECT_EQ(two.manager.datum_name(0), "B");
}

// The three parts go to different places: the name of the FITTED_CS to the engineering datum, the
// DATUM with its code to the datum inside it, and the GEOGCS to the manager's own list.
TEST(ReadFittedCs, EngineeringDatumFromTheGridAndTheDatum) {
    const std::string text =
        R"(FITTED_CS["Site",)" + geogcs("A") +
        R"(,PARAM_MT["engineering",PARAMETER["x_local",10],PARAMETER["y_local",20]],DATUM["Site datum",AUTHORITY["ORV","5"]]])";
    const entry_read r = read(text);
    ASSERT_TRUE(r.ok) << r.message;
    const engineering_datum& e = r.manager.get_engineering_datum();
    EXPECT_EQ(e.name(), "Site");
    EXPECT_EQ(e.datum().name(), "Site datum");
    EXPECT_EQ(e.datum().authority_code(), 5);
    ASSERT_NE(e.local_grid(), nullptr);
    EXPECT_EQ(r.manager.datum_name(0), "A");

    // Without y_local the grid cannot be built; the reason comes first, then the line for the
    // local CRS, and no partly filled grid is left behind.
    const entry_read bad = read(R"(FITTED_CS["Site",PARAM_MT["engineering",PARAMETER["x_local",10]]])");
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.message, "Not enough parameters in engineering grid.Creation of Local Survey CRS failed.");
    EXPECT_EQ(bad.manager.get_engineering_datum().local_grid(), nullptr);
}

}  // namespace
