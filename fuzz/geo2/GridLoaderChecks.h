#pragma once
// What the grid loader fuzz targets check of a loader over a file of
// arbitrary bytes: a header is taken only when its grid lies in the file,
// whole-grid reads deliver every node, and no window lies outside the grid
// or holds more nodes than the file has bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/geo2/FuzzInput.h"
#include "geo2/grids/GridLoader.h"

namespace OrvFuzz {

inline void check_window(const Orv::geo2::grid_loader& g, std::uint64_t file_bytes, const char* target) {
    check(g.window_columns == g.window_rows && g.window_columns >= 1, target, "window shape");
    check(std::uint64_t(g.window_first_column) + g.window_columns <= g.columns &&
              std::uint64_t(g.window_first_row) + g.window_rows <= g.rows,
          target, "window outside the grid");
    check(std::uint64_t(g.window_columns) * g.window_rows <= file_bytes, target, "window beyond the file");
}

// Header and size for `values` stored values a node, then the whole-grid
// reads and windows around the eight indices (four column and row pairs).
inline void exercise_grid(Orv::geo2::grid_loader& g, int values, const std::string& path,
                          const std::int32_t (&nodes)[8], const char* target) {
    g.set_file_name(path);
    if (!g.read_header_and_size(values * g.value_size())) return;
    const std::uint64_t file_bytes = g.file_size;
    check(g.columns >= 2 && g.rows >= 2, target, "a grid of fewer than 2 x 2 nodes");
    check(std::uint64_t(g.columns) * g.rows * std::uint64_t(values * g.value_size()) <= file_bytes, target,
          "nodes beyond the file");
    std::vector<double> xs, ys, v;
    Orv::geo2::grid_loader::pairs p;
    if (g.read_all_values(v)) check(v.size() == std::uint64_t(g.columns) * g.rows, target, "whole grid");
    if (g.read_all_split(xs, ys)) check(xs.size() == v.size() || v.empty(), target, "split sizes");
    g.read_all_pairs(p);
    for (int i = 0; i < 8; i += 2) {
        if (g.read_split_around(nodes[i], nodes[i + 1], xs, ys)) check_window(g, file_bytes, target);
        if (g.read_values_around(nodes[i + 1], nodes[i], v)) check_window(g, file_bytes, target);
        g.is_loaded_at(std::uint32_t(nodes[i]), std::uint32_t(nodes[i + 1]));
        std::uint32_t c = std::uint32_t(nodes[i]), r = std::uint32_t(nodes[i + 1]);
        g.to_loaded_index(c, r);
    }
}

}  // namespace OrvFuzz
