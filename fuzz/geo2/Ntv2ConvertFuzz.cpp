// The NTv2 record converters on an arbitrary byte buffer with loader fields
// taken from the input (counts, data offset, row gap, window half-size,
// null value), and the whole-grid and neighbourhood loads of the same bytes
// as a file: each converts or refuses, never reads outside the buffer, and
// never sizes its outputs for nodes the bytes do not hold.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/geo2/FuzzInput.h"
#include "geo2/grids/Ntv2Loader.h"

namespace {

using OrvFuzz::take;
using Orv::geo2::ntv2_loader;

const OrvFuzz::scratch_file& grid_file() {
    static const OrvFuzz::scratch_file file("orv_fuzz_ntv2_");
    return file;
}

// Outputs never need more nodes than the bytes hold 8-byte records.
void check_nodes(std::size_t nodes, std::size_t bytes) {
    if (nodes > bytes / 8) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ntv2_loader g;
    // Small counts half the time, so that conversions also succeed.
    const auto small = take<std::uint8_t>(data, size);
    g.columns = take<std::uint32_t>(data, size);
    g.rows = take<std::uint32_t>(data, size);
    if (small & 1) {
        g.columns %= 8;
        g.rows %= 8;
    }
    g.data_offset = take<std::int32_t>(data, size) % ((small & 2) ? 64 : 0x7FFFFFFF);
    g.row_gap = take<std::int32_t>(data, size) % ((small & 4) ? 4 : 0x7FFFFFFF);
    g.half_edge = take<std::int8_t>(data, size);
    g.has_null = (small & 8) != 0;
    g.null_value = take<float>(data, size);
    const auto first = take<std::uint64_t>(data, size) % ((small & 16) ? 16 : ~std::uint64_t(0));
    const auto count = take<std::uint64_t>(data, size) % ((small & 16) ? 32 : ~std::uint64_t(0));
    std::int64_t window[4];
    for (auto& w : window) w = take<std::int16_t>(data, size);
    const auto column = take<std::int32_t>(data, size);
    const auto row = take<std::int32_t>(data, size);
    g.x_limits = {take<double>(data, size), 0.0, take<double>(data, size), 0.0};
    g.y_limits = {take<double>(data, size), 0.0, take<double>(data, size), 0.0};

    g.buffer.assign(data, data + size);
    const std::size_t cap = size / 8 + 1;
    std::vector<double> a(std::min<std::uint64_t>(count, cap)), b(a.size()), v(a.size());
    ntv2_loader::pairs p;
    g.convert_2d_range(first, count, a, b);
    g.convert_1d_range(first, count, v);
    if (g.convert_pairs_range(first, count, p)) check_nodes(p.size(), size);
    g.convert_2d_window(window[0], window[1], window[2], window[3], a, b);
    g.convert_1d_window(window[0], window[1], window[2], window[3], v);
    if (g.convert_pairs_window(window[0], window[1], window[2], window[3], p)) check_nodes(p.size(), size);

    g.set_file_name(grid_file().write(data, size));
    if (g.load_2d(a, b)) check_nodes(a.size(), size);
    if (g.load_1d(v)) check_nodes(v.size(), size);
    if (g.load_pairs(p)) check_nodes(p.size(), size);
    if (g.load_2d_around_node(column, row, a, b)) check_nodes(a.size(), size);
    if (g.load_1d_around_point({g.x_limits.max, g.y_limits.max, 0.0}, v)) check_nodes(v.size(), size);
    return 0;
}
