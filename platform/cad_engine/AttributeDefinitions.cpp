/*
 * Parses an attribute definition text line by line into a list of sets. Each line is split into
 * words, the first word picks the branch, and the flags headerSeen and inSet carry the state from
 * line to line. While a set is open it is the last one in the local list, which is where attribute
 * lines add to. The list moves to the caller only after the final checks, so a failure at any line
 * leaves the output alone.
 */
#include "platform/cad_engine/AttributeDefinitions.h"

#include <algorithm>
#include <charconv>

namespace Orv::Platform::CadEngine {

namespace {

constexpr std::size_t kNameMax = 63;
constexpr std::int32_t kSizeMax = 65536;

// The words are views into the line, valid only while the caller's text lives. Runs of blanks
// yield no empty word, so the parser may call front() on the first word.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

bool ValidName(std::string_view name) {
    if (name.empty() || name.size() > kNameMax) return false;
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x21 || c == 0x7F; });
}

bool ParseSize(std::string_view text, std::int32_t& size) {
    // Six digits give at most 999999, which fits 32 bits, so from_chars cannot overflow below.
    // Leading zeros are accepted: "000048" is 48.
    if (text.empty() || text.size() > 6) return false;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    std::int32_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    if (value < 1 || value > kSizeMax) return false;
    size = value;
    return true;
}

}  // namespace

// The pointer goes into the attributes vector and is invalid once that grows; null when the name
// is not found.
const AttributeDefinition* AttributeSetDefinition::Find(std::string_view attribute) const {
    for (const auto& a : attributes)
        if (a.name == attribute) return &a;
    return nullptr;
}

bool ParseAttributeDefinitions(std::string_view text, std::vector<AttributeSetDefinition>& out,
                               std::string& error) {
    std::vector<AttributeSetDefinition> sets;
    bool headerSeen = false;
    bool inSet = false;
    std::size_t lineNumber = 0;
    // Captures lineNumber by reference, so the message names the line being read. Numbers start at
    // 1 and include blank and comment lines.
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNumber) + ": " + why;
        return false;
    };
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        // A last line without a newline ends at the text's end; pos then passes the size and the
        // loop stops.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const auto words = Words(line);
        // A '#' counts only at the start of the first word. After an attribute it is one more
        // word, and the line fails on its word count.
        if (words.empty() || words[0].front() == '#') continue;
        if (!headerSeen) {
            if (words.size() != 2 || words[0] != "ORV-ADF" || words[1] != "1")
                return fail("not an attribute definition file of version 1");
            headerSeen = true;
            continue;
        }
        if (words[0] == "set") {
            if (inSet) return fail("set inside a set");
            AttributeSetDefinition set;
            if (words.size() < 2 || !ValidName(words[1])) return fail("bad set name");
            set.name = std::string(words[1]);
            if (std::any_of(sets.begin(), sets.end(), [&](const auto& s) { return s.name == set.name; }))
                return fail("set " + set.name + " defined twice");
            // A raw set is complete on its own line, so inSet stays false and an attribute line
            // after it is refused.
            if (words.size() == 4 && words[2] == "buffer") {
                if (!ParseSize(words[3], set.bufferSize)) return fail("bad buffer size");
                set.raw = true;
            } else if (words.size() == 2) {
                inSet = true;
            } else {
                return fail("bad set line");
            }
            // Stored before its attributes are read, so that the lines that follow reach it
            // through sets.back().
            sets.push_back(std::move(set));
        } else if (words[0] == "attr") {
            if (!inSet) return fail("attribute outside a set");
            AttributeDefinition attribute;
            if (words.size() < 3 || !ValidName(words[1])) return fail("bad attribute name");
            attribute.name = std::string(words[1]);
            if (sets.back().Find(attribute.name)) return fail("attribute " + attribute.name + " defined twice");
            if (words[2] == "double" && words.size() == 3) {
                attribute.kind = AttributeKind::kDouble;
            } else if (words[2] == "int" && words.size() == 3) {
                attribute.kind = AttributeKind::kInt;
            } else if (words[2] == "string" && words.size() == 4) {
                attribute.kind = AttributeKind::kString;
                if (!ParseSize(words[3], attribute.size)) return fail("bad string size");
            } else {
                return fail("bad attribute type");
            }
            sets.back().attributes.push_back(std::move(attribute));
        } else if (words[0] == "end" && words.size() == 1) {
            if (!inSet) return fail("end outside a set");
            inSet = false;
        } else {
            return fail("unknown line");
        }
    }
    if (!headerSeen) return fail("empty file");
    if (inSet) return fail("set without end");
    out = std::move(sets);
    return true;
}

}  // namespace Orv::Platform::CadEngine
