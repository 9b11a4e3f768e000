#pragma once
// Splitting texts at separators, fields and the text between two characters,
// character counts, case-insensitive comparison and search, padding and
// shortening to a width, unique names against a list, and the font-name
// collectors of the font enumeration.
//
// The counted strings and string arrays of the older code are std::string and
// StringArray (a vector of strings) here. Case folding is ASCII only (classic
// locale). No function keeps state.

#include "foundation/text/StringUtils.h"
#include "platform/ui/Fonts.h"

#include <cstdint>
#include <string>
#include <vector>

using StringArray = std::vector<std::string>;

// ---- splitting ---------------------------------------------------------------
// Pieces between consecutive separators, the text taken as if a separator
// stood before and after it; empty pieces are left out with skipEmpty. The
// array is emptied first; an empty text gives 0. Returns the array's size.
int SplitString(const std::string& text, StringArray& pieces, char separator, bool skipEmpty);

// Splits at any character of `separators` (which must not be empty:
// std::invalid_argument). With trim, white space goes from both ends of the
// text and from the start of every piece after the first; trailing white
// space inside a piece stays. Empty pieces are kept only with keepEmpty.
int SplitStringAnyOf(const std::string& text, StringArray& pieces, const std::string& separators,
                     bool keepEmpty, bool trim);

namespace Orv {
// Every piece between separators, empty ones kept; an empty text gives none.
StringList split(const std::string& text, char separator);
// As split with any character of `separators`; an empty separator set gives
// the whole text as the only piece.
StringList split_any_of(const std::string& text, const std::string& separators);
int count_char(const std::string& text, char character);
// Pairwise after ASCII upper-casing, as signed chars: -1, 0 or 1; a prefix
// is smaller than the longer text.
int compare_no_case(const std::string& a, const std::string& b);
}  // namespace Orv

// ---- fields and counts -------------------------------------------------------
// The text after the first `open` and before the first `close`; empty unless
// close comes at least two characters after open.
std::string ExtractBetween(const std::string& text, char open, char close);
// The 0-based field among those that `separator` divides the text into.
std::string GetField(const std::string& text, int index, char separator);
int CountChar(const std::string& text, char character);

// ---- comparison and search ---------------------------------------------------
// Case-insensitive comparison after ASCII lower-casing: negative, 0 or positive.
int CompareTextNoCase(const std::string& a, const std::string& b);
// Index of `part` in `text`, both lower-cased; -1 when absent.
int FindNoCase(const std::string& text, const std::string& part);

// ---- width ------------------------------------------------------------------
// Exactly `width` characters when forced or shorter: right-aligned keeps the
// text's end, left-aligned its start. Otherwise the text unchanged.
std::string PadText(const std::string& text, int width, bool force, bool rightAlign);
// At most maxLength characters, cut before a blank where one allows it.
std::string ShortenAtWord(const std::string& text, int maxLength);

// ---- names and lists ----------------------------------------------------------
// The first of base, base1, base2, ... not among `names`.
std::string MakeUniqueName(const StringArray& names, bool caseSensitive, const std::string& base);
Orv::StringList CStringArrayToVector(const StringArray& array);
// Each string copied up to its first NUL; the array is emptied first.
void VectorToCStringArray(const Orv::StringList& list, StringArray& array);

// ---- font enumeration callbacks ------------------------------------------------
// Context of the two collectors: the names are appended to `names` when every
// bit of the reported font type lies in `fontTypeMask`.
struct FontNameCollector {
    StringArray* names = nullptr;
    std::uint32_t fontTypeMask = 0;
};
// Both return non-zero so that the enumeration goes on. `context` is a
// FontNameCollector*.
int AddFontFaceName(const Orv::Platform::EnumLogFontEx* font, const Orv::Platform::TextMetric* metric,
                    std::uint32_t fontType, void* context);
int AddFontFullName(const Orv::Platform::EnumLogFontEx* font, const Orv::Platform::TextMetric* metric,
                    std::uint32_t fontType, void* context);
