#pragma once
// WKT tokens and the lexer that cuts a text into them.
//
// A token is a view (offset, length) into the caller's text, which must
// outlive it; the lexer makes one pass and copies nothing. Character classes
// are those of the classic locale: bytes from 0x80 are neither letters nor
// digits, whatever the process locale.

#include <array>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace Orv::geo2::wkt {

enum class wkt_token_kind : std::uint32_t {
    whitespace = 0,
    keyword = 1,  // an identifier before an opening bracket; set by the lexer only
    open_bracket = 2,
    close_bracket = 3,
    comma = 4,
    open_quote = 5,
    close_quote = 6,
    quoted_text = 7,  // between the quotes; a doubled quote stays as two characters
    integer = 8,
    decimal = 9,
    exponent = 10,
    identifier = 11,
    date_time = 12,
    other = 13,  // unclassified characters; length 0 at the end of the text marks the end
};

struct wkt_token {
    const char* source = nullptr;  // not owned; null for a token without text
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    wkt_token_kind kind = wkt_token_kind::other;

    std::string_view text() const {
        return source ? std::string_view(source + offset, length) : std::string_view();
    }
};

// The cursor of the state machine: advance starts the next token, scan
// extends it whenever advance answers true.
class wkt_tokenizer {
public:
    explicit wkt_tokenizer(std::string_view text);

    bool advance();
    void scan();
    // Gives back the last consumed character; false when none was consumed.
    bool back();

    bool at_end() const {
        return start_ == size_ && length_ == 0 && kind_ == wkt_token_kind::other;
    }
    wkt_token token() const { return {text_, start_, length_, kind_}; }
    wkt_token_kind kind() const { return kind_; }

private:
    bool has_more() const { return start_ + length_ < size_; }

    const char* text_;
    std::uint32_t size_;
    std::uint32_t start_ = 0;
    std::uint32_t length_ = 0;
    wkt_token_kind kind_ = wkt_token_kind::other;
    wkt_token_kind next_ = wkt_token_kind::other;
};

class wkt_lexer {
public:
    // Lexer error codes.
    static constexpr int kNoError = 0;
    static constexpr int kUnclosedBracket = 1;
    static constexpr int kUnopenedBracket = 2;
    static constexpr int kBracketWithoutKeyword = 3;

    // Kinds of 13 and above are ignored: `other` tokens are always kept.
    explicit wkt_lexer(std::initializer_list<wkt_token_kind> dropped = {});
    explicit wkt_lexer(const std::vector<wkt_token_kind>& dropped);

    // Texts beyond the 32-bit reach of token offsets are read up to that reach.
    std::vector<wkt_token> tokenize(const std::string& text);
    std::vector<wkt_token> tokenize(const std::string& text, int& max_depth);
    // The kept tokens of tokenize, in order, each handed to sink(const
    // wkt_token&) once its kind is settled, without a list: a large text is
    // read without a second copy of its size in tokens.
    template <class Sink>
    void scan(std::string_view text, Sink&& sink);

    int error() const { return error_; }
    int keyword_count() const { return keyword_count_; }
    int max_depth() const { return max_depth_; }

private:
    void drop(wkt_token_kind kind);

    bool kept(wkt_token_kind kind) const {
        const auto index = static_cast<std::uint32_t>(kind);
        return index >= dropped_.size() || !dropped_[index];
    }

    int error_ = kNoError;
    int keyword_count_ = 0;
    int max_depth_ = 0;
    std::array<bool, 13> dropped_{};
};

template <class Sink>
void wkt_lexer::scan(std::string_view text, Sink&& sink) {
    using tk = wkt_token_kind;
    error_ = kNoError;
    keyword_count_ = 0;
    max_depth_ = 0;
    // The last kept token that is not whitespace, then the kept whitespace
    // after it: held back until the next kept token, as an opening bracket
    // makes that token a keyword when it is an identifier.
    wkt_token last{};
    bool holding = false;
    std::vector<wkt_token> blanks;
    const auto release = [&] {
        if (holding) sink(last);
        for (const wkt_token& b : blanks) sink(b);
        blanks.clear();
        holding = false;
    };
    wkt_tokenizer cursor(text);
    const auto take = [&cursor] {
        if (cursor.advance()) cursor.scan();
    };
    int depth = 0;
    for (take(); !cursor.at_end(); take()) {
        const wkt_token token = cursor.token();
        if (token.kind == tk::open_bracket) {
            if (depth < INT_MAX) ++depth;
            if (depth > max_depth_) max_depth_ = depth;
            if (holding && last.kind == tk::identifier) {
                last.kind = tk::keyword;
                ++keyword_count_;
            } else {
                error_ = kBracketWithoutKeyword;
            }
        } else if (token.kind == tk::close_bracket) {
            if (depth > 0)
                --depth;
            else
                error_ = kUnopenedBracket;
        }
        if (!kept(token.kind)) continue;
        if (token.kind == tk::whitespace) {
            blanks.push_back(token);
            continue;
        }
        release();
        last = token;
        holding = true;
    }
    release();
    if (depth != 0) error_ = kUnclosedBracket;
}

// Same source: same offset and length; otherwise the texts compare.
bool wkt_token_equal(const wkt_token& a, const wkt_token& b);

std::string wkt_join_tokens(std::vector<wkt_token>::const_iterator first,
                            std::vector<wkt_token>::const_iterator last);

// The text without whitespace between tokens; whitespace inside quotes stays.
std::string wkt_compact_text(const std::string& text);

// Drops bytes from 0x80 and whitespace outside double- or single-quoted passages.
std::string wkt_strip_whitespace(const std::string& text);

// The letters and digits inside quoted passages, words joined by "_":
// "WGS 84" gives WGS_84.
std::string wkt_quoted_words(const std::string& text);

inline bool is_sign_char(char c) { return c == '-' || c == '+'; }
inline bool is_quote_char(char c) { return c == '"'; }

}  // namespace Orv::geo2::wkt
