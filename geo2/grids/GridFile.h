#pragma once
// Whole-file reading for the grid readers, which throw the two file errors,
// and the node rounding of the legacy grid look-up.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/files/FileErrors.h"

namespace Orv {
namespace geo2 {

// The whole file into bytes (resized to the file's size); returns the size.
// Throws file_open_error when the file cannot be opened, file_read_error when
// it cannot be read whole.
std::size_t read_file(const std::string& path, std::vector<std::uint8_t>& bytes);
// At most `limit` bytes from the file's start; returns the file's size. The
// same errors.
std::uint64_t read_file_start(const std::string& path, std::vector<std::uint8_t>& bytes, std::uint64_t limit);

// The n-byte unsigned integer stored at `at` (n at most 8), little-endian
// unless big_endian.
inline std::uint64_t load_unsigned(const std::uint8_t* at, int n, bool big_endian) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= std::uint64_t(at[big_endian ? n - 1 - i : i]) << (8 * i);
    return v;
}

// Half away from zero. Beyond the int range it saturates, and NaN gives 0,
// so that a corrupt coordinate cannot make the conversion undefined.
int round_to_int(double x);

}  // namespace geo2
}  // namespace Orv
