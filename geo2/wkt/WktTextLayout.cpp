#include "geo2/wkt/WktTextLayout.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "foundation/text/StringUtils.h"

namespace Orv::geo2::wkt {

namespace {

using kind = wkt_token_kind;

// The inserted texts; brackets by style: "[" "]" (1) and "(" ")" (2).
constexpr char kLineBreak[] = "\n";
constexpr char kBlank[] = " ";
constexpr char kBrackets[] = "[]()";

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

void wkt_text_layout::set_single_line_keywords(const std::vector<std::string>& keywords) {
    single_line_keywords_.clear();
    single_line_keywords_.reserve(keywords.size());
    for (const std::string& keyword : keywords) single_line_keywords_.push_back(Orv::to_lower(keyword));
}

std::string wkt_text_layout::lay_out(const std::string& text) const {
    wkt_lexer lexer{kind::whitespace};
    return lay_out(lexer.tokenize(text));
}

std::string wkt_text_layout::lay_out(const std::vector<wkt_token>& tokens) const {
    // Deep enough for every bracket of the input open at once.
    const std::size_t width = static_cast<std::size_t>(std::max(indent_width, 0));
    const auto opens = static_cast<std::size_t>(
        std::count_if(tokens.begin(), tokens.end(), [](const wkt_token& t) { return t.kind == kind::open_bracket; }));
    const std::size_t reach = std::numeric_limits<std::uint32_t>::max();
    const std::string indentation(width == 0 ? 0 : std::min(opens, reach / width) * width, indent_char);

    std::vector<wkt_token> out;
    out.reserve(tokens.size() + tokens.size() / 2);
    std::size_t depth = 0;
    int single = -1;  // nesting inside a single-line node; -1 outside

    const auto insert = [&out](const char* text, std::size_t length) {
        out.push_back({text, 0, static_cast<std::uint32_t>(length), kind::whitespace});
    };
    const auto line_break = [&] {
        if (!out.empty() && out.back().source == kBlank) out.pop_back();  // no blank at a line end
        insert(kLineBreak, 1);
    };
    const auto indented = [&](const wkt_token& t) {
        if (indent && single <= 0) {
            const std::size_t length = std::min(depth * width, indentation.size());
            if (length > 0) insert(indentation.data(), length);
        }
        out.push_back(t);
    };
    const auto styled = [this](const wkt_token& t) {
        if (bracket_style != 1 && bracket_style != 2) return t;
        const std::uint32_t offset = (bracket_style == 2 ? 2 : 0) + (t.kind == kind::close_bracket ? 1 : 0);
        return wkt_token{kBrackets, offset, 1, t.kind};
    };

    for (const wkt_token& t : tokens) {
        switch (t.kind) {
        case kind::keyword: {
            if (indent && keyword_lines && single < 0 && !out.empty()) line_break();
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
                line_break();
                indented(styled(t));
            } else {
                out.push_back(styled(t));
            }
            if (single >= 0)
                ++single;
            else
                ++depth;
            if (indent && single < 0 && !keyword_lines) line_break();
            break;
        case kind::close_bracket: {
            if (single > 0)
                --single;
            else if (depth > 0)
                --depth;
            if (break_before_close && single < 0) {
                line_break();
                indented(styled(t));
            } else {
                std::size_t last = out.size();
                while (last > 0 && out[last - 1].kind == kind::whitespace) --last;
                if (last > 0 && out[last - 1].kind == kind::close_bracket) out.resize(last);
                out.push_back(styled(t));
            }
            if (single == 0) single = -1;
            break;
        }
        case kind::comma:
            if (space_before_comma) insert(kBlank, 1);
            out.push_back(t);
            if (indent && single <= 0 && !keyword_lines)
                line_break();
            else if (space_after_comma)
                insert(kBlank, 1);
            break;
        case kind::open_quote:
        case kind::integer:
        case kind::decimal:
        case kind::exponent:
        case kind::identifier:
        case kind::date_time:
            if (keyword_lines)
                out.push_back(t);
            else
                indented(t);
            break;
        case kind::whitespace: break;
        default: out.push_back(t); break;  // close_quote, quoted_text, other
        }
    }
    return wkt_join_tokens(out.begin(), out.end());
}

}  // namespace Orv::geo2::wkt
