/*
 * Splits, compares, searches, pads and shortens texts, and collects font names during an
 * enumeration. SplitString, split, split_any_of and GetField share SplitAt and differ in how they
 * filter or pick its pieces; SplitStringAnyOf has its own loop, which can trim the remainder
 * between cuts. The font callbacks receive a FontNameCollector as context and append to the array
 * it points to, so both must stay alive while the enumeration runs.
 */
#include "foundation/text/TextFields.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <stdexcept>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Plain ranges avoid std::toupper, which follows the current locale and is undefined for negative
// char values other than EOF.
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Upper(std::string s)
{
    for (char& c : s) c = AsciiUpper(c);
    return s;
}

std::string Lower(std::string s)
{
    for (char& c : s) c = AsciiLower(c);
    return s;
}

std::string TrimLeft(const std::string& s)
{
    std::size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    return s.substr(i);
}

std::string Trim(const std::string& s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// A separator at the end yields a last empty piece, because substr accepts a start equal to the
// size: "a,,b," gives "a", "", "b", "".
Orv::StringList SplitAt(const std::string& text, const std::string& separators)
{
    Orv::StringList out;
    if (text.empty()) return out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t pos = text.find_first_of(separators, start);
        if (pos == std::string::npos) {
            out.push_back(text.substr(start));
            return out;
        }
        out.push_back(text.substr(start, pos - start));
        start = pos + 1;
    }
}

// Stops at capacity, so a name that fills its field without a NUL is not read past the end.
std::size_t BoundedLength(const char* text, std::size_t capacity)
{
    const void* nul = std::memchr(text, 0, capacity);
    return nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - text) : capacity;
}

// With mask 0x5, type 0x4 passes and type 0x6 fails on bit 0x2; type 0 passes with any mask.
bool FontTypeAccepted(std::uint32_t fontType, const FontNameCollector* collector)
{
    return (fontType & ~collector->fontTypeMask) == 0;
}

}  // namespace

int SplitString(const std::string& text, StringArray& pieces, char separator, bool skipEmpty)
{
    // Emptied before text is read, so text must not be an element of pieces.
    pieces.clear();
    if (text.empty()) return 0;
    for (auto& piece : SplitAt(text, std::string(1, separator)))
        if (!skipEmpty || !piece.empty()) pieces.push_back(std::move(piece));
    return static_cast<int>(pieces.size());
}

int SplitStringAnyOf(const std::string& text, StringArray& pieces, const std::string& separators,
                     bool keepEmpty, bool trim)
{
    if (separators.empty()) throw std::invalid_argument("SplitStringAnyOf: no separator characters");
    pieces.clear();
    std::string rest = trim ? Trim(text) : text;
    if (rest.empty()) return 0;
    // This end mark closes the last piece like the others. With trim, "a, b ,c" split at "," gives
    // "a", "b ", "c".
    rest.push_back(separators[0]);
    for (;;) {
        const std::size_t pos = rest.find_first_of(separators);
        std::string piece = rest.substr(0, pos);
        if (keepEmpty || !piece.empty()) pieces.push_back(std::move(piece));
        // Also ends the loop when TrimLeft removed a blank end mark: for "a," with separators " ,"
        // rest becomes empty, pos is npos, and pos + 1 wraps to 0, the size of rest.
        if (pos + 1 == rest.size()) break;
        rest = rest.substr(pos + 1);
        if (trim) rest = TrimLeft(rest);
    }
    return static_cast<int>(pieces.size());
}

namespace Orv {

StringList split(const std::string& text, char separator)
{
    return SplitAt(text, std::string(1, separator));
}

StringList split_any_of(const std::string& text, const std::string& separators)
{
    if (text.empty()) return {};
    if (separators.empty()) return {text};
    return SplitAt(text, separators);
}

int count_char(const std::string& text, char character)
{
    int n = 0;
    for (char c : text)
        if (c == character) ++n;
    return n;
}

int compare_no_case(const std::string& a, const std::string& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Signed values sort bytes from 0x80 before ASCII, and upper-casing sorts '_' after the
        // letters. CompareTextNoCase does the opposite in both, so don't mix the two on one sorted
        // list.
        const auto ca = static_cast<signed char>(AsciiUpper(a[i]));
        const auto cb = static_cast<signed char>(AsciiUpper(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

}  // namespace Orv

std::string ExtractBetween(const std::string& text, char open, char close)
{
    const std::size_t o = text.find(open);
    const std::size_t c = text.find(close);
    // Both searches start at the beginning, so a close before the first open gives an empty
    // result; "(x)" has o = 0, c = 2 and gives "x".
    if (o == std::string::npos || c == std::string::npos || c < o + 2) return {};
    return text.substr(o + 1, c - o - 1);
}

std::string GetField(const std::string& text, int index, char separator)
{
    if (text.empty() || index < 0) return {};
    const Orv::StringList fields = SplitAt(text, std::string(1, separator));
    // A missing field and an empty one look the same to the caller.
    if (static_cast<std::size_t>(index) >= fields.size()) return {};
    return fields[static_cast<std::size_t>(index)];
}

int CountChar(const std::string& text, char character) { return Orv::count_char(text, character); }

int CompareTextNoCase(const std::string& a, const std::string& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(AsciiLower(a[i]));
        const auto cb = static_cast<unsigned char>(AsciiLower(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

int FindNoCase(const std::string& text, const std::string& part)
{
    // Folding keeps the length, so the index also fits the original text. An empty part is found
    // at 0.
    const std::size_t pos = Lower(text).find(Lower(part));
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

std::string PadText(const std::string& text, int width, bool force, bool rightAlign)
{
    const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
    if (!force && text.size() >= w) return text;
    if (rightAlign) {
        // Width 5 turns "abc" into "  abc"; forced width 4 cuts "abcdef" to "cdef".
        const std::string padded = std::string(w, ' ') + text;
        return padded.substr(padded.size() - w);
    }
    return (text + std::string(w, ' ')).substr(0, w);
}

std::string ShortenAtWord(const std::string& text, int maxLength)
{
    const std::size_t max = maxLength > 0 ? static_cast<std::size_t>(maxLength) : 0;
    // The one extra character shows whether a word ends exactly at the limit: "alpha beta gamma"
    // gives "alpha beta" for 10 and "alpha" for 8.
    std::string result = text.substr(0, max + 1);
    while (result.size() > max) {
        const std::size_t blank = result.find_last_of(' ');
        // Cutting at a blank in position 0 would leave nothing, so such text gets the hard cut
        // below.
        if (blank == std::string::npos || blank == 0) break;
        result.resize(blank);
    }
    if (result.size() > max) result.resize(max);
    return result;
}

std::string MakeUniqueName(const StringArray& names, bool caseSensitive, const std::string& base)
{
    std::set<std::string> taken;
    for (const auto& n : names) taken.insert(caseSensitive ? n : Upper(n));
    auto free = [&](const std::string& candidate) {
        return taken.count(caseSensitive ? candidate : Upper(candidate)) == 0;
    };
    // Without case sensitivity, names "Point" and "POINT1" turn base "point" into "point2"; the
    // result keeps the case of base.
    if (free(base)) return base;
    // At most names.size() candidates can be taken, so this ends.
    for (std::size_t i = 1;; ++i) {
        const std::string candidate = base + std::to_string(i);
        if (free(candidate)) return candidate;
    }
}

Orv::StringList CStringArrayToVector(const StringArray& array) { return array; }

void VectorToCStringArray(const Orv::StringList& list, StringArray& array)
{
    // list and array must be different objects, or this empties the source.
    array.clear();
    for (const auto& s : list) array.push_back(s.substr(0, s.find('\0')));
}

int AddFontFaceName(const Orv::Platform::EnumLogFontEx* font, const Orv::Platform::TextMetric*,
                    std::uint32_t fontType, void* context)
{
    const auto* collector = static_cast<const FontNameCollector*>(context);
    if (font && collector && collector->names && FontTypeAccepted(fontType, collector)) {
        const char* face = font->logFont.faceName;
        // sizeof needs the member itself, as face is only a pointer.
        collector->names->emplace_back(face, BoundedLength(face, sizeof font->logFont.faceName));
    }
    return 1;
}

int AddFontFullName(const Orv::Platform::EnumLogFontEx* font, const Orv::Platform::TextMetric*,
                    std::uint32_t fontType, void* context)
{
    const auto* collector = static_cast<const FontNameCollector*>(context);
    if (font && collector && collector->names && FontTypeAccepted(fontType, collector))
        collector->names->emplace_back(font->fullName, BoundedLength(font->fullName, sizeof font->fullName));
    return 1;
}
