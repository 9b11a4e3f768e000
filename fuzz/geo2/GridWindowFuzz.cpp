// The grid loader's header protocol and moving window on a file of
// arbitrary bytes: a header of six doubles (limits and steps) read through
// the shared protocol, loader fields from the input (record layout, orders,
// row lead, byte order, budget, window half side, margin), then whole-grid
// reads and windows at nodes from the input; and the window reader with
// geometry fields taken from the input unchecked. A header is accepted only
// when its grid lies in the file; nothing is read outside the file, nothing
// allocated beyond what it holds, and no window placed outside the grid.
// The node rounding and split angles run on arbitrary doubles.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/text/StringUtils.h"
#include "fuzz/geo2/FuzzInput.h"
#include "fuzz/geo2/GridLoaderChecks.h"
#include "geo2/grids/DmsAngle.h"
#include "geo2/grids/GridSettings.h"
#include "tests/geo2/support/GridWriter.h"

namespace {

using OrvFuzz::take;
constexpr const char* kTarget = "fuzz_geo2_grid_window";

const OrvFuzz::scratch_file& grid_file() {
    static const OrvFuzz::scratch_file file("orv_fuzz_grid_window_");
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto flags = take<std::uint8_t>(data, size);
    const auto budget = take<std::uint8_t>(data, size) % 4;
    const auto half_edge = take<std::int8_t>(data, size);
    const auto margin = take<std::int8_t>(data, size);
    std::int32_t nodes[8];
    for (auto& n : nodes) n = (flags & 128) ? take<std::int8_t>(data, size) : take<std::int32_t>(data, size);
    const auto x = take<double>(data, size);
    const auto y = take<double>(data, size);

    std::int32_t c = 0, r = 0;
    OrvTest::plain_float_loader rounding;
    rounding.x_limits = {take<double>(data, size), 0.0, take<double>(data, size), 0.0};
    rounding.y_limits = {take<double>(data, size), 0.0, take<double>(data, size), 0.0};
    rounding.compute({x, y, 0.0}, c, r);
    Orv::geo2::dms_angle::from_degrees(x);
    Orv::geo2::dms_pair(x, y);

    Orv::geo2::settings::set_value("geoid_max_size_mb", Orv::int_to_wstring(budget));
    Orv::geo2::settings::set_value("grid_min_loaded_buffer", Orv::int_to_wstring(margin));
    const std::string& path = grid_file().write(data, size);
    const auto setup = [&](auto& g) {
        g.x_up = (flags & 1) != 0;
        g.y_up = (flags & 2) != 0;
        g.lead = (flags >> 2) & 1;
        g.byte_order = (flags & 8) ? -1 : 0;
        g.set_cell_edge(half_edge);
    };
    const int values = (flags & 16) ? 2 : 1;
    switch ((flags >> 5) % 3) {
    case 0: {
        OrvTest::plain_float_loader g;
        setup(g);
        OrvFuzz::exercise_grid(g, values, path, nodes, kTarget);
        break;
    }
    case 1: {
        OrvTest::plain_int_loader g;
        setup(g);
        OrvFuzz::exercise_grid(g, values, path, nodes, kTarget);
        break;
    }
    default: {
        OrvTest::plain_ntv2_loader g;
        setup(g);
        OrvFuzz::exercise_grid(g, values, path, nodes, kTarget);
        break;
    }
    }

    // The window reader with the geometry taken unchecked from the input.
    OrvTest::plain_float_loader g;
    g.set_file_name(path);
    g.columns = take<std::uint32_t>(data, size) % 4096;
    g.rows = take<std::uint32_t>(data, size);
    g.data_offset = take<std::int32_t>(data, size);
    g.row_lead = take<std::int32_t>(data, size);
    g.half_edge = take<std::int8_t>(data, size);
    g.x_up = (flags & 1) != 0;
    const auto record_bytes = take<std::int8_t>(data, size);
    std::uint32_t n = 0;
    if (g.load_window(nodes[0], nodes[1], n, record_bytes)) {
        OrvFuzz::check_window(g, g.file_size, kTarget);
        OrvFuzz::check(g.buffer.size() == std::size_t(n) * n * std::size_t(record_bytes) && g.buffer.size() <= g.file_size,
                       kTarget, "window buffer");
    }
    return 0;
}
