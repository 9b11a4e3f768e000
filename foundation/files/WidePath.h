#pragma once
// Files named by wide (UTF-16) paths: forwarders to open_file and
// path_to_utf8 (FilePaths.h) through the path's UTF-8 form, so any
// character opens and nothing is narrowed to a code page.

#include <cstdio>
#include <memory>
#include <string>

namespace Orv {

struct file_closer {
    void operator()(std::FILE* file) const {
        if (file) std::fclose(file);
    }
};
using unique_file = std::unique_ptr<std::FILE, file_closer>;

// Null when the file cannot be opened, also for a path that is not valid
// UTF-16. The mode is fopen's ("rb").
unique_file open_file_wide(const std::u16string& path, const char* mode);

// The path as UTF-8; an unpaired surrogate throws Orv::utf_encoding_error.
std::string path_to_narrow(const std::u16string& path);

}  // namespace Orv
