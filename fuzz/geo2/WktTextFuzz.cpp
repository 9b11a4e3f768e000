// The WKT lexer and layout on arbitrary bytes: no read outside the text, every
// byte in exactly one token, the depth never negative, and the layout stable
// when it is laid out again, with any options, wherever its tokens stand apart.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/geo2/FuzzInput.h"
#include "geo2/wkt/WktLexer.h"
#include "geo2/wkt/WktTextLayout.h"

namespace {

using namespace Orv::geo2::wkt;
using tk = wkt_token_kind;

const std::string* g_input = nullptr;

// Says which property failed and on what input, then stops as a crash would.
[[noreturn]] void fail(const char* what) {
    OrvFuzz::fail("fuzz_wkt_text", what, g_input);
}

#define check(condition) ((condition) ? (void)0 : fail(#condition))

void check_tokens(const std::string& text, const std::vector<wkt_token>& tokens) {
    std::size_t end = 0;
    for (const wkt_token& t : tokens) {
        check(t.source == text.data());
        check(t.offset >= end && std::size_t{t.offset} + t.length <= text.size());
        end = std::size_t{t.offset} + t.length;
        const auto kind = static_cast<std::uint32_t>(t.kind);
        check(kind <= static_cast<std::uint32_t>(tk::other));
        check(t.length > 0 || t.kind == tk::quoted_text);
    }
}

// The layout drops the input's whitespace, so it is stable only where that
// whitespace separated nothing: two bare words or numbers that stood apart
// run together on the next reading, and a stray character joins the line
// break after it into one whitespace token. Well-formed WKT has neither.
bool is_bare(tk kind) {
    return kind == tk::keyword || kind == tk::integer || kind == tk::decimal || kind == tk::exponent ||
           kind == tk::identifier || kind == tk::date_time || kind == tk::other;
}

bool stands_apart(const std::vector<wkt_token>& tokens) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind == tk::other) return false;
        if (i > 0 && is_bare(tokens[i - 1].kind) && is_bare(tokens[i].kind)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    g_input = &text;

    // Nothing dropped: the tokens cover the text, byte for byte.
    wkt_lexer all;
    const std::vector<wkt_token> every = all.tokenize(text);
    check_tokens(text, every);
    check(wkt_join_tokens(every.begin(), every.end()) == text);
    check(all.error() >= 0 && all.error() <= 3 && all.max_depth() >= 0);
    std::size_t keywords = 0;
    for (const wkt_token& t : every) keywords += t.kind == tk::keyword;
    check(keywords == static_cast<std::size_t>(all.keyword_count()));

    for (wkt_lexer lexer : {wkt_lexer{tk::whitespace, tk::open_bracket, tk::comma, tk::open_quote, tk::close_quote},
                            wkt_lexer{tk::whitespace, tk::comma, tk::open_quote, tk::close_quote}}) {
        int depth = -1;
        check_tokens(text, lexer.tokenize(text, depth));
        // Dropped tokens change what stands before a bracket, not the nesting.
        check(depth == all.max_depth() && (lexer.error() == 1) == (all.error() == 1));
    }

    wkt_lexer compact{tk::whitespace};
    const std::vector<wkt_token> tokens = compact.tokenize(text);
    const wkt_text_layout layout;
    const std::string once = layout.lay_out(tokens);
    if (stands_apart(tokens)) {
        check(layout.lay_out(once) == once);
        check(wkt_compact_text(once) == wkt_compact_text(text));
    }

    // Other options on the same tokens, chosen by the first byte.
    if (size > 0) {
        wkt_text_layout other;
        const std::uint8_t b = data[0];
        other.indent = b & 1;
        other.space_before_comma = b & 2;
        other.space_after_comma = b & 4;
        other.break_before_open = b & 8;
        other.break_before_close = b & 16;
        other.keyword_lines = b & 32;
        other.bracket_style = (b >> 6) % 3;
        if (b & 128) other.set_default_single_line_keywords();
        const std::string laid_out = other.lay_out(tokens);
        if (stands_apart(tokens)) check(other.lay_out(laid_out) == laid_out);
    }

    for (const char c : wkt_strip_whitespace(text)) check(static_cast<unsigned char>(c) < 0x80);
    wkt_quoted_words(text);
    return 0;
}
