/*
 * Turns a reference into WKT text by trying it first as WKT and then as the path of a file that
 * holds WKT. The reference and the file content are both trimmed and pass the same check of
 * keyword and brackets, which does not parse what lies between. Text that cannot be converted,
 * found, read or recognised gives an empty string.
 */
#include "project/info/CrsWkt.h"

#include "foundation/text/Utf.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace Orv::geo2 {

namespace {

// WKT files are small; a larger file is not one.
constexpr std::uintmax_t kMaxWktFileBytes = 1024 * 1024;

std::string Trim(const std::string& text) {
    const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && space(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && space(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

// KEYWORD[ ... ] with an upper-case keyword, as every WKT object begins.
bool LooksLikeWkt(const std::string& text) {
    // Counts the keyword's characters: for "GEOGCS[...]" i stops at 6, on the bracket. A path such
    // as "/data/a.wkt" stops at 0 and is refused.
    std::size_t i = 0;
    while (i < text.size() && (std::isupper(static_cast<unsigned char>(text[i])) || text[i] == '_' ||
                               std::isdigit(static_cast<unsigned char>(text[i]))))
        ++i;
    return i > 0 && i < text.size() && (text[i] == '[' || text[i] == '(') &&
           (text.back() == ']' || text.back() == ')');
}

}  // namespace

std::string crs_reference_to_wkt(const std::u16string& reference, int /*flag*/) {
    std::string text;
    try {
        text = Trim(utf16_to_utf8(reference));
    } catch (const std::exception&) {
        return {};
    }
    if (text.empty()) return {};
    if (LooksLikeWkt(text)) return text;

    std::error_code ec;
    const std::filesystem::path path(text);
    if (!std::filesystem::is_regular_file(path, ec) || ec) return {};
    // The size is checked before the read, which takes the whole file into memory.
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxWktFileBytes) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    const std::string content = Trim(std::string(std::istreambuf_iterator<char>(in), {}));
    return LooksLikeWkt(content) ? content : std::string();
}

}  // namespace Orv::geo2
