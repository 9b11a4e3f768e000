/*
 * Checks the library's constant vocabulary: spellings, numeric constants, method code sets,
 * default model texts and the name sets of the catalogue. Plain constants are compared with
 * literals, while sets and texts are checked for structure, such as union, order, duplicates and
 * balanced brackets, through the small helpers as_set, parameter_names and balanced. One test
 * reads strings that another translation unit copied during static initialisation, so it depends
 * on that unit being linked into the same program.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "geo2/items/Vocabulary.h"

namespace VocabularyStartUp {
// A const at namespace scope has internal linkage by default, so extern is needed here and at the
// definition for the two to be the same object.
extern const std::string easting_and_northing;
extern const std::string latitude_and_longitude;
}  // namespace VocabularyStartUp

namespace {

namespace vocab = Orv::geo2::vocab;

// The first two strings were copied before main ran. Had a compound name still been waiting for
// its own dynamic initialisation at that moment, the copy would have kept the unfinished value,
// which reading the name now could not reveal.
TEST(Vocabulary, CompoundNamesAreCompleteDuringStaticInitialisation) {
    EXPECT_EQ(VocabularyStartUp::easting_and_northing, "easting_and_northing_difference_file");
    EXPECT_EQ(VocabularyStartUp::latitude_and_longitude, "latitude_and_longitude_difference_file");
    EXPECT_EQ(vocab::method::molodensky_badekas_position_vector, "molodensky_badekas_position_vector");
    EXPECT_EQ(vocab::grid::transformation_accuracy, "transformation_accuracy");
}

TEST(Vocabulary, LibrarySpellings) {
    EXPECT_EQ(vocab::grid::orv_id, "orv_id");
    EXPECT_EQ(vocab::authority_name::orv, "ORV");
    EXPECT_EQ(vocab::authority_name::epsg, "EPSG");
    EXPECT_EQ(vocab::punct::indent, "    ");
    EXPECT_EQ(vocab::punct::indent.size(), 4u);
    EXPECT_EQ(vocab::punct::quote, "\"");
    EXPECT_EQ(vocab::punct::line_feed, "\n");
    EXPECT_EQ(vocab::geo_settings::file, u"settings.xml");
    EXPECT_EQ(vocab::geo_settings::epsg, "EPSG");
    EXPECT_EQ(vocab::projection_word::british_national_grid, "british national grid");
    EXPECT_EQ(vocab::projection_word::one_sp, "1sp");
    EXPECT_EQ(vocab::polynomial::a_coefficients, "A");
    EXPECT_EQ(vocab::vertical::datum_type_2005, "2005");
    EXPECT_EQ(vocab::misc::zero_towgs84, "TOWGS84[0,0,0,0,0,0,0]");
    EXPECT_EQ(vocab::default_name::empty, "");
}

TEST(Vocabulary, ChiSquareRoots) {
    // The 95% quantiles of the chi-square distribution for one to four degrees of freedom, rounded
    // to five decimals. EXPECT_DOUBLE_EQ allows only 4 ULPs, so the constants must be the roots of
    // these rounded values: sqrt(3.84146) is about 1.959964, and a root of a more exact quantile
    // would fail.
    const double quantiles[] = {3.84146, 5.99147, 7.81473, 9.48773};
    const double roots[] = {vocab::chi_square::sqrt_95_1d, vocab::chi_square::sqrt_95_2d,
                            vocab::chi_square::sqrt_95_3d, vocab::chi_square::sqrt_95_4d};
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(roots[i], std::sqrt(quantiles[i])) << i + 1;
}

// A set drops order and duplicates, so comparing two of them compares content only. The tests
// check size and order on the array itself.
template <std::size_t N>
std::set<std::int32_t> as_set(const vocab::method_codes::code_set<N>& codes) {
    return {codes.begin(), codes.end()};
}

TEST(Vocabulary, MethodCodeSets) {
    namespace mc = vocab::method_codes;
    std::set<std::int32_t> supported = as_set(mc::geographic_2d);
    // merge moves over only the codes not yet present, so a code found in both groups is counted
    // once in the expected union.
    supported.merge(as_set(mc::geocentric));
    EXPECT_EQ(as_set(mc::supported), supported);
    EXPECT_EQ(mc::supported.size(), supported.size()) << "no code twice";
    std::set<std::int32_t> all = supported;
    all.merge(as_set(mc::grid));
    EXPECT_EQ(as_set(mc::all), all);
    EXPECT_EQ(mc::all.size(), all.size());
    // Checked on the array, because a std::set sorts its own elements and would hide a wrong
    // order.
    EXPECT_TRUE(std::is_sorted(mc::all.begin(), mc::all.end()));

    struct Case {
        std::int32_t code;
        bool supported, all;
    };
    // 9615 is in all but not in supported, so it can only come from the grid group; 9605 and 1 are
    // in neither.
    const Case cases[] = {{9615, false, true}, {9603, true, true}, {1031, true, true},
                          {9604, true, true},  {9605, false, false}, {1, false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(mc::contains(mc::supported, c.code), c.supported) << c.code;
        EXPECT_EQ(mc::contains(mc::all, c.code), c.all) << c.code;
    }
}

// The names of a text's PARAMETER nodes, in order.
std::vector<std::string> parameter_names(std::string_view wkt) {
    // The capture runs to the next quote, so an empty name is matched too. PARAM_MT does not
    // match, since the pattern needs the whole word PARAMETER before the bracket.
    static const std::regex node("PARAMETER\\[\"([^\"]*)\"");
    std::vector<std::string> names;
    // The regex iterator keeps iterators into the string it searches, so this copy has to live as
    // long as the loop.
    const std::string text(wkt);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), node); it != std::sregex_iterator(); ++it) {
        names.push_back((*it)[1]);
    }
    return names;
}

// Counts square brackets outside quotes. For A["]"] the depth goes to 1, the quoted bracket is
// skipped, and the last one brings it back to 0. An empty text is balanced.
bool balanced(std::string_view wkt) {
    int depth = 0;
    bool quoted = false;
    for (const char ch : wkt) {
        if (ch == '"') quoted = !quoted;
        if (quoted) continue;
        depth += ch == '[' ? 1 : ch == ']' ? -1 : 0;
        // Without this early exit a text such as ][ would pass, as its depth also ends at 0.
        if (depth < 0) return false;
    }
    return depth == 0 && !quoted;
}

TEST(Vocabulary, DefaultModelDefinitions) {
    namespace g = vocab::grid;
    const std::vector<std::string> order{std::string(g::geoid_model_name),        std::string(g::geoid_model_file),
                                         std::string(g::file_format),             std::string(g::file_type),
                                         std::string(g::file_unit),               std::string(g::interpolation_method),
                                         std::string(g::transformation_accuracy), std::string(g::orv_id)};
    const std::string metre = R"(UNIT["meter",1,AUTHORITY["EPSG","9001"]])";
    struct Case {
        std::string_view wkt, kind, name, id;
    };
    const Case cases[] = {
        {vocab::default_model::geoid_height, vocab::model_kind::geoid_height_model, "Geoid Height", "900"},
        {vocab::default_model::height_correction, vocab::model_kind::height_correction_model, "Height Level", "1900"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string wkt(c.wkt);
        EXPECT_TRUE(balanced(wkt));
        // rfind with position 0 can match only at the start, which makes this a prefix test that
        // does not scan the rest of the text.
        EXPECT_EQ(wkt.rfind("PARAM_MT[\"" + std::string(c.kind) + "\",", 0), 0u);
        EXPECT_EQ(parameter_names(wkt), order);
        EXPECT_NE(wkt.find(R"(PARAMETER["geoid_model_name",")" + std::string(c.name) + "\"]"), std::string::npos);
        EXPECT_NE(wkt.find(R"(PARAMETER["orv_id",")" + std::string(c.id) + "\"]"), std::string::npos);
        EXPECT_NE(wkt.find(R"(PARAMETER["geoid_model_file",""])"), std::string::npos);
        EXPECT_NE(wkt.find(R"(PARAMETER["file_unit",)" + metre + "]"), std::string::npos);
        EXPECT_NE(wkt.find(R"(PARAMETER["transformation_accuracy",0.05,)" + metre + "]"), std::string::npos);
        EXPECT_NE(wkt.find(R"(PARAMETER["interpolation_method","tin"])"), std::string::npos);
        // The leading bracket and comma tell this unit from the one inside file_unit, which
        // follows a quoted name and so has a quote before its comma.
        EXPECT_TRUE(wkt.ends_with("]," + metre + "]")) << "the node's own unit last";
    }
    const std::string vert(vocab::default_model::local_height_level);
    EXPECT_TRUE(balanced(vert));
    EXPECT_EQ(vert, R"(VERT_CS["Local Height Level",VERT_DATUM["Local Height Level Model",2005],AXIS["height",UP],)" +
                        metre + "]");
}

TEST(Vocabulary, WktWriterTokensPointIntoTheBracketSet) {
    namespace w = vocab::wkt_writer;
    EXPECT_EQ(w::brackets, "()[]");
    EXPECT_EQ(w::separators, ",\"");
    EXPECT_EQ(w::open.text, "[");
    EXPECT_EQ(w::open.kind, 2);
    // Comparing addresses shows that the token is a view into brackets and not an equal literal
    // elsewhere. The kind is also the index in that set: 2 for the opening and 3 for the closing
    // square bracket.
    EXPECT_EQ(w::open.text.data(), w::brackets.data() + 2);
    EXPECT_EQ(w::close.text, "]");
    EXPECT_EQ(w::close.kind, 3);
    EXPECT_EQ(w::close.text.data(), w::brackets.data() + 3);
}

TEST(Vocabulary, CatalogueNameSets) {
    namespace c = vocab::crs_catalogue;
    // A linear search, so the name sets may be in any order.
    const auto has = [](const auto& set, std::string_view s) {
        return std::find(set.begin(), set.end(), s) != set.end();
    };
    EXPECT_TRUE(has(c::wkt1_roots, "VDATUM"));
    EXPECT_TRUE(has(c::wkt1_roots, "GEOGCS"));
    EXPECT_FALSE(has(c::wkt1_roots, "GEODCRS"));
    EXPECT_TRUE(has(c::wkt2_roots, "GEODCRS"));
    EXPECT_TRUE(has(c::projection_names, "Local Construction Grid"));
    EXPECT_TRUE(has(c::projection_name_parts, "Dutch Datum (RD) / Stereographic"));
    EXPECT_EQ(vocab::epsg_reader_prefixes[0], "FG_");
    EXPECT_EQ(vocab::epsg_reader_prefixes[4], "FD_");
    EXPECT_TRUE(has(vocab::crs_catalogue_prefixes, "GCS_"));
    const auto& prefixes = vocab::crs_catalogue_prefixes;
    EXPECT_EQ(std::set<std::string_view>(prefixes.begin(), prefixes.end()).size(), prefixes.size()) << "no prefix twice";
}

}  // namespace
