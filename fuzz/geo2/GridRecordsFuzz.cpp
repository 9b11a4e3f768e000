// The record readers of the three record layouts (float32, int32 and NTv2)
// on an arbitrary byte buffer with loader fields taken from the input
// (counts, data offset, row lead, byte order, window half side, null value,
// run and block bounds), and the whole-grid and window reads of the same
// bytes as a file: each reads or refuses, never reads outside the buffer,
// and never sizes its outputs for nodes the bytes do not hold.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/geo2/FuzzInput.h"
#include "geo2/grids/GridDataLoader.h"

namespace {

using OrvFuzz::take;

const OrvFuzz::scratch_file& grid_file() {
    static const OrvFuzz::scratch_file file("orv_fuzz_grid_records_");
    return file;
}

template <class V, class R>
class fuzz_loader : public Orv::geo2::grid_data_loader<V, R> {
public:
    bool x_up = true;
    bool y_up = true;
    void register_prototype() const override {}
    std::unique_ptr<Orv::geo2::grid_loader> clone() const override { return std::make_unique<fuzz_loader>(*this); }
    bool x_ascending() const override { return x_up; }
    bool y_ascending() const override { return y_up; }
    bool read_header() override { return this->header_read; }
};

// Outputs never need more nodes than the bytes hold records of one value.
void check_nodes(std::size_t nodes, std::size_t bytes, std::size_t value_bytes) {
    OrvFuzz::check(nodes <= bytes / value_bytes, "fuzz_geo2_grid_records", "outputs beyond the bytes");
}

template <class V, class R>
void exercise(const std::uint8_t* data, std::size_t size) {
    fuzz_loader<V, R> g;
    // Small counts half the time, so that reads also succeed.
    const auto small = take<std::uint8_t>(data, size);
    g.columns = take<std::uint32_t>(data, size);
    g.rows = take<std::uint32_t>(data, size);
    if (small & 1) {
        g.columns %= 8;
        g.rows %= 8;
    }
    g.data_offset = take<std::int32_t>(data, size) % ((small & 2) ? 64 : 0x7FFFFFFF);
    g.row_lead = take<std::int32_t>(data, size) % ((small & 4) ? 4 : 0x7FFFFFFF);
    g.half_edge = take<std::int8_t>(data, size);
    g.null_active = (small & 8) != 0;
    g.byte_order = (small & 16) ? -1 : 0;
    g.x_up = (small & 32) != 0;
    g.y_up = (small & 64) != 0;
    g.null_value = take<float>(data, size);
    const auto start = take<std::uint32_t>(data, size) % ((small & 128) ? 16 : 0xFFFFFFFFu);
    const auto count = take<std::uint32_t>(data, size) % ((small & 128) ? 32 : 0xFFFFFFFFu);
    std::int32_t block[4];
    for (auto& b : block) b = (small & 128) ? take<std::int8_t>(data, size) : take<std::int32_t>(data, size);
    const auto column = take<std::int32_t>(data, size);
    const auto row = take<std::int32_t>(data, size);
    const double point[2] = {take<double>(data, size), take<double>(data, size)};
    g.x_limits = {take<double>(data, size), 0.0, take<double>(data, size), 0.0};
    g.y_limits = {take<double>(data, size), 0.0, take<double>(data, size), 0.0};
    const std::size_t value = sizeof(V);

    g.buffer.assign(data, data + size);
    const std::size_t cap = size / value + 1;
    std::vector<double> xs(std::min<std::size_t>(count, cap)), ys(xs.size()), v(xs.size());
    typename fuzz_loader<V, R>::pairs p;
    g.read_split_run(start, count, xs, ys);
    g.read_value_run(start, count, v);
    if (g.read_pair_run(start, count, p)) check_nodes(p.size(), size, value);
    g.read_split_block(block[0], block[1], block[2], block[3], xs, ys);
    g.read_value_block(block[0], block[1], block[2], block[3], v);
    if (g.read_pair_block(block[0], block[1], block[2], block[3], p)) check_nodes(p.size(), size, value);
    const auto ranges = g.file_order_ranges();
    g.read_value_block(ranges[0], ranges[1], ranges[2], ranges[3], v);

    g.set_file_name(grid_file().write(data, size));
    if (g.read_all_split(xs, ys)) check_nodes(xs.size(), size, value);
    if (g.read_all_values(v)) check_nodes(v.size(), size, value);
    if (g.read_all_pairs(p)) check_nodes(p.size(), size, value);
    if (g.read_split_around(column, row, xs, ys)) check_nodes(xs.size(), size, value);
    if (g.read_values_around(point, v)) check_nodes(v.size(), size, value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto layout = take<std::uint8_t>(data, size) % 3;
    using namespace Orv::geo2;
    if (layout == 0) exercise<float, data_record_2d<float>>(data, size);
    else if (layout == 1) exercise<std::int32_t, data_record_2d<std::int32_t>>(data, size);
    else exercise<ntv2_record_1d, ntv2_record_2d>(data, size);
    return 0;
}
