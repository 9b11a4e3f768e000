/*
 * Turns a token sequence into readable WKT by inserting line breaks, indentation and blanks
 * between the tokens. The text and tree overloads both reduce their input to tokens and hand over
 * to the token overload, which makes one pass with two counters: the bracket depth that sets the
 * indentation, and the nesting inside a node that must stay on one line. Output goes through a
 * small text builder that remembers just enough of what it wrote to suppress a leading break, take
 * back a trailing blank and pull closing brackets together. Single-line keywords are stored in
 * lower case beforehand, so the pass compares without allocating.
 */
#include "geo2/wkt/WktTextLayout.h"

#include <algorithm>
#include <cstdint>

#include "foundation/text/StringUtils.h"
#include "geo2/wkt/WktObject.h"

namespace Orv::geo2::wkt {

namespace {

using kind = wkt_token_kind;

// Brackets by style: "[" "]" (1) and "(" ")" (2).
constexpr char kBrackets[] = "[]()";

// The output tokens written straight into the text. Of the tokens written
// only what the rules look back at is kept: whether any was, the end and
// kind of the last one that is not whitespace, and whether the text ends
// with the blank after a comma.
class layout_text {
public:
    explicit layout_text(std::size_t capacity) { text_.reserve(capacity); }

    bool empty() const { return !any_; }
    void put(const wkt_token& t) {
        text_.append(t.text());
        any_ = true;
        solid_end_ = text_.size();
        solid_kind_ = t.kind;
        blank_ = false;
    }
    // A count of 0 leaves the flags alone, so zero indentation before the first keyword does not
    // make the text count as begun.
    void insert(std::size_t count, char c) {
        if (count == 0) return;
        text_.append(count, c);
        any_ = true;
        blank_ = false;
    }
    void blank() {
        insert(1, ' ');
        blank_ = true;
    }
    void line_break() {
        if (blank_) text_.pop_back();  // no blank at a line end
        insert(1, '\n');
    }
    // Cuts back to the end of the last solid token, which removes breaks and indentation between
    // two closing brackets but leaves other whitespace alone.
    void drop_whitespace_after_close_bracket() {
        if (solid_kind_ == kind::close_bracket) text_.resize(solid_end_);
    }
    std::string take() { return std::move(text_); }

private:
    std::string text_;
    bool any_ = false;
    std::size_t solid_end_ = 0;
    kind solid_kind_ = kind::whitespace;
    bool blank_ = false;
};

// Only the text side is folded, and only A to Z; the second argument must already be lower case.
bool equals_lower(std::string_view text, const std::string& lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

}  // namespace

void wkt_text_layout::set_default_single_line_keywords() {
    set_single_line_keywords({"AUTHORITY", "PRIMEM", "PARAMETER", "PROJECTION_NAME", "PROJECTION", "SPHEROID",
                              "UNIT", "VERT_DATUM"});
}

// Replaces the previous list; lower case here is what equals_lower relies on.
void wkt_text_layout::set_single_line_keywords(const std::vector<std::string>& keywords) {
    single_line_keywords_.clear();
    single_line_keywords_.reserve(keywords.size());
    for (const std::string& keyword : keywords) single_line_keywords_.push_back(Orv::to_lower(keyword));
}

std::string wkt_text_layout::lay_out(const std::string& text) const {
    wkt_lexer lexer{kind::whitespace};
    return lay_out(lexer.tokenize(text));
}

std::string wkt_text_layout::lay_out(const wkt_object& tree) const {
    std::vector<wkt_token> tokens;
    tree.to_tokens(tokens);
    return lay_out(tokens);
}

// Indentation stops growing here: real WKT nests a few levels, and without a
// cap a hostile text of n levels would lay out to about n² characters.
constexpr std::size_t kMaxIndentDepth = 128;

std::string wkt_text_layout::lay_out(const std::vector<wkt_token>& tokens) const {
    std::size_t length = 0;
    for (const wkt_token& t : tokens) length += t.length;
    // A quarter on top of the token length leaves room for indentation: 1000 characters reserve
    // 1250.
    layout_text out(length + length / 4);
    // A negative width counts as 0, since the cast to an unsigned type would otherwise make it
    // huge.
    const std::size_t width = static_cast<std::size_t>(std::max(indent_width, 0));
    std::size_t depth = 0;
    // For AUTHORITY["EPSG","9603"] it goes from -1 to 0 at the keyword, to 1 at the bracket, back
    // to 0 at the closing one and then to -1. Meanwhile depth stands still.
    int single = -1;  // nesting inside a single-line node; -1 outside

    const auto indented = [&](const wkt_token& t) {
        if (indent && single <= 0) out.insert(std::min(depth, kMaxIndentDepth) * width, indent_char);
        out.put(t);
    };
    const auto styled = [this](const wkt_token& t) {
        if (bracket_style != 1 && bracket_style != 2) return t;
        // Style 2 with a closing bracket gives 2 + 1 = 3, the ")" of kBrackets.
        const std::uint32_t offset = (bracket_style == 2 ? 2 : 0) + (t.kind == kind::close_bracket ? 1 : 0);
        return wkt_token{kBrackets, offset, 1, t.kind};
    };

    for (const wkt_token& t : tokens) {
        switch (t.kind) {
        case kind::keyword: {
            // The break comes before single is set, so a single-line node still starts on its own
            // line.
            if (indent && keyword_lines && single < 0 && !out.empty()) out.line_break();
            if (single < 0 && !single_line_keywords_.empty()) {
                const std::string_view text = t.text();
                if (std::any_of(single_line_keywords_.begin(), single_line_keywords_.end(),
                                [text](const std::string& k) { return equals_lower(text, k); }))
                    single = 0;
            }
            indented(t);
            break;
        }
        case kind::open_bracket:
            if (break_before_open && single < 0) {
                out.line_break();
                indented(styled(t));
            } else {
                out.put(styled(t));
            }
            if (single >= 0)
                ++single;
            else
                ++depth;
            if (indent && single < 0 && !keyword_lines) out.line_break();
            break;
        case kind::close_bracket: {
            // Counting down first puts a bracket on its own line at its node's indentation; the
            // test for 0 keeps an unmatched bracket from wrapping depth.
            if (single > 0)
                --single;
            else if (depth > 0)
                --depth;
            if (break_before_close && single < 0) {
                out.line_break();
                indented(styled(t));
            } else {
                out.drop_whitespace_after_close_bracket();
                out.put(styled(t));
            }
            // Reset only after the bracket is written, so that break_before_close does not split a
            // single-line node.
            if (single == 0) single = -1;
            break;
        }
        case kind::comma:
            if (space_before_comma) out.blank();
            out.put(t);
            if (indent && single <= 0 && !keyword_lines)
                out.line_break();
            else if (space_after_comma)
                out.blank();
            break;
        case kind::open_quote:
        case kind::integer:
        case kind::decimal:
        case kind::exponent:
        case kind::identifier:
        case kind::date_time:
            // Without keyword lines each value follows a break made by a bracket or comma and so
            // needs its own indentation.
            if (keyword_lines)
                out.put(t);
            else
                indented(t);
            break;
        case kind::whitespace: break;
        default: out.put(t); break;  // close_quote, quoted_text, other
        }
    }
    return out.take();
}

}  // namespace Orv::geo2::wkt
