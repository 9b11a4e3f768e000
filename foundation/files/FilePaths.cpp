/*
 * Opens files, checks text on its way into and out of paths and computes relative paths. The
 * utf8_to_utf16 calls drop their result: they serve as the validity check, which throws on
 * malformed bytes.
 */
#include "foundation/files/FilePaths.h"

#include "foundation/text/Utf.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>

namespace Orv {

namespace fs = boost::filesystem;

std::FILE* open_file(const fs::path& path, const char* mode) {
    if (!mode) return nullptr;
    (void)utf8_to_utf16(mode);
    const std::string& name = path.native();
    // An embedded NUL would open a different, shorter name.
    if (name.empty() || name.find('\0') != std::string::npos) return nullptr;
    return std::fopen(name.c_str(), mode);
}

fs::path path_from_utf8(const std::string& text) {
    (void)utf8_to_utf16(text);
    return fs::path(text);
}

std::string path_to_utf8(const fs::path& path) {
    (void)utf8_to_utf16(path.native());
    return path.native();
}

// Skips the leading elements both paths share, climbs out of what is left of `from` and descends
// into the rest of `to`: "/a/b" to "/a/c/d" gives "../c/d". Equal paths give an empty path.
fs::path relative_path(const fs::path& from, const fs::path& to) {
    const fs::path a = fs::absolute(from);
    const fs::path b = fs::absolute(to);
    auto ia = a.begin();
    auto ib = b.begin();
    while (ia != a.end() && ib != b.end() && *ia == *ib) {
        ++ia;
        ++ib;
    }
    fs::path result;
    // A "." element is no level to climb.
    for (; ia != a.end(); ++ia)
        if (*ia != ".") result /= "..";
    for (; ib != b.end(); ++ib) result /= *ib;
    return result;
}

std::string to_forward_slashes(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

std::u16string to_forward_slashes(std::u16string text) {
    std::replace(text.begin(), text.end(), u'\\', u'/');
    return text;
}

}  // namespace Orv
