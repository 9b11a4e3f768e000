/*
 * Checks how wkt_lexer cuts a text into tokens and what it reports besides: an error code, the
 * number of keywords and the greatest bracket depth. Most token rules sit in a table, where each
 * row picks the kinds to drop, runs tokenize and compares the result as a string of kind letters
 * and, for some rows, as joined texts. Separate tests cover reuse of one lexer, cut-off and very
 * large input, the wkt_tokenizer cursor, token equality and the text helpers. Tokens point into
 * the text they were read from, so that text has to outlive them.
 */
#include "geo2/wkt/WktLexer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace Orv::geo2::wkt;
using tk = wkt_token_kind;

// One letter per kind, so that a token sequence reads like the text.
char kind_letter(tk k) {
    // The two quote kinds get different letters although both stand for the same character. Kinds
    // without a case of their own share O, so an O in an expected string does not tell them apart.
    switch (k) {
    case tk::whitespace: return 'W';
    case tk::keyword: return 'K';
    case tk::open_bracket: return '[';
    case tk::close_bracket: return ']';
    case tk::comma: return ',';
    case tk::open_quote: return '<';
    case tk::close_quote: return '>';
    case tk::quoted_text: return 'Q';
    case tk::integer: return 'I';
    case tk::decimal: return 'D';
    case tk::exponent: return 'E';
    case tk::identifier: return 'N';
    case tk::date_time: return 'T';
    default: return 'O';
    }
}

std::string kinds_of(const std::vector<wkt_token>& tokens) {
    std::string out;
    for (const wkt_token& t : tokens) out += kind_letter(t.kind);
    return out;
}

std::string texts_of(const std::vector<wkt_token>& tokens) {
    std::string out;
    for (const wkt_token& t : tokens) {
        // An empty token shows as two bars in a row, as in the empty_quotes row. An empty token in
        // first place would leave no trace, because the bar depends on out having content.
        if (!out.empty()) out += '|';
        out.append(t.text());
    }
    return out;
}

enum class drops { whitespace, nothing, read_only_tree, mutable_tree };

wkt_lexer lexer_for(drops d) {
    switch (d) {
    case drops::nothing: return wkt_lexer{};
    // Both tree sets keep the closing bracket, so the end of a node can still be seen. With the
    // opening one dropped, A[B["x"],1] reads KKQ]I].
    case drops::read_only_tree:
        return wkt_lexer{tk::whitespace, tk::open_bracket, tk::comma, tk::open_quote, tk::close_quote};
    case drops::mutable_tree: return wkt_lexer{tk::whitespace, tk::comma, tk::open_quote, tk::close_quote};
    default: return wkt_lexer{tk::whitespace};
    }
}

struct lex_case {
    const char* name;
    std::string text;
    drops dropped;
    const char* kinds;
    const char* texts;  // tokens joined by "|"; null: not checked
    // 0 for balanced text, 1 for a bracket left open, 2 for one close too many, 3 for a bracket
    // with no keyword before it. An open bracket at the end outweighs an earlier extra close:
    // A[1]]B[2 gives 1, though its opens and closes are equal in number.
    int error;
    int keywords;
    int depth;
};

// Five keywords, nested three deep, which later tests count on. It must stay defined above
// kLexCases, whose first row copies it while the globals are initialized in order.
const std::string kGeogcs =
    "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
    "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]";

class WktLexerTable : public testing::TestWithParam<lex_case> {};

TEST_P(WktLexerTable, KindsErrorKeywordsAndDepth) {
    const lex_case& c = GetParam();
    wkt_lexer lexer = lexer_for(c.dropped);
    const std::vector<wkt_token> tokens = lexer.tokenize(c.text);
    EXPECT_EQ(kinds_of(tokens), c.kinds);
    if (c.texts) {
        EXPECT_EQ(texts_of(tokens), c.texts);
    }
    EXPECT_EQ(lexer.error(), c.error);
    EXPECT_EQ(lexer.keyword_count(), c.keywords);
    EXPECT_EQ(lexer.max_depth(), c.depth);
    for (const wkt_token& t : tokens) {
        EXPECT_EQ(t.source, c.text.data()) << "a token copied its text";
        // The sum is formed in size_t, so that a large offset of a narrower type cannot wrap and
        // pass.
        EXPECT_LE(std::size_t{t.offset} + t.length, c.text.size());
    }
}

// A minus joins a date only as the fifth character of a number, and a leading sign counts: 1234-5
// and +123-4 are one token each, while 123-4 splits into 123 and -4. A stray character before a
// blank merges into the whitespace token, so "= " is dropped with it, but before a bracket it
// stays as its own token. 1e is an exponent even with no digits after it.
const lex_case kLexCases[] = {
    {"complete_geogcs", kGeogcs, drops::whitespace, "K[<Q>,K[<Q>,K[<Q>,I,D]],K[<Q>,I],K[<Q>,D]]", nullptr, 0, 5, 3},
    {"bracket_first", "[1]", drops::whitespace, "[I]", nullptr, 3, 0, 1},
    {"bracket_after_number", "A[1[2]]", drops::whitespace, "K[I[I]]", nullptr, 3, 1, 2},
    {"one_close_too_many", "A[1]]", drops::whitespace, "K[I]]", nullptr, 2, 1, 1},
    {"close_missing", "A[1", drops::whitespace, "K[I", nullptr, 1, 1, 1},
    {"close_missing_after_extra_close", "A[1]]B[2", drops::whitespace, "K[I]]K[I", nullptr, 1, 2, 1},
    {"extra_close_then_good_node", "A[1]]B[2]", drops::whitespace, "K[I]]K[I]", nullptr, 2, 2, 1},
    {"exponent", "-12.5e-3", drops::whitespace, "E", "-12.5e-3", 0, 0, 0},
    {"iso_time", "2019-12-01T10:00:00Z", drops::whitespace, "T", "2019-12-01T10:00:00Z", 0, 0, 0},
    {"minus_not_fifth", "12-5", drops::whitespace, "II", "12|-5", 0, 0, 0},
    {"leading_point", ".5", drops::whitespace, "OI", ".|5", 0, 0, 0},
    {"stray_before_blank_kept", "A[1,= 2]", drops::nothing, "K[I,WI]", "A|[|1|,|= |2|]", 0, 1, 1},
    {"stray_before_blank_dropped", "A[1,= 2]", drops::whitespace, "K[I,I]", "A|[|1|,|2|]", 0, 1, 1},
    {"stray_before_bracket", "A[1,=]", drops::whitespace, "K[I,O]", "A|[|1|,|=|]", 0, 1, 1},
    {"doubled_quote", "\"a\"\"b\"", drops::whitespace, "<Q>", "\"|a\"\"b|\"", 0, 0, 0},
    {"empty_quotes", "\"\",1", drops::whitespace, "<Q>,I", "\"||\"|,|1", 0, 0, 0},
    {"quote_as_last_char", "A[\"x\"", drops::whitespace, "K[<Q>", "A|[|\"|x|\"", 1, 1, 1},
    {"unterminated_quote", "A[\"x]", drops::whitespace, "K[<Q", "A|[|\"|x]", 1, 1, 1},
    {"brackets_inside_quotes", "A[\"B[1]\"]", drops::whitespace, "K[<Q>]", nullptr, 0, 1, 1},
    {"empty", "", drops::whitespace, "", "", 0, 0, 0},
    {"only_blanks", " \t\r\n\v\f", drops::whitespace, "", "", 0, 0, 0},
    {"parentheses", "A(1,B(x))", drops::whitespace, "K[I,K[N]]", "A|(|1|,|B|(|x|)|)", 0, 2, 2},
    {"blank_before_bracket", "GEOGCS [1]", drops::whitespace, "K[I]", nullptr, 0, 1, 1},
    {"blanks_kept_before_bracket", "A \n\t [1]", drops::nothing, "KW[I]", "A| \n\t |[|1|]", 0, 1, 1},
    {"number_then_word", "12abc 1e 1.5.5", drops::whitespace, "INEDOI", "12|abc|1e|1.5|.|5", 0, 0, 0},
    {"date_needs_four_digits", "123-4 1234-5 +123-4", drops::whitespace, "IITT", "123|-4|1234-5|+123-4", 0, 0, 0},
    {"high_bytes_are_other", "A[\"\xC2\xB0\",\xC2\xB0x]", drops::whitespace, "K[<Q>,ON]", nullptr, 0, 1, 1},
    {"read_only_tree", "A[B[\"x\"],1]", drops::read_only_tree, "KKQ]I]", "A|B|x|]|1|]", 0, 2, 2},
    {"mutable_tree", "A[B[\"x\"],1]", drops::mutable_tree, "K[K[Q]I]", nullptr, 0, 2, 2},
};

// The row names become part of the test names, so they must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Samples, WktLexerTable, testing::ValuesIn(kLexCases),
                         [](const testing::TestParamInfo<lex_case>& info) { return std::string(info.param.name); });

TEST(WktLexer, StateIsResetAndDepthStoredByTheSecondForm) {
    wkt_lexer lexer{tk::whitespace};
    // Leaves an error behind on purpose, so that the next call has something to reset.
    lexer.tokenize("A[1");
    ASSERT_EQ(lexer.error(), wkt_lexer::kUnclosedBracket);
    int depth = -1;
    const auto tokens = lexer.tokenize(kGeogcs, depth);
    EXPECT_EQ(depth, 3);
    EXPECT_EQ(lexer.error(), wkt_lexer::kNoError);
    EXPECT_EQ(lexer.keyword_count(), 5);
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(tokens.front().text(), "GEOGCS");
}

TEST(WktLexer, KindsFromThirteenUpAreNeverDropped) {
    // The first two kinds have no effect, so "=" survives although tk::other is listed, while the
    // integer after them in the list is still dropped.
    wkt_lexer lexer{tk::other, static_cast<tk>(99), tk::integer};
    EXPECT_EQ(kinds_of(lexer.tokenize("=1")), "O");
}

TEST(WktLexer, EveryTruncationOfAValidText) {
    wkt_lexer lexer{tk::whitespace};
    // The bound is inclusive, so both the empty text and the whole one are tried.
    for (std::size_t n = 0; n <= kGeogcs.size(); ++n) {
        const std::string prefix = kGeogcs.substr(0, n);
        const std::vector<wkt_token> tokens = lexer.tokenize(prefix);
        // Joining can restore the prefix although whitespace is dropped, because the only blank in
        // kGeogcs stands inside quotes and belongs to the quoted token.
        EXPECT_EQ(wkt_join_tokens(tokens.begin(), tokens.end()), prefix) << "a token was lost or overran";
        EXPECT_LE(lexer.max_depth(), 3);
        // No bracket of this text stands inside quotes.
        const bool closed = std::count(prefix.begin(), prefix.end(), '[') == std::count(prefix.begin(), prefix.end(), ']');
        // A prefix of a valid text never closes more than it opened, so these two results are the
        // only ones possible.
        EXPECT_EQ(lexer.error(), closed ? wkt_lexer::kNoError : wkt_lexer::kUnclosedBracket) << prefix;
    }
}

TEST(WktLexer, HostileSizes) {
    wkt_lexer lexer{tk::whitespace};
    std::string deep;
    // Each pair gives two tokens and one level. A scanner that recursed once per bracket would
    // risk running out of stack here.
    for (int i = 0; i < 100000; ++i) deep += "A[";
    EXPECT_EQ(lexer.tokenize(deep).size(), 200000u);
    EXPECT_EQ(lexer.error(), wkt_lexer::kUnclosedBracket);
    EXPECT_EQ(lexer.max_depth(), 100000);
    EXPECT_EQ(lexer.keyword_count(), 100000);

    const std::string closes(1000000, ']');
    EXPECT_EQ(lexer.tokenize(closes).size(), closes.size());
    EXPECT_EQ(lexer.error(), wkt_lexer::kUnopenedBracket);
    // Extra closes do not take the depth below zero.
    EXPECT_EQ(lexer.max_depth(), 0);

    const std::string open_quote = "A[\"" + std::string(4 << 20, 'x');
    const std::vector<wkt_token> tokens = lexer.tokenize(open_quote);
    ASSERT_EQ(kinds_of(tokens), "K[<Q");
    // The unterminated text stays one token up to its last character, so length has to hold
    // 4194304.
    EXPECT_EQ(tokens.back().length, 4u << 20);
    EXPECT_EQ(lexer.error(), wkt_lexer::kUnclosedBracket);
}

TEST(WktTokenizer, CursorStepsToTheEndMarker) {
    const std::string text = "AB[";
    wkt_tokenizer cursor(text);
    EXPECT_FALSE(cursor.back()) << "nothing consumed yet";
    // A true result means the token still has to be read with scan(); false means advance() has
    // already completed it.
    ASSERT_TRUE(cursor.advance());
    cursor.scan();
    // The cursor reports an identifier although a bracket follows; tokenize gives a name in that
    // position the keyword kind.
    EXPECT_EQ(cursor.kind(), tk::identifier);
    EXPECT_EQ(cursor.token().text(), "AB");
    EXPECT_FALSE(cursor.advance()) << "the bracket is complete by itself";
    EXPECT_EQ(cursor.kind(), tk::open_bracket);
    EXPECT_EQ(cursor.token().offset, 2u);
    ASSERT_TRUE(cursor.advance());
    cursor.scan();
    EXPECT_TRUE(cursor.at_end());
    EXPECT_TRUE(cursor.advance()) << "the end marker repeats";
    EXPECT_TRUE(cursor.at_end());
}

TEST(WktTokenEqual, SameSourceByPlaceOtherwiseByText) {
    const std::string a = "AB AB";
    const std::string b = "xAB";
    const wkt_token first{a.data(), 0, 2, tk::identifier};
    const wkt_token second{a.data(), 3, 2, tk::identifier};
    const wkt_token other_source{b.data(), 1, 2, tk::keyword};
    const wkt_token shorter{a.data(), 0, 1, tk::identifier};
    const wkt_token none{};
    EXPECT_TRUE(wkt_token_equal(first, first));
    // Same source but different offsets: the equal text decides.
    EXPECT_TRUE(wkt_token_equal(first, second));
    // The kinds differ here, identifier against keyword, and do not count.
    EXPECT_TRUE(wkt_token_equal(first, other_source));
    EXPECT_FALSE(wkt_token_equal(first, shorter));
    EXPECT_FALSE(wkt_token_equal(first, none));
    // A default token equals a zero-length one from a real source.
    EXPECT_TRUE(wkt_token_equal(none, wkt_token{b.data(), 2, 0, tk::other}));
}

TEST(WktCompactText, LaidOutTextComesBackOnOneLine) {
    const std::string laid_out =
        "GEOGCS[\"WGS 84\",\n"
        "    DATUM[\"WGS_1984\",\n"
        "        SPHEROID[\"WGS 84\",6378137,298.257223563]],\n"
        "    PRIMEM[\"Greenwich\",0],\n"
        "    UNIT[\"degree\",0.0174532925199433]]";
    EXPECT_EQ(wkt_compact_text(laid_out), kGeogcs);
    EXPECT_EQ(wkt_compact_text(kGeogcs), kGeogcs);
    // Blanks go only between tokens; the two inside the quotes stay.
    EXPECT_EQ(wkt_compact_text("A [ \"a  b\" , 1 ]"), "A[\"a  b\",1]");
}

struct text_case {
    std::string in, out;
};

// Takes a plain function pointer, so a helper must have exactly this signature to be passed.
void expect_each(std::string (*text_helper)(const std::string&), const std::vector<text_case>& cases) {
    for (const text_case& c : cases) EXPECT_EQ(text_helper(c.in), c.out) << c.in;
}

TEST(WktStripWhitespace, KeepsQuotedBlanksAndDropsHighBytes) {
    // Either quote character opens a quoted stretch, and the other one is ordinary text inside it.
    // High bytes go even within quotes, while the blank beside them stays, hence " x". An unclosed
    // quote protects its blanks up to the end of the text.
    expect_each(wkt_strip_whitespace, {
        {"A[ \"a b\" ,\t1 ]\r\n", "A[\"a b\",1]"},
        {"X[ 'a \"b c' , \"d 'e f\" ]", "X['a \"b c',\"d 'e f\"]"},
        {"UNIT[\"\xC2\xB0 x\", 1]\xFF", "UNIT[\" x\",1]"},
        {"\"open  to the end", "\"open  to the end"},
        {"", ""},
    });
}

TEST(WktQuotedWords, WordsInsideQuotesJoinedByUnderscores) {
    // Text outside quotes is ignored, and words from separate quotes are joined as well. A run of
    // other characters gives one underscore between words and none at the ends, so " -a-- b. "
    // becomes a_b.
    expect_each(wkt_quoted_words, {
        {"\"WGS 84\"", "WGS_84"},
        {"AUTHORITY[\"EPSG\",\"4326\"]", "EPSG_4326"},
        {"\" -a-- b. \"", "a_b"},
        {"NAME['x'] 12 \"y\"", "x_y"},
        {"no quotes at all", ""},
        {"", ""},
    });
}

TEST(WktCharClasses, SignsAndQuotes) {
    EXPECT_TRUE(is_sign_char('-'));
    EXPECT_TRUE(is_sign_char('+'));
    EXPECT_FALSE(is_sign_char('.'));
    EXPECT_TRUE(is_quote_char('"'));
    // The single quote is not in this class, although the two helpers above accept it as a
    // delimiter.
    EXPECT_FALSE(is_quote_char('\''));
}

}  // namespace
