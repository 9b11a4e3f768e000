/*
 * Reads the leading bytes of a regular file into one string, sized from the file's measured length
 * before the read.
 */
#include "cad/model/FileHead.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "foundation/files/FileErrors.h"

namespace Orv {

std::string read_file_head(const std::string& path, std::uint64_t limit) {
    // A folder opens for reading here and measures as anything.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::path(path), ec)) throw file_open_error(path);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw file_open_error(path);
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    in.seekg(0, std::ios::beg);
    if (end < 0 || !in) throw file_read_error(path);
    // The smaller of length and limit decides: a 10-byte file gives 4 bytes at limit 4 and all 10
    // at limit 100. With nothing to read the string stays empty and the read is skipped.
    std::string bytes(static_cast<std::size_t>(std::min(static_cast<std::uint64_t>(end), limit)), '\0');
    if (!bytes.empty() && !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) throw file_read_error(path);
    return bytes;
}

}  // namespace Orv
