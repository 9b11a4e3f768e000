#pragma once
// Lays WKT tokens out over several lines for people to read. The defaults
// are the options of every use: a line break before each keyword but the
// first, four blanks per open bracket, nothing else inserted.

#include <string>
#include <vector>

#include "geo2/wkt/WktLexer.h"

namespace Orv::geo2::wkt {

class wkt_object;

class wkt_text_layout {
public:
    bool indent = true;
    char indent_char = ' ';
    int indent_width = 4;
    bool space_before_comma = false;
    bool space_after_comma = false;  // not before a line break
    bool break_before_open = false;
    bool break_before_close = false;
    bool keyword_lines = true;  // false: a break after every opening bracket and comma
    int bracket_style = 0;      // 0 as written, 1 "[" "]", 2 "(" ")"

    void set_default_single_line_keywords();
    void set_single_line_keywords(const std::vector<std::string>& keywords);
    // Lower-case keywords whose whole node stays on one line.
    const std::vector<std::string>& single_line_keywords() const { return single_line_keywords_; }

    std::string lay_out(const std::vector<wkt_token>& tokens) const;
    std::string lay_out(const std::string& text) const;
    std::string lay_out(const wkt_object& tree) const;

private:
    std::vector<std::string> single_line_keywords_;
};

}  // namespace Orv::geo2::wkt
