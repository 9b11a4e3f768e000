/*
 * Pins down how WKT text is split into lines and indented. A table of small inputs, each with its
 * own option changes, covers brackets, commas, single-line keywords and unbalanced text. Further
 * tests bound the output for very deep nesting and compare the layout with texts written by PROJ,
 * which must come through unchanged.
 */
#include "geo2/wkt/WktTextLayout.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/MissingFixture.h"
#include "tests/support/ProjWkt.h"

namespace {

using namespace Orv::geo2::wkt;

TEST(WktTextLayout, GeographicCrsOnFiveLines) {
    const std::string one_line =
        "GEOGCS[\"WGS 84\", DATUM[\"WGS_1984\", SPHEROID[\"WGS 84\", 6378137, 298.257223563]], "
        "PRIMEM[\"Greenwich\", 0], UNIT[\"degree\", 0.0174532925199433]]";
    const std::string expected =
        "GEOGCS[\"WGS 84\",\n"
        "    DATUM[\"WGS_1984\",\n"
        "        SPHEROID[\"WGS 84\",6378137,298.257223563]],\n"
        "    PRIMEM[\"Greenwich\",0],\n"
        "    UNIT[\"degree\",0.0174532925199433]]";
    const wkt_text_layout layout;
    EXPECT_EQ(layout.lay_out(one_line), expected);
    // A finished layout goes in again and must come out the same, so the line breaks and blanks of
    // the input have no influence on the result.
    EXPECT_EQ(layout.lay_out(expected), expected);

    wkt_lexer lexer{wkt_token_kind::whitespace};
    EXPECT_EQ(layout.lay_out(lexer.tokenize(one_line)), expected) << "the token form lays out the same";
}

struct layout_case {
    // Also used as the test's name by the generator below, so it has to be unique and made of
    // letters, digits and underscores only, as gtest demands.
    const char* name;
    // Applied to a fresh layout for each case, so that options a case does not mention keep their
    // defaults.
    std::function<void(wkt_text_layout&)> options;
    std::string in;
    std::string out;
};

const auto kDefaults = [](wkt_text_layout&) {};

class WktTextLayoutEdges : public testing::TestWithParam<layout_case> {};

TEST_P(WktTextLayoutEdges, LaysOut) {
    const layout_case& c = GetParam();
    wkt_text_layout layout;
    c.options(layout);
    // Turning indent off drops the line breaks too, while a negative indent_width keeps the breaks
    // and just adds no blanks.
    EXPECT_EQ(layout.lay_out(c.in), c.out);
}

// By default a keyword with brackets starts a new line and plain values stay on the line before
// it; with keyword_lines off, values get lines of their own. Surplus closing brackets never push
// the depth below zero: after A[1]]] the next keyword B starts at the margin and its child C four
// blanks in.
const layout_case kLayoutCases[] = {
    {"empty", kDefaults, "", ""},
    {"no_brackets", kDefaults, " \"a b\" , 1 x\n", "\"a b\",1x"},
    {"no_break_before_first_keyword", kDefaults, "\n  A[B[C[1]]]", "A[\n    B[\n        C[1]]]"},
    {"two_top_level_nodes", kDefaults, "A[1],B[2]", "A[1],\nB[2]"},
    {"bracket_style_2", [](wkt_text_layout& l) { l.bracket_style = 2; }, "A[1,B[2]]", "A(1,\n    B(2))"},
    {"bracket_style_1", [](wkt_text_layout& l) { l.bracket_style = 1; }, "A(1,B(2))", "A[1,\n    B[2]]"},
    {"unit_single_line_without_keyword_lines",
     [](wkt_text_layout& l) {
         // Spelled in mixed case on purpose: keywords are matched without regard to case, so Unit
         // keeps UNIT on one line.
         l.keyword_lines = false;
         l.set_single_line_keywords({"Unit"});
     },
     "A[1,UNIT[\"m\",1],2]", "A[\n    1,\n    UNIT[\"m\",1],\n    2]"},
    {"values_on_own_lines", [](wkt_text_layout& l) { l.keyword_lines = false; }, "A[\"x\",B[2]]",
     "A[\n    \"x\",\n    B[\n        2]]"},
    {"default_single_line_keywords", [](wkt_text_layout& l) { l.set_default_single_line_keywords(); },
     "PROJCS[\"p\",GEOGCS[\"g\",AUTHORITY[\"EPSG\",\"1\"]],UNIT[\"m\",1,AUTHORITY[\"EPSG\",\"9001\"]],AXIS[\"E\",EAST]]",
     "PROJCS[\"p\",\n    GEOGCS[\"g\",\n        AUTHORITY[\"EPSG\",\"1\"]],\n    UNIT[\"m\",1,AUTHORITY[\"EPSG\",\"9001\"]],\n"
     "    AXIS[\"E\",EAST]]"},
    {"more_closing_than_opening", kDefaults, "A[1]]]B[C[2]]", "A[1]]]\nB[\n    C[2]]"},
    {"closing_first", kDefaults, "]]A[1]", "]]\nA[1]"},
    {"blanks_around_commas", [](wkt_text_layout& l) { l.space_before_comma = l.space_after_comma = true; },
     "A[1,2,B[3]]", "A[1 , 2 ,\n    B[3]]"},
    {"break_before_brackets",
     [](wkt_text_layout& l) { l.break_before_open = l.break_before_close = true; }, "A[1,B[2]]",
     "A\n[1,\n    B\n    [2\n    ]\n]"},
    {"no_indent", [](wkt_text_layout& l) { l.indent = false; }, "A[1,B[2]]", "A[1,B[2]]"},
    {"tab_indent", [](wkt_text_layout& l) { l.indent_char = '\t';
                          l.indent_width = 1; }, "A[B[C[1]]]",
     "A[\n\tB[\n\t\tC[1]]]"},
    {"negative_indent_width", [](wkt_text_layout& l) { l.indent_width = -3; }, "A[B[1]]", "A[\nB[1]]"},
};

INSTANTIATE_TEST_SUITE_P(Edges, WktTextLayoutEdges, testing::ValuesIn(kLayoutCases),
                         [](const testing::TestParamInfo<layout_case>& info) { return std::string(info.param.name); });

TEST(WktTextLayout, SingleLineKeywordsAreLowerCased) {
    wkt_text_layout layout;
    EXPECT_TRUE(layout.single_line_keywords().empty());
    layout.set_default_single_line_keywords();
    EXPECT_EQ(layout.single_line_keywords(),
              (std::vector<std::string>{"authority", "primem", "parameter", "projection_name", "projection", "spheroid",
                                        "unit", "vert_datum"}));
    // Setting keywords replaces the list and does not add to it, so the eight defaults give way to
    // these two.
    layout.set_single_line_keywords({"Datum", "TOWGS84"});
    EXPECT_EQ(layout.single_line_keywords(), (std::vector<std::string>{"datum", "towgs84"}));
}

// A hostile nesting depth must not make the output grow with its square.
TEST(WktTextLayout, DeepNestingStaysLinear) {
    constexpr int kLevels = 3000;  // fully indented: about 36 MB of blanks
    std::string text;
    for (int i = 0; i < kLevels; ++i) text += "A[";
    for (int i = 0; i < kLevels; ++i) text += "]";
    const std::string out = wkt_text_layout{}.lay_out(text);
    // At four blanks a level, 3000 openings would need 4 * (0 + 1 + ... + 2999), about 18 million
    // blanks, so the bound holds only if deep levels get less than their full indentation.
    EXPECT_LT(out.size(), 4'000'000u);
    // Shallow texts keep their full indentation.
    const std::string shallow = wkt_text_layout{}.lay_out("A[B[C[1]]]");
    // C lies two levels down, hence eight blanks after the line break.
    EXPECT_NE(shallow.find("\n        C["), std::string::npos) << shallow;
}

// PROJ writes WKT 1 with the same layout as ours: each text is its own layout.
TEST(WktTextLayout, ProjWrittenTextsAreStableUnderLayout) {
    const std::vector<std::string> texts = OrvTest::ProjWkt1Samples();
    if (texts.empty()) return OrvTest::SkipOrFailUnderCi("no WKT from projinfo (package proj-bin)");
    // A floor on the number of samples, so that the loop below cannot pass on a mere handful of
    // texts.
    EXPECT_GE(texts.size(), 30u);
    const wkt_text_layout layout;
    for (const std::string& x : texts) {
        const std::string once = layout.lay_out(x);
        // The checks go from weak to strict: a second layout changes nothing, only whitespace
        // differs from the input, and finally nothing differs at all. When the last one fails, the
        // other two tell a mere difference in style from damaged content.
        EXPECT_EQ(layout.lay_out(once), once);
        EXPECT_EQ(wkt_compact_text(once), wkt_compact_text(x));
        EXPECT_EQ(once, x);
        wkt_lexer lexer{wkt_token_kind::whitespace};
        // The layout also accepts unbalanced text, so the lexer is asked separately whether the
        // sample is well formed.
        lexer.tokenize(x);
        EXPECT_EQ(lexer.error(), wkt_lexer::kNoError) << x;
    }
}

}  // namespace
