// The grid window reader on a file of arbitrary bytes with header values
// taken from the input (sizes, offsets, the node asked for), and the node
// rounding and split angles on arbitrary doubles: each answers or fails,
// never reads outside the file or the buffer, and never allocates for sizes
// the file does not hold.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/geo2/FuzzInput.h"
#include "geo2/grids/DmsAngle.h"
#include "geo2/grids/GridLoader.h"

namespace {

class fuzz_loader : public Orv::geo2::grid_loader {
public:
    bool ascending = true;
    std::unique_ptr<grid_loader> clone() const override { return std::make_unique<fuzz_loader>(*this); }
    bool columns_ascending() const override { return true; }
    bool rows_ascending() const override { return ascending; }
    void register_prototype() const override {}
};

using OrvFuzz::take;

const OrvFuzz::scratch_file& grid_file() {
    static const OrvFuzz::scratch_file file("orv_fuzz_grid_");
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_loader g;
    g.columns = take<std::uint32_t>(data, size) % 4096;
    g.rows = take<std::uint32_t>(data, size);
    g.data_offset = take<std::int32_t>(data, size);
    g.row_gap = take<std::int32_t>(data, size);
    g.half_edge = take<std::int8_t>(data, size);
    g.ascending = (take<std::uint8_t>(data, size) & 1) != 0;
    const auto column = take<std::int32_t>(data, size);
    const auto row = take<std::int32_t>(data, size);
    const auto record_size = take<std::int8_t>(data, size);
    const auto x = take<double>(data, size);
    const auto y = take<double>(data, size);
    g.x_limits = {take<double>(data, size), 0.0, take<double>(data, size), 0.0};
    g.y_limits = {take<double>(data, size), 0.0, take<double>(data, size), 0.0};

    std::int32_t c = 0, r = 0;
    g.compute({x, y, 0.0}, c, r);
    Orv::geo2::dms_angle::from_degrees(x);
    Orv::geo2::dms_pair(x, y);

    g.set_file_name(grid_file().write(data, size));
    std::uint32_t n = 0;
    if (g.read_window(column, row, record_size, n)) {
        if (g.buffer.size() != std::size_t(n) * n * std::size_t(record_size) || g.buffer.size() > size) __builtin_trap();
    }
    return 0;
}
