// The single-grid file formats on a file of arbitrary bytes: the file read
// by the loader of one format (dsbb, lldlld, eednnd, NADCON, NGS, BYN, GTX),
// with positions in degrees or not and one or two values a node, its header
// read by the format's own reader, then the whole grid and windows at nodes
// from the input. A header is taken only when its grid lies in the file,
// nothing is read outside it, and no window is placed outside the grid.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/geo2/FuzzInput.h"
#include "fuzz/geo2/GridLoaderChecks.h"
#include "geo2/grids/GridFormats.h"

namespace {

using namespace Orv::geo2;
using OrvFuzz::take;
constexpr const char* kTarget = "fuzz_geo2_grid_formats";

const OrvFuzz::scratch_file& grid_file() {
    static const OrvFuzz::scratch_file file("orv_fuzz_grid_formats_");
    return file;
}

std::unique_ptr<grid_loader> format_loader(std::uint8_t pick) {
    switch (pick % 7) {
    case 0: return std::make_unique<dsbb_loader>();
    case 1: return std::make_unique<lat_lon_loader>();
    case 2: return std::make_unique<east_north_loader>();
    case 3: return std::make_unique<nadcon_loader>();
    case 4: return std::make_unique<ngs_loader>();
    case 5: return std::make_unique<nrcan_loader>();
    default: return std::make_unique<gtx_loader>();
    }
}

}  // namespace

// The input: a format byte, a flags byte, eight node indices (int8), then
// the file's bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto format = take<std::uint8_t>(data, size);
    const auto flags = take<std::uint8_t>(data, size);
    std::int32_t nodes[8];
    for (auto& n : nodes) n = take<std::int8_t>(data, size);

    loader::set_quiet_fail(1);
    const auto g = format_loader(format);
    // 0x200: positions in degrees, scaled by the header unit factors.
    g->set_unit_factor((flags & 1) ? 0x020F : 0x00F0, 1.0, 0.0);
    OrvFuzz::exercise_grid(*g, (flags & 2) ? 2 : 1, grid_file().write(data, size), nodes, kTarget);
    return 0;
}
