/*
 * Locates, opens and measures grid files, turns header limits into node counts, and reads square
 * windows of raw node records around a requested node. A format class first fills the limits, data
 * offset and row lead in read_header; update_size then derives the counts and decides whether the
 * grid is windowed, and load_window relies on both. Grid indices grow with x and y, whatever order
 * the file uses, and load_window translates between the two. The registry keeps prototypes by
 * format name and makes working loaders by cloning them.
 */
#include "geo2/grids/GridLoader.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

#include "foundation/files/FileHelpers.h"
#include "foundation/files/PathHelpers.h"
#include "geo2/grids/GeoError.h"
#include "geo2/grids/GridFile.h"
#include "geo2/grids/GridFormats.h"
#include "geo2/grids/GridSettings.h"
#include "geo2/grids/Ntv2Loader.h"

namespace Orv::geo2 {

namespace {

constexpr double kEpsilon = 2.220446049250313e-16;
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kRadiansPerArcSecond = 4.84813681109536e-06;
// Below this half side a window leaves no node to interpolate between
// beside the one asked for.
constexpr std::int64_t kMinHalfEdge = 2;
// Far beyond any budget, so that the window's bytes cannot overflow.
constexpr std::int64_t kMaxHalfEdge = 1 << 20;

std::atomic<int> g_quiet_fail{1};
std::unique_ptr<grid_loader_registry> g_registry;

// round(v) half away from zero, when it fits the int range.
bool node_index(double v, std::int32_t& index) {
    // The range test is written negated so that NaN, which fails both comparisons, is refused as
    // well; converting such a value to an integer would be undefined.
    const double r = std::round(v);
    if (!(r >= std::numeric_limits<std::int32_t>::min() && r <= std::numeric_limits<std::int32_t>::max())) {
        index = -1;
        return false;
    }
    index = static_cast<std::int32_t>(r);
    return true;
}

// The first of the n nodes nearest to `node` that lie in [0, count).
std::uint32_t window_start(std::int64_t node, std::uint32_t n, std::uint32_t count) {
    // With n = 21 and count = 100, node 50 gives 40, node 3 gives 0 instead of -7, and node 98
    // gives 79 instead of 88, so the window keeps its full size at the grid's edges. n must not
    // exceed count, or the bounds of the clamp would cross.
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(node - n / 2, 0, std::int64_t(count) - n));
}

grid_limits window_limits(const grid_limits& grid, std::uint32_t first, std::uint32_t n) {
    grid_limits w = grid;
    // A grid starting at 10 with step 0.5, cut at first = 4 and n = 5, gives 12 to 14: the maximum
    // is the coordinate of the last node, not one step beyond it.
    w.min = grid.min + first * grid.step;
    w.max = grid.min + (first + n - 1.0) * grid.step;
    return w;
}

// The step of 0 makes axis_nodes refuse these limits until a header has filled them.
grid_limits fresh_limits() { return {0.0, 0.0, 0.0, boundary_tolerance_fraction}; }

std::int32_t window_setting() { return grid_dynamic_cell_edge_setting.read(); }

}  // namespace

// ---- loader ----------------------------------------------------------------

loader::loader() { g_quiet_fail.store(loader_quiet_fail_setting.read()); }

loader::~loader() = default;

void loader::reset() {
    file_name_.clear();
    loaded = false;
    file_present = true;
    byte_order = 0;
}

void loader::report_missing_file(const std::string& name) const {
    if (g_quiet_fail.load() == 0) throw file_not_found(name);
}

void loader::set_quiet_fail(int quiet) { g_quiet_fail.store(quiet); }
int loader::quiet_fail() { return g_quiet_fail.load(); }

std::string loader::resolve_file_name(const std::string& name) {
    const std::string folder = settings::locate_any(name);
    // Once a folder is found, any directory part of the given name is dropped; otherwise the name
    // is tried as it stands.
    std::string path = folder.empty() ? name : settings::join(folder, ExtractFileName(name));
    if (!path_exists(path)) {
        // Cleared before the report, so the flag is right even when the report throws. Finding a
        // file does not set it again; reset does.
        file_present = false;
        report_missing_file(path);
    }
    return path;
}

void loader::set_file_name(const std::string& name) {
    const std::string path = resolve_file_name(name);
    if (path != file_name_) file_name_ = path;
}

// ---- grid_loader: life --------------------------------------------------------

grid_loader::grid_loader() {
    x_limits = y_limits = loaded_x_limits = loaded_y_limits = fresh_limits();
    take_settings();
}

void grid_loader::take_settings() {
    // Multiplied in 64 bits, then capped: a setting of 4096 MB would be 4294967296 bytes and
    // becomes 2147483647.
    const std::int64_t budget = std::int64_t(geoid_max_size_mb_setting.read()) * 1048576;
    memory_budget = static_cast<std::int32_t>(std::clamp<std::int64_t>(budget, 0, std::numeric_limits<std::int32_t>::max()));
    margin = std::max(grid_min_loaded_buffer_setting.read(), 0);
    // Comes last because the window is capped by the memory budget set above.
    set_cell_edge(window_setting());
}

// The header mark, limits and counts come along with the state, so a copy of a loader whose header
// was read does not read it again. A window of zero columns makes is_loaded_at answer false for
// every node until data are loaded.
grid_loader::grid_loader(const grid_loader& other) : loader(other), grid_loader_state(other) {
    loaded = false;
    file_present = true;
    window_first_column = window_first_row = window_columns = window_rows = 0;
    set_cell_edge(window_setting());
}

grid_loader& grid_loader::operator=(const grid_loader& other) {
    if (this == &other) return *this;
    reset();
    const std::array<std::uint32_t, 4> window{window_first_column, window_first_row, window_columns, window_rows};
    grid_loader_state::operator=(other);
    window_first_column = window[0];
    window_first_row = window[1];
    window_columns = window[2];
    window_rows = window[3];
    set_cell_edge(window_setting());
    // The other's name is a path resolved already: taken as it is, since a
    // second resolution can only lose it (a format that searches its own
    // folders would not find a full path there).
    store_file_name(other.file_name());
    loaded = other.loaded;
    file_present = other.file_present;
    byte_order = other.byte_order;
    return *this;
}

grid_loader::~grid_loader() = default;

void grid_loader::reset() {
    close_file();
    loaded = false;
    x_limits = y_limits = loaded_x_limits = loaded_y_limits = fresh_limits();
    columns = rows = 0;
    windowed = false;
    data_offset = 0;
    row_lead = 0;
    set_cell_edge(window_setting());
    // Clearing a vector keeps its capacity, so the space just reserved by set_cell_edge remains.
    buffer.clear();
    loader::reset();
}

void grid_loader::set_file_name(const std::string& name) {
    const std::string path = resolve_file_name(name);
    // Naming the current file again keeps the open stream and the loaded data.
    if (path == file_name()) return;
    close_file();
    loaded = false;
    store_file_name(path);
}

// ---- units --------------------------------------------------------------------

void grid_loader::set_units(std::uint16_t flags, const double factors[3], const double& null) {
    unit_flags = flags;
    // The sum of squares is compared, so an all-zero triple leaves the earlier factors in force.
    // So does a single factor of 1e-8, whose square 1e-16 lies below the threshold, though
    // set_unit_factor would accept that value.
    if (factors[0] * factors[0] + factors[1] * factors[1] + factors[2] * factors[2] > kEpsilon) {
        factor = {factors[0], factors[1], factors[2]};
    }
    null_value = null;
    apply_units();
}

void grid_loader::set_unit_factor(std::uint16_t flags, const double& f, const double& null) {
    unit_flags = flags;
    // The third factor is left as it was.
    if (std::fabs(f) > kEpsilon) factor[0] = factor[1] = f;
    null_value = null;
    apply_units();
}

void grid_loader::apply_units() {
    // A null value of zero means that none is set, so stored zeros remain ordinary data.
    null_active = std::fabs(null_value) > kEpsilon;
    // Only the first two components are turned from degrees to radians; the third keeps its plain
    // factor. Both null_value and unit_flags must be set before this runs.
    const double k = data_unit_factor(1);
    data_factor = {factor[0] * k, factor[1] * k, factor[2]};
}

namespace {

double radians_per_unit(std::int32_t kind) {
    return kind == 1 ? kRadiansPerDegree : kind == 2 ? kRadiansPerArcSecond : 1.0;
}

}  // namespace

double grid_loader::data_unit_factor(std::int32_t kind) const {
    // Flags 0x20F convert the stored values, while 0x200 alone leaves them as they are and
    // converts only header coordinates, as for a height grid on positions in degrees.
    return (unit_flags & 0x200) != 0 && (unit_flags & 0x0F) != 0 ? radians_per_unit(kind) : 1.0;
}

double grid_loader::header_unit_factor(std::int32_t kind) const {
    return (unit_flags & 0x200) != 0 ? radians_per_unit(kind) : 1.0;
}

// ---- the window's size and bookkeeping -------------------------------------------

void grid_loader::set_cell_edge(std::int32_t h) {
    const auto window_bytes = [](std::int64_t half) { return (2 * half + 1) * (2 * half + 1) * 8; };
    std::int64_t half = std::clamp<std::int64_t>(h, 0, kMaxHalfEdge);
    if (window_bytes(half) > memory_budget) {
        // The largest window of 8-byte nodes within the budget.
        half = static_cast<std::int64_t>((std::sqrt(memory_budget * 0.125) - 1.0) / 2.0);
        while (half > 0 && window_bytes(half) > memory_budget) --half;
    }
    half = std::max(half, kMinHalfEdge);
    half_edge = static_cast<std::int32_t>(half);
    window_capacity = static_cast<std::uint32_t>(window_bytes(half));
    buffer.reserve(window_capacity);
}

void grid_loader::to_loaded_index(std::uint32_t& column, std::uint32_t& row) const {
    // Subtracting the smaller of the two keeps the unsigned index from wrapping: with a window
    // starting at 40, column 45 becomes 5 and column 30 becomes 0. An index outside the window is
    // therefore not detected here; is_loaded_at tells.
    column -= std::min(column, window_first_column);
    row -= std::min(row, window_first_row);
}

bool grid_loader::is_loaded_at(std::uint32_t column, std::uint32_t row) const {
    // 64 bits keep the sums with the margin from wrapping. With 100 columns, a window over columns
    // 40 to 60 and a margin of 3, columns 43 to 58 count as loaded, while 42 and 59 ask for a new
    // window although their nodes are in the buffer.
    const std::uint64_t c = column, r = row, m = std::uint64_t(std::max(margin, 0));
    const std::uint64_t c0 = window_first_column, r0 = window_first_row;
    const std::uint64_t c1 = c0 + window_columns, r1 = r0 + window_rows;
    if (c < c0 || c >= c1 || r < r0 || r >= r1) return false;
    // The margin towards the window's edges is kept along each axis unless
    // the node lies within it of the grid's last node on that axis, and on
    // the low side unless it lies within it of the grid's first.
    const bool column_kept = c + m > columns || ((c < m || c - m >= c0) && c + m <= c1);
    const bool row_kept = r + m > rows || ((r < m || r - m >= r0) && r + m <= r1);
    return column_kept && row_kept;
}

// ---- the file -----------------------------------------------------------------

bool grid_loader::open_file() {
    if (stream_.is_open()) return true;
    std::error_code ec;
    // Keeps out directories, which some platforms let a stream open. With the error code passed
    // in, a failed query counts as no file instead of throwing.
    if (!std::filesystem::is_regular_file(std::filesystem::path(file_name()), ec)) return false;
    stream_.clear();
    stream_.open(file_name(), std::ios::binary);
    if (!stream_.is_open()) return false;
    stream_.seekg(0, std::ios::end);
    const std::streamoff end = stream_.tellg();
    stream_.seekg(0, std::ios::beg);
    if (end < 0 || !stream_) {
        close_file();
        return false;
    }
    file_size = static_cast<std::uint64_t>(end);
    return true;
}

bool grid_loader::reopen_if_needed(const std::string& name) {
    // The path is a copy made before reset clears the stored name, so a caller may pass
    // file_name() itself.
    const std::string path = resolve_file_name(name);
    if (stream_.is_open() && path == file_name()) return true;
    reset();
    store_file_name(path);
    return open_file();
}

void grid_loader::close_file() {
    if (stream_.is_open()) stream_.close();
    // Drops the end-of-file or failure state of the last read, so that it does not carry over to
    // the next file.
    stream_.clear();
}

bool grid_loader::read_file_head(const std::string& path, std::vector<std::uint8_t>& bytes, std::uint32_t n) {
    file_size = read_file_start(path, bytes, n);
    return file_size >= n;
}

// ---- header and geometry --------------------------------------------------------

bool grid_loader::axis_nodes(const grid_limits& l, std::uint64_t& n) {
    if (!std::isfinite(l.min) || !std::isfinite(l.max) || !std::isfinite(l.step) || !(l.step > 0.0) ||
        l.min > l.max) {
        return false;
    }
    // One is added for the node at the far end and a half for rounding: limits 0 to 1 with step
    // 0.1 give 11 nodes, even if the quotient comes out slightly below 10.
    const double nodes = std::trunc((l.max - l.min) / l.step + 1.5);
    if (!(nodes >= 2.0 && nodes <= double(std::numeric_limits<std::uint32_t>::max()))) return false;
    n = static_cast<std::uint64_t>(nodes);
    return true;
}

bool grid_loader::grid_counts(std::uint64_t& c, std::uint64_t& r) const {
    return axis_nodes(x_limits, c) && axis_nodes(y_limits, r);
}

bool grid_loader::read_single_header(std::uint32_t header_bytes,
                                     const std::function<bool(const std::vector<std::uint8_t>&)>& take) {
    if (header_read) return true;
    try {
        // Set before take runs, so a format can still replace it there.
        data_offset = static_cast<std::int32_t>(header_bytes);
        std::vector<std::uint8_t> bytes;
        if (read_file_head(file_name(), bytes, header_bytes)) {
            header_read = true;
            std::uint64_t c = 0, r = 0;
            // The mark is withdrawn when the format refuses the fields or the limits give no grid.
            // A file shorter than the header also ends in false, without a report.
            if (!take(bytes) || !grid_counts(c, r)) header_read = false;
            grid_count = 1;
        }
    } catch (...) {
        // An exception from take lands here too, and leaves as file_not_found unless quiet fail is
        // on.
        header_read = false;
        report_missing_file(file_name());
    }
    return header_read;
}

bool grid_loader::read_header_and_size() { return read_header_and_size(value_size()); }

bool grid_loader::read_header_and_size(std::int32_t node_bytes) {
    return read_header() && update_size(node_bytes);
}

bool grid_loader::update_size() { return update_size(value_size()); }

bool grid_loader::update_size(std::int32_t node_bytes) {
    // With 100 columns, 50 rows, a lead of 1, 4 bytes a node and an offset of 404, the file must
    // hold 101 x 50 x 4 + 404 = 20604 bytes. The lead counts towards this end but not towards the
    // 20000 bytes weighed against the budget below.
    std::uint64_t c = 0, r = 0, records = 0, end = 0, bytes = 0;
    // The last node of the last file row ends (columns + lead) x rows
    // records after the data offset; it must lie in the file.
    const bool fits = node_bytes > 0 && data_offset >= 0 && row_lead >= 0 && grid_counts(c, r) &&
                      !__builtin_mul_overflow(c + std::uint64_t(row_lead), r, &records) &&
                      !__builtin_mul_overflow(records, std::uint64_t(node_bytes), &end) &&
                      !__builtin_add_overflow(end, std::uint64_t(data_offset), &end) && end <= file_size;
    if (!fits) {
        // Withdrawing the mark makes the next read_header go to the file again instead of
        // answering from a refused geometry.
        header_read = false;
        return false;
    }
    columns = static_cast<std::uint32_t>(c);
    rows = static_cast<std::uint32_t>(r);
    bytes = c * r * std::uint64_t(node_bytes);  // no larger than the file
    windowed = bytes > std::uint64_t(std::max(memory_budget, 0));
    return true;
}

std::int32_t grid_loader::column_index(double x) const {
    std::int32_t i = -1;
    node_index((x - x_limits.min) / x_limits.step, i);
    return i;
}

std::int32_t grid_loader::row_index(double y) const {
    std::int32_t i = -1;
    node_index((y - y_limits.min) / y_limits.step, i);
    return i;
}

bool grid_loader::compute(const vertex<double>& p, std::int32_t& column, std::int32_t& row) const {
    const bool c = node_index((p.x - x_limits.min) / x_limits.step, column);
    const bool r = node_index((p.y - y_limits.min) / y_limits.step, row);
    if (c && r) return true;
    column = row = -1;
    return false;
}

// ---- the window -------------------------------------------------------------------

void grid_loader::reserve_window(std::int32_t record_bytes) {
    const std::uint64_t side = 2 * std::uint64_t(std::max(half_edge, 0)) + 1;
    // The window is square, so the shorter side of the grid limits both directions.
    const std::uint64_t n = std::min<std::uint64_t>({side, columns, rows});
    if (record_bytes > 0) buffer.reserve(static_cast<std::size_t>(n * n * std::uint64_t(record_bytes)));
}

std::array<std::int32_t, 4> grid_loader::file_order_ranges() const {
    const auto c = static_cast<std::int32_t>(std::min<std::uint32_t>(columns, std::numeric_limits<std::int32_t>::max()));
    const auto r = static_cast<std::int32_t>(std::min<std::uint32_t>(rows, std::numeric_limits<std::int32_t>::max()));
    // The end index is excluded in either direction: 100 columns with increasing x and 50 rows
    // with decreasing y give 0, 100, 49, -1.
    return {x_ascending() ? 0 : c - 1, x_ascending() ? c : -1, y_ascending() ? 0 : r - 1, y_ascending() ? r : -1};
}

bool grid_loader::load_window(std::int32_t column, std::int32_t row, std::uint32_t& n, std::int32_t record_bytes) {
    n = 0;
    if (!open_file()) {
        report_missing_file(file_name());
        return false;
    }
    if (record_bytes <= 0 || columns == 0 || rows == 0 || data_offset < 0 || row_lead < 0) return false;
    const std::uint64_t side = 2 * std::uint64_t(std::max(half_edge, 0)) + 1;
    // A half side of 10 on a grid of 100 x 15 nodes gives a window of 15 x 15, not 21 x 15.
    const auto size = static_cast<std::uint32_t>(std::min<std::uint64_t>({side, columns, rows}));
    const std::uint32_t c0 = window_start(column, size, columns);
    const std::uint32_t r0 = window_start(row, size, rows);
    // File column of the run's first record.
    const std::uint64_t first_file_column = x_ascending() ? c0 : std::uint64_t(columns) - c0 - size;
    const std::uint64_t run_bytes = std::uint64_t(size) * std::uint64_t(record_bytes);
    const std::uint64_t row_records = std::uint64_t(columns) + std::uint64_t(row_lead);
    // Finds the byte at which window row k starts and refuses a run that overflows or ends beyond
    // the file. In a file of 50 rows stored from the largest y down, grid row 40 is file row 9;
    // with 100 columns, a lead of 1, a first file column of 40, 4-byte records and an offset of
    // 404, it starts at (9 x 101 + 1 + 40) x 4 + 404 = 4204.
    const auto run_start = [&](std::uint32_t k, std::uint64_t& at) {
        const std::uint64_t grid_row = std::uint64_t(r0) + k;
        const std::uint64_t file_row = y_ascending() ? grid_row : rows - 1 - grid_row;
        std::uint64_t record = 0, end = 0;
        return !(__builtin_mul_overflow(file_row, row_records, &record) ||
                 __builtin_add_overflow(record, std::uint64_t(row_lead) + first_file_column, &record) ||
                 __builtin_mul_overflow(record, std::uint64_t(record_bytes), &at) ||
                 __builtin_add_overflow(at, std::uint64_t(data_offset), &at) ||
                 __builtin_add_overflow(at, run_bytes, &end) || end > file_size);
    };
    // The runs lie in file order, so the window's outer rows bound them all:
    // a file shorter than its geometry fails before anything is allocated.
    std::uint64_t at = 0;
    if (!run_start(0, at) || !run_start(size - 1, at)) {
        report_missing_file(file_name());
        return false;
    }
    // The earlier window's bytes stay untouched up to this point, so a geometry failure above does
    // not disturb them.
    buffer.resize(static_cast<std::size_t>(run_bytes * size));
    for (std::uint32_t k = 0; k < size; ++k) {
        // Its result needs no test, since the check of both outer rows covers the rows between
        // them.
        run_start(k, at);
        std::uint8_t* out = buffer.data() + k * run_bytes;
        stream_.seekg(static_cast<std::streamoff>(at));
        stream_.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(run_bytes));
        if (!stream_) {
            // A stream left in a failed state would ignore the next seek, so later requests could
            // not read either. The buffer is emptied because it holds only part of the new window.
            stream_.clear();
            buffer.clear();
            report_missing_file(file_name());
            return false;
        }
        // A row that runs westwards in the file is turned to run eastwards.
        if (!x_ascending()) {
            // Whole records change places, so the bytes within each keep their order. With 100
            // columns and a window over columns 40 to 60, the run holds file columns 39 to 59, and
            // the first of them is grid column 60.
            for (std::uint32_t i = 0, j = size - 1; i < j; ++i, --j) {
                std::swap_ranges(out + i * record_bytes, out + (i + 1) * record_bytes, out + j * record_bytes);
            }
        }
    }
    n = size;
    // Recorded only after every row has been read, because to_loaded_index and is_loaded_at take
    // these fields as the description of the buffer.
    window_first_column = c0;
    window_first_row = r0;
    window_columns = window_rows = size;
    loaded_x_limits = window_limits(x_limits, c0, size);
    loaded_y_limits = window_limits(y_limits, r0, size);
    return true;
}

// ---- the registry -----------------------------------------------------------------

bool grid_loader::register_if_absent(const std::string& format, const grid_loader& prototype) {
    if (grid_loader_registry::find_grid_loader(format) != nullptr) return false;
    grid_loader_registry::add_grid_loader(format, prototype);
    return true;
}

grid_loader_registry& grid_loader_registry::instance() {
    if (!g_registry) {
        // Stored before the built-in formats are registered: register_builtin comes back through
        // instance(), which would recurse without end if the pointer were still null. Plain new is
        // used because make_unique cannot reach the private constructor.
        g_registry.reset(new grid_loader_registry);
        register_builtin();
    }
    return *g_registry;
}

void grid_loader_registry::release() { g_registry.reset(); }

void grid_loader_registry::register_builtin() {
    clear();
    dsbb_loader().register_prototype();
    lat_lon_loader().register_prototype();
    east_north_loader().register_prototype();
    nadcon_loader().register_prototype();
    ngs_loader().register_prototype();
    nrcan_loader().register_prototype();
    ntv2_loader().register_prototype();
    gtx_loader().register_prototype();
}

void grid_loader_registry::add_grid_loader(const std::string& name, const grid_loader& prototype) {
    instance().grids_[name] = prototype.clone();
}

void grid_loader_registry::add_model_loader(const std::string& name, const loader& prototype) {
    instance().models_[name] = prototype.clone_loader();
}

const grid_loader* grid_loader_registry::find_grid_loader(const std::string& name) {
    const auto& grids = instance().grids_;
    const auto it = grids.find(name);
    // The pointer holds until the entry is replaced or the registry is cleared or released; adding
    // other names does not move the prototype.
    return it == grids.end() ? nullptr : it->second.get();
}

std::unique_ptr<grid_loader> grid_loader_registry::make_grid_loader(const std::string& name) {
    const grid_loader* prototype = find_grid_loader(name);
    if (prototype == nullptr) return nullptr;
    std::unique_ptr<grid_loader> made = prototype->clone();
    // The clone has the budget and margin of the prototype, so they are read again here, and the
    // window is sized to the new budget.
    made->take_settings();
    return made;
}

const loader* grid_loader_registry::find_model_loader(const std::string& name) {
    const auto& models = instance().models_;
    const auto it = models.find(name);
    return it == models.end() ? nullptr : it->second.get();
}

bool grid_loader_registry::contains(const std::string& name) {
    return find_grid_loader(name) != nullptr || find_model_loader(name) != nullptr;
}

void grid_loader_registry::clear() {
    // Goes through instance(), so clearing a released registry first builds a new one with its
    // built-in formats and then empties it.
    auto& r = instance();
    r.grids_.clear();
    r.models_.clear();
}

}  // namespace Orv::geo2
