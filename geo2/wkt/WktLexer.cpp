/*
 * Splits WKT text into tokens and offers text helpers, some built on those tokens. The tokenizer
 * holds a window, start_ and length_, over the text: advance() moves it past the last token and
 * takes up the kind left in next_, and scan() widens it until a character does not fit. That
 * character is handed back and, where its kind is already clear, recorded in next_ for the
 * following advance(). The lexer gathers the tokens into a list and holds the set of kinds to
 * drop.
 */
#include "geo2/wkt/WktLexer.h"

#include <algorithm>
#include <climits>
#include <limits>

namespace Orv::geo2::wkt {

namespace {

using tk = wkt_token_kind;

// Classic-locale classes, independent of the process locale.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_letter_or_digit(char c) { return is_letter(c) || is_digit(c); }
bool is_word_char(char c) { return is_letter_or_digit(c) || c == '_'; }

// Signs serve both as the dashes of a date and in a zone offset, as in 2010-05-02T10:30:00+01:00.
bool is_date_time_char(char c) {
    return is_digit(c) || is_sign_char(c) || c == '.' || c == ':' || c == 'T' || c == 'Z';
}

// The kind of a character that is a token by itself; `other` for the rest.
tk single_char_kind(char c) {
    // Round and square brackets share their kinds, so a mismatched pair such as "(" and "]" cannot
    // be told from the kinds alone.
    switch (c) {
    case '"': return tk::open_quote;
    case '(':
    case '[': return tk::open_bracket;
    case ')':
    case ']': return tk::close_bracket;
    case ',': return tk::comma;
    default: return tk::other;
    }
}

// Offsets are 32 bits wide; the constructor cuts a longer text at this length.
constexpr std::size_t kMaxText = std::numeric_limits<std::uint32_t>::max();

}  // namespace

// ---- the state machine -----------------------------------------------------

wkt_tokenizer::wkt_tokenizer(std::string_view text)
    : text_(text.data()), size_(static_cast<std::uint32_t>(std::min(text.size(), kMaxText))) {}

// Returns true when scan() has to find the token's end, and false when the token is already
// complete, as a bracket, comma or quote is.
bool wkt_tokenizer::advance() {
    // The sum is taken in 64 bits so that it cannot wrap before it is limited to the text's size.
    start_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{start_} + length_, size_));
    if (next_ == tk::other) {
        length_ = 0;
        kind_ = tk::other;
        return true;
    }
    kind_ = next_;
    next_ = tk::other;
    // A quoted text is judged from its first character on, so that a quote
    // right after the opening one gives an empty text.
    if (kind_ == tk::quoted_text) {
        length_ = 0;
        return true;
    }
    // The kind was decided from this character before it was handed back, so it counts as read; at
    // the end of the text there is none.
    length_ = start_ < size_ ? 1 : 0;
    switch (kind_) {
    case tk::open_bracket:
    case tk::close_bracket:
    case tk::comma:
    case tk::close_quote: return false;
    case tk::open_quote: next_ = tk::quoted_text; return false;
    default: return true;
    }
}

bool wkt_tokenizer::back() {
    if (length_ == 0) return false;
    --length_;
    return true;
}

// For DATUM["a"], "[" ends the identifier, is handed back and becomes next_. If the text ends
// first, the token keeps what it has, so an unclosed quoted text runs to the end.
void wkt_tokenizer::scan() {
    while (has_more()) {
        const char c = text_[start_ + length_];
        ++length_;

        if (kind_ == tk::quoted_text) {
            if (!is_quote_char(c)) continue;
            // A quote with nothing after it closes the text. Both characters of a doubled quote
            // stay in the token, so "a""b" yields a""b.
            if (has_more() && is_quote_char(text_[start_ + length_])) {
                ++length_;  // a doubled quote belongs to the text
                continue;
            }
            back();
            next_ = tk::close_quote;
            return;
        }

        if (is_space(c)) {
            if (kind_ == tk::whitespace) continue;
            // Dropping whitespace therefore also drops stray characters that stand right before a
            // blank.
            if (kind_ == tk::other) {
                kind_ = tk::whitespace;  // stray characters join the blanks
                continue;
            }
            back();
            next_ = tk::whitespace;
            return;
        }

        if (const tk single = single_char_kind(c); single != tk::other) {
            // A length of 1 means the character opens the token and is the whole of it; otherwise
            // it ends the token before it.
            if (length_ == 1) {
                kind_ = single;
                if (single == tk::open_quote) next_ = tk::quoted_text;
                return;
            }
            back();
            next_ = single;
            return;
        }

        switch (kind_) {
        case tk::integer:
            if (is_digit(c)) continue;
            // A dash as fifth character makes a date, as in 2010-05. Elsewhere it ends the number:
            // 12-5 gives 12 and -5.
            if (c == '-' && length_ == 5) {
                kind_ = tk::date_time;
                continue;
            }
            if (c == '.') {
                kind_ = tk::decimal;
                continue;
            }
            if (c == 'e' || c == 'E') {
                kind_ = tk::exponent;
                continue;
            }
            break;
        case tk::decimal:
            if (is_digit(c)) continue;
            if (c == 'e' || c == 'E') {
                kind_ = tk::exponent;
                continue;
            }
            break;
        case tk::exponent:
            // Signs are accepted anywhere after the e, so 1.5e-3 is one token, but the kind does
            // not prove a well-formed number.
            if (is_digit(c) || is_sign_char(c)) continue;
            break;
        case tk::identifier:
            if (is_word_char(c)) continue;
            break;
        case tk::date_time:
            if (is_date_time_char(c)) continue;
            break;
        case tk::other: {
            tk starts = tk::other;
            // Digits are tested first because is_word_char accepts them too.
            if (is_digit(c) || is_sign_char(c))
                starts = tk::integer;
            else if (is_word_char(c))
                starts = tk::identifier;
            if (starts == tk::other) continue;
            if (length_ == 1) {
                kind_ = starts;
                continue;
            }
            // Stray characters end here as a token of their own: ";;12" gives ";;" and then an
            // integer.
            back();
            next_ = starts;
            return;
        }
        default: break;  // whitespace: ends, the next kind undecided
        }
        // At least one earlier character stays in the window, so the tokenizer moves on; next_ is
        // still undecided and the next scan judges this character afresh.
        back();
        return;
    }
}

// ---- the lexer -------------------------------------------------------------

wkt_lexer::wkt_lexer(std::initializer_list<wkt_token_kind> dropped) {
    for (const wkt_token_kind k : dropped) drop(k);
}

wkt_lexer::wkt_lexer(const std::vector<wkt_token_kind>& dropped) {
    for (const wkt_token_kind k : dropped) drop(k);
}

// A kind outside the table is ignored.
void wkt_lexer::drop(wkt_token_kind k) {
    const auto index = static_cast<std::uint32_t>(k);
    if (index < dropped_.size()) dropped_[index] = true;
}

std::vector<wkt_token> wkt_lexer::tokenize(const std::string& text, int& max_depth) {
    std::vector<wkt_token> tokens = tokenize(text);
    // Read only after the run above, since the depth belongs to the latest text.
    max_depth = max_depth_;
    return tokens;
}

// The reservation is capped at 2^20 tokens, so a huge text does not claim memory in proportion up
// front; the list still grows past that.
std::vector<wkt_token> wkt_lexer::tokenize(const std::string& text) {
    std::vector<wkt_token> tokens;
    // WKT averages a token per four bytes; growing past that copies the list.
    tokens.reserve(std::min<std::size_t>(text.size() / 4 + 1, std::size_t{1} << 20));
    scan(text, [&tokens](const wkt_token& t) { tokens.push_back(t); });
    return tokens;
}

// ---- token texts -----------------------------------------------------------

bool wkt_token_equal(const wkt_token& a, const wkt_token& b) {
    // The same stretch of the same source needs no character comparison. Kinds are not compared,
    // so an opening and a closing quote are equal.
    if (a.source == b.source && a.offset == b.offset && a.length == b.length) return true;
    return a.text() == b.text();
}

std::string wkt_join_tokens(std::vector<wkt_token>::const_iterator first,
                            std::vector<wkt_token>::const_iterator last) {
    std::size_t total = 0;
    for (auto it = first; it != last; ++it) total += it->length;
    std::string out;
    out.reserve(total);
    for (auto it = first; it != last; ++it) out.append(it->text());
    return out;
}

// Blanks inside quotes survive as part of the quoted text: A[ "x y" ] becomes A["x y"].
std::string wkt_compact_text(const std::string& text) {
    wkt_lexer lexer{wkt_token_kind::whitespace};
    const std::vector<wkt_token> tokens = lexer.tokenize(text);
    return wkt_join_tokens(tokens.begin(), tokens.end());
}

// Works on characters, not tokens. Blanks inside single quotes are kept as well, and each kind of
// quote is plain text inside the other.
std::string wkt_strip_whitespace(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    bool in_double = false;
    bool in_single = false;
    for (const char c : text) {
        // Non-ASCII bytes are dropped even inside quotes; the cast is needed where char is signed.
        if (static_cast<unsigned char>(c) >= 0x80) continue;
        if (c == '"' && !in_single)
            in_double = !in_double;
        else if (c == '\'' && !in_double)
            in_single = !in_single;
        else if (is_space(c) && !in_double && !in_single)
            continue;
        out += c;
    }
    return out;
}

// Joins the words found inside quotes with underscores: DATUM["North Sea","x"] gives North_Sea_x.
// Either quote character toggles the same flag.
std::string wkt_quoted_words(const std::string& text) {
    std::string out;
    bool inside = false;
    bool in_word = false;
    bool pending = false;
    for (const char c : text) {
        if (c == '"' || c == '\'') inside = !inside;
        if (inside && is_letter_or_digit(c)) {
            // The underscore waits for the next word, so runs of separators give just one and none
            // trails at the end.
            if (pending) out += '_';
            pending = false;
            out += c;
            in_word = true;
        } else if (in_word) {
            pending = true;
            in_word = false;
        }
    }
    return out;
}

}  // namespace Orv::geo2::wkt
