#pragma once
// The start of a file as bytes, for readers that load whole small files.

#include <cstdint>
#include <string>

namespace Orv {

// At most `limit` bytes from the file's start. file_open_error when the file
// cannot be opened (a folder included), file_read_error when the read fails.
std::string read_file_head(const std::string& path, std::uint64_t limit);

}  // namespace Orv
