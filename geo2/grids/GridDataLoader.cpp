/*
 * Turns the stored node records of a grid into scaled doubles, for pairs or single values. Every
 * path checks first that the bytes hold the records, then walks them and gives each record's
 * address to pair_at or value_at. The run and block readers decode from the buffer as it stands,
 * while the read_all readers load the file through read_whole and free the bytes afterwards. The
 * readers around a node or point let load_window fill the buffer and decode a square window from
 * its start. Byte order, null value, factors, row lead and data offset come from the base loader,
 * so the header must have been read before anything is decoded.
 */
#include "geo2/grids/GridDataLoader.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>

#include "geo2/grids/GridFile.h"

namespace Orv::geo2 {

namespace {

// A raw value closer than this to the null value marks a null node.
constexpr double kNullTolerance = 1e-4;

// The bytes are put together by position, so the result does not depend on the byte order of the
// machine.
std::uint32_t word(const std::uint8_t* at, bool big_endian) {
    return static_cast<std::uint32_t>(load_unsigned(at, 4, big_endian));
}

// How the stored values of a format become raw doubles: `first` is the
// value that becomes x, `second` the one that becomes y.
template <class Value>
struct codec {
    // With swap the four bytes count as big-endian: 3F 80 00 00 becomes 0x3F800000, which is 1.0
    // as a float. An integer type keeps its signed value through the same bit_cast.
    static double value(const std::uint8_t* at, bool swap) { return double(std::bit_cast<Value>(word(at, swap))); }
    static void pair(const std::uint8_t* at, bool swap, double& first, double& second) {
        first = value(at, swap);
        second = value(at + 4, swap);
    }
};

// NTv2 records are never swapped; the longitude shift, the second float,
// becomes x.
template <>
struct codec<ntv2_record_1d> {
    // The record is 8 bytes long but only its first float is decoded; the accuracy behind it is
    // stepped over by the record size.
    static double value(const std::uint8_t* at, bool) { return double(std::bit_cast<float>(word(at, false))); }
    static void pair(const std::uint8_t* at, bool, double& first, double& second) {
        first = value(at + 4, false);
        second = value(at, false);
    }
};

// One axis of a block [first, end), running downwards when first > end.
struct walk {
    std::int64_t first = 0;
    std::int64_t step = 1;
    std::uint64_t count = 0;
    std::int64_t last = 0;  // the largest index walked
};

// False when an index walked lies outside [0, size).
bool make_walk(std::int64_t first, std::int64_t end, std::uint32_t size, walk& w) {
    // An end of -1 is legal because a downward walk that includes index 0 stops there. With size
    // 5, first 4 and end -1 the step is -1, the count 5, the largest index 4 and the lowest 0.
    if (first < -1 || end < -1 || first > std::int64_t(size) || end > std::int64_t(size)) return false;
    w.first = first;
    w.step = first <= end ? 1 : -1;
    w.count = static_cast<std::uint64_t>(first <= end ? end - first : first - end);
    w.last = first <= end ? end - 1 : first;
    const std::int64_t lowest = first <= end ? first : end + 1;
    // An empty range passes, as nothing is read. Otherwise both extremes must be real indices:
    // first 5 with end 3 is refused for size 5, since index 5 would be walked.
    return w.count == 0 || (lowest >= 0 && w.last < std::int64_t(size));
}

// Number of nodes in a block, and 0 both for an empty block and for one outside the grid. A caller
// that must tell the two apart relies on block_fits or block.
std::uint64_t block_nodes(std::int64_t c_first, std::int64_t c_end, std::int64_t r_first, std::int64_t r_end,
                          std::uint32_t columns, std::uint32_t rows) {
    walk c, r;
    if (!make_walk(c_first, c_end, columns, c) || !make_walk(r_first, r_end, rows, r)) return 0;
    return c.count * r.count;
}

// The grid fields the readers need, with the one place that decides
// whether the bytes hold a record.
struct layout {
    // Held by reference, so fits measures the buffer as it is now, and a pointer from at() ends
    // with the buffer's next reallocation.
    const std::vector<std::uint8_t>& bytes;
    std::uint32_t columns;
    std::int32_t data_offset;
    // Records that precede the nodes in each file row; they take up space but are not nodes.
    std::int32_t row_lead;
    std::uint64_t record_bytes;

    // Must hold before fits or at is used, and before anything is divided by columns: a negative
    // offset or lead would turn into a huge unsigned number.
    bool usable() const { return data_offset >= 0 && row_lead >= 0 && columns != 0 && record_bytes != 0; }
    std::uint64_t row_records() const { return std::uint64_t(columns) + std::uint64_t(row_lead); }

    // The node of file row r and file column c is r x (columns + lead) +
    // lead + c records after the data offset; false when that record does
    // not end inside the bytes (in arithmetic that cannot overflow).
    bool fits(std::uint64_t row, std::uint64_t column) const {
        // Computes the end of the record, hence the + 1. With 3 columns, lead 1, offset 16 and
        // 4-byte records, row 1 and column 2 give 1 x 4 + 1 + 2 + 1 = 8 records, 32 bytes, and an
        // end at byte 48.
        std::uint64_t record = 0, end = 0;
        return !(__builtin_mul_overflow(row, row_records(), &record) ||
                 __builtin_add_overflow(record, std::uint64_t(row_lead) + column + 1, &record) ||
                 __builtin_mul_overflow(record, record_bytes, &end) ||
                 __builtin_add_overflow(end, std::uint64_t(data_offset), &end) || end > bytes.size());
    }
    // Does no check of its own; the caller must have had fits accept this node or one with a row
    // and column at least as large.
    const std::uint8_t* at(std::uint64_t row, std::uint64_t column) const {
        return bytes.data() + data_offset + (row * row_records() + std::uint64_t(row_lead) + column) * record_bytes;
    }
};

}  // namespace

// Decodes one two-value record. The raw values are kept before scaling, also for a null node, and
// this happens even in const readers because the two fields are mutable.
template <class V, class R>
void grid_data_loader<V, R>::pair_at(const std::uint8_t* at, double& x, double& y) const {
    double first = 0.0, second = 0.0;
    codec<V>::pair(at, byte_order == -1, first, second);
    last_first_ = first;
    last_second_ = second;
    // The test is on raw values, before any factor. It needs a tolerance because a float32 cannot
    // hold a value such as -88.8888 exactly and reads back a few millionths off. One null
    // component makes the whole node null, and the null value is handed out unscaled so that
    // callers can still recognise it.
    if (null_active &&
        (std::fabs(first - null_value) <= kNullTolerance || std::fabs(second - null_value) <= kNullTolerance)) {
        x = y = null_value;
        return;
    }
    x = first * data_factor[0];
    y = second * data_factor[1];
}

// The single-value counterpart of pair_at: it uses the first factor only and leaves the second raw
// value from an earlier call as it was.
template <class V, class R>
double grid_data_loader<V, R>::value_at(const std::uint8_t* at) const {
    const double raw = codec<V>::value(at, byte_order == -1);
    last_first_ = raw;
    if (null_active && std::fabs(raw - null_value) <= kNullTolerance) return null_value;
    return raw * data_factor[0];
}

// Offsets grow with the node number, so the last node of the run bounds them all. With 10 columns,
// start 8 and count 5 the last node is 12, which is row 1, column 2. usable() comes before the
// division because it rules out zero columns.
template <class V, class R>
bool grid_data_loader<V, R>::run_fits(std::uint64_t record_bytes, std::uint64_t start, std::uint64_t count) const {
    const layout g{buffer, columns, data_offset, row_lead, record_bytes};
    std::uint64_t last = 0;
    return count == 0 || (g.usable() && !__builtin_add_overflow(start, count - 1, &last) &&
                          g.fits(last / columns, last % columns));
}

template <class V, class R>
bool grid_data_loader<V, R>::block_fits(std::uint64_t record_bytes, std::int64_t c_first, std::int64_t c_end,
                                        std::int64_t r_first, std::int64_t r_end) const {
    const layout g{buffer, columns, data_offset, row_lead, record_bytes};
    walk c, r;
    if (!make_walk(c_first, c_end, columns, c) || !make_walk(r_first, r_end, rows, r)) return false;
    // The rows and columns walked lie in the grid, so the largest of both
    // bounds every record.
    return c.count == 0 || r.count == 0 || (g.usable() && g.fits(std::uint64_t(r.last), std::uint64_t(c.last)));
}

// Visits count nodes in file order, going on from row to row, and gives the sink the output index
// and the record's address. Nothing is visited when the run does not fit.
template <class V, class R>
template <class Sink>
bool grid_data_loader<V, R>::run(std::uint64_t record_bytes, std::uint64_t start, std::uint64_t count,
                                 const Sink& sink) const {
    if (!run_fits(record_bytes, start, count)) return false;
    if (count == 0) return true;
    const layout g{buffer, columns, data_offset, row_lead, record_bytes};
    std::uint64_t column = start % columns;
    const std::uint8_t* at = g.at(start / columns, column);
    for (std::uint64_t i = 0; i < count; ++i) {
        sink(i, at);
        at += record_bytes;
        // The pointer has to jump the lead of the next row as well. With 3 columns and lead 1 the
        // nodes of row 0 are records 1 to 3 and row 1 starts at record 5; without the jump record
        // 4 would be decoded as a node.
        if (++column == columns) {
            column = 0;
            at += std::uint64_t(row_lead) * record_bytes;
        }
    }
    return true;
}

// Visits a rectangle in the order its bounds imply, columns within rows, with the output index
// counting up throughout. On a grid of 3 columns and 2 rows, columns 2 to -1 and rows 1 to -1 give
// output 0 the node at column 2, row 1, and output 5 the node at column 0, row 0.
template <class V, class R>
template <class Sink>
bool grid_data_loader<V, R>::block(std::uint64_t record_bytes, std::int64_t c_first, std::int64_t c_end,
                                   std::int64_t r_first, std::int64_t r_end, const Sink& sink) const {
    if (!block_fits(record_bytes, c_first, c_end, r_first, r_end)) return false;
    const layout g{buffer, columns, data_offset, row_lead, record_bytes};
    walk c, r;
    // The results can be ignored: block_fits has accepted the same ranges.
    make_walk(c_first, c_end, columns, c);
    make_walk(r_first, r_end, rows, r);
    if (c.count == 0 || r.count == 0) return true;
    // The record size is made signed first, so that a walk to lower columns gives a negative step.
    const std::int64_t column_step = c.step * std::int64_t(record_bytes);
    std::uint64_t i = 0;
    for (std::uint64_t j = 0; j < r.count; ++j) {
        const std::uint8_t* at = g.at(std::uint64_t(r.first + r.step * std::int64_t(j)), std::uint64_t(c.first));
        for (std::uint64_t k = 0; k < c.count; ++k, at += column_step) sink(i++, at);
    }
    return true;
}

template <class V, class R>
bool grid_data_loader<V, R>::read_pair_run(std::uint32_t start, std::uint32_t count, pairs& out) const {
    // Checked before the resize, so that a refused run leaves the output alone and an absurd count
    // allocates nothing.
    if (!run_fits(sizeof(R), start, count)) return false;
    out.resize(count);
    return run(sizeof(R), start, count,
               [&](std::uint64_t i, const std::uint8_t* at) { pair_at(at, out[i].first, out[i].second); });
}

template <class V, class R>
bool grid_data_loader<V, R>::read_pair_block(std::int32_t c_first, std::int32_t c_end, std::int32_t r_first,
                                             std::int32_t r_end, pairs& out) const {
    if (!block_fits(sizeof(R), c_first, c_end, r_first, r_end)) return false;
    // The ranges are known to be valid here, so 0 can only mean an empty block.
    out.resize(block_nodes(c_first, c_end, r_first, r_end, columns, rows));
    return block(sizeof(R), c_first, c_end, r_first, r_end,
                 [&](std::uint64_t i, const std::uint8_t* at) { pair_at(at, out[i].first, out[i].second); });
}

template <class V, class R>
bool grid_data_loader<V, R>::read_split_run(std::uint32_t start, std::uint32_t count, std::vector<double>& xs,
                                            std::vector<double>& ys) const {
    // The split and value readers do not size their outputs; the caller does, and elements beyond
    // the count keep their contents.
    if (xs.size() < count || ys.size() < count) return false;
    return run(sizeof(R), start, count, [&](std::uint64_t i, const std::uint8_t* at) { pair_at(at, xs[i], ys[i]); });
}

template <class V, class R>
bool grid_data_loader<V, R>::read_split_block(std::int32_t c_first, std::int32_t c_end, std::int32_t r_first,
                                              std::int32_t r_end, std::vector<double>& xs,
                                              std::vector<double>& ys) const {
    // A range outside the grid gives 0 and passes the size test, and is then refused by block.
    const std::uint64_t nodes = block_nodes(c_first, c_end, r_first, r_end, columns, rows);
    if (xs.size() < nodes || ys.size() < nodes) return false;
    return block(sizeof(R), c_first, c_end, r_first, r_end,
                 [&](std::uint64_t i, const std::uint8_t* at) { pair_at(at, xs[i], ys[i]); });
}

template <class V, class R>
bool grid_data_loader<V, R>::read_value_run(std::uint32_t start, std::uint32_t count,
                                            std::vector<double>& values) const {
    if (values.size() < count) return false;
    // Value readers step by the size of one value, not of a pair, so the same bytes must have been
    // loaded as a grid of one value a node.
    return run(sizeof(V), start, count, [&](std::uint64_t i, const std::uint8_t* at) { values[i] = value_at(at); });
}

template <class V, class R>
bool grid_data_loader<V, R>::read_value_block(std::int32_t c_first, std::int32_t c_end, std::int32_t r_first,
                                              std::int32_t r_end, std::vector<double>& values) const {
    if (values.size() < block_nodes(c_first, c_end, r_first, r_end, columns, rows)) return false;
    return block(sizeof(V), c_first, c_end, r_first, r_end,
                 [&](std::uint64_t i, const std::uint8_t* at) { values[i] = value_at(at); });
}

// Reads the file, checks that it holds every node of the grid before the
// outputs are sized, decodes, and keeps the whole grid as the loaded
// window. A missing or short file goes to report_missing_file.
template <class V, class R>
template <class Fill>
bool grid_data_loader<V, R>::read_whole(std::uint64_t record_bytes, const Fill& fill) {
    // Cleared first so that no failure on the way leaves an earlier load looking valid.
    loaded = false;
    try {
        // Zero means an empty file; a missing or unreadable one throws and ends in the handler
        // below.
        if (read_file(file_name(), buffer) == 0) {
            buffer = std::vector<std::uint8_t>();
            return false;
        }
        file_size = buffer.size();
        const layout g{buffer, columns, data_offset, row_lead, record_bytes};
        // Rows and columns are tested for zero before 1 is subtracted, which would wrap around.
        // The last node of the grid bounds all the others, and a short file joins the missing ones
        // by way of the throw.
        if (rows == 0 || !g.usable() || !g.fits(rows - 1, columns - 1)) throw Orv::file_read_error(file_name());
        const std::int64_t c = columns, r = rows;
        // An axis stored in descending order is walked backwards, so the output ascends on both
        // axes: 4 rows stored from the top are read as 3, 2, 1, 0 with the end at -1. When both
        // axes already ascend, fill may use the simpler run.
        const std::array<std::int64_t, 4> ranges{x_ascending() ? 0 : c - 1, x_ascending() ? c : -1,
                                                 y_ascending() ? 0 : r - 1, y_ascending() ? r : -1};
        loaded = fill(std::uint64_t(columns) * rows, x_ascending() && y_ascending(), ranges);
    } catch (...) {
        // The whole file's bytes are not kept: the grid is read whole once.
        buffer = std::vector<std::uint8_t>();
        // Failures of any kind arrive here, a failed allocation in fill included. loaded is still
        // false, because fill did not return.
        report_missing_file(file_name());
        return loaded;
    }
    buffer = std::vector<std::uint8_t>();
    window_first_column = 0;
    window_first_row = 0;
    window_columns = columns;
    window_rows = rows;
    loaded_x_limits = x_limits;
    loaded_y_limits = y_limits;
    return loaded;
}

template <class V, class R>
bool grid_data_loader<V, R>::read_all_pairs(pairs& out) {
    return read_whole(sizeof(R), [&](std::uint64_t nodes, bool as_run, const std::array<std::int64_t, 4>& b) {
        out.resize(nodes);
        const auto sink = [&](std::uint64_t i, const std::uint8_t* at) { pair_at(at, out[i].first, out[i].second); };
        // The four bounds are column first and end, then row first and end. The outputs are
        // resized only inside this callback, after read_whole has found the file long enough.
        const bool ok = as_run ? run(sizeof(R), 0, nodes, sink) : block(sizeof(R), b[0], b[1], b[2], b[3], sink);
        return ok && out.size() == std::uint64_t(columns) * rows;
    });
}

template <class V, class R>
bool grid_data_loader<V, R>::read_all_split(std::vector<double>& xs, std::vector<double>& ys) {
    return read_whole(sizeof(R), [&](std::uint64_t nodes, bool as_run, const std::array<std::int64_t, 4>& b) {
        xs.resize(nodes);
        ys.resize(nodes);
        const auto sink = [&](std::uint64_t i, const std::uint8_t* at) { pair_at(at, xs[i], ys[i]); };
        return as_run ? run(sizeof(R), 0, nodes, sink) : block(sizeof(R), b[0], b[1], b[2], b[3], sink);
    });
}

template <class V, class R>
bool grid_data_loader<V, R>::read_all_values(std::vector<double>& values) {
    return read_whole(sizeof(V), [&](std::uint64_t nodes, bool as_run, const std::array<std::int64_t, 4>& b) {
        values.resize(nodes);
        const auto sink = [&](std::uint64_t i, const std::uint8_t* at) { values[i] = value_at(at); };
        return as_run ? run(sizeof(V), 0, nodes, sink) : block(sizeof(V), b[0], b[1], b[2], b[3], sink);
    });
}

template <class V, class R>
bool grid_data_loader<V, R>::read_split_around(std::int32_t column, std::int32_t row, std::vector<double>& xs,
                                               std::vector<double>& ys) {
    std::uint32_t n = 0;
    // load_window also sets n, the side of the square window.
    if (!load_window(column, row, n, sizeof(R))) return false;
    const std::uint64_t nodes = std::uint64_t(n) * n;
    xs.resize(nodes);
    ys.resize(nodes);
    // The window's records lie packed from the start of the buffer, so no data offset or row lead
    // applies here.
    for (std::uint64_t i = 0; i < nodes; ++i) pair_at(buffer.data() + i * sizeof(R), xs[i], ys[i]);
    loaded = true;
    // Unlike read_whole this keeps the capacity, which the next window can use again.
    buffer.clear();
    return true;
}

template <class V, class R>
bool grid_data_loader<V, R>::read_values_around(std::int32_t column, std::int32_t row, std::vector<double>& values) {
    loaded = false;
    std::uint32_t n = 0;
    if (!load_window(column, row, n, sizeof(V))) return false;
    const std::uint64_t nodes = std::uint64_t(n) * n;
    values.resize(nodes);
    for (std::uint64_t i = 0; i < nodes; ++i) values[i] = value_at(buffer.data() + i * sizeof(V));
    loaded = true;
    buffer.clear();
    return true;
}

template <class V, class R>
bool grid_data_loader<V, R>::read_split_around(const double point[2], std::vector<double>& xs,
                                               std::vector<double>& ys) {
    std::int32_t column = 0, row = 0;
    // The point is first turned into a node; if that fails, no window is read and the outputs stay
    // untouched.
    return compute({point[0], point[1], 0.0}, column, row) && read_split_around(column, row, xs, ys);
}

template <class V, class R>
bool grid_data_loader<V, R>::read_values_around(const double point[2], std::vector<double>& values) {
    // Cleared here too, because compute can fail before the overload that takes a node is reached.
    loaded = false;
    std::int32_t column = 0, row = 0;
    return compute({point[0], point[1], 0.0}, column, row) && read_values_around(column, row, values);
}

// The template bodies exist only in this source, so each record type needs its line here and the
// matching extern declaration in the header; a new type without one fails to link.
template class grid_data_loader<float, data_record_2d<float>>;
template class grid_data_loader<std::int32_t, data_record_2d<std::int32_t>>;
template class grid_data_loader<ntv2_record_1d, ntv2_record_2d>;

}  // namespace Orv::geo2
