/*
 * Checks how grid files are located through shared folder settings, how codes and names of
 * formats, units and methods translate into each other, and how a parameter set turns into a geoid
 * or a shift grid. The folder settings outlive a single test, so those tests run on a fixture that
 * points them at a scratch tree and clears them afterwards. The name tables come before the
 * parameter tests because the setters by name rest on them: "gtx" becomes format 9, which in turn
 * brings a default unit. Such parameters are then handed to the geoid cache, which decides from
 * interpolation, format or file name whether a geoid can be made. Tests with many cases loop over
 * a table and print the row in the failure message, so a new case is mostly a new row.
 */
#include "geo2/grids/GridSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "geo2/grids/GeoidModelProperties.h"
#include "geo2/grids/ShiftGrid.h"
#include "geo2/grids/VerticalModels.h"
#include "tests/support/TestFolder.h"

namespace {

using namespace Orv::geo2;

// Parent folders come first because an output stream creates a file but no folders, and would fail
// without a word. The stream is a temporary, so the file is closed and complete when the function
// returns.
void Touch(const std::filesystem::path& p) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}

// Scope folders with their geoid sub-folders; the settings are emptied again afterwards.
class DataFolders : public ::testing::Test {
protected:
    DataFolders() : root_("grid_settings") {}
    // The settings belong to no test object; left in place, one test's folders could answer the
    // look-ups of the next.
    ~DataFolders() override { settings::clear_folders(); }

    // Only forms the text and creates nothing, so a scope can be set to a folder that does not
    // exist, as "missing" is below.
    std::string Scope(const char* name) const { return (root_.Path() / name).string(); }

    // Members are destroyed after the destructor's body, so the settings have dropped their paths
    // before this object goes.
    OrvTest::TestFolder root_;
};

// both.gtx lies in two scopes and shows which one wins; late.gtx lies only in the later one and
// shows that a miss moves on to the next scope instead of ending the search.
TEST_F(DataFolders, FindFileTriesTheScopesInOrder) {
    settings::set_data_folder(settings::geoid, "Geoid");
    settings::set_scope_folder(settings::project, "$PROJECT$");  // unresolved: passed over
    settings::set_scope_folder(settings::support, Scope("support"));
    settings::set_scope_folder(settings::program, Scope("program"));
    // Configured but not on disk: the search must pass over it, and the list of existing folders
    // must leave it out.
    settings::set_scope_folder(settings::appdata, Scope("missing"));
    Touch(root_.Path() / "support/Geoid/both.gtx");
    Touch(root_.Path() / "program/Geoid/both.gtx");
    Touch(root_.Path() / "program/Geoid/late.gtx");
    // The file is there before its kind has a folder, so the empty result in the table comes from
    // the missing setting and not from a missing file.
    Touch(root_.Path() / "program/Shift/shift.gsb");

    struct Row {
        const char* file;
        std::int32_t kind;
        std::string path;  // empty: not found
    };
    const Row rows[] = {
        {"both.gtx", settings::geoid, Scope("support") + "/Geoid/both.gtx"},  // support before program
        {"late.gtx", settings::geoid, Scope("program") + "/Geoid/late.gtx"},
        {"none.gtx", settings::geoid, ""},
        {"shift.gsb", settings::shift, ""},  // the shift kind has no folder
        {"both.gtx", settings::none, ""},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(settings::find_file(r.file, r.kind), r.path) << r.file << " kind " << r.kind;
        const std::string folder = settings::locate(r.file, r.kind);
        // Only hit or miss is compared, so locate and find_file must agree on whether a file is
        // there; what text locate gives is left open.
        EXPECT_EQ(folder.empty(), r.path.empty()) << r.file;
    }
    // The folders come in scope order and end in a separator; the unresolved project folder and
    // the missing one leave no entry.
    EXPECT_EQ(settings::existing_data_folders(settings::geoid),
              (std::vector<std::string>{Scope("support") + "/Geoid/", Scope("program") + "/Geoid/"}));
    EXPECT_TRUE(settings::existing_data_folders(settings::shift).empty());
    // The same query was empty just before, so a new kind's folder has to take effect at the next
    // call; a remembered empty list would fail here.
    settings::set_data_folder(settings::shift, "Shift");
    EXPECT_EQ(settings::existing_data_folders(settings::shift), (std::vector<std::string>{Scope("program") + "/Shift/"}));
}

TEST_F(DataFolders, NamesNeverLeadOutOfTheFolders) {
    settings::set_data_folder(settings::geoid, "Geoid");
    settings::set_scope_folder(settings::support, Scope("support"));
    Touch(root_.Path() / "support/Geoid/g.gtx");
    // Real files are planted where the relative names would lead: from support/Geoid,
    // "../outside.gtx" reaches this one and "../../outside.gtx" the one in the root. An empty
    // result therefore shows how the name was treated, not that there was nothing to find.
    Touch(root_.Path() / "support/outside.gtx");
    Touch(root_.Path() / "outside.gtx");
    const std::string inside = Scope("support") + "/Geoid/g.gtx";
    struct Row {
        std::string name;
        std::string path;
    };
    // Either kind of slash ends a component, whatever the platform, so "C:\models\g.gtx" is looked
    // for as g.gtx. The names "." and ".." joined to the folder do exist on disk, as folders, so
    // existence alone must not count as a hit. "Geoid/" has nothing after its last separator and
    // behaves like the empty name.
    const Row rows[] = {
        {"sub/g.gtx", inside},  // the last component is looked for
        {"C:\\models\\g.gtx", inside},
        {(root_.Path() / "support/Geoid/g.gtx").string(), inside},
        {(root_.Path() / "outside.gtx").string(), ""},  // absolute, outside every folder
        {"../outside.gtx", ""},
        {"../../outside.gtx", ""},
        {"..\\outside.gtx", ""},
        {"..", ""},
        {".", ""},
        {"", ""},
        {"Geoid/", ""},
    };
    for (const Row& r : rows) EXPECT_EQ(settings::find_file(r.name, settings::geoid), r.path) << r.name;
}

// The path in a scope's folder is formed whether or not the file exists; an
// unconfigured scope or kind leaves the bare name.
TEST_F(DataFolders, FilePathInTheFolderOfTheScope) {
    settings::set_scope_folder(settings::public_scope, Scope("public"));
    settings::set_scope_folder(settings::appdata, Scope("appdata") + "/");
    settings::set_data_folder(settings::setup, "Setup");
    struct Row {
        const char* what;
        // Kind 0 asks for no sub-folder, while a kind that is asked for needs a folder of its own
        // in the settings.
        std::int32_t scope, kind;
        std::string path;
    };
    // Scope and kind must both be resolved: with the public scope set but no geoid folder, the
    // result is the bare "list.dat" and not the file directly under the public folder.
    const Row rows[] = {
        {"public, no kind", settings::public_scope, 0, Scope("public") + "/list.dat"},
        {"a trailing separator is not doubled", settings::appdata, 0, Scope("appdata") + "/list.dat"},
        {"with the kind's folder", settings::public_scope, settings::setup, Scope("public") + "/Setup/list.dat"},
        {"a kind without a folder", settings::public_scope, settings::geoid, "list.dat"},
        {"a scope without a folder", settings::support, 0, "list.dat"},
        {"scope 0", settings::unspecified, 0, "list.dat"},
    };
    for (const Row& r : rows) EXPECT_EQ(settings::file_path("list.dat", r.scope, r.kind), r.path) << r.what;
    // The test creates no files, so the path just formed must name nothing; forming it must not
    // create the file either.
    EXPECT_FALSE(std::filesystem::exists(settings::file_path("list.dat", settings::public_scope)));
}

// Each name goes through both look-ups, so a format name must also be unknown as an interpolation
// and the other way round. Unknown is -1 in both; a trailing blank, as in "gtx ", is not trimmed
// away.
TEST(GridNames, CodesByNameInAnyCase) {
    struct Row {
        const char* name;
        std::int32_t format;
        std::int32_t interpolation;
    };
    const Row rows[] = {
        {"gtx", 9, -1},     {"GTX", 9, -1},         {"NTv2", 6, -1},  {"kgf", 20, -1},
        {"lldlld", 0, -1},  {"bilinear", -1, 0},    {"Spline", -1, 1}, {"TIN", -1, 2},
        {"pro", 19, -1},    {"made-up", -1, -1},    {"", -1, -1},      {"gtx ", -1, -1},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(file_format_from_name(r.name), r.format) << r.name;
        EXPECT_EQ(interpolation_from_name(r.name), r.interpolation) << r.name;
    }
    // The American spelling is accepted on input, though code 3 is written back as "metres".
    EXPECT_EQ(file_unit_from_name("Meters"), 3);
    EXPECT_EQ(model_type_from_name("grid shift model"), 3);
    EXPECT_EQ(grid_mask_value, -999.0);
}

// Every table from code to name and back, in the stored case and in capitals,
// and the codes on either side of it.
TEST(GridNames, EveryTableBothWays) {
    struct Table {
        const char* what;
        std::string (*to_name)(std::int32_t);
        std::int32_t (*from_name)(const std::string&);
        std::vector<std::pair<std::int32_t, const char*>> entries;
        // Codes next to the table's runs. The model types have a gap, so 4 and 10 are tried
        // besides the outer neighbours 0 and 13.
        std::vector<std::int32_t> outside;
        // The answers for unknown input differ by table: model types give "default" and 0, the
        // others an empty name and -1. Code 0 cannot mean unknown in those, as it is a valid entry
        // there.
        std::string outside_name;
        std::int32_t unknown_code;
    };
    const Table tables[] = {
        {"model types",
         model_type_to_name,
         model_type_from_name,
         {{1, "Geoid Model"},
          {2, "Fixed Height Offset"},
          {3, "Grid Shift Model"},
          {11, "Geoid Height Model"},
          {12, "Height Correction Model"}},
         {-1, 0, 4, 10, 13},
         "default",
         0},
        {"file formats",
         file_format_to_name,
         file_format_from_name,
         {{0, "lldlld"},   {1, "lllldd"},  {2, "ife"},     {3, "ngs"},      {4, "nga"},     {5, "nrcan"},
          {6, "ntv2"},     {7, "dsbb"},    {8, "nadcon"},  {9, "gtx"},      {10, "eednnd"}, {11, "eenndd"},
          {12, "llhdata"}, {13, "ausgeoid"}, {14, "lldign"}, {15, "dsaa"},   {16, "enhdata"}, {17, "ostn02"},
          {18, "osgm02"},  {19, "pro"},     {20, "kgf"}},
         {-1, 21},
         "",
         -1},
        {"interpolations", interpolation_to_name, interpolation_from_name,
         {{0, "bilinear"}, {1, "spline"}, {2, "tin"}}, {-1, 3}, "", -1},
        {"shift methods", shift_method_to_name, shift_method_from_name,
         {{0, "grid_shift"}, {1, "tin_shift"}}, {-1, 2}, "", -1},
        {"file units", file_unit_to_name, file_unit_from_name,
         {{0, "radians"}, {1, "degrees"}, {2, "seconds"}, {3, "metres"}, {4, "units"}}, {-1, 5}, "", -1},
    };
    const auto upper = [](std::string s) {
        // The cast to unsigned char is needed because toupper is undefined for negative values
        // other than EOF, which a signed char can hold.
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    };
    for (const Table& t : tables) {
        SCOPED_TRACE(t.what);
        for (const auto& [code, name] : t.entries) {
            EXPECT_EQ(t.to_name(code), name) << code;
            EXPECT_EQ(t.from_name(name), code) << name;
            EXPECT_EQ(t.from_name(upper(name)), code) << name;
        }
        for (const std::int32_t code : t.outside) EXPECT_EQ(t.to_name(code), t.outside_name) << code;
        // A longer name with a known start, "gtx2", and a leading blank, " tin", must miss: names
        // are compared whole and untrimmed.
        for (const char* name : {"", "unknown", "gtx2", " tin"}) EXPECT_EQ(t.from_name(name), t.unknown_code) << name;
    }
}

TEST(GridNames, FormatsUnitsAndMethods) {
    const std::int32_t metres[] = {10, 11};
    for (std::int32_t format = 0; format <= 20; ++format) {
        // Formats 19 and 20 are "pro" and "kgf" in the table of names, the two that hold triangles
        // instead of a regular grid.
        const bool tin = format == 19 || format == 20;
        const bool metric = std::find(std::begin(metres), std::end(metres), format) != std::end(metres);
        // TIN formats give 4 (units), 10 and 11 give 3 (metres), the rest 1 (degrees): format 9
        // gives 1, 10 gives 3 and 20 gives 4.
        EXPECT_EQ(default_file_unit(format), tin ? 4 : metric ? 3 : 1) << format;
        EXPECT_EQ(is_tin_file_format(format), tin) << format;
    }
    // Only -1, the code for no format, gives no unit; other codes outside the table, such as 21 or
    // -2, fall back to degrees.
    EXPECT_EQ(default_file_unit(-1), -1);
    EXPECT_EQ(default_file_unit(21), 1);
    EXPECT_EQ(default_file_unit(-2), 1);
    EXPECT_FALSE(is_tin_file_format(-1));
    EXPECT_FALSE(is_tin_file_format(21));

    // The interpolation names stand for their shift method.
    const std::pair<const char*, std::int32_t> methods[] = {
        {"grid_shift", 0}, {"TIN_SHIFT", 1}, {"bilinear", 0}, {"Spline", 0}, {"tin", 1}, {"cubic", -1}, {"", -1}};
    for (const auto& [name, code] : methods) EXPECT_EQ(shift_method_from_name(name), code) << name;
}

// The file unit names first, then the names of the units they stand for.
TEST(GridNames, FileUnitsAndTheirMeasures) {
    // Whole spellings count here too: "metres" and "meter" are known while "metre" is not, and
    // "arcsecond" is known but not with a hyphen.
    const std::pair<const char*, std::int32_t> names[] = {
        {"radians", 0}, {"DEGREES", 1},    {"seconds", 2}, {"Meters", 3},  {"metres", 3},
        {"units", 4},   {"radian", 0},     {"Degree", 1},  {"arcsecond", 2}, {"meter", 3},
        {"survey unit", 4}, {"arc-second", -1}, {"metre", -1}, {"foot", -1}, {"", -1}};
    for (const auto& [name, code] : names) EXPECT_EQ(file_unit_from_name(name), code) << name;

    // Indexed by the file unit code, so the order must stay radians, degrees, seconds, metres,
    // units.
    const unit_of_measure measures[] = {unit_of_measure::radian(), unit_of_measure::degree(),
                                        unit_of_measure::arcsecond(), unit_of_measure::meter(), make_survey_unit()};
    for (std::int32_t code = 0; code < 5; ++code) {
        const unit_of_measure u = file_unit_to_measure(code);
        EXPECT_EQ(u.name(), measures[code].name()) << code;
        EXPECT_EQ(u.factor(), measures[code].factor()) << code;
        EXPECT_EQ(u.type(), measures[code].type()) << code;
    }
    // Codes outside the table give a nameless unit of factor 1 and type 0, so multiplying by the
    // factor leaves a value as it is.
    for (const std::int32_t code : {-1, 5}) {
        const unit_of_measure u = file_unit_to_measure(code);
        EXPECT_EQ(u.name(), "") << code;
        EXPECT_EQ(u.factor(), 1.0) << code;
        EXPECT_EQ(u.type(), 0) << code;
    }

    // Has to match the tolerance used in the comparison: the rows at 0.9 and 1.1 times this value
    // lie on either side of it.
    const double tolerance = 1.5696105811844188e-11;
    const double degree = unit_of_measure::degree().factor();
    struct Row {
        const char* what;
        unit_of_measure unit;
        std::int32_t code;
    };
    // The first code whose factor and kind agree wins, so the trip is not reversible for code 4:
    // it becomes the survey unit, which comes back as 3. The kind matters as well as the factor:
    // unity has the radian's factor but is a scale and gets -1, while kind 0 does not stand in the
    // way.
    const Row rows[] = {
        {"radian", unit_of_measure::radian(), 0},
        {"a degree just within the tolerance", unit_of_measure(degree + 0.9 * tolerance, 2), 1},
        {"a degree just outside it", unit_of_measure(degree + 1.1 * tolerance, 2), -1},
        {"arcsecond", unit_of_measure::arcsecond(), 2},
        {"meter", unit_of_measure::meter(), 3},
        {"the survey unit equals the metre, which comes first", make_survey_unit(), 3},
        {"foot", unit_of_measure::foot(), -1},
        {"unity: factor 1 but a scale", unit_of_measure::unity(), -1},
        {"factor 1 of no kind equals the radian", unit_of_measure(1.0, 0), 0},
        {"grad", unit_of_measure::grad(), -1},
    };
    for (const Row& r : rows) EXPECT_EQ(file_unit_from_measure(r.unit), r.code) << r.what;

    struct Linear {
        const char* what;
        unit_of_measure unit;
        bool kept;
    };
    unit_of_measure foot_per_year(0.3048, 11);
    // A name of its own lets the check below tell that this very unit came back, and not another
    // length unit.
    foot_per_year.set_name("foot per year");
    const Linear linear[] = {
        {"foot", unit_of_measure::foot(), true},
        {"a length rate", foot_per_year, true},
        {"degree", unit_of_measure::degree(), false},
        {"unity", unit_of_measure::unity(), false},
        {"no kind", unit_of_measure(0.5, 0), false},
    };
    for (const Linear& l : linear) {
        // A unit that measures no length is replaced by the metre as a whole, name and factor
        // together, so a degree comes back as "meter" with 1.0.
        const unit_of_measure u = linear_unit_or_meter(l.unit);
        EXPECT_EQ(u.name(), l.kept ? l.unit.name() : "meter") << l.what;
        EXPECT_EQ(u.factor(), l.kept ? l.unit.factor() : 1.0) << l.what;
    }
}

TEST(GridModelItem, SettersMarkTheirParameters) {
    grid_model_parameters p;
    EXPECT_FALSE(p.has_parameter(0));
    p.set_orv_id(17);
    EXPECT_TRUE(p.has_parameter(0));
    EXPECT_EQ(p.authority_name(), "ORV") << "no authority yet: ORV with the id";
    EXPECT_EQ(p.authority_code(), 17);
    // The authority is filled from the id only while it is empty, so the second id leaves the code
    // at 17.
    p.set_orv_id(18);
    EXPECT_EQ(p.authority_code(), 17) << "an authority code stays";

    grid_model_parameters q;
    // One call sets two things, the format and the unit that format implies; a caller who wants
    // another unit must set it after the format.
    q.set_file_format_by_name("GTX");
    EXPECT_EQ(q.file_format(), 9);
    EXPECT_EQ(q.file_unit(), 1) << "the format's default unit";
    EXPECT_TRUE(q.has_parameter(15));
    q.set_interpolation_by_name("spline");
    q.set_data_mask(-88.0);
    q.set_accuracy(0.05);
    q.set_model_datum_name("ETRS89");
    EXPECT_EQ(q.interpolation(), 1);
    // By the numbering the property list uses in the next test, 18 is the interpolation and 20 the
    // mask.
    for (const std::int32_t id : {12, 18, 20, 26}) EXPECT_TRUE(q.has_parameter(id)) << id;
    // Number 14 is the file name, which was not given: a parameter nobody set must stay unmarked.
    for (const std::int32_t id : {13, 14, 17}) EXPECT_FALSE(q.has_parameter(id)) << id;
    // The format's unit is the horizontal unit, and the vertical one metre.
    for (const std::int32_t id : {22, 25}) EXPECT_TRUE(q.has_parameter(id)) << id;
    q.set_file_unit_from_measure(unit_of_measure::meter());
    EXPECT_EQ(q.file_unit(), 3);
    EXPECT_TRUE(q.has_parameter(22));

    // The flag makes a parameter set without an ORV id, which the cache tests use for their
    // refused case.
    EXPECT_FALSE(grid_model_parameters(true).has_orv_id());
    EXPECT_TRUE(grid_model_parameters().has_orv_id());
}

TEST(GridModelItem, FromPropertiesInListOrder) {
    geoid_model_properties props;
    props.set(0, "42");
    props.set(1, "EGM2008");
    props.set(14, "egm08.gtx");
    props.set(15, "gtx");
    props.set(16, "metres");  // after the format: overrides its default unit
    props.set(18, "bilinear");
    props.set(20, "-32767");
    // Texts are turned into values on the way in: "gtx" gives format 9 and with it unit 1, then
    // "metres" replaces that by 3. Applied the other way round, the format would put the unit back
    // to degrees.
    const grid_model_parameters p(props);
    EXPECT_EQ(p.orv_id(), 42);
    EXPECT_EQ(p.name(), "EGM2008");
    EXPECT_EQ(p.file_name(), "egm08.gtx");
    EXPECT_EQ(p.file_format(), 9);
    EXPECT_EQ(p.file_unit(), 3);
    EXPECT_EQ(p.interpolation(), 0);
    EXPECT_EQ(p.data_mask(), -32767.0);
}

TEST(GeoidCache, NoneWithoutIdOrGeoidKind) {
    struct Row {
        const char* what;
        bool no_model;
        const char* interpolation;  // null: not set
        const char* format;
        const char* file;
        bool made;
    };
    // Any one of three hints is enough: a known interpolation, a TIN format, or a file name with a
    // TIN extension in any letter case. A gtx format alone is no hint, so that row expects null.
    const Row rows[] = {
        {"no ORV id", true, "bilinear", nullptr, nullptr, false},
        {"bilinear", false, "bilinear", nullptr, nullptr, true},
        {"tin", false, "TIN", nullptr, nullptr, true},
        {"unsupported interpolation", false, "cubic", nullptr, nullptr, false},
        {"nothing to tell", false, nullptr, "gtx", "g.gtx", false},
        {"pro format", false, nullptr, "pro", nullptr, true},
        {"kgf file", false, nullptr, nullptr, "harbour.KGFVOM", true},
    };
    for (const Row& r : rows) {
        grid_model_parameters p(r.no_model);
        p.set_name("model");
        // A null in the row means the setter is not called, so the parameter stays unmarked
        // instead of being set to an empty name.
        if (r.interpolation != nullptr) p.set_interpolation_by_name(r.interpolation);
        if (r.format != nullptr) p.set_file_format_by_name(r.format);
        if (r.file != nullptr) p.set_file_name(r.file);
        const auto g = geoid_cache::get(p);
        EXPECT_EQ(g != nullptr, r.made) << r.what;
        // A row that expects no geoid ends here; a wrong null has been reported above and must not
        // be followed by a null access.
        if (g) {
            EXPECT_EQ(g->name(), "model") << r.what;
            EXPECT_EQ(g->parameters().file_name(), p.file_name()) << "holds a copy";
        }
    }
}

TEST(GeoidCache, EachGetMakesANewGeoidThatOutlivesARelease) {
    grid_model_parameters p;
    p.set_name("release-test");
    p.set_interpolation_by_name("bilinear");
    // Both geoids are held at the same time, so their addresses cannot coincide through memory
    // that was freed and used again.
    const auto first = geoid_cache::get(p);
    const auto second = geoid_cache::get(p);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get()) << "the registry keeps only its prototypes";
    // Drops what the registry holds; the two geoids above must stay usable, and the next get must
    // build its prototypes anew.
    geoid_cache::release();
    EXPECT_EQ(first->name(), "release-test") << "the caller owns its geoid";
    EXPECT_NE(geoid_cache::get(p), nullptr) << "the defaults are made again";
}

TEST(GeoidCache, OldTinFileNamesAndTheModel) {
    grid_model_parameters p;
    p.set_name("harbour");
    // Capitals on purpose: the extension is recognised in any case and replaced by "kgfvom", while
    // the stem keeps its own capitals.
    p.set_file_name("Harbour.PRO");
    p.set_folder("old/folder");
    const auto g = geoid_cache::get(p);
    ASSERT_NE(g, nullptr) << "a .pro file is a TIN";
    EXPECT_EQ(g->parameters().file_name(), "Harbour.kgfvom");
    EXPECT_EQ(g->parameters().folder(), "") << "the old folder is dropped and no geoid folder holds the file";
    EXPECT_EQ(p.file_name(), "Harbour.PRO") << "the definition stays";

    // The geoid is passed by reference and stays owned by g, so the model must make its own copy.
    const geoid_model m(*g, "WGS 84", nullptr, model_height_correction);
    ASSERT_NE(m.held_geoid(), nullptr);
    EXPECT_NE(m.held_geoid(), g.get()) << "a copy";
    EXPECT_EQ(m.held_geoid()->name(), "harbour");
    EXPECT_EQ(m.model_type(), model_height_correction);
    EXPECT_EQ(m.reference_datum().name(), "WGS 84");
}

TEST(ShiftGrids, NadconAndNtv2Settings) {
    const shift_nadcon n;
    const shift_ntv2 t;
    EXPECT_EQ(n.component_mask, 15);
    EXPECT_EQ(t.component_mask, 15);
    EXPECT_EQ(n.coordinate_kind, 0x212);
    EXPECT_EQ(t.coordinate_kind, 0x212);
    EXPECT_EQ(n.file_format, 8);
    EXPECT_EQ(t.file_format, 6);
    EXPECT_EQ(n.interpolation, 0);
    EXPECT_EQ(t.interpolation, 0);
    // One 3600th turns seconds into degrees: a stored 1.8 becomes 0.0005. The second factor is
    // negative because NADCON counts longitude shifts positive to the west, and the third leaves
    // its component unscaled.
    EXPECT_EQ(n.unit_factors[0], 1.0 / 3600.0);
    EXPECT_EQ(n.unit_factors[1], -1.0 / 3600.0);
    EXPECT_EQ(n.unit_factors[2], 1.0);
    EXPECT_EQ(t.unit_factors[0], 1.0);
    // The plain base has no interpolation chosen, the same -1 that an unknown name gives.
    EXPECT_EQ(shift_grid().interpolation, -1);
}

}  // namespace
