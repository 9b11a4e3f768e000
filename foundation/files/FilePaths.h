#pragma once
// File-system paths and UTF-8 text. On Linux a path's native form is its
// UTF-8 bytes, so the conversions keep the bytes and only check them.

#include <boost/filesystem/path.hpp>

#include <cstdio>
#include <string>

namespace Orv {

// Null when the file cannot be opened. The mode is fopen's, as UTF-8; a mode
// that is not valid UTF-8 throws Orv::utf_encoding_error.
std::FILE* open_file(const boost::filesystem::path& path, const char* mode);

// Both throw Orv::utf_encoding_error for bytes that are not valid UTF-8.
boost::filesystem::path path_from_utf8(const std::string& text);
std::string path_to_utf8(const boost::filesystem::path& path);

// The path from `from` to `to`, both made absolute against the current
// folder; throws boost::filesystem::filesystem_error when that cannot be read.
boost::filesystem::path relative_path(const boost::filesystem::path& from, const boost::filesystem::path& to);

std::string to_forward_slashes(std::string text);
std::u16string to_forward_slashes(std::u16string text);

}  // namespace Orv
