// CRS definitions read from WKT over the fixture dataset: the crs id, the
// placeholders of the 3-D product, the replacement by the EPSG text of
// 4326, units, prime meridians, the pruning of the stored list, failures
// and deep copies.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/geo2/manager/CrsDefinitionFixture.h"

namespace Orv::geo2::test {
namespace {

using wkt::wkt_object;

// Reads CRS definitions from WKT and checks what is made of them. set_from_wkt parses the text,
// sets trailing metadata apart, identifies the CRS, swaps placeholders and a recognised 4326 for
// EPSG texts and builds the manager; id, crs code, units, meridian and error text all come out of
// that one call. A failure keeps what was parsed but gives the id 0 and no manager. Later tests
// check the pruning of the stored list and that a copy owns all its parts.
constexpr std::int64_t foot_vdatum_id = 4326 + 9002LL * 65536;
// The unit's code is what makes this datum count. The id above holds it in the upper bits and the
// CRS code in the lower 16: 9002 * 65536 + 4326 = 589959398.
const std::string foot_vdatum = R"(VDATUM["BD_Unspecified_Feet",UNIT["foot",0.3048,AUTHORITY["EPSG","9002"]]])";

// No text is a CRS of its own, with the id 1, counted as projected and in metres (9001) both ways.
// It is valid without a manager, so valid() alone does not allow manager() to be used.
TEST_F(CrsDefinitionSuite, EmptyTextIsTheEmptyCrs) {
    const CrsDefinition d = Definition("");
    EXPECT_EQ(d.id(), 1);
    EXPECT_TRUE(d.valid());
    EXPECT_TRUE(d.projected());
    ASSERT_NE(d.codes(), nullptr);
    EXPECT_EQ(d.codes()->horizontal_unit, 9001);
    EXPECT_EQ(d.codes()->vertical_unit, 9001);
    EXPECT_TRUE(d.codes()->identified);
    EXPECT_EQ(d.codes()->best_code(), 1);
    // The tree exists but is empty; callers may ask for its children without a null check.
    ASSERT_NE(d.wkt(), nullptr);
    EXPECT_EQ(d.wkt()->child_count(), 0u);
    EXPECT_EQ(d.manager(), nullptr);
}

// What set_from_wkt makes of a text: its id and crs code, whether it is
// valid, and the name of the CRS it stores.
struct read_case {
    const char* label;
    std::string text;
    std::int64_t id;
    std::int64_t crs_code;
    bool valid;
    std::string stored_name;
};

// Tells id from crs_code: the id stands for a CRS that is fully recognised and usable, while the
// crs code is kept whenever one was found.
TEST_F(CrsDefinitionSuite, IdsCodesAndReplacements) {
    const std::string unknown_geographic =
        R"(GEOGCS["My own",DATUM["My datum",SPHEROID["Sphere of mine",6371001,0]],PRIMEM["Greenwich",0],)"
        R"(UNIT["degree",0.0174532925199433])";
    // The projected placeholder becomes EPSG 3395 when it has no projection and stays when it has
    // one; the geographic placeholder becomes 4326 whatever its ellipsoid. A BEPSG code shows in
    // crs_code (70001) while the id stays 0. The engineering row is recognised as 32631 and still
    // refused, with the id 0.
    const std::vector<read_case> cases{
        {"4326 by its names", wgs84_geogcs, 4326, 4326, true, "WGS 84"},
        {"UTM 31N by its parameters", utm31_projcs("WGS 84 / UTM zone 31N"), 32631, 32631, true,
         "WGS 84 / UTM zone 31N"},
        {"projected placeholder without a projection",
         R"(PROJCS["BP_Assumed_UTM",)" + wgs84_geogcs + R"(,UNIT["metre",1]])", 3395, 3395, true,
         "WGS 84 / World Mercator"},
        // Kept as written: its own projection is usable (read as UTM 31N).
        {"projected placeholder with UTM parameters", utm31_projcs("BP_Assumed_UTM"), 32631, 32631, true,
         "BP_Assumed_UTM"},
        {"geographic placeholder",
         R"(GEOGCS["BG_Assumed_Geographic",DATUM["D_Unknown",SPHEROID["Clarke 1866",6378206.4,294.9786982]],)"
         R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433],AUTHORITY["BEPSG","1"]])",
         4326, 4326, true, "WGS 84"},
        {"coded vertical unit over 4326", wgs84_geogcs + "," + foot_vdatum, foot_vdatum_id, 4326, true, "WGS 84"},
        {"maker authority only", unknown_geographic + R"(,AUTHORITY["BEPSG","70001"]])", 0, 70001, true, "My own"},
        {"unrecognised", unknown_geographic + "]", 0, 0, true, "My own"},
        // Refused by the reader as well.
        {"engineering list with a recognised CRS",
         utm31_projcs("WGS 84 / UTM zone 31N") + R"(,PARAM_MT["engineering",PARAMETER["scale",1]])", 0, 32631, false,
         "WGS 84 / UTM zone 31N"},
    };
    for (const read_case& c : cases) {
        SCOPED_TRACE(c.label);
        CrsDefinition d(&reader());
        EXPECT_EQ(d.set_from_wkt(c.text), c.valid) << d.error_text();
        EXPECT_EQ(d.valid(), c.valid);
        EXPECT_EQ(d.id(), c.id);
        EXPECT_EQ(d.crs_code(), c.crs_code);
        EXPECT_EQ(d.name(), c.stored_name);
        EXPECT_EQ(d.manager() != nullptr, c.valid);
    }
    // Relies on the order of the table: the engineering case must stay last and the plain 4326
    // first.
    EXPECT_TRUE(Definition(cases.back().text).engineering());
    EXPECT_FALSE(Definition(cases.front().text).engineering());
}

TEST_F(CrsDefinitionSuite, RecognisedWgs84TakesTheEpsgTextUnlessItsVerticalUnitIsCoded) {
    // Written otherwise than the dataset writes it: extra blanks, an
    // AUTHORITY of the datum and an uncoded VDATUM.
    const std::string own = R"(GEOGCS["WGS 84", DATUM["WGS_1984", SPHEROID["WGS 84",6378137,298.257223563],)"
                            R"(AUTHORITY["EPSG","6326"]], PRIMEM["Greenwich",0], UNIT["degree",0.0174532925199433]])";
    // The unit of this VDATUM has no code, so it does not protect the text: the whole list, datum
    // authority and VDATUM included, gives way to the dataset's text.
    const CrsDefinition replaced = Definition(own + R"(,VDATUM["Unnamed",UNIT["no such unit",0]])");
    EXPECT_EQ(replaced.wkt_text(), EpsgText(4326, false));
    EXPECT_FALSE(replaced.vertical_datum_coded());
    EXPECT_EQ(replaced.id(), 4326);

    const CrsDefinition kept = Definition(own + "," + foot_vdatum);
    // Parsed and written again, because the blanks of the original are not kept even where the
    // text is.
    EXPECT_EQ(kept.wkt_text(), wkt_object(own + "," + foot_vdatum).to_string(false));
    EXPECT_TRUE(kept.vertical_datum_coded());
    EXPECT_EQ(kept.id(), foot_vdatum_id);
    // The vertical factor is that of the foot, while the horizontal one is a degree in radians:
    // the two units are resolved apart.
    EXPECT_DOUBLE_EQ(kept.vertical_unit_factor(), 0.3048);
    EXPECT_NEAR(kept.horizontal_unit_factor(), 0.0174532925199433, 1e-16);
}

// A METADATA node at the end of the list is moved out of the tree, so it neither counts as a child
// nor spoils the recognition of the CRS before it.
TEST_F(CrsDefinitionSuite, TrailingMetadataIsKeptApart) {
    const std::string metadata = R"(METADATA["Survey grid",PARAMETER["comment","kept apart"]])";
    const CrsDefinition d = Definition(utm31_projcs("WGS 84 / UTM zone 31N") + "," + metadata);
    ASSERT_NE(d.metadata(), nullptr);
    EXPECT_EQ(d.metadata()->to_string(false), wkt_object(metadata).to_string(false));
    EXPECT_EQ(d.find_node("METADATA"), nullptr);
    EXPECT_EQ(d.wkt()->child_count(), 1u);
    EXPECT_TRUE(d.valid());
}

// One object goes through all the steps, so each read must also wipe what the one before left
// behind, above all the error text after the last, good one.
TEST_F(CrsDefinitionSuite, FailuresKeepTheTreeAndSayWhy) {
    CrsDefinition d(&reader());
    EXPECT_FALSE(d.set_from_wkt("]]not wkt["));
    EXPECT_EQ(d.error_text(), "The WKT string is not valid.");
    EXPECT_EQ(d.id(), 0);

    // The CRS is good and only the node after it is unknown. The CRS therefore stays identified,
    // with its name and the code 32631, but the id is 0 and there is no manager.
    EXPECT_FALSE(d.set_from_wkt(utm31_projcs("WGS 84 / UTM zone 31N") + R"(,UNKNOWN_CS["x"])"));
    EXPECT_EQ(d.error_text(), R"(Initialization Error: Unknown WKT keyword "UNKNOWN_CS".)");
    EXPECT_EQ(d.id(), 0);
    EXPECT_EQ(d.crs_code(), 32631);
    EXPECT_EQ(d.manager(), nullptr);
    EXPECT_EQ(d.name(), "WGS 84 / UTM zone 31N");
    EXPECT_TRUE(d.is_identified());

    // An unknown code is no empty CRS (which would stand for WGS 84).
    EXPECT_FALSE(d.set_from_epsg_code(999999));
    EXPECT_FALSE(d.valid());
    EXPECT_EQ(d.id(), 0);
    EXPECT_FALSE(d.error_text().empty());

    // Shows that a definition recovers from failures: id and error text are those of the last
    // read.
    EXPECT_TRUE(d.set_from_epsg_code(32631));
    EXPECT_EQ(d.id(), 32631);
    EXPECT_TRUE(d.error_text().empty());
}

// The order of resolving: the code first, then a known name in the node (metre gives 9001), then
// the node's own name and factor.
TEST_F(CrsDefinitionSuite, ResolveUnit) {
    struct unit_case {
        const char* label;
        epsg_code code;
        std::string node;
        std::string name;
        double factor;
        std::int32_t authority_code;
    };
    // An unusable factor becomes 1.0, so that nobody divides by it. 1e-12 is treated like this but
    // keeps the name Speck, whereas a factor of 0 loses the name too. The authority code -1 means
    // the unit has none.
    const std::vector<unit_case> cases{
        {"EPSG code", 9002, "", "foot", 0.3048, 9002},
        {"code before node", 9002, R"(UNIT["metre",1])", "foot", 0.3048, 9002},
        {"metre by its name", 0, R"(UNIT["metre",1])", "meter", 1.0, 9001},
        {"node's own unit", 0, R"(UNIT["Chain of mine",2.5])", "Chain of mine", 2.5, -1},
        {"negligible factor", 0, R"(UNIT["Speck",1e-12])", "Speck", 1.0, -1},
        {"zero factor", 0, R"(UNIT["Nothing",0])", "", 1.0, -1},
        {"no unit", 0, "", "", 1.0, -1},
    };
    const CrsDefinition d(&reader());
    for (const unit_case& c : cases) {
        SCOPED_TRACE(c.label);
        const wkt_object parsed(c.node);
        // The parsed text is a list around the UNIT, hence child 0. The pointer leads into parsed,
        // which must live until the unit is resolved.
        const wkt_object* node = c.node.empty() ? nullptr : parsed.child_at(0);
        const unit_of_measure u = d.resolve_unit(c.code, node);
        EXPECT_EQ(u.name(), c.name);
        EXPECT_DOUBLE_EQ(u.factor(), c.factor);
        EXPECT_EQ(u.authority_code(), c.authority_code);
    }
}

// No part of this CRS is known to the dataset, so the units come from the written nodes. The
// vertical factor 1e-12 is read as 1.0, and the empty GEOGCS name is filled in.
TEST_F(CrsDefinitionSuite, UnitsOfUnrecognisedCrs) {
    const CrsDefinition d = Definition(
        R"(PROJCS["Site grid",GEOGCS["",DATUM["Site datum",SPHEROID["Site sphere",6371001,0]],)"
        R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],)"
        R"(PARAMETER["central_meridian",3],PARAMETER["scale_factor",1],UNIT["metre",1]],)"
        R"(VERT_CS["Site height",VERT_DATUM["Site level",2005],UNIT["Site foot",1e-12]])");
    EXPECT_TRUE(d.projected());
    EXPECT_EQ(d.horizontal_unit().name(), "meter");
    EXPECT_EQ(d.vertical_unit().name(), "Site foot");
    EXPECT_DOUBLE_EQ(d.vertical_unit_factor(), 1.0);
    EXPECT_EQ(d.find_node("GEOGCS")->name(), "Unknown Geographic");
}

TEST_F(CrsDefinitionSuite, PrimeMeridian) {
    const auto geogcs = [](const std::string& meridian) {
        // The delimiter w is needed: the spheroid name ends in a bracket followed by a quote,
        // which would close a plain raw string early.
        return R"w(GEOGCS["NTF (Paris) as written",DATUM["NTF Paris datum of mine",)w"
               R"w(SPHEROID["Clarke 1880 (IGN)",6378249.2,293.4660212936265]],)w" +
               meridian + R"(,UNIT["grad",0.01570796326794897]])";
    };
    struct meridian_case {
        std::string text;
        double degrees;
    };
    // The dataset's Paris is 2.5969213 grad.
    const std::vector<meridian_case> cases{
        {geogcs(R"(PRIMEM["Paris",2.33722917])"), 2.5969213 * 0.9},
        {geogcs(R"(PRIMEM["Paris",2.0])"), 2.5969213 * 0.9},
        {geogcs(R"(PRIMEM["Paris RGS",2.33722917])"), 2.33722917},
        {geogcs(R"(PRIMEM["Somewhere",2.33722917,AUTHORITY["EPSG","8903"]])"), 2.5969213 * 0.9},
        {R"(GEOGCS["No meridian",DATUM["D",SPHEROID["S",6378137,298.257223563]],UNIT["degree",0.0174532925199433]])",
         0.0},
    };
    for (const meridian_case& c : cases) {
        const CrsDefinition d = Definition(c.text);
        EXPECT_NEAR(d.prime_meridian(), c.degrees, 1e-12) << c.text;
        EXPECT_NEAR(d.prime_meridian_degrees(), c.degrees, 1e-12) << c.text;
    }
}

// The maker's code counts only under the BEPSG authority and only while no EPSG authority stands
// beside it.
TEST_F(CrsDefinitionSuite, MakerAuthority) {
    // Left without its closing bracket so that each case can add its authorities inside the
    // GEOGCS.
    const std::string base =
        R"(GEOGCS["Mine",DATUM["Mine",SPHEROID["Mine",6378000,300]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433])";
    struct maker_case {
        std::string authorities;
        std::int32_t maker;
    };
    const std::vector<maker_case> cases{
        {R"(,AUTHORITY["BEPSG","70002"])", 70002},
        {R"(,AUTHORITY["BEPSG","70002"],AUTHORITY["EPSG","4326"])", 0},
        {R"(,AUTHORITY["OTHER","70002"])", 0},
        {"", 0},
    };
    for (const maker_case& c : cases) EXPECT_EQ(Definition(base + c.authorities + "]").maker_code(), c.maker);

    CrsDefinition d = Definition(base + R"(,AUTHORITY["ORV","70003"]])");
    EXPECT_EQ(d.maker_code(), 0);
    // An ORV authority is not the maker's as read; this call makes it so and keeps the number
    // 70003.
    d.set_maker_authority();
    EXPECT_EQ(d.maker_code(), 70003);
    // The largest 32-bit value must come back as 4294967295; held in a signed 32-bit field it
    // would turn into -1.
    d.set_id(0xFFFFFFFFu);
    EXPECT_EQ(d.id(), 0xFFFFFFFFLL);
}

// The stored list before and after pruning, written on one line.
TEST(CrsDefinitionPrune, Cases) {
    struct prune_case {
        const char* label;
        std::string before;
        std::string after;
    };
    const std::string g_a = R"(GEOGCS["A",DATUM["DA"]])";
    const std::string g_b = R"(GEOGCS["B",DATUM["DB"]])";
    const std::string g_c = R"(GEOGCS["C",DATUM["DC"]])";
    const std::string p = R"(PROJCS["P",)" + g_a + "]";
    const std::string t_aa = R"(TRANSFORM["AA",)" + g_a + "," + g_a + R"(,PARAM_MT["x"]])";
    const std::string t_ab = R"(TRANSFORM["AB",)" + g_a + "," + g_b + R"(,PARAM_MT["x"]])";
    const std::string t_c = R"(TRANSFORM["C only",)" + g_c + R"(,PARAM_MT["x"]])";
    const std::string t_none = R"(TRANSFORM["none",PARAM_MT["x"]])";
    const std::string towgs = R"(GEOGCS["BG_Assumed_Geographic",DATUM["D",TOWGS84[1,2,3,0,0,0,0]]])";
    const std::string towgs_bare = R"(GEOGCS["BG_Assumed_Geographic",DATUM["D"]])";
    // The adjacent pair is there because a loop that removes an element and then steps on would
    // skip the second. A TRANSFORM without any CRS inside stays. The placeholder prefix is matched
    // with its case and its underscore: bg_x and the bare BG keep their TOWGS84.
    const std::vector<prune_case> cases{
        {"leading nowhere", p + "," + t_aa + "," + t_ab + "," + t_c, p + "," + t_ab},
        {"adjacent pair", p + "," + t_aa + "," + t_c + "," + t_ab, p + "," + t_ab},
        {"no CRS child", p + "," + t_none, p + "," + t_none},
        {"placeholder TOWGS84", towgs + "," + t_ab, towgs_bare + "," + t_ab},
        {"lower-case prefix", R"(GEOGCS["bg_x",DATUM["D",TOWGS84[1,2,3,0,0,0,0]]])",
         R"(GEOGCS["bg_x",DATUM["D",TOWGS84[1,2,3,0,0,0,0]]])"},
        {"two-character name", R"(GEOGCS["BG",DATUM["D",TOWGS84[1,2,3,0,0,0,0]]])",
         R"(GEOGCS["BG",DATUM["D",TOWGS84[1,2,3,0,0,0,0]]])"},
        // The first TOWGS84 of the list lies in a TRANSFORM: nothing is removed.
        {"TOWGS84 outside the CRS", R"(GEOGCS["BP_x",DATUM["D"]],TRANSFORM["AB",)" + g_a +
                                        R"(,GEOGCS["B",DATUM["DB",TOWGS84[1,2,3,0,0,0,0]]]])",
         R"(GEOGCS["BP_x",DATUM["D"]],TRANSFORM["AB",)" + g_a + R"(,GEOGCS["B",DATUM["DB",TOWGS84[1,2,3,0,0,0,0]]]])"},
    };
    for (const prune_case& c : cases) {
        wkt_object list(c.before);
        // Works on the list in place and needs no reader, which is why this test does without the
        // suite.
        CrsDefinition::prune_crs_wkt(list);
        EXPECT_EQ(list.to_string(false), wkt_object(c.after).to_string(false)) << c.label;
    }
}

// Covers the copy constructor and the assignment over a definition that has already failed.
TEST_F(CrsDefinitionSuite, CopiesShareNothing) {
    const std::string metadata = R"(METADATA["m",PARAMETER["comment","c"]])";
    // Held by pointer so that it can be destroyed while the copies live on.
    auto original = std::make_unique<CrsDefinition>(
        &reader(), utm31_projcs("WGS 84 / UTM zone 31N") + "," + foot_vdatum + "," + metadata);
    ASSERT_TRUE(original->valid());
    CrsDefinition copy(*original);
    CrsDefinition assigned(&reader());
    // Leaves an error text in the target, which the assignment must clear.
    assigned.set_from_wkt("]]");
    assigned = *original;
    for (const CrsDefinition* c : {&copy, &assigned}) {
        // Different addresses for tree, codes, manager and metadata: sharing any of them would tie
        // one definition to the lifetime of another.
        EXPECT_NE(c->wkt(), original->wkt());
        EXPECT_NE(c->codes(), original->codes());
        EXPECT_NE(c->manager(), original->manager());
        EXPECT_NE(c->metadata(), original->metadata());
        EXPECT_EQ(c->id(), original->id());
        EXPECT_TRUE(c->error_text().empty());
    }
    // Saved now, because the original is gone when the copies are compared with it.
    const std::string text = original->wkt_text();
    const std::int64_t id = original->id();
    // Freed under ASan: a copy reading the original's parts would fault.
    original.reset();
    for (const CrsDefinition* c : {&copy, &assigned}) {
        EXPECT_EQ(c->wkt_text(), text);
        EXPECT_EQ(c->id(), id);
        EXPECT_EQ(c->codes()->projected_crs, 32631);
        EXPECT_EQ(c->manager()->get_map_projection() != nullptr, true);
        EXPECT_NE(c->metadata(), nullptr);
        EXPECT_TRUE(c->projected());
        EXPECT_TRUE(c->vertical_datum_coded());
    }

    // The error text is not copied.
    CrsDefinition failed(&reader());
    failed.set_from_wkt("]]");
    const CrsDefinition failed_copy(failed);
    EXPECT_FALSE(failed.error_text().empty());
    EXPECT_TRUE(failed_copy.error_text().empty());

    CrsDefinition released(copy);
    // After the parts are released the object can still be asked: edits give false and the text is
    // empty.
    released.release_parts();
    EXPECT_EQ(released.wkt(), nullptr);
    EXPECT_EQ(released.manager(), nullptr);
    EXPECT_FALSE(released.towgs84_to_transform());
    EXPECT_EQ(released.wkt_text(), "");
}

}  // namespace
}  // namespace Orv::geo2::test
