/*
 * Reads WKT text into parameters, areas, names, authorities, units and prime meridians, and writes
 * metadata back to text. Most cases parse a literal with wkt_object or const_wkt_object, hand the
 * tree or its children to a free reader or to wkt_reader, and compare the object that was filled.
 * Failure shows as a false return, for wkt_reader also as text appended to its message, so many
 * targets are preset to show that a failed read leaves them alone. The writer case goes the other
 * way, from wkt_settings to a METADATA node.
 */
#include "geo2/wkt/reader/WktReader.h"

#include <gtest/gtest.h>

#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "geo2/wkt/ConstWktObject.h"
#include "geo2/wkt/WktWriter.h"

namespace {

using namespace Orv::geo2;
using namespace Orv::geo2::wkt;

// Radians per degree, for expected values of objects that hold their angles in radians.
constexpr double kDeg = std::numbers::pi / 180;

TEST(WktParameterList, FromNodes) {
    // Eleven PARAMETER nodes and one AXIS go in, nine entries come out. The AXIS is no parameter,
    // PARAMETER[] is empty, and "z" has no value and a UNIT whose factor 0 is not valid, so
    // nothing is left of it to keep.
    const std::string text =
        "PROJCS[\"p\",PARAMETER[\"Semi Major\",6378137.000],PARAMETER[\"k\",UNIT[\"unity\",1]],"
        "PARAMETER[\"z\",UNIT[\"nothing\",0]],PARAMETER[\"twice\",1],PARAMETER[\"TWICE\",2],PARAMETER[],"
        "AXIS[\"E\",EAST],PARAMETER[\"Scale_Factor\",0,UNIT[\"unity\",1,AUTHORITY[\"EPSG\",\"9201\"]]],"
        "PARAMETER[\"scale_factor\",0.0,UNIT[\"Meters\",1]],PARAMETER[\"scale_factor\",0],"
        "PARAMETER[\"scale_factor\",\"abc\",UNIT[\"unity\",1]],PARAMETER[\"scale_factor\",1e999,UNIT[\"unity\",1]]]";
    struct Row {
        const char* name;
        const char* value;
    };
    // In document order, since the loop below compares by index. A zero scale factor becomes "1"
    // only when its unit is unity; in any other case the written text survives.
    const Row expected[] = {
        {"semi_major", "6378137.000"},  // lower case, blanks as "_", the value as written
        {"k", ""},                      // only a valid UNIT: kept
        {"twice", "1"},
        {"twice", "2"},
        {"scale_factor", "1"},    // zero in unity
        {"scale_factor", "0.0"},  // in metres: no scale unit
        {"scale_factor", "0"},    // no unit
        {"scale_factor", "abc"},  // no number: kept as written, nothing thrown
        {"scale_factor", "1e999"},
    };
    const wkt_object tree(text);
    const const_wkt_object doc(text);
    // Both kinds of tree have to give the same list, so the checks below run on each.
    const wkt_parameter_list lists[] = {wkt_parameter_list(tree.find("PROJCS")->children()),
                                        wkt_parameter_list(doc.find("PROJCS")->children())};
    for (const wkt_parameter_list& list : lists) {
        // This has to stop the test on a mismatch: the loop runs to list.size() and would read
        // past the end of expected if the list were longer.
        ASSERT_EQ(list.size(), std::size(expected));
        for (std::size_t i = 0; i < list.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(list[i].name, expected[i].name);
            EXPECT_EQ(list[i].value, expected[i].value);
        }
        // The first of two of one name; keys are lower-cased.
        EXPECT_EQ(list.find("TWICE")->value, "1");
        EXPECT_EQ(list.get("Twice").value, "1");
        wkt_parameter out;
        EXPECT_TRUE(list.try_get("twice", out));
        EXPECT_EQ(out.value, "1");
        EXPECT_EQ(list.find("none"), list.end());
        // get() answers an absent name with a default parameter, empty and with a unit of factor
        // 1, while find() gives end() and try_get() false.
        const wkt_parameter empty = list.get("none");
        EXPECT_TRUE(empty.name.empty() && empty.value.empty());
        EXPECT_EQ(empty.unit.factor(), 1.0);
        EXPECT_EQ(empty.unit.type(), 0);
        // Preset, because a failed try_get must not write to its output.
        wkt_parameter untouched("u", "v", unit_of_measure::meter());
        EXPECT_FALSE(list.try_get("none", untouched));
        EXPECT_EQ(untouched.value, "v");
        // This parameter has no UNIT of its own, so asking for metres gives the written number
        // unscaled.
        EXPECT_EQ(list[0].value_in(unit_of_measure::meter()), 6378137.0);
    }
}

TEST(WktParameter, FixZeroScaleFactorThrowsAsSpecified) {
    // Called directly, the fix throws for the same text that building a list accepts and keeps as
    // written.
    wkt_parameter bad("scale_factor", "abc", unit_of_measure::unity());
    try {
        bad.fix_zero_scale_factor();
        FAIL() << "no throw";
    } catch (const std::invalid_argument& e) {
        // Compared word for word. The standard leaves the text of std::stod's own exception to the
        // library, so the message cannot be left to whichever library is in use.
        EXPECT_STREQ(e.what(), "invalid stod argument");
    }
    // A well-formed number, but beyond the largest double (about 1.8e308), hence a different
    // exception from the one for "abc".
    wkt_parameter huge("scale_factor", "1e999", unit_of_measure::unity());
    EXPECT_THROW(huge.fix_zero_scale_factor(), std::out_of_range);
    // The number decides, not its spelling: after the blanks this parses to -0.0, which compares
    // equal to 0, so the value becomes "1".
    wkt_parameter zero("scale_factor", "  -0.0e5", unit_of_measure::unity());
    zero.fix_zero_scale_factor();
    EXPECT_EQ(zero.value, "1");
    // The name has to match as a whole; one that merely begins with scale_factor keeps its zero.
    wkt_parameter other("scale_factorx", "0", unit_of_measure::unity());
    other.fix_zero_scale_factor();
    EXPECT_EQ(other.value, "0");
}

TEST(WktNodeReaders, AreaOfUse) {
    // The fields after read are the state expected after the call, which for a failed read is the
    // preset one.
    struct Case {
        const char* text;
        bool read;
        const char* name;
        double west, east, south, north;
        authority a;
    };
    const Case cases[] = {
        {"AREA[\"a\",BBOX[10,20,-5,5]]", true, "a", 10, 20, -5, 5, authority()},
        {"AREA[\"a\",BBOX[10,20],X[AUTHORITY[\"EPSG\",\"1262\"]]]", true, "a", 10, 20, 0, 0,
         authority("EPSG", 1262)},  // missing bounds are 0; the authority anywhere below
        {"AREA[\"a\"]", false, "old", 1, 2, 3, 4, authority("O", 1)},
        {"BBOX[10,20,-5,5]", false, "old", 1, 2, 3, 4, authority("O", 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each preset value differs from what the texts hold, so a partial write would show.
        // AREA["a"] has a readable name but no BBOX, and even the name must stay "old".
        degree_area area("old", 1, 2, 3, 4);
        area.set_authority(authority("O", 1));
        EXPECT_EQ(read_area_of_use(wkt_object(c.text), area), c.read);
        EXPECT_EQ(area.name(), c.name);
        EXPECT_EQ(area.west().value(), c.west);
        EXPECT_EQ(area.east().value(), c.east);
        EXPECT_EQ(area.south().value(), c.south);
        EXPECT_EQ(area.north().value(), c.north);
        EXPECT_EQ(area.item_authority(), c.a);
    }

    // The UNIT in front makes the reader search the children for an AREA instead of taking the
    // first one.
    const const_wkt_object doc("X[UNIT[\"u\",1],AREA[\"b\",BBOX[10,20,-5,5],AUTHORITY[\"EPSG\",\"7\"]]]");
    datum_meridian item;
    ASSERT_TRUE(read_first_area(doc.first_child()->children(), item));
    EXPECT_EQ(item.area().name(), "b");
    // read_area_of_use kept the 10 of the same BBOX as 10, but the area of an item is in radians:
    // 10 becomes about 0.1745 and -5 about -0.0873.
    EXPECT_DOUBLE_EQ(item.area().west().value(), 10 / 57.29577951308232);
    EXPECT_DOUBLE_EQ(item.area().south().value(), -5 / 57.29577951308232);
    EXPECT_EQ(item.area().item_authority(), authority("EPSG", 7));
    EXPECT_FALSE(read_first_area(wkt_object("UNIT[\"u\",1]").children(), item));
}

TEST(WktNodeReaders, NameAuthorityUnitAndIndex) {
    // Three child nodes: AUTHORITY at 0, UNIT at 1, AUTHORITY at 2. The quoted name and the
    // numbers 1 and 2 are values and take no index.
    const wkt_object tree("SPHEROID[\"s\",1,2,AUTHORITY[\"EPSG\",\"1\",\"x\"],UNIT[\"Metres\",1],AUTHORITY[\"EPSG\",\"7030\"]]");
    const wkt_object& s = tree.children().front();
    datum_meridian item;
    EXPECT_TRUE(read_node_name(s, item));
    EXPECT_EQ(item.name(), "s");
    // The first entry of A is a node rather than a text, so there is no name to read.
    EXPECT_FALSE(read_node_name(wkt_object("A[B[1]]").children().front(), item));
    EXPECT_FALSE(read_node_authority(s, item));  // the first AUTHORITY child has three values
    EXPECT_TRUE(read_node_authority(wkt_object("A[AUTHORITY[\"EPSG\",\"7030\"]]").children().front(), item));
    EXPECT_EQ(item.item_authority(), authority("EPSG", 7030));
    authority a("keep", 1);
    EXPECT_FALSE(wkt_read_authority(s.children(), a));  // only the first AUTHORITY is tried
    EXPECT_EQ(a, authority("keep", 1));
    EXPECT_TRUE(read_first_unit(s.children(), item));
    // The spelling "Metres" is resolved to the known unit, whose own name is "meter".
    EXPECT_EQ(item.unit().name(), "meter");
    EXPECT_EQ(find_child_index("AUTHORITY", s.children(), 0), 0);
    // The last argument is where the search starts, but the result still counts from the first
    // child: from 1 it finds index 2. A start of 3, past the last child, gives -1 like an absent
    // name.
    EXPECT_EQ(find_child_index("AUTHORITY", s.children(), 1), 2);
    EXPECT_EQ(find_child_index("AUTHORITY", s.children(), 3), -1);
    EXPECT_EQ(find_child_index("TOWGS84", s.children(), 0), -1);
}

TEST(WktNodeReaders, NameTests) {
    // Every name is put to all four tests, so one that is claimed by two kinds, or by the wrong
    // one, shows up. No row expects more than one true.
    struct Case {
        const char* name;
        bool projection, vertical, geoid, horizontal;
    };
    const Case cases[] = {
        {"Lambert_Conformal_Conic_2SP", true, false, false, false},
        {"Transverse_Mercator", true, false, false, false},
        {"Oblique_Stereographic", true, false, false, false},
        {"Equal tangent plane", true, false, false, false},
        {"New Zealand Map Grid", true, false, false, false},
        {"New_Zealand_Map_Grid", false, false, false, false},  // the list holds the words with a blank
        {"Polyconic", false, false, false, false},
        {"Albers_Conic_Equal_Area", false, false, false, false},
        {"  fixed height-offset", false, true, false, false},
        {"Vertical_Offset", false, true, false, false},
        {"GEOID HEIGHT MODEL", false, false, true, false},
        {"height_correction_model", false, false, true, false},
        {"Horizontal Offset Model", false, false, false, true},
        {" grid_shift_ntv2", false, false, false, true},
        {"Grid_shift", false, false, false, false},  // the prefix is case-sensitive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_projection_name(c.name), c.projection);
        EXPECT_EQ(is_vertical_offset_model_name(c.name), c.vertical);
        EXPECT_EQ(is_geoid_model_name(c.name), c.geoid);
        EXPECT_EQ(is_horizontal_offset_model_name(c.name), c.horizontal);
    }
    // Leading blanks and tabs are skipped, but case counts.
    EXPECT_TRUE(text_begins_with(" \tPARAM", "PARAM"));
    EXPECT_FALSE(text_begins_with("param", "PARAM"));
    // The texts are equal only with case, blanks and the hyphen all disregarded; switching off the
    // last flag alone is enough to break the match.
    EXPECT_TRUE(text_equals_filtered(" a-b c", "ABC", true, true, true));
    EXPECT_FALSE(text_equals_filtered(" a-b c", "ABC", true, true, false));
}

TEST(WktReader, PrimeMeridian) {
    const std::string paris = "PRIMEM[\"Paris\",2.33722917,AUTHORITY[\"EPSG\",\"8903\"]]";
    for (const bool read_only : {false, true}) {
        SCOPED_TRACE(read_only);
        wkt_reader reader;
        datum_meridian m;
        // The angular unit (grads here) only becomes the meridian's unit.
        const bool ok = read_only ? reader.read_prime_meridian(const_wkt_object(paris), m, unit_of_measure::grad())
                                  : reader.read_prime_meridian(wkt_object(paris), m, unit_of_measure::grad());
        ASSERT_TRUE(ok);
        EXPECT_EQ(m.name(), "Paris");
        // The number is read as degrees whatever unit is passed: 2.33722917 gives about 0.0408
        // radians, where grads would give about 0.0367.
        EXPECT_DOUBLE_EQ(m.longitude(), 2.33722917 * kDeg);
        EXPECT_EQ(m.unit().name(), "grad");
        EXPECT_EQ(m.item_authority(), authority("EPSG", 8903));
        EXPECT_TRUE(reader.message.empty());
    }
    struct Case {
        const char* text;
        const char* message;
    };
    const Case failures[] = {
        {"PRIMEM[\"Paris\"]", "Not enough parameters in meridian."},
        {"MERIDIAN[\"Paris\",2]", "Not of type meridian."},
    };
    // One reader serves both failures so that their messages add up.
    wkt_reader reader;
    std::string all;
    for (const Case& c : failures) {
        // Starts as Greenwich, so that longitude and name show whether a failed read changed it.
        datum_meridian m = datum_meridian::greenwich();
        EXPECT_FALSE(reader.read_prime_meridian(wkt_object(c.text), m, unit_of_measure::degree()));
        EXPECT_EQ(m.longitude(), 0.0);
        EXPECT_EQ(m.name(), datum_meridian::greenwich().name());
        all += c.message;
    }
    EXPECT_EQ(reader.message, all);  // appended without separator
}

TEST(WktReader, AuthorizedDefinition) {
    // Near misses come first: "a" has its authority in lower case, "c" is of another node type and
    // "d" has three values in its AUTHORITY. Only "e" fits, and passing over the others must leave
    // no message.
    const std::vector<std::string> texts = {
        "GEOGCS[\"a\",AUTHORITY[\"epsg\",\"4326\"]]", "GEOGCS[\"b\"",  // does not parse: no match
        "PROJCS[\"c\",AUTHORITY[\"EPSG\",\"4326\"]]", "GEOGCS[\"d\",AUTHORITY[\"EPSG\",\"4326\",\"x\"]]",
        "GEOGCS[\"e\",AUTHORITY[\"EPSG\",\"4326\"]]"};
    wkt_reader reader;
    wkt_object out;
    ASSERT_TRUE(reader.find_authorized_definition("GEOGCS", "EPSG", 4326, texts, out));
    EXPECT_EQ(out.name(), "e");
    EXPECT_TRUE(reader.message.empty());
    EXPECT_FALSE(reader.find_authorized_definition("GEOGCS", "EPSG", 4258, texts, out));
    EXPECT_EQ(reader.message, "Not enough parameters in authorized definition.");
    // The failed search leaves the earlier match in place.
    EXPECT_EQ(out.name(), "e");
}

TEST(WktReader, Defaults) {
    const wkt_reader reader;
    EXPECT_TRUE(reader.message.empty());
    EXPECT_FALSE(reader.skip_metadata);
    EXPECT_EQ(reader.settings.version, 2.0);
    EXPECT_EQ(reader.settings.t, 0.0);
    EXPECT_EQ(reader.settings.code, 0);
    EXPECT_EQ(reader.settings.area_of_use.authority_code(), -1);
    EXPECT_EQ(reader.settings.area_of_use.east().value(), 0.0);
    EXPECT_NE(make_shift_grid(), nullptr);
    EXPECT_EQ(make_shift_grid()->name(), "grid shift");
}

TEST(WktWriter, Metadata) {
    const wkt_writer writer(0);
    wkt_settings s;
    s.name = "m";
    // A fixed time makes the output comparable; left empty, the writer puts in the current time,
    // as checked at the end.
    s.timestamp = "2024-05-01T10:20:30";
    // Source, code, t, area and comment are still at their defaults and are left out altogether.
    EXPECT_EQ(writer.metadata_wkt(s),
              "METADATA[\"m\",PARAMETER[\"version\",2],PARAMETER[\"timestamp\",\"2024-05-01T10:20:30\"]]");
    s.source = "EPSG";
    s.code = 4326;
    s.t = 2010.5;
    s.comment = "c";
    s.area_of_use = degree_area("Europe", -10.5, 40, 30, 72);
    s.area_of_use.set_authority(authority("EPSG", 1298));
    EXPECT_EQ(writer.metadata_wkt(s),
              "METADATA[\"m\",PARAMETER[\"version\",2],PARAMETER[\"source\",\"EPSG\"],PARAMETER[\"code\",4326],"
              "PARAMETER[\"timestamp\",\"2024-05-01T10:20:30\"],"
              "PARAMETER[\"t\",2010.5,UNIT[\"year\",31556925.4450000002980232,AUTHORITY[\"EPSG\",\"1029\"]]],"
              "AREA[\"Europe\",BBOX[-10.5,40,30,72],AUTHORITY[\"EPSG\",\"1298\"]],PARAMETER[\"comment\",\"c\"]]");
    // UNIT factors carry 16 fixed decimals, as every UNIT the writer writes.
    // An unnamed or inverted area is left out.
    s.area_of_use = degree_area("", -10, 40, 30, 72);
    EXPECT_EQ(writer.metadata_wkt(s).find("AREA"), std::string::npos);
    s.area_of_use = degree_area("x", 40, -10, 30, 72);
    EXPECT_EQ(writer.metadata_wkt(s).find("AREA"), std::string::npos);

    // Version 0 turns metadata off: no node and an empty text, although the other settings are
    // still filled in.
    s.version = 0;
    wkt_object node;
    EXPECT_FALSE(writer.write_metadata(s, node));
    EXPECT_EQ(writer.metadata_wkt(s), "");

    wkt_settings now;
    const std::string written = writer.metadata_wkt(now);
    const std::size_t at = written.find("\"timestamp\",\"");
    ASSERT_NE(at, std::string::npos) << written;
    // The searched text is 13 characters long, so the stamp starts 13 after the match. Its 19
    // characters have the form of 2024-05-01T10:20:30, and since the clock moves on, only length
    // and separators can be checked.
    const std::string stamp = written.substr(at + 13, 19);
    EXPECT_EQ(stamp.size(), 19u);
    EXPECT_EQ(stamp[4], '-');
    EXPECT_EQ(stamp[10], 'T');
    EXPECT_EQ(stamp[16], ':');
}

}  // namespace
