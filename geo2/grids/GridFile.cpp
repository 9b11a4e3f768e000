/*
 * Loads a file, or just its start, into bytes, and rounds doubles to int without undefined
 * conversions. Failures to open or read are thrown as two distinct errors that carry the path.
 */
#include "geo2/grids/GridFile.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

namespace Orv {
namespace geo2 {

std::uint64_t read_file_start(const std::string& path, std::vector<std::uint8_t>& bytes, std::uint64_t limit) {
    // A folder opens on some systems and measures as anything.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::path(path), ec)) throw file_open_error(path);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw file_open_error(path);
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    in.seekg(0, std::ios::beg);
    // A failed tellg gives -1, which must be caught before the cast to unsigned.
    if (end < 0 || !in) throw file_read_error(path);
    const auto size = static_cast<std::uint64_t>(end);
    bytes.resize(static_cast<std::size_t>(std::min(size, limit)));
    if (!bytes.empty() && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        throw file_read_error(path);
    }
    // The full size, even when fewer bytes were loaded.
    return size;
}

std::size_t read_file(const std::string& path, std::vector<std::uint8_t>& bytes) {
    return static_cast<std::size_t>(read_file_start(path, bytes, std::numeric_limits<std::uint64_t>::max()));
}

int round_to_int(double x) {
    if (std::isnan(x)) return 0;
    const double r = x >= 0.0 ? std::floor(x + 0.5) : std::ceil(x - 0.5);
    // Clamped before the cast, which is undefined outside the int range: 3e9 gives 2147483647,
    // while -2.5 simply rounds to -3.
    if (r <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    if (r >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(r);
}

}  // namespace geo2
}  // namespace Orv
