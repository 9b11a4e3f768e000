// The catalogue's single WKT rewriting steps, over the fixture dataset, a
// catalogue set up with its common systems and a small geoid model registry.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geo2/manager/CrsCatalogue.h"
#include "geo2/predefined/LocalHeightModels.h"
#include "geo2/predefined/ModelRegistries.h"
#include "geo2/wkt/GeoidModelInfo.h"
#include "geo2/wkt/GeoidModelList.h"
#include "geo2/wkt/WktObject.h"
#include "tests/geo2/manager/CatalogueFixture.h"

namespace Orv::geo2 {
namespace {

using wkt::wkt_object;

// Written without blanks between tokens, because the geocentric test compares to_string() of a
// DATUM with this text character by character.
const std::string kWgs84Datum = R"(DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]])";
// Carries no AUTHORITY, so the code tests can see one being added. It is also in compact form
// already, which lets the formatting test expect exactly this text back after a round trip.
const std::string kWgs84Geogcs =
    R"(GEOGCS["WGS 84",)" + kWgs84Datum + R"(,PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";

// A geoid model registered for the grid file "egm.gtx".
const std::string kGeoidDescription =
    R"(TRANSFORM["Test geoid",PARAM_MT["Geoid_Height_Model",PARAMETER["geoid_model_name","Test geoid"],)"
    R"(PARAMETER["geoid_model_file","egm.gtx"],PARAMETER["interpolation_method","bilinear"]],)"
    R"(GEOGCS["WGS 84",AUTHORITY["EPSG","4326"]],VERT_CS["MSL height",AUTHORITY["EPSG","5714"]],)"
    R"(AUTHORITY["ORV","7"]])";

// A vertical TRANSFORM whose model names only its file.
std::string bare_geoid_transform(const std::string& file, const std::string& extra = "") {
    // The extra text lands inside PARAM_MT, straight after the file parameter, so it has to bring
    // its own leading comma. The file name is inserted as given; an empty one yields a parameter
    // with the value "".
    return R"(TRANSFORM["To heights",PARAM_MT["Geoid_Height_Model",PARAMETER["geoid_model_file",")" + file +
           R"("])" + extra + R"(],)" + kWgs84Geogcs + R"(,VERT_CS["MSL height",VERT_DATUM["MSL",2005]]])";
}

// The catalogue's dataset with a geographic 3D system on a base it holds.
test::epsg_dataset_builder rewriting_dataset() {
    // Adds 4937 with 4258 as its base. The WKT2 test relies on this pair: a text with the ID 4937
    // has to end up as the definition of 4258.
    test::epsg_dataset_builder b = test::catalogue_dataset();
    test::add_crs(b, 4937, "ETRS89", "geographic 3D", std::int64_t{6423}, std::int64_t{6258}, std::int64_t{4258});
    return b;
}

// Shared state of the tests. The registry keeps to the addresses of the two model lists, so they
// are declared ahead of it and, members being destroyed in reverse order, outlive it.
class CatalogueRewriting : public test::shared_reader_suite<rewriting_dataset> {
protected:
    test::temp_folder folder;
    // The list gets its records from this callback. The check inside it reports a description that
    // does not parse right here, instead of leaving a later test with a model that is merely not
    // found.
    geoid_model_list wkt_models{[] {
        auto record = std::make_shared<wkt::geoid_model_info>();
        EXPECT_TRUE(record->read(kGeoidDescription));
        return geoid_model_list::list_type{record};
    }};
    // The second source stays empty, so any model the registry finds comes from the single record
    // above.
    geoid_model_list xml_models{[] { return geoid_model_list::list_type{}; }};
    geoid_model_registry registry{&wkt_models, &xml_models};

    // The catalogue is given the registry before that is loaded, and the geoid test depends on the
    // later load() being visible through the same pointer. Callers hold the result in a local
    // variable of the test body, so it is gone before the registry it points to.
    std::unique_ptr<CrsCatalogue> make() {
        auto c = test::make_set_up_catalogue(&reader(), &registry, folder);
        registry.load();
        return c;
    }
};

TEST_F(CatalogueRewriting, CompactAndFormattedText) {
    // Blanks and the line break between tokens go, while the blank inside the quoted "A b" stays.
    EXPECT_EQ(CrsCatalogue::compact_wkt("GEOGCS [ \"A b\" ,\n  UNIT[\"degree\", 0.5 ] ]"),
              R"(GEOGCS["A b",UNIT["degree",0.5]])");
    EXPECT_EQ(CrsCatalogue::compact_wkt(""), "");
    // A line per keyword, four blanks a level, no blank after a comma.
    EXPECT_EQ(CrsCatalogue::format_wkt(kWgs84Geogcs),
              "GEOGCS[\"WGS 84\",\n"
              "    DATUM[\"WGS_1984\",\n"
              "        SPHEROID[\"WGS 84\",6378137,298.257223563]],\n"
              "    PRIMEM[\"Greenwich\",0],\n"
              "    UNIT[\"degree\",0.0174532925199433]]");
    // Formatting only adds white space outside the quotes, so compacting its result must give the
    // input back unchanged.
    EXPECT_EQ(CrsCatalogue::compact_wkt(CrsCatalogue::format_wkt(kWgs84Geogcs)), kWgs84Geogcs);
}

TEST_F(CatalogueRewriting, GeocentricBecomesGeographic) {
    auto c = make();
    const std::string geocentric = R"(GEOCCS["WGS 84",)" + kWgs84Datum +
                                   R"(,PRIMEM["Greenwich",0],UNIT["metre",1],AXIS["Geocentric X",OTHER],)"
                                   R"(AXIS["Geocentric Y",EAST],AXIS["Geocentric Z",NORTH],AUTHORITY["EPSG","4978"]])";
    std::string out = "untouched";
    // The return value tells whether a conversion took place; the result goes to the second
    // argument, which is parsed again below so that its structure can be checked.
    ASSERT_TRUE(c->geocentric_to_geographic3d(geocentric, out));
    const wkt_object tree(out);
    // The parsed text hangs below a root object, so the system itself is the first child and not
    // the tree.
    ASSERT_EQ(tree.children().size(), 1U);
    const wkt_object& g = tree.children().front();
    EXPECT_EQ(g.keyword(), "GEOGCS");
    std::vector<std::string> keywords;
    for (const wkt_object& child : g.children()) keywords.push_back(child.keyword());
    // The order matters here: the three geocentric axes and the metre are gone, the AUTHORITY
    // keeps its place after PRIMEM, and the two new axes and their unit come behind it. The
    // indices 3, 4 and 5 used below follow from this list.
    EXPECT_EQ(keywords, (std::vector<std::string>{"DATUM", "PRIMEM", "AUTHORITY", "AXIS", "AXIS", "UNIT"}));
    // The axes and the unit of the dataset's latitude, longitude system.
    std::string messages;
    // Filled in by axes_wkt() with the code of the unit the axes are measured in. It must run
    // before unit_wkt() further down, which turns that code into the expected UNIT.
    epsg_code unit = 0;
    const wkt_object axes(reader().axes_wkt(
        "Ellipsoidal 2D CS. Axes: latitude, longitude. Orientations: north, east. UoM: degree", unit, messages));
    // Stops the test before the two axes are indexed, since a lookup that failed would leave no
    // children to compare with.
    ASSERT_GE(axes.children().size(), 2U);
    EXPECT_EQ(g.children()[3].to_string(), axes.children()[0].to_string());
    EXPECT_EQ(g.children()[4].to_string(), axes.children()[1].to_string());
    EXPECT_EQ(g.children()[3].name(), "latitude");
    EXPECT_EQ(g.children()[5].to_string(), wkt_object(reader().unit_wkt(unit, messages)).to_string());
    EXPECT_EQ(g.children()[5].name(), "degree");
    EXPECT_EQ(g.child("DATUM")->to_string(), kWgs84Datum);
    // A system that is geographic already, text that is no WKT and an empty text are all refused,
    // and the output argument must then keep what the caller had in it.
    for (const std::string& other : {kWgs84Geogcs, std::string("garbage"), std::string()}) {
        SCOPED_TRACE(other);
        out = "untouched";
        EXPECT_FALSE(c->geocentric_to_geographic3d(other, out));
        EXPECT_EQ(out, "untouched");
    }
}

TEST_F(CatalogueRewriting, ProjectionNamesOfOtherVendors) {
    struct row {
        std::string found;
        std::string becomes;  // empty: unchanged
    };
    // Several foreign names may lead to the same one: both stereographic pole variants become
    // "Polar Stereographic". The last two rows have to come through untouched.
    const row rows[] = {
        {"BPC_Stereographic_North_Pole", "Polar Stereographic"},
        {"Stereographic_South_Pole", "Polar Stereographic"},
        {"Gauss_Kruger", "Transverse Mercator"},
        {"Double_Stereographic", "Oblique Stereographic"},
        {"Rectified_Skew_Orthomorphic_Natural_Origin", "Hotine Oblique Mercator"},
        {"Hotine_Oblique_Mercator_Azimuth_Center", "Oblique Mercator"},
        {"Transverse_Mercator", ""},
        {"gauss_kruger", ""},  // exact case
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.found);
        wkt_object tree(R"(PROJCS["P",)" + kWgs84Geogcs + R"(,PROJECTION[")" + r.found + R"("],UNIT["metre",1]])");
        // The result must agree with the table: true only where the name was exchanged. The next
        // line then reads the name from the same tree, as the renaming happens in place.
        EXPECT_EQ(CrsCatalogue::rename_projection(tree), !r.becomes.empty());
        EXPECT_EQ(tree.find("PROJECTION")->name(), r.becomes.empty() ? r.found : r.becomes);
    }
    // Without a PROJECTION there is nothing to rename, which counts as no change and not as an
    // error.
    wkt_object geographic(kWgs84Geogcs);
    EXPECT_FALSE(CrsCatalogue::rename_projection(geographic));
}

TEST_F(CatalogueRewriting, Wkt2ReplacedByTheCatalogueDefinition) {
    auto c = make();
    struct row {
        std::string text;
        // The system whose definition is expected afterwards, which need not be the ID in the
        // text: 4978 in the text leads to 4326.
        std::int32_t code;  // 0: unchanged
    };
    const row rows[] = {
        {R"(PROJCRS["WGS 84 / UTM zone 31N",BASEGEODCRS["WGS 84"],ID["EPSG",32631]])", 32631},
        // A geographic 3D code and a geocentric one: their base systems.
        {R"(GEODCRS["ETRS89",DATUM["European Terrestrial Reference System 1989"],ID["EPSG",4937]])", 4258},
        {R"(GEODETICCRS["WGS 84",ID["EPSG",4978]])", 4326},
        // Without an ID: by name.
        {R"(GEOGCRS["x"],PROJCRS["WGS 84 / UTM zone 31N",CONVERSION["UTM zone 31N"]])", 0},
        {R"(PROJECTEDCRS["WGS 84 / UTM zone 31N",CONVERSION["UTM zone 31N"]])", 32631},
        {R"(PROJCRS["Somewhere",ID["EPSG",2154]])", 0},  // not in the catalogue
        {R"(PROJCRS["Nowhere"])", 0},
        {kWgs84Geogcs, 0},  // WKT1
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        wkt_object tree(r.text);
        // Taken from the parsed tree and not from the row's text, so that the comparison for
        // unchanged rows does not depend on how to_string() sets its blanks.
        const std::string before = tree.to_string();
        EXPECT_EQ(c->replace_wkt2(tree), r.code != 0);
        // A replaced tree must read exactly like the catalogue's own text for the code, so nothing
        // of the WKT2 input may remain in it.
        EXPECT_EQ(tree.to_string(), r.code != 0 ? c->wkt_by_code(r.code) : before);
    }
}

TEST_F(CatalogueRewriting, GeoidTransformsNamingBareFiles) {
    auto c = make();
    // Passed through wkt_object to bring the template into the form to_string() writes, because
    // that is what the rows are compared with.
    const std::string tin_template = wkt_object(local_height_model_param_mt("model.kgfvom", 900)).to_string();
    // An empty model in the table means "unchanged", so an empty template would turn the first row
    // into a check for the opposite.
    ASSERT_NE(tin_template, "");
    // Only the PARAM_MT of the registered description is put into a transform; its GEOGCS, VERT_CS
    // and AUTHORITY are not part of the expected text.
    const std::string description = wkt_object(kGeoidDescription).find("PARAM_MT")->to_string();
    struct row {
        std::string transform;
        // Kept apart from the model because the two can disagree: in the first row the tree is
        // altered although the step returns false.
        bool reported;
        std::string model;  // the PARAM_MT afterwards
    };
    // Starts with a comma as it is appended behind the file parameter. A model that states its
    // file format is left alone even though "egm.gtx" is registered.
    const std::string format = R"(,PARAMETER["file_format","GTX"])";
    const row rows[] = {
        // The TIN template goes in, but the step reports no change.
        {bare_geoid_transform("model.kgfvom"), false, tin_template},
        {bare_geoid_transform("egm.gtx"), true, description},
        {bare_geoid_transform("EGM.GTX"), true, description},  // the registry folds the case
        {bare_geoid_transform("unknown.gtx"), false, ""},
        {bare_geoid_transform("egm.gtx", format), false, ""},  // described already
        {bare_geoid_transform(""), false, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.transform);
        // The system comes first and the transform second, which is why the transform is reached
        // as children()[1] below.
        wkt_object tree(kWgs84Geogcs + "," + r.transform);
        const std::string before = tree.children()[1].find("PARAM_MT")->to_string();
        EXPECT_EQ(c->update_geoid_transforms(tree), r.reported);
        EXPECT_EQ(tree.children()[1].find("PARAM_MT")->to_string(), r.model.empty() ? before : r.model);
    }
    // Every model of a CONCAT_MT with a file parameter; horizontal
    // transforms are not looked at.
    wkt_object concat(kWgs84Geogcs + R"(,TRANSFORM["Two",CONCAT_MT[)" +
                      R"(PARAM_MT["Geoid_Height_Model",PARAMETER["geoid_model_file","egm.gtx"]],)" +
                      R"(PARAM_MT["Affine",PARAMETER["a",1]]],)" + kWgs84Geogcs + R"(,VERT_CS["V"]])");
    EXPECT_TRUE(c->update_geoid_transforms(concat));
    EXPECT_EQ(concat.find("CONCAT_MT")->children()[0].to_string(), description);
    EXPECT_EQ(concat.find("CONCAT_MT")->children()[1].name(), "Affine");
    // The same registered file, but the target system is a GEOGCS instead of a VERT_CS. That alone
    // makes the transform horizontal, so the known model must not be filled in.
    wkt_object horizontal(kWgs84Geogcs + R"(,TRANSFORM["H",PARAM_MT["Geoid_Height_Model",)" +
                          R"(PARAMETER["geoid_model_file","egm.gtx"]],)" + kWgs84Geogcs + "]");
    const std::string unchanged = horizontal.to_string();
    EXPECT_FALSE(c->update_geoid_transforms(horizontal));
    EXPECT_EQ(horizontal.to_string(), unchanged);
}

TEST_F(CatalogueRewriting, AnonymiseCompoundSystem) {
    // Dropping the last character of the GEOGCS text removes its closing bracket, so that an
    // AUTHORITY can be placed inside it. EPSG codes then sit on three levels: the compound, the
    // projected and the geographic system.
    const std::string compound = R"(COMPD_CS["WGS 84 / UTM 31N + height",PROJCS["WGS 84 / UTM zone 31N",)" +
                                 kWgs84Geogcs.substr(0, kWgs84Geogcs.size() - 1) +
                                 R"(,AUTHORITY["EPSG","4326"]],PROJECTION["Transverse_Mercator"],)"
                                 R"(AUTHORITY["EPSG","32631"]],VERT_CS["",VERT_DATUM["MSL",2005]],)"
                                 R"(AUTHORITY["EPSG","9999"]])";
    std::string out;
    CrsCatalogue::anonymise_wkt(compound, out);
    // The EPSG codes vanish from all three levels. The systems lose their names, and the vertical
    // one gets a name of its own even though it was empty before, while the names of the datums,
    // spheroid, projection and units stay.
    EXPECT_EQ(out, R"(COMPD_CS["unnamed",PROJCS["unnamed",GEOGCS["unnamed",)" + kWgs84Datum +
                       R"(,PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],)"
                       R"(PROJECTION["Transverse_Mercator"]],VERT_CS["Unnamed_Vert_CS",VERT_DATUM["MSL",2005]]])");
    // Other authorities stay; no geodetic CRS leaves out as it was.
    CrsCatalogue::anonymise_wkt(R"(GEOGCS["G",AUTHORITY["ORV","5"]])", out);
    EXPECT_EQ(out, R"(GEOGCS["unnamed",AUTHORITY["ORV","5"]])");
    out = "untouched";
    CrsCatalogue::anonymise_wkt("", out);
    EXPECT_EQ(out, "untouched");
}

TEST_F(CatalogueRewriting, NamePrefixesAndEsriNames) {
    struct row {
        std::string prefix, name, result;
    };
    // An old head such as BG_ or BDC_ is exchanged for the wanted prefix, a name that has the
    // prefix already is not given it twice, and any other name gets it put in front. So
    // "BG_WGS_84" loses three characters before GCS_ is added, but "WGS_84" loses none.
    const row rows[] = {
        {"GCS_", "BG_WGS_84", "GCS_WGS_84"},
        {"GCS_", "WGS_84", "GCS_WGS_84"},  // head WGS_ is no prefix
        {"GCS_", "GCS_WGS_84", "GCS_WGS_84"},
        {"D_", "BDC_Local", "D_Local"},
        {"D_", "D_WGS_1984", "D_WGS_1984"},
        {"D_", "Plain", "D_Plain"},  // no "_": the whole name is the head
        {"GCS_", "", "GCS_"},
    };
    for (const row& r : rows) EXPECT_EQ(CrsCatalogue::replace_name_prefix(r.prefix, r.name), r.result) << r.name;

    // Only the names of the GEOGCS and its DATUM change; the spheroid, the prime meridian and the
    // blank in "WGS 84" stay as they are.
    EXPECT_EQ(CrsCatalogue::to_esri_names(kWgs84Geogcs),
              R"(GEOGCS["GCS_WGS 84",DATUM["D_WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],)"
              R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])");
    // A text with only a vertical system has nothing to convert, which is told by an empty result
    // and not by the input handed back.
    EXPECT_EQ(CrsCatalogue::to_esri_names(R"(VERT_CS["V",VERT_DATUM["D",2005]])"), "");
    // Empty names stay empty here, although replace_name_prefix() would turn one into the bare
    // prefix, as the last row above shows.
    EXPECT_EQ(CrsCatalogue::to_esri_names(R"(GEOGCS["",DATUM[""]])"), R"(GEOGCS["",DATUM[""]])");
}

TEST_F(CatalogueRewriting, ReplaceUnits) {
    // Left open on purpose: each row adds the UNIT of the projected system and the closing
    // bracket. The nested GEOGCS has a degree of its own, so these rows also prove that the inner
    // unit is not touched.
    const std::string projected = R"(PROJCS["P",)" + kWgs84Geogcs + R"(,PROJECTION["Transverse_Mercator"],)";
    struct row {
        std::string text, source, result;
    };
    // The source may be a bare UNIT or a system that holds one, as in the third row. In the last
    // row the only UNIT lies inside the DATUM and is no direct child of the system, so it does not
    // count.
    const row rows[] = {
        // Both with authorities: the code follows.
        {projected + R"(UNIT["metre",1,AUTHORITY["EPSG","9001"]]])",
         R"(UNIT["foot",0.3048,AUTHORITY["EPSG","9002"]])",
         projected + R"(UNIT["foot",0.3048,AUTHORITY["EPSG","9002"]]])"},
        // The source without one: the text's goes.
        {projected + R"(UNIT["metre",1,AUTHORITY["EPSG","9001"]]])", R"(UNIT["foot",0.3048])",
         projected + R"(UNIT["foot",0.3048]])"},
        // Only the source with one: a copy is appended.
        {projected + R"(UNIT["metre",1]])", R"(VERT_CS["V",UNIT["foot",0.3048,AUTHORITY["EPSG","9002"]]])",
         projected + R"(UNIT["foot",0.3048,AUTHORITY["EPSG","9002"]]])"},
        // A geographic text: its own UNIT.
        {kWgs84Geogcs, R"(UNIT["half degree",0.5])",
         R"(GEOGCS["WGS 84",)" + kWgs84Datum + R"(,PRIMEM["Greenwich",0],UNIT["half degree",0.5]])"},
        // Unchanged: no source unit, no CRS, no UNIT of the CRS.
        {kWgs84Geogcs, R"(PRIMEM["Greenwich",0])", kWgs84Geogcs},
        {R"(VERT_CS["V",UNIT["metre",1]])", R"(UNIT["foot",0.3048])", R"(VERT_CS["V",UNIT["metre",1]])"},
        {R"(GEOGCS["G",DATUM["D",UNIT["x",1]]])", R"(UNIT["foot",0.3048])", R"(GEOGCS["G",DATUM["D",UNIT["x",1]]])"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text + " <- " + r.source);
        std::string text = r.text;
        CrsCatalogue::replace_units(text, r.source);
        EXPECT_EQ(text, r.result);
    }
}

TEST_F(CatalogueRewriting, OrvCodes) {
    struct row {
        std::string text;
        std::int32_t code;
        // Whether an ORV code that is there already may be overwritten. With false the old one
        // wins and the call returns false, as in the second row, where 5 stays and 12 is dropped.
        bool replace;
        bool result;
        std::string after;
        std::int32_t orv_after;
    };
    // The closing bracket is missing so that the rows can put an AUTHORITY in front of it.
    const std::string g = R"(GEOGCS["G",DATUM["D"])";
    // An EPSG authority does not count as an ORV code: the new one is set beside it and both
    // remain. The code 0 stands for "none" and is refused even when replacing is allowed.
    const row rows[] = {
        {g + "]", 12, false, true, g + R"(,AUTHORITY["ORV","12"]])", 12},
        {g + R"(,AUTHORITY["ORV","5"]])", 12, false, false, g + R"(,AUTHORITY["ORV","5"]])", 5},
        {g + R"(,AUTHORITY["ORV","5"]])", 12, true, true, g + R"(,AUTHORITY["ORV","12"]])", 12},
        {g + R"(,AUTHORITY["EPSG","4326"]])", 12, true, true,
         g + R"(,AUTHORITY["EPSG","4326"],AUTHORITY["ORV","12"]])", 12},
        {g + "]", 0, true, false, g + "]", 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        wkt_object tree(r.text);
        EXPECT_EQ(CrsCatalogue::set_orv_code(tree, r.code, r.replace), r.result);
        EXPECT_EQ(tree.to_string(), r.after);
        EXPECT_EQ(CrsCatalogue::orv_code_of(tree), r.orv_after);
        // The code must be found from the root of the parsed text as well as from the system
        // itself.
        EXPECT_EQ(CrsCatalogue::orv_code_of(tree.children().front()), r.orv_after);
    }
    // A tree without any system has no place for a code, so setting one fails and reading gives 0.
    wkt_object empty;
    EXPECT_FALSE(CrsCatalogue::set_orv_code(empty, 12, false));
    EXPECT_EQ(CrsCatalogue::orv_code_of(empty), 0);
}

TEST_F(CatalogueRewriting, CanonicalFormAndCodes) {
    auto c = make();
    // A definition read and written back: EPSG names, the writer's form.
    std::string text = kWgs84Geogcs;
    ASSERT_TRUE(c->canonical_wkt(text));
    EXPECT_NE(text, "");
    // Running the step on its own result must change nothing; otherwise the text of an entry would
    // depend on how often it had been through it.
    std::string again = text;
    ASSERT_TRUE(c->canonical_wkt(again));
    EXPECT_EQ(again, text);  // a fixed point
    const std::string unknown_projection =
        R"(PROJCS["Broken",)" + kWgs84Geogcs + R"(,PROJECTION["No_such_projection"],UNIT["metre",1]])";
    // Empty text, text that is no WKT and a projection that is not known all fail, and the
    // caller's string is left as it was, not cleared or half rewritten.
    for (const std::string& bad : {std::string(), std::string("garbage"), unknown_projection}) {
        SCOPED_TRACE(bad);
        std::string kept = bad;
        EXPECT_FALSE(c->canonical_wkt(kept));
        EXPECT_EQ(kept, bad);
    }
    // An entry completed from the dataset is stored in canonical form.
    CrsFolder* f = c->create_folder("F", c->root());
    // The text holds just a name and a code. That is enough to add the entry, but it stays
    // incomplete until the dataset supplies its definition.
    CrsEntry* incomplete = c->add_entry(R"(PROJCS["ETRS89 / UTM zone 32N",AUTHORITY["EPSG","25832"]])", f, false, false);
    ASSERT_NE(incomplete, nullptr);
    ASSERT_FALSE(incomplete->complete);
    c->complete_entry(incomplete);
    std::string notes;
    // Builds the expected text along the same path by hand: the dataset composes the definition of
    // 25832, then canonical_wkt() rewrites it. The entry must match that and not the raw
    // composition.
    std::string composed = reader().crs_wkt(25832, false, 0, notes);
    ASSERT_TRUE(c->canonical_wkt(composed));
    EXPECT_TRUE(incomplete->complete);
    EXPECT_EQ(incomplete->wkt, composed);

    // Identified codes become authorities and dataset names.
    const std::string with_codes = c->canonical_with_codes(kWgs84Geogcs);
    EXPECT_NE(with_codes.find(R"(AUTHORITY["EPSG","4326"])"), std::string::npos);
    wkt_object tree(kWgs84Geogcs);
    wkt_epsg_codes codes;
    // The codes have to be identified first, since apply_codes() only writes what this call has
    // put into them.
    ASSERT_TRUE(reader().identify_codes(tree, codes));
    EXPECT_TRUE(c->apply_codes(codes, tree));
    EXPECT_NE(tree.to_string().find(R"(AUTHORITY["EPSG","4326"])"), std::string::npos);

    std::string renamed = kWgs84Geogcs;
    CrsCatalogue::rename_crs_text(renamed, "WGS 84", "Mine");
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the outermost name was changed.
    EXPECT_EQ(renamed.rfind(R"(GEOGCS["Mine",)", 0), 0U) << renamed;
}

}  // namespace
}  // namespace Orv::geo2
