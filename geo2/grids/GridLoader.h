#pragma once
// The base of the model file readers and of the grid file readers, with the
// registry of loader prototypes by format name. A grid loader holds what
// every grid file shares: the input stream, the units and no-data value its
// user chose, the geometry, and either the whole grid or a moving window of
// it (the cell cache) with the window's bookkeeping. The node records are
// decoded by grid_data_loader (GridDataLoader.h), the headers by the format
// classes.

#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "geo2/items/DatumEllipsoid.h"
#include "geo2/operations/Vertex.h"

namespace Orv::geo2 {

class loader {
public:
    // Reads the quiet-fail switch from the settings.
    loader();
    loader(const loader&) = default;
    loader& operator=(const loader&) = default;
    virtual ~loader();

    // Forgets the file: no name, not loaded, present, byte order 0.
    virtual void reset();
    virtual void register_prototype() const = 0;
    // A new loader of the same class, copied from this one (the registry's
    // copy of a prototype).
    virtual std::unique_ptr<loader> clone_loader() const = 0;
    // Finds the file in the data folders and stores its path; a file that
    // is not found is reported (report_missing_file) and its name kept.
    virtual void set_file_name(const std::string& name);
    virtual const std::string& file_name() const { return file_name_; }

    // Throws file_not_found unless quiet fail is on; the caller then
    // reports the failure.
    void report_missing_file(const std::string& name) const;
    // The path set_file_name would store, with the same presence check and
    // report, not stored.
    std::string resolve_file_name(const std::string& name);

    // Process-wide; non-zero: a missing file raises no exception. Every
    // loader constructed sets it again from the setting "loader_quiet_fail".
    static void set_quiet_fail(int quiet);
    static int quiet_fail();

    bool loaded = false;        // data of the current file were delivered
    bool file_present = true;   // false once the file was found missing
    std::int32_t byte_order = 0;  // 0 little-endian, -1 big-endian (swapped when decoded)

protected:
    void store_file_name(const std::string& path) { file_name_ = path; }

private:
    std::string file_name_;
};

// Extent of a grid along one axis.
struct grid_limits {
    double min = 0.0;   // coordinate of the first node
    double max = 0.0;   // of the last node
    double step = 0.0;  // node spacing
    double tolerance = 0.0;  // fraction of a step a coordinate may lie outside
};

// What a grid loader copies from another: everything but the stream and
// the buffer (grid_loader's copy rules adjust loaded, presence and window).
struct grid_loader_state {
    // Filled by NTv2 headers only; otherwise unnamed with axes of -1.
    datum_ellipsoid source_ellipsoid{-1};
    datum_ellipsoid target_ellipsoid{-1};
    bool header_read = false;
    std::string grid_name;    // of the current sub-grid
    std::string parent_name;  // empty for a top grid
    // 0x200: positions in degrees; the low four bits: the position mask
    // (0x0F a position grid, a height grid has none of them).
    std::uint16_t unit_flags = 0;
    std::array<double, 3> factor{1.0, 1.0, 1.0};  // of the stored values
    double null_value = 0.0;  // no-data value in stored units
    bool null_active = false;
    std::array<double, 3> data_factor{1.0, 1.0, 1.0};  // applied to decoded values
    grid_limits value_limits{0.0, 0.0, 0.0, 0.0};
    grid_limits x_limits;
    grid_limits y_limits;
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;
    std::int32_t memory_budget = 0;  // bytes a grid read whole may take
    std::int32_t grid_count = 0;
    std::int32_t data_offset = 0;  // bytes before the first node record
    std::int32_t row_lead = 0;     // values before the first node of every file row
    bool windowed = false;
    grid_limits loaded_x_limits;
    grid_limits loaded_y_limits;
    std::int32_t half_edge = 0;
    std::uint32_t window_capacity = 0;
    std::uint32_t window_first_column = 0;
    std::uint32_t window_first_row = 0;
    std::uint32_t window_columns = 0;
    std::uint32_t window_rows = 0;
    std::int32_t margin = 0;  // nodes a request keeps from the window's inner edges
    std::uint64_t file_size = 0;  // bytes of the file, as last measured
};

class grid_loader : public loader, public grid_loader_state {
public:
    using pairs = std::vector<std::pair<double, double>>;

    grid_loader();
    // Copies all but the stream (closed), the buffer (empty), loaded, file
    // presence and the window; the window's size is set from the settings.
    grid_loader(const grid_loader& other);
    grid_loader& operator=(const grid_loader& other);
    ~grid_loader() override;

    // Back to an unread grid of no file; units, null value, ellipsoids,
    // names, grid count, the header-read mark and the window position stay.
    void reset() override;
    // A new path closes the stream and clears loaded; nothing else changes.
    void set_file_name(const std::string& name) override;
    virtual std::unique_ptr<grid_loader> clone() const = 0;
    std::unique_ptr<loader> clone_loader() const final { return clone(); }

    void set_units(std::uint16_t flags, const double factors[3], const double& null);
    void set_unit_factor(std::uint16_t flags, const double& factor, const double& null);
    virtual void apply_units();
    virtual void select_grid(std::uint32_t index) {}
    // The window's half side in nodes, capped by the memory budget and never
    // below 2.
    virtual void set_cell_edge(std::int32_t half_edge);
    // The memory budget, margin and window edge of the geodetic settings as
    // they stand now (a copy keeps those of its original).
    void take_settings();
    virtual void to_loaded_index(std::uint32_t& column, std::uint32_t& row) const;
    virtual bool is_loaded_at(std::uint32_t column, std::uint32_t row) const;

    // Bytes of one stored value.
    virtual std::int32_t value_size() const = 0;
    // The record readers (grid_data_loader). Runs and blocks read the whole
    // file held in the buffer and refuse (false) what it does not hold; a
    // block runs from the first to the end index (excluded), downwards when
    // first > end. Runs and blocks of split and single values fill
    // caller-sized outputs from their first element.
    virtual bool read_pair_run(std::uint32_t start, std::uint32_t count, pairs& out) const = 0;
    virtual bool read_pair_block(std::int32_t c_first, std::int32_t c_end, std::int32_t r_first,
                                 std::int32_t r_end, pairs& out) const = 0;
    virtual bool read_split_run(std::uint32_t start, std::uint32_t count, std::vector<double>& xs,
                                std::vector<double>& ys) const = 0;
    virtual bool read_split_block(std::int32_t c_first, std::int32_t c_end, std::int32_t r_first,
                                  std::int32_t r_end, std::vector<double>& xs, std::vector<double>& ys) const = 0;
    virtual bool read_value_run(std::uint32_t start, std::uint32_t count, std::vector<double>& values) const = 0;
    virtual bool read_value_block(std::int32_t c_first, std::int32_t c_end, std::int32_t r_first,
                                  std::int32_t r_end, std::vector<double>& values) const = 0;
    // The whole grid, ascending x within ascending y.
    virtual bool read_all_pairs(pairs& out) = 0;
    virtual bool read_all_split(std::vector<double>& xs, std::vector<double>& ys) = 0;
    virtual bool read_all_values(std::vector<double>& values) = 0;
    // The window around the node nearest to the point, or around a node.
    virtual bool read_split_around(const double point[2], std::vector<double>& xs, std::vector<double>& ys) = 0;
    virtual bool read_split_around(std::int32_t column, std::int32_t row, std::vector<double>& xs,
                                   std::vector<double>& ys) = 0;
    virtual bool read_values_around(const double point[2], std::vector<double>& values) = 0;
    virtual bool read_values_around(std::int32_t column, std::int32_t row, std::vector<double>& values) = 0;

    // File columns run with increasing x; file rows with increasing y.
    virtual bool x_ascending() const = 0;
    virtual bool y_ascending() const = 0;
    virtual bool read_header() = 0;
    // Radians per stored unit when the positions are in degrees: kind 1
    // degrees, kind 2 arc-seconds. The data factor needs a position bit too.
    virtual double data_unit_factor(std::int32_t kind) const;
    virtual double header_unit_factor(std::int32_t kind) const;

    bool open_file();
    bool reopen_if_needed(const std::string& name);
    void close_file();
    bool is_open() const { return stream_.is_open(); }

    // read_header, then update_size; false when either refuses.
    bool read_header_and_size();
    bool read_header_and_size(std::int32_t node_bytes);
    // Counts and the choice of window from the limits, for node_bytes bytes
    // a node. A geometry that gives no grid, or whose nodes end beyond the
    // file, is refused: false, and the header counts as unread.
    bool update_size();
    bool update_size(std::int32_t node_bytes);

    // The nearest node, halves away from zero; -1 for a coordinate that has
    // no node index in the int range (compute tells the two apart).
    std::int32_t column_index(double x) const;
    std::int32_t row_index(double y) const;
    // Both indices; false (and -1, -1) when either has none.
    bool compute(const vertex<double>& p, std::int32_t& column, std::int32_t& row) const;

    // Reads the window of n x n records of record_bytes around the node into
    // the buffer, row by row in ascending y, each in ascending x. False when
    // the file cannot be opened or read (after report_missing_file), or the
    // grid has no nodes.
    bool load_window(std::int32_t column, std::int32_t row, std::uint32_t& n, std::int32_t record_bytes);
    // Sizes the buffer for the largest window of such records.
    void reserve_window(std::int32_t record_bytes);
    // First column, end column, first row, end row in file order.
    std::array<std::int32_t, 4> file_order_ranges() const;

    // The nodes of one axis: finite limits in order, a positive step, at
    // least 2 nodes and no more than 2^32 - 1.
    static bool axis_nodes(const grid_limits& limits, std::uint64_t& nodes);

    // Registers the prototype unless a grid loader of the name exists;
    // false when one does.
    static bool register_if_absent(const std::string& format, const grid_loader& prototype);

    // Opens the path, measures it (file_size) and reads up to n bytes from
    // its start; true when the file holds n bytes. file_open_error when it
    // cannot be opened, file_read_error when the read fails.
    bool read_file_head(const std::string& path, std::vector<std::uint8_t>& bytes, std::uint32_t n);

    std::vector<std::uint8_t> buffer;

protected:
    // The header protocol of the single-grid formats: once read, the mark
    // answers. Otherwise reads header_bytes bytes, lets `take` test and take
    // the fields (false refuses the header), checks the geometry they give,
    // and sets the grid count to 1. Errors go to report_missing_file.
    bool read_single_header(std::uint32_t header_bytes,
                            const std::function<bool(const std::vector<std::uint8_t>&)>& take);
    // Limits and steps that give a grid of at least 2 x 2 nodes; the counts.
    bool grid_counts(std::uint64_t& columns, std::uint64_t& rows) const;
    std::ifstream& stream() { return stream_; }

private:
    std::ifstream stream_;
};

// The prototypes of the grid formats and of the other model files, by
// format name (compared exactly). One registry at a time, created on first
// use with the built-in formats; a prototype is cloned for every use.
class grid_loader_registry {
public:
    static grid_loader_registry& instance();
    // Destroys the registry and its prototypes; the next instance() builds
    // a fresh one.
    static void release();
    // Empties both maps and registers the built-in grid formats.
    static void register_builtin();
    // A clone of the prototype under the name, replacing what was there.
    static void add_grid_loader(const std::string& name, const grid_loader& prototype);
    static void add_model_loader(const std::string& name, const loader& prototype);
    // The stored prototype, or null.
    static const grid_loader* find_grid_loader(const std::string& name);
    // A clone of the prototype under the name on the settings of now, or
    // null: a prototype keeps the budget of the settings of its making.
    static std::unique_ptr<grid_loader> make_grid_loader(const std::string& name);
    static const loader* find_model_loader(const std::string& name);
    // A name in either map.
    static bool contains(const std::string& name);
    static void clear();

private:
    grid_loader_registry() = default;
    std::unordered_map<std::string, std::unique_ptr<grid_loader>> grids_;
    std::unordered_map<std::string, std::unique_ptr<loader>> models_;
};

}  // namespace Orv::geo2
