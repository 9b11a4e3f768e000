#include "foundation/files/WidePath.h"

#include "foundation/text/Utf.h"

namespace Orv {

unique_file open_file_wide(const std::u16string& path, const char* mode) {
    std::string narrow;
    try {
        narrow = path_to_narrow(path);
    } catch (const utf_encoding_error&) {
        return nullptr;
    }
    // An embedded NUL would open a different, shorter name.
    if (narrow.empty() || narrow.find('\0') != std::string::npos) return nullptr;
    return unique_file(std::fopen(narrow.c_str(), mode));
}

std::string path_to_narrow(const std::u16string& path) { return utf16_to_utf8(path); }

}  // namespace Orv
