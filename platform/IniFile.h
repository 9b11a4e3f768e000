#pragma once
// Reading one value of a Windows-style INI file ("[section]" lines, then
// "key=value" lines), as the engine's settings file "tmodwin.ini" is read.
//
// Section and key names match without regard to ASCII case; blanks around
// names and values are dropped, and a value in matching double or single
// quotes loses them. Lines starting with ';' are comments. The first section
// of a name that holds the key answers. A missing file, section or key gives
// the default. The answer is cut to size - 1 characters and always
// terminated; the count of characters copied is returned.

#include <cstddef>
#include <string>

namespace Orv::Platform {

std::size_t ReadIniString(const std::string& section, const std::string& key, const std::string& fallback,
                          char* out, std::size_t size, const std::string& path);

}  // namespace Orv::Platform
