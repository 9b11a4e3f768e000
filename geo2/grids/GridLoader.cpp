#include "geo2/grids/GridLoader.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <limits>

#include "geo2/grids/GeoError.h"

namespace Orv::geo2 {

namespace {

std::atomic<int> g_quiet_fail{1};

// round(v) half away from zero, when it fits 32 bits.
bool node_index(double v, std::int32_t& index) {
    const double r = std::round(v);
    if (!(r >= std::numeric_limits<std::int32_t>::min() && r <= std::numeric_limits<std::int32_t>::max())) {
        index = -1;
        return false;
    }
    index = static_cast<std::int32_t>(r);
    return true;
}

// The first node of a window of n around `centre`, kept inside [0, count).
std::uint32_t window_start(std::int64_t centre, std::int64_t half, std::uint32_t n, std::uint32_t count) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(centre - half, 0, std::int64_t(count) - n));
}

grid_limits window_limits(const grid_limits& grid, std::uint32_t first, std::uint32_t n) {
    grid_limits w = grid;
    w.min = grid.min + first * grid.step;
    w.max = grid.min + (first + n - 1) * grid.step;
    return w;
}

}  // namespace

void loader::report_missing_file(const std::string& name) const {
    if (g_quiet_fail.load() == 0) throw file_not_found(name);
}

void loader::set_quiet_fail(int quiet) { g_quiet_fail.store(quiet); }
int loader::quiet_fail() { return g_quiet_fail.load(); }

bool grid_loader::read_window(std::int32_t column, std::int32_t row, std::int32_t record_size, std::uint32_t& n) {
    n = 0;
    if (record_size <= 0 || columns == 0 || rows == 0 || data_offset < 0 || row_gap < 0) return false;
    const std::int64_t k = std::max<std::int32_t>(half_edge, 0);
    const auto side = static_cast<std::uint32_t>(std::min<std::int64_t>({2 * k + 1, columns, rows}));

    std::ifstream in(file_name(), std::ios::binary | std::ios::ate);
    if (!in) {
        report_missing_file(file_name());
        return false;
    }
    const auto file_size = static_cast<std::uint64_t>(std::max<std::streamoff>(in.tellg(), 0));

    const std::uint32_t first_column = window_start(column, k, side, columns);
    const std::uint32_t first_row = window_start(row, k, side, rows);
    const std::uint64_t row_bytes = std::uint64_t(side) * std::uint64_t(record_size);
    const std::uint64_t file_row_records = std::uint64_t(columns) + std::uint64_t(row_gap);
    // Where window row i starts in the file; false when it overflows or its
    // records end beyond the file.
    const auto row_start = [&](std::uint32_t i, std::uint64_t& at) {
        const std::uint64_t grid_row = std::uint64_t(first_row) + i;
        const std::uint64_t file_row = rows_ascending() ? grid_row : rows - 1 - grid_row;
        std::uint64_t record = 0, end = 0;
        return !(__builtin_mul_overflow(file_row, file_row_records, &record) ||
                 __builtin_add_overflow(record, std::uint64_t(row_gap) + first_column, &record) ||
                 __builtin_mul_overflow(record, std::uint64_t(record_size), &at) ||
                 __builtin_add_overflow(at, std::uint64_t(data_offset), &at) ||
                 __builtin_add_overflow(at, row_bytes, &end) || end > file_size);
    };
    // The rows lie in file order, so the window's two outer rows bound them
    // all: a header that promises more than the file holds fails before
    // anything is allocated.
    std::uint64_t at = 0;
    if (row_bytes > file_size || !row_start(0, at) || !row_start(side - 1, at)) return false;
    buffer.resize(static_cast<std::size_t>(row_bytes * side));
    for (std::uint32_t i = 0; i < side; ++i) {
        row_start(i, at);
        in.seekg(static_cast<std::streamoff>(at));
        in.read(reinterpret_cast<char*>(buffer.data() + i * row_bytes), static_cast<std::streamsize>(row_bytes));
        if (!in) {
            buffer.clear();
            return false;
        }
    }
    n = side;
    window_column = first_column;
    window_row = first_row;
    window_columns = n;
    window_rows = n;
    loaded_x_limits = window_limits(x_limits, first_column, n);
    loaded_y_limits = window_limits(y_limits, first_row, n);
    return true;
}

bool grid_loader::compute(const vertex<double>& p, std::int32_t& column, std::int32_t& row) const {
    const bool c = node_index((p.x - x_limits.min) / x_limits.step, column);
    const bool r = node_index((p.y - y_limits.min) / y_limits.step, row);
    if (c && r) return true;
    column = row = -1;
    return false;
}

grid_loader_registry& grid_loader_registry::instance() {
    static grid_loader_registry registry;
    return registry;
}

bool grid_loader_registry::register_if_absent(const std::string& format, const grid_loader& prototype) {
    std::lock_guard lock(mutex_);
    if (prototypes_.count(format) != 0) return false;
    prototypes_.emplace(format, prototype.clone());
    return true;
}

std::unique_ptr<grid_loader> grid_loader_registry::make(const std::string& format) const {
    std::lock_guard lock(mutex_);
    const auto it = prototypes_.find(format);
    return it == prototypes_.end() ? nullptr : it->second->clone();
}

}  // namespace Orv::geo2
