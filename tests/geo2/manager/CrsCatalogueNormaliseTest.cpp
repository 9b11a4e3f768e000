// Normalisation and registration of foreign WKT: the remembered answers,
// the match against EPSG and user-defined entries, the registration of new
// definitions with and without the save bit, and the shorter add_crs.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geo2/manager/CrsCatalogue.h"
#include "geo2/manager/CrsDefinition.h"
#include "tests/geo2/manager/CatalogueFixture.h"

namespace Orv::geo2 {
namespace {

constexpr int kSave = CrsCatalogue::flag_save;
constexpr int kPrefer = CrsCatalogue::flag_prefer_stored;

const std::string kWgs84Geogcs =
    R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],)"
    R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";

// WGS 84 with a datum shift of its own (of nothing): recognised as EPSG
// 4326, but never matched to it by its codes alone.
const std::string kWgs84ZeroShift =
    R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563],)"
    R"(TOWGS84[0,0,0,0,0,0,0]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";

// Transverse Mercator on WGS 84 with a central meridian of no UTM zone: the
// dataset's candidates are searched, and none is found.
const std::string kOwnGrid = R"(PROJCS["My grid",)" + kWgs84Geogcs +
                             R"(,PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],)"
                             R"(PARAMETER["central_meridian",4.5],PARAMETER["scale_factor",0.9996],)"
                             R"(PARAMETER["false_easting",500000],PARAMETER["false_northing",0],UNIT["metre",1]])";

// A geographic system on a datum of its own, which the dataset does not know.
std::string local_geogcs(const std::string& name, double flattening = 298.0) {
    return R"(GEOGCS[")" + name + R"(",DATUM["Local datum",SPHEROID["Local spheroid",6378000,)" +
           std::to_string(flattening) + R"(]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";
}

// Counts the SQL statements the EPSG reader runs while it lives.
class statement_counter {
public:
    explicit statement_counter(sqlite3* db) : db_(db) {
        sqlite3_trace_v2(
            db_, SQLITE_TRACE_STMT,
            [](unsigned, void* self, void*, void*) {
                ++static_cast<statement_counter*>(self)->count;
                return 0;
            },
            this);
    }
    ~statement_counter() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
    statement_counter(const statement_counter&) = delete;
    statement_counter& operator=(const statement_counter&) = delete;
    int count = 0;

private:
    sqlite3* db_;
};

class CatalogueNormalise : public test::shared_reader_suite<test::catalogue_dataset> {
protected:
    test::temp_folder folder;
    std::string user = folder.file("user_coords.dat");
    std::unique_ptr<CrsCatalogue> make() {
        auto c = test::make_set_up_catalogue(&reader(), nullptr, folder);
        EXPECT_EQ(c->message(), "");
        return c;
    }
    // The common section of the user file.
    std::string common_section() {
        const std::string text = test::read_bytes(user);
        const std::size_t start = text.find(R"(<dir="Common Coordinate Systems">)");
        return start == std::string::npos ? std::string() : text.substr(start, text.find("</dir>", start) - start);
    }
};

TEST_F(CatalogueNormalise, AnswersAreRemembered) {
    auto c = make();
    const std::string& input = kOwnGrid;
    std::string first;
    {
        statement_counter sql(reader().handle());
        first = c->normalise_wkt(input, 0);
        EXPECT_GT(sql.count, 0);  // the identification's look-ups
    }
    ASSERT_NE(first, "");
    const std::size_t remembered = c->cached_count();
    {
        statement_counter sql(reader().handle());
        EXPECT_EQ(c->normalise_wkt(input, 0), first);
        // A previous output comes back unchanged, and is not remembered anew.
        EXPECT_EQ(c->normalise_wkt(first, kSave | kPrefer), first);
        EXPECT_EQ(sql.count, 0);
    }
    EXPECT_EQ(c->cached_count(), remembered);
    EXPECT_EQ(c->user_defined_count(), 1);
}

TEST_F(CatalogueNormalise, EmptyAndUnusableTexts) {
    auto c = make();
    struct row {
        std::string input;
        std::string message;  // the message after the call
    };
    // The messages as users read them, spelled out here so that a changed
    // text shows.
    const std::string parse = "Could not parse WKT string. It may be an invalid WKT string. ";
    const std::string add = "Could not add Coordinate Reference System. It may be an invalid WKT string. ";
    const std::string unknown_projection =
        R"(PROJCS["Broken",)" + kWgs84Geogcs + R"(,PROJECTION["No_such_projection"],UNIT["metre",1]])";
    const row rows[] = {
        {"", ""},
        {"   ", ""},
        {"\n\t ", ""},
        {R"(GEOGCS["open")", parse},
        {"]]]", parse},
        // Parsed, but no coordinate manager can be built of it.
        {unknown_projection, add + CrsDefinition(&reader(), unknown_projection).error_text()},
        {"not wkt", parse},
        {"\x01\x02KDB", parse},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.input);
        c->set_message("");
        EXPECT_EQ(c->normalise_wkt(r.input, kSave), "");
        EXPECT_EQ(c->message(), r.message);
        // Remembered: the second call fails at once, leaving the message be.
        c->set_message("before");
        EXPECT_EQ(c->normalise_and_register(r.input, 0), "");
        EXPECT_EQ(c->message(), "before");
    }
    EXPECT_NE(rows[5].message, add);  // the definition's error follows it
    EXPECT_EQ(c->user_defined_count(), 0);
}

TEST_F(CatalogueNormalise, EpsgSystemsByTheirIdentifiedCodes) {
    auto c = make();
    const std::string spaced = "GEOGCS[ \"WGS 84\",\n DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
                               "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]";
    struct row {
        std::string input;
        int flags;
        std::string result;
    };
    const std::string stored = c->wkt_by_code(4326);
    const row rows[] = {
        {kWgs84Geogcs, kPrefer, stored},
        {kWgs84Geogcs, 0, kWgs84Geogcs},  // the repaired input
        {spaced, 0, kWgs84Geogcs},
        {spaced + " ", kSave | kPrefer, stored},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.input + " " + std::to_string(r.flags));
        auto fresh = make();
        EXPECT_EQ(fresh->normalise_wkt(r.input, r.flags), r.result);
        EXPECT_EQ(fresh->user_defined_count(), 0);
        EXPECT_EQ(fresh->wkt_by_code(4326), stored);
    }
    // The registration entry prefers the stored text.
    EXPECT_EQ(c->normalise_and_register(kWgs84Geogcs, 0), stored);
}

TEST_F(CatalogueNormalise, NewDefinitionsAreRegistered) {
    struct row {
        int flags;
        std::string name;
        bool persistent;
        bool file_rewritten;
    };
    for (const row& r : {row{kSave, "Local 2", true, true}, row{0, "Local", false, false}}) {
        SCOPED_TRACE(r.flags);
        auto c = make();
        CrsEntry* existing = c->add_user_wkt(local_geogcs("Local", 299.0));
        ASSERT_NE(existing, nullptr);
        const std::string existing_text = existing->wkt;
        test::write_bytes(user, "marker");
        const std::string out = c->normalise_wkt(local_geogcs("Local"), r.flags);
        ASSERT_NE(out, "");
        ASSERT_EQ(c->user_defined_count(), 2);
        const CrsEntry* added = c->user_defined_entry(1);
        EXPECT_EQ(added->name, r.name);
        EXPECT_EQ(added->wkt, out);
        EXPECT_EQ(added->persistent, r.persistent);
        EXPECT_TRUE(added->complete);
        const std::string file = test::read_bytes(user);
        EXPECT_EQ(file != "marker", r.file_rewritten);
        if (r.file_rewritten) { EXPECT_NE(file.find(out), std::string::npos); }
        // The same definition again, written otherwise: the entry it matches
        // gives the answer (without the save bit it matches by its names and
        // takes the repaired text), and its namesake keeps its definition.
        EXPECT_EQ(c->normalise_wkt(" " + local_geogcs("Local"), r.flags), added->wkt);
        EXPECT_EQ(c->normalise_wkt(" " + out, r.flags), added->wkt);
        if (r.flags == kSave) { EXPECT_EQ(added->wkt, out); }
        EXPECT_EQ(c->user_defined_count(), 2);
        EXPECT_EQ(existing->name, "Local");
        EXPECT_EQ(existing->wkt, existing_text);
    }
}

TEST_F(CatalogueNormalise, UnrecognisedNamesakeOfAnEpsgSystem) {
    auto c = make();
    // The dataset knows the name only as that of a projected system, so a
    // geographic definition of that name is not recognised.
    const CrsEntry* utm = c->find_by_code(32631);
    ASSERT_NE(utm, nullptr);
    const std::string epsg_text = utm->wkt;
    const std::string input = local_geogcs("WGS 84 / UTM zone 31N");
    const std::string first = c->normalise_wkt(input, 0);
    ASSERT_NE(first, "");
    ASSERT_EQ(c->user_defined_count(), 1);
    EXPECT_EQ(c->user_defined_entry(0)->name, "WGS 84 / UTM zone 31N");
    const std::string common = common_section();
    ASSERT_NE(common, "");
    test::write_bytes(user, "marker");
    // The answer handed back with a blank before it is no remembered text,
    // but matches the user-defined entry, names included: that entry takes
    // the text, and the EPSG entry of the same name keeps its own.
    const std::string again = c->normalise_wkt(" " + first, kSave);
    EXPECT_EQ(again, first);
    EXPECT_EQ(c->find_by_code(32631)->wkt, epsg_text);
    EXPECT_EQ(c->user_defined_entry(0)->wkt, first);
    // The save bit rewrote the user file; its common section is as it was.
    EXPECT_EQ(common_section(), common);
}

// A user-defined variant that the EPSG database recognises as an EPSG
// system hands its text to the catalogue's entry of that system: when the
// input matches the variant names included (the answer is the repaired
// input, or the variant's text when stored texts are preferred, and is not
// remembered), and when it matches only once repaired (the variant's text,
// remembered).
TEST_F(CatalogueNormalise, AnEpsgEntryTakesTheTextOfARecognisedVariant) {
    std::string renamed = kWgs84Geogcs;
    renamed.replace(renamed.find("\"WGS 84\""), 8, "\"Survey WGS 84\"");
    struct row {
        const char* what;
        std::string variant;
        int flags;
        bool answer_is_variant;  // else the repaired input
        bool remembered;
    };
    const row rows[] = {
        {"matched names included", kWgs84ZeroShift, 0, false, false},
        {"matched names included, stored text preferred", kWgs84ZeroShift, kPrefer, true, false},
        // The repaired input drops the shift of nothing and takes the EPSG
        // names and codes; compared without names it is the variant.
        {"matched once repaired", renamed, 0, true, true},
        {"matched once repaired, saving", renamed, kSave | kPrefer, true, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        auto c = make();
        const std::string epsg_text = c->wkt_by_code(4326);
        CrsEntry* variant = c->add_user_wkt(r.variant);
        ASSERT_NE(variant, nullptr);
        ASSERT_NE(variant->id, 4326);
        const std::size_t remembered = c->cached_count();

        const std::string out = c->normalise_wkt(kWgs84ZeroShift, r.flags);
        EXPECT_EQ(out, r.answer_is_variant ? variant->wkt : wkt::wkt_object(kWgs84ZeroShift).to_string());
        const CrsEntry* epsg = c->find_by_code(4326);
        ASSERT_NE(epsg, nullptr);
        EXPECT_NE(epsg, variant);
        EXPECT_NE(epsg->wkt, epsg_text);
        EXPECT_EQ(epsg->wkt, variant->wkt);
        EXPECT_TRUE(epsg->complete);
        EXPECT_EQ(epsg->name, "WGS 84");
        // Nothing is added, and the variant keeps its own definition.
        EXPECT_EQ(c->user_defined_count(), 1);
        EXPECT_EQ(variant->wkt, wkt::wkt_object(r.variant).to_string());
        EXPECT_EQ(c->cached_count(), remembered + (r.remembered ? 1 : 0));
    }
}

// A definition that repairs to an EPSG system's own text is filed under
// that system's entry: with the save bit its name is not made unique
// against that very entry, which would rename the EPSG system.
TEST_F(CatalogueNormalise, ASavedDefinitionFiledUnderItsEpsgEntryKeepsTheName) {
    for (const int flags : {0, kSave}) {
        SCOPED_TRACE(flags);
        auto c = make();
        const std::string out = c->normalise_wkt(kWgs84ZeroShift, flags);
        ASSERT_NE(out, "");
        EXPECT_EQ(CrsCatalogue::crs_name_of_text(out), "WGS 84");
        const CrsEntry* epsg = c->find_by_code(4326);
        ASSERT_NE(epsg, nullptr);
        EXPECT_EQ(epsg->name, "WGS 84");
        EXPECT_EQ(epsg->wkt, out);
        EXPECT_EQ(c->find_by_name("WGS 84 2"), nullptr);
    }
}

TEST_F(CatalogueNormalise, AddCrsPaths) {
    auto c = make();
    const std::string utm = c->wkt_by_code(32631);
    // A generic projection name goes through the normalisation.
    const std::string generic = R"(PROJCS["Mercator",)" + kWgs84Geogcs +
                                R"(,PROJECTION["Mercator_1SP"],PARAMETER["central_meridian",0],)"
                                R"(PARAMETER["scale_factor",1],PARAMETER["false_easting",0],)"
                                R"(PARAMETER["false_northing",0],UNIT["metre",1]])";
    EXPECT_EQ(c->add_crs(generic, false), c->normalise_wkt(generic, kPrefer));

    // A user-defined match.
    const CrsEntry* mine = c->add_user_wkt(local_geogcs("Mine"));
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(c->add_crs(local_geogcs("Mine by another name"), false), mine->wkt);

    // Found by name: the entry's text.
    EXPECT_EQ(c->add_crs(kWgs84Geogcs, true), c->wkt_by_code(4326));

    // New: added to the user-defined folder, saved only with the save bit.
    test::write_bytes(user, "marker");
    const std::string fresh = local_geogcs("Fresh", 297.0);
    const std::string added = c->add_crs(fresh, false);
    EXPECT_EQ(added, wkt::wkt_object(fresh).to_string());
    EXPECT_EQ(test::read_bytes(user), "marker");
    const std::string saved = c->add_crs(local_geogcs("Saved", 296.0), true);
    EXPECT_NE(test::read_bytes(user).find(saved), std::string::npos);
    EXPECT_NE(c->find_user_defined_by_text(saved), nullptr);

    // Invalid, but a CRS keyword and an EPSG authority: the catalogue's text.
    const std::string coded = R"(PROJCS["Broken",AUTHORITY["EPSG","32631"]])";
    EXPECT_EQ(c->add_crs(coded, false), utm);
    // Invalid otherwise: the add message with the definition's error.
    for (const std::string bad : {R"(PROJCS["Broken"])", R"(NOTCS["Broken",AUTHORITY["EPSG","32631"]])",
                                  R"(PROJCS["Broken",AUTHORITY["EPSG","4275"]])"}) {
        SCOPED_TRACE(bad);
        c->set_message("");
        EXPECT_EQ(c->add_crs(bad, false), "");
        EXPECT_EQ(c->message(), std::string(CrsCatalogue::add_failure_message) + CrsDefinition(&reader(), bad).error_text());
        c->set_message("");
        EXPECT_EQ(c->add_crs(bad, false), "");  // remembered
        EXPECT_EQ(c->message(), "");
    }
    // Remembered answers come first.
    EXPECT_EQ(c->add_crs(fresh, true), added);
}

// Set-up makes the user-defined folder again whenever it is missing, so
// add_crs finds none to add to only when it goes after the look-ups: here
// while the directory file, which arrived after the catalogue was made, is
// loaded by the look-up by name. The empty answer is remembered.
TEST_F(CatalogueNormalise, AddCrsWithNoFolderToAddTo) {
    const std::string directory = folder.file("ogc_names_directory");
    test::write_bytes(user, test::header_1);
    CrsCatalogue c(&reader(), nullptr, directory, user, folder.file("bx.dat"));
    ASSERT_FALSE(c.directory_loaded());
    test::write_bytes(directory, test::header_2);
    detail::set_catalogue_open_hook([&](const std::string& path) {
        if (path == directory && c.user_defined() != nullptr) c.delete_folder(c.user_defined());
        return false;
    });
    const std::string fresh = local_geogcs("Fresh", 297.0);
    const std::string answer = c.add_crs(fresh, true);
    detail::set_catalogue_open_hook(nullptr);
    EXPECT_TRUE(c.directory_loaded());
    EXPECT_EQ(answer, "");
    EXPECT_EQ(c.find_by_name("Fresh"), nullptr);

    // The folder is back with the next set-up, and takes other definitions;
    // the one that failed fails again at once.
    const std::string other = local_geogcs("Other", 296.0);
    EXPECT_EQ(c.add_crs(other, false), wkt::wkt_object(other).to_string());
    ASSERT_NE(c.user_defined(), nullptr);
    EXPECT_EQ(c.user_defined_count(), 1);
    EXPECT_EQ(c.add_crs(fresh, true), "");
    EXPECT_EQ(c.user_defined_count(), 1);
    EXPECT_EQ(c.find_user_defined_by_wkt(fresh), nullptr);
}

TEST_F(CatalogueNormalise, CrsKeywordTexts) {
    struct row {
        std::string text;
        bool crs;
    };
    const row rows[] = {
        {R"(PROJCS["P"])", true}, {R"(  GEOGCS  ["G"])", true}, {R"(VDATUM["V"])", true},
        {R"(COMPD_CS["C"])", true}, {R"(PROJCRS["P"])", false}, {R"(geogcs["g"])", false},
        {"GEOGCS", false},          {"", false},
    };
    for (const row& r : rows) EXPECT_EQ(CrsCatalogue::is_crs_keyword_text(r.text), r.crs) << r.text;
}

TEST_F(CatalogueNormalise, GeodeticMatchConditions) {
    auto c = make();
    const std::string& towgs = kWgs84ZeroShift;
    std::string prefixed = towgs;
    prefixed.replace(prefixed.find("\"WGS 84\""), 8, "\"BG_WGS 84\"");
    struct row {
        std::string text;
        bool match;
    };
    const row rows[] = {
        {kWgs84Geogcs, true},
        {towgs, false},     // a datum shift of its own
        {prefixed, true},   // unless named in the 3-D product's flavour
        {kWgs84Geogcs + R"(,TRANSFORM["T",PARAM_MT["affine"]])", false},
        {local_geogcs("Local"), false},  // not identified
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        const wkt::wkt_object tree(r.text);
        wkt_epsg_codes codes;
        reader().identify_codes(tree, codes);
        const CrsEntry* e = c->find_geodetic_match(codes, tree);
        EXPECT_EQ(e != nullptr, r.match);
        if (e != nullptr) { EXPECT_EQ(e->id, 4326); }
    }
}

}  // namespace
}  // namespace Orv::geo2
