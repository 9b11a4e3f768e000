/*
 * Both functions convert through UTF-8; open_file_wide turns a utf_encoding_error into a null
 * file, while path_to_narrow lets it reach the caller.
 */
#include "foundation/files/WidePath.h"

#include "foundation/files/FilePaths.h"
#include "foundation/text/Utf.h"

namespace Orv {

unique_file open_file_wide(const std::u16string& path, const char* mode) {
    std::string narrow;
    try {
        narrow = path_to_narrow(path);
    } catch (const utf_encoding_error&) {
        return nullptr;
    }
    return unique_file(open_file(boost::filesystem::path(narrow), mode));
}

std::string path_to_narrow(const std::u16string& path) {
    return path_to_utf8(boost::filesystem::path(utf16_to_utf8(path)));
}

}  // namespace Orv
