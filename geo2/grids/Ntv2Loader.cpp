#include "geo2/grids/Ntv2Loader.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>

#include "geo2/grids/GridFile.h"

namespace Orv::geo2 {

namespace {

// A raw float closer than this to the null value marks a null node.
constexpr double null_tolerance = 1e-4;

// A record of little-endian float32 fields.
template <class Record>
Record decode(const std::uint8_t* at) {
    static_assert(sizeof(Record) % 4 == 0);
    std::array<std::uint32_t, sizeof(Record) / 4> words{};
    for (std::size_t i = 0; i < words.size(); ++i, at += 4) {
        words[i] = std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 |
                   std::uint32_t(at[3]) << 24;
    }
    return std::bit_cast<Record>(words);
}

// One axis of a window [from, to), running downwards when from > to.
struct walk {
    std::int64_t from = 0;
    std::int64_t step = 1;
    std::uint64_t count = 0;
    std::int64_t last = 0;  // the largest index walked
};

// False when an index walked lies outside [0, size).
bool make_walk(std::int64_t from, std::int64_t to, std::uint32_t size, walk& w) {
    if (from < -1 || to < -1 || from > std::int64_t(size) || to > std::int64_t(size)) return false;
    w.from = from;
    w.step = from <= to ? 1 : -1;
    w.count = static_cast<std::uint64_t>(from <= to ? to - from : from - to);
    w.last = from <= to ? to - 1 : from;
    const std::int64_t first = from <= to ? from : to + 1;
    return w.count == 0 || (first >= 0 && w.last < std::int64_t(size));
}

template <class T>
bool holds(const std::vector<T>& out, std::uint64_t nodes) {
    return out.size() >= nodes;
}

}  // namespace

namespace detail {

// The grid fields the converters read, with the one place that decides
// whether the buffer holds a record.
struct grid_layout {
    const std::vector<std::uint8_t>& buffer;
    std::uint32_t columns;
    std::int32_t data_offset;
    std::int32_t row_gap;
    std::uint64_t record_size;

    bool usable() const { return data_offset >= 0 && row_gap >= 0 && columns != 0; }
    std::uint64_t row_records() const { return std::uint64_t(columns) + std::uint64_t(row_gap); }

    // The node of row r and column c is r x (columns + gap) + gap + c
    // records after the data offset; false when that record does not end
    // inside the buffer (in arithmetic that cannot overflow).
    bool fits(std::uint64_t row, std::uint64_t column) const {
        std::uint64_t record = 0, end = 0;
        return !(__builtin_mul_overflow(row, row_records(), &record) ||
                 __builtin_add_overflow(record, std::uint64_t(row_gap) + column + 1, &record) ||
                 __builtin_mul_overflow(record, record_size, &end) ||
                 __builtin_add_overflow(end, std::uint64_t(data_offset), &end) || end > buffer.size());
    }
    const std::uint8_t* at(std::uint64_t row, std::uint64_t column) const {
        return buffer.data() + data_offset + (row * row_records() + std::uint64_t(row_gap) + column) * record_size;
    }
};

}  // namespace detail

template <class R1, class R2>
void grid_data_loader<R1, R2>::record_2d(const std::uint8_t* at, double& a, double& b) const {
    const auto r = decode<R2>(at);
    if (has_null && (std::fabs(double(r.first) - null_value) <= null_tolerance ||
                     std::fabs(double(r.second) - null_value) <= null_tolerance)) {
        a = b = null_value;
        return;
    }
    a = first_factor * r.second;
    b = second_factor * r.first;
}

template <class R1, class R2>
double grid_data_loader<R1, R2>::record_1d(const std::uint8_t* at) const {
    const auto r = decode<R1>(at);
    if (has_null && std::fabs(double(r.value) - null_value) <= null_tolerance) return null_value;
    return first_factor * r.value;
}

template <class R1, class R2>
template <class Record>
bool grid_data_loader<R1, R2>::range_fits(std::uint64_t first, std::uint64_t count) const {
    const detail::grid_layout g{buffer, columns, data_offset, row_gap, sizeof(Record)};
    std::uint64_t last = 0;
    return count == 0 || (g.usable() && !__builtin_add_overflow(first, count - 1, &last) &&
                          g.fits(last / columns, last % columns));
}

template <class R1, class R2>
template <class Record>
bool grid_data_loader<R1, R2>::window_fits(std::int64_t column_from, std::int64_t column_to, std::int64_t row_from,
                                           std::int64_t row_to) const {
    const detail::grid_layout g{buffer, columns, data_offset, row_gap, sizeof(Record)};
    walk c, r;
    if (!make_walk(column_from, column_to, columns, c) || !make_walk(row_from, row_to, rows, r)) return false;
    // The rows and columns walked lie in the grid, so the largest of both
    // bounds every record.
    return c.count == 0 || r.count == 0 || (g.usable() && g.fits(std::uint64_t(r.last), std::uint64_t(c.last)));
}

template <class R1, class R2>
template <class Record, class Sink>
bool grid_data_loader<R1, R2>::convert_range(std::uint64_t first, std::uint64_t count, const Sink& sink) const {
    if (count == 0) return true;
    if (!range_fits<Record>(first, count)) return false;
    const detail::grid_layout g{buffer, columns, data_offset, row_gap, sizeof(Record)};
    std::uint64_t row = first / columns, column = first % columns;
    for (std::uint64_t i = 0; i < count; ++i) {
        sink(i, g.at(row, column));
        if (++column == columns) {
            column = 0;
            ++row;
        }
    }
    return true;
}

template <class R1, class R2>
template <class Record, class Sink>
bool grid_data_loader<R1, R2>::convert_window(std::int64_t column_from, std::int64_t column_to, std::int64_t row_from,
                                              std::int64_t row_to, const Sink& sink) const {
    if (!window_fits<Record>(column_from, column_to, row_from, row_to)) return false;
    const detail::grid_layout g{buffer, columns, data_offset, row_gap, sizeof(Record)};
    walk c, r;
    make_walk(column_from, column_to, columns, c);
    make_walk(row_from, row_to, rows, r);
    std::uint64_t i = 0;
    for (std::uint64_t j = 0; j < r.count; ++j) {
        const auto row = std::uint64_t(r.from + r.step * std::int64_t(j));
        for (std::uint64_t k = 0; k < c.count; ++k) {
            sink(i++, g.at(row, std::uint64_t(c.from + c.step * std::int64_t(k))));
        }
    }
    return true;
}

namespace {

std::uint64_t window_nodes(std::int64_t column_from, std::int64_t column_to, std::int64_t row_from,
                           std::int64_t row_to, std::uint32_t columns, std::uint32_t rows) {
    walk c, r;
    if (!make_walk(column_from, column_to, columns, c) || !make_walk(row_from, row_to, rows, r)) return 0;
    return c.count * r.count;
}

}  // namespace

template <class R1, class R2>
bool grid_data_loader<R1, R2>::convert_pairs_range(std::uint64_t first, std::uint64_t count, pairs& out) const {
    if (!range_fits<R2>(first, count)) return false;
    out.resize(count);
    return convert_range<R2>(first, count, [&](std::uint64_t i, const std::uint8_t* at) {
        record_2d(at, out[i].first, out[i].second);
    });
}

template <class R1, class R2>
bool grid_data_loader<R1, R2>::convert_pairs_window(std::int64_t column_from, std::int64_t column_to,
                                                    std::int64_t row_from, std::int64_t row_to, pairs& out) const {
    if (!window_fits<R2>(column_from, column_to, row_from, row_to)) return false;
    out.resize(window_nodes(column_from, column_to, row_from, row_to, columns, rows));
    return convert_window<R2>(column_from, column_to, row_from, row_to, [&](std::uint64_t i, const std::uint8_t* at) {
        record_2d(at, out[i].first, out[i].second);
    });
}

template <class R1, class R2>
bool grid_data_loader<R1, R2>::convert_2d_range(std::uint64_t first, std::uint64_t count, std::vector<double>& a,
                                                std::vector<double>& b) const {
    if (!holds(a, count) || !holds(b, count)) return false;
    return convert_range<R2>(first, count, [&](std::uint64_t i, const std::uint8_t* at) { record_2d(at, a[i], b[i]); });
}

template <class R1, class R2>
bool grid_data_loader<R1, R2>::convert_2d_window(std::int64_t column_from, std::int64_t column_to,
                                                 std::int64_t row_from, std::int64_t row_to, std::vector<double>& a,
                                                 std::vector<double>& b) const {
    const std::uint64_t nodes = window_nodes(column_from, column_to, row_from, row_to, columns, rows);
    if (!holds(a, nodes) || !holds(b, nodes)) return false;
    return convert_window<R2>(column_from, column_to, row_from, row_to,
                              [&](std::uint64_t i, const std::uint8_t* at) { record_2d(at, a[i], b[i]); });
}

template <class R1, class R2>
bool grid_data_loader<R1, R2>::convert_1d_range(std::uint64_t first, std::uint64_t count,
                                                std::vector<double>& v) const {
    if (!holds(v, count)) return false;
    return convert_range<R1>(first, count, [&](std::uint64_t i, const std::uint8_t* at) { v[i] = record_1d(at); });
}

template <class R1, class R2>
bool grid_data_loader<R1, R2>::convert_1d_window(std::int64_t column_from, std::int64_t column_to,
                                                 std::int64_t row_from, std::int64_t row_to,
                                                 std::vector<double>& v) const {
    if (!holds(v, window_nodes(column_from, column_to, row_from, row_to, columns, rows))) return false;
    return convert_window<R1>(column_from, column_to, row_from, row_to,
                              [&](std::uint64_t i, const std::uint8_t* at) { v[i] = record_1d(at); });
}

// Reads the file, checks that it holds every node of the grid before the
// outputs are sized, converts, and keeps the whole grid as the loaded
// window. A missing or short file goes to report_missing_file.
template <class R1, class R2>
template <class Record, class Convert>
bool grid_data_loader<R1, R2>::load_whole(const Convert& convert) {
    loaded = false;
    try {
        if (read_file(file_name(), buffer) == 0) return false;
        const detail::grid_layout g{buffer, columns, data_offset, row_gap, sizeof(Record)};
        if (rows == 0 || !g.usable() || !g.fits(rows - 1, columns - 1)) throw file_read_error(file_name());
        loaded = convert(std::uint64_t(columns) * rows, columns_ascending() && rows_ascending());
    } catch (...) {
        buffer = std::vector<std::uint8_t>();
        report_missing_file(file_name());
        return loaded;
    }
    buffer = std::vector<std::uint8_t>();
    window_column = 0;
    window_row = 0;
    window_columns = columns;
    window_rows = rows;
    loaded_x_limits = x_limits;
    loaded_y_limits = y_limits;
    return loaded;
}

// The whole grid as a window: each row in increasing x, rows in increasing y.
template <class R1, class R2>
std::array<std::int64_t, 4> grid_data_loader<R1, R2>::whole_grid() const {
    const auto c = std::int64_t(columns), r = std::int64_t(rows);
    return {columns_ascending() ? 0 : c - 1, columns_ascending() ? c : -1, rows_ascending() ? 0 : r - 1,
            rows_ascending() ? r : -1};
}

template <class R1, class R2>
bool grid_data_loader<R1, R2>::load_pairs(pairs& out) {
    const auto w = whole_grid();
    return load_whole<R2>([&](std::uint64_t nodes, bool as_range) {
        const bool ok =
            as_range ? convert_pairs_range(0, nodes, out) : convert_pairs_window(w[0], w[1], w[2], w[3], out);
        return ok && out.size() == nodes;
    });
}

template <class R1, class R2>
bool grid_data_loader<R1, R2>::load_2d(std::vector<double>& a, std::vector<double>& b) {
    const auto w = whole_grid();
    return load_whole<R2>([&](std::uint64_t nodes, bool as_range) {
        a.resize(nodes);
        b.resize(nodes);
        return as_range ? convert_2d_range(0, nodes, a, b) : convert_2d_window(w[0], w[1], w[2], w[3], a, b);
    });
}

template <class R1, class R2>
bool grid_data_loader<R1, R2>::load_1d(std::vector<double>& v) {
    const auto w = whole_grid();
    return load_whole<R1>([&](std::uint64_t nodes, bool as_range) {
        v.resize(nodes);
        return as_range ? convert_1d_range(0, nodes, v) : convert_1d_window(w[0], w[1], w[2], w[3], v);
    });
}

template <class R1, class R2>
template <class Record, class Convert>
bool grid_data_loader<R1, R2>::load_around(std::int32_t column, std::int32_t row, const Convert& convert) {
    std::uint32_t n = 0;
    if (!read_window(column, row, sizeof(Record), n)) return false;
    const std::uint64_t nodes = std::uint64_t(n) * n;
    if (buffer.size() < nodes * sizeof(Record)) {
        buffer = std::vector<std::uint8_t>();
        return false;
    }
    convert(nodes);
    loaded = true;
    buffer = std::vector<std::uint8_t>();
    return true;
}

template <class R1, class R2>
bool grid_data_loader<R1, R2>::load_2d_around_node(std::int32_t column, std::int32_t row, std::vector<double>& a,
                                                   std::vector<double>& b) {
    return load_around<R2>(column, row, [&](std::uint64_t nodes) {
        a.resize(nodes);
        b.resize(nodes);
        for (std::uint64_t i = 0; i < nodes; ++i) record_2d(buffer.data() + i * sizeof(R2), a[i], b[i]);
    });
}

template <class R1, class R2>
bool grid_data_loader<R1, R2>::load_1d_around_node(std::int32_t column, std::int32_t row, std::vector<double>& v) {
    return load_around<R1>(column, row, [&](std::uint64_t nodes) {
        v.resize(nodes);
        for (std::uint64_t i = 0; i < nodes; ++i) v[i] = record_1d(buffer.data() + i * sizeof(R1));
    });
}

template <class R1, class R2>
bool grid_data_loader<R1, R2>::load_2d_around_point(const vertex<double>& p, std::vector<double>& a,
                                                    std::vector<double>& b) {
    std::int32_t column = 0, row = 0;
    return compute(p, column, row) && load_2d_around_node(column, row, a, b);
}

template <class R1, class R2>
bool grid_data_loader<R1, R2>::load_1d_around_point(const vertex<double>& p, std::vector<double>& v) {
    std::int32_t column = 0, row = 0;
    return compute(p, column, row) && load_1d_around_node(column, row, v);
}

template class grid_data_loader<ntv2_record_1d, ntv2_record_2d>;

void ntv2_loader::register_prototype() const {
    grid_loader_registry::instance().register_if_absent("ntv2", ntv2_loader());
}

std::unique_ptr<grid_loader> ntv2_loader::clone() const { return std::make_unique<ntv2_loader>(*this); }

}  // namespace Orv::geo2
