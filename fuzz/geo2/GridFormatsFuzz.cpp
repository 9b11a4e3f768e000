// The grid file formats on a file of arbitrary bytes: the file read by the
// loader of one single-grid format (dsbb, lldlld, eednnd, NADCON, NGS, BYN,
// GTX), with positions in degrees or not and one or two values a node, as
// an NTv2 file with every sub-grid selected in turn, or as the y file of a
// NADCON pair beside a sound x file. Headers are read by the formats' own
// readers, then the whole grid and windows at nodes from the input. A
// header is taken only when its grid lies in the file, nothing is read
// outside it, the grid count is no more than the file can hold, no window
// is placed outside the grid, and a pair is read only from two files of
// one geometry. The grids read then feed height and position shifts
// (bilinear and spline, whole and windowed) that convert points from the
// input, non-finite and far ones among them: a prepared point is finite
// and inside the grid's rows, and every failure is a geodesy error.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/geo2/FuzzInput.h"
#include "fuzz/geo2/GridLoaderChecks.h"
#include "geo2/grids/GeoError.h"
#include "geo2/grids/Grid2dLoader.h"
#include "geo2/grids/GridFormats.h"
#include "geo2/grids/GridHeightShift.h"
#include "geo2/grids/GridPositionShift.h"
#include "geo2/grids/Ntv2Loader.h"

namespace {

using namespace Orv::geo2;
using OrvFuzz::check;
using OrvFuzz::take;
constexpr const char* kTarget = "fuzz_geo2_grid_formats";
using vertex_d = Orv::vertex<double>;

const OrvFuzz::scratch_file& grid_file() {
    static const OrvFuzz::scratch_file file("orv_fuzz_grid_formats_");
    return file;
}

// The x file of the NADCON pairs: 24 columns from 100 W, 3 rows from 30 N,
// quarter-degree steps; every record NC + 1 float32, a row number leading.
constexpr std::uint32_t kPairColumns = 24, kPairRows = 3;

const std::string& pair_x_file() {
    static const OrvFuzz::scratch_file file("orv_fuzz_grid_formats_x_");
    static const std::string& path = [] {
        const auto put = [](std::vector<std::uint8_t>& out, std::uint32_t word) {
            for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(word >> (8 * i)));
        };
        const auto real = [&](std::vector<std::uint8_t>& out, float v) {
            std::uint32_t w = 0;
            std::memcpy(&w, &v, 4);
            put(out, w);
        };
        std::vector<std::uint8_t> bytes(64, ' ');
        put(bytes, kPairColumns);
        put(bytes, kPairRows);
        put(bytes, 1);
        for (const float v : {-100.0f, 0.25f, 30.0f, 0.25f, 0.0f}) real(bytes, v);
        bytes.resize((kPairColumns + 1) * 4, 0);
        for (std::uint32_t r = 0; r < kPairRows; ++r) {
            real(bytes, float(r + 1));
            for (std::uint32_t c = 0; c < kPairColumns; ++c) real(bytes, float(r * 100 + c) / 8);
        }
        return file.write(bytes.data(), bytes.size());
    }();
    return path;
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

// Points around the nodes of the input, and ones no grid holds.
std::vector<vertex_d> shift_points(const grid_limits& x, const grid_limits& y, const std::int32_t (&nodes)[8]) {
    const double nan = std::nan(""), inf = HUGE_VAL;
    std::vector<vertex_d> points{{nan, y.min, 0}, {x.min, nan, 0}, {inf, y.min, 0}, {x.min, -inf, 0},
                                 {1e300, 1e300, 0}, {x.max, y.max, 0}, {x.min + 6.283185307179586, y.min, 0},
                                 {x.min - x.step * 0.005, y.min, nan}};
    for (int i = 0; i < 8; i += 2) {
        points.push_back({x.min + nodes[i] * x.step * 0.75, y.min + nodes[i + 1] * y.step * 0.6, 0});
        points.push_back({x.max - nodes[i + 1] * x.step * 0.3, y.max - nodes[i] * y.step * 0.45, 0});
    }
    return points;
}

template <class S>
void convert(S& shift, const std::vector<vertex_d>& points, int method) {
    shift.offsets.values().method = method;
    shift.offsets.values().fallback = 0;
    for (vertex_d p : points) {
        try {
            if (!shift.prepare(p)) continue;
            check(std::isfinite(p.x) && std::isfinite(p.y), kTarget, "a non-finite point prepared");
            vertex_d out;
            shift.apply(out, p);
        } catch (const geo_error&) {
        }
    }
}

// Whole, then through a window of the least size.
void height_shifts(const grid_loader& g, const std::int32_t (&nodes)[8]) {
    for (int windowed = 0; windowed < 2; ++windowed) {
        const auto reader = g.clone();
        if (windowed) reader->memory_budget = 0;
        for (int method : {grid_method_bilinear, grid_method_spline}) {
            grid_height_shift s(*reader);
            convert(s, shift_points(reader->x_limits, reader->y_limits, nodes), method);
        }
    }
}

void position_shifts(const grid_2d_loader& a, const std::int32_t (&nodes)[8]) {
    if (!a.has_loader()) return;
    for (int windowed = 0; windowed < 2; ++windowed) {
        grid_2d_loader copy = a;
        if (windowed) {
            for (grid_loader* l : {copy.first_loader(), copy.second_loader()}) {
                if (l) l->memory_budget = 0;
            }
        }
        for (int method : {grid_method_bilinear, grid_method_spline}) {
            grid_position_shift s(copy);
            if (!s.has_reader()) continue;
            convert(s, shift_points(copy.x_limits(), copy.y_limits(), nodes), method);
        }
    }
}

const char* format_name(std::uint8_t pick) {
    static const char* const names[7] = {"dsbb", "lldlld", "eednnd", "nadcon", "ngs", "nrcan", "gtx"};
    return names[pick % 7];
}

void ntv2_file(std::uint16_t flags, const std::string& path, std::uint64_t size, const std::int32_t (&nodes)[8]) {
    ntv2_loader g;
    g.set_file_name(path);
    g.set_unit_factor(flags, 1.0, 0.0);
    if (!g.read_header()) return;
    check(size >= 352 && std::uint64_t(g.grid_count) <= (size - 176) / 176, kTarget, "grid count beyond the file");
    check(g.data_offset == 352, kTarget, "sub-grid 0's data offset");
    for (std::int32_t i = 0; i < g.grid_count; ++i) {
        const auto sub = g.clone();
        sub->select_grid(std::uint32_t(i));
        check(sub->data_offset >= 352 && std::uint64_t(sub->data_offset) <= size, kTarget,
              "a sub-grid placed outside the file");
        // Sized, its nodes lie in the file (the checks of exercise_grid).
        OrvFuzz::exercise_grid(*sub, 2, path, nodes, kTarget);
    }
    if (g.grid_count > 0) {
        grid_2d_loader a;
        a.create("ntv2", path);
        const double factors[3] = {1.0, 1.0, 1.0};
        if (!a.initialize(flags, factors, 0.0)) return;
        a.select_grid(std::uint32_t(nodes[0] & 0x7F) % std::uint32_t(g.grid_count));
        if (a.read_header()) position_shifts(a, nodes);
    }
}

void nadcon_pair(std::uint16_t flags, const std::string& y_path, const std::int32_t (&nodes)[8]) {
    grid_2d_loader g;
    g.create("nadcon", pair_x_file(), y_path);
    const double factors[3] = {1.0, -1.0, 1.0};
    if (!g.initialize(flags, factors, 0.0)) return;
    check(g.columns() == kPairColumns && g.rows() == kPairRows, kTarget, "a pair of two geometries");
    std::vector<double> xs, ys;
    if (g.read_data(xs, ys)) {
        check(xs.size() == ys.size() && xs.size() == kPairColumns * kPairRows, kTarget, "pair sizes");
        check(g.is_loaded(), kTarget, "a pair read but not loaded");
    }
    grid_2d_loader::pairs p;
    if (g.read_data(p)) check(p.size() == kPairColumns * kPairRows, kTarget, "pairs");
    for (int i = 0; i < 8; i += 2) {
        const double point[2] = {g.x_limits().min + nodes[i] * g.x_limits().step,
                                 g.y_limits().min + nodes[i + 1] * g.y_limits().step};
        if (g.read_data_around(point, xs, ys) || g.read_data(nodes[i + 1], nodes[i], xs, ys)) {
            check(xs.size() == ys.size() && !xs.empty(), kTarget, "pair windows");
        }
    }
    position_shifts(g, nodes);
}

}  // namespace

// The input: a format byte, a flags byte, eight node indices (int8), then
// the file's bytes. Format 7 reads the file as NTv2, 8 as the y file of a
// NADCON pair.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto format = take<std::uint8_t>(data, size);
    const auto flags = take<std::uint8_t>(data, size);
    std::int32_t nodes[8];
    for (auto& n : nodes) n = take<std::int8_t>(data, size);

    loader::set_quiet_fail(1);
    // 0x200: positions in degrees, scaled by the header unit factors.
    const std::uint16_t units = (flags & 1) ? 0x020F : 0x00F0;
    const std::uint16_t shifts = (flags & 1) ? 0x020F : 0x000F;
    const std::string& path = grid_file().write(data, size);
    switch (format % 9) {
    case 7: ntv2_file(shifts, path, size, nodes); break;
    case 8: nadcon_pair(shifts, path, nodes); break;
    default: {
        const auto g = format_loader(format);
        g->set_unit_factor(units, 1.0, 0.0);
        OrvFuzz::exercise_grid(*g, (flags & 2) ? 2 : 1, path, nodes, kTarget);
        if (g->header_read) {
            if (flags & 2) {
                grid_2d_loader a;
                a.create(format_name(format), path);
                const double factors[3] = {1.0, 1.0, 1.0};
                if (a.initialize(shifts, factors, 0.0)) position_shifts(a, nodes);
            } else {
                height_shifts(*g, nodes);
            }
        }
    }
    }
    return 0;
}
