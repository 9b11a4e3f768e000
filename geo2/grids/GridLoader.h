#pragma once
// The base of the model file readers and of the grid file readers, with the
// registry of grid loader prototypes by format name. What is here is what
// the NTv2 record converters use; the header readers, record decoding and
// the cell cache come with the grid readers.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "geo2/operations/Vertex.h"

namespace Orv::geo2 {

class loader {
public:
    loader() = default;
    loader(const loader&) = default;
    loader& operator=(const loader&) = default;
    virtual ~loader() = default;

    // Registers this loader's prototype with the registry.
    virtual void register_prototype() const = 0;
    virtual void set_file_name(const std::string& name) { file_name_ = name; }
    virtual const std::string& file_name() const { return file_name_; }

    // Throws file_not_found unless quiet fail is on; the caller then
    // reports the failure.
    void report_missing_file(const std::string& name) const;

    // Process-wide; non-zero: a missing file raises no exception. On (1)
    // unless set otherwise.
    static void set_quiet_fail(int quiet);
    static int quiet_fail();

private:
    std::string file_name_;
};

// Extent of a grid along one axis.
struct grid_limits {
    double min = 0.0;   // coordinate of the first node
    double max = 0.0;   // of the last node
    double step = 0.0;  // node spacing
    double tolerance = 0.0;
};

class grid_loader : public loader {
public:
    virtual std::unique_ptr<grid_loader> clone() const = 0;
    // File columns run with increasing x, file rows with increasing y.
    virtual bool columns_ascending() const = 0;
    virtual bool rows_ascending() const = 0;

    // Reads the square window of side n = min(2k + 1, columns, rows) around
    // the node (kept inside the grid) into the buffer, n x n records of
    // record_size bytes, window row 0 first. False when the file cannot be
    // opened (after report_missing_file), or holds less than the sizes say.
    bool read_window(std::int32_t column, std::int32_t row, std::int32_t record_size, std::uint32_t& n);

    // The nearest node, halves away from zero; false (and -1, -1) when the
    // coordinate has no node index that fits 32 bits.
    bool compute(const vertex<double>& p, std::int32_t& column, std::int32_t& row) const;

    bool loaded = false;
    std::vector<std::uint8_t> buffer;
    double null_value = 0.0;
    bool has_null = false;
    double first_factor = 1.0;   // the converters multiply the stored shifts by these
    double second_factor = 1.0;
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;
    std::int32_t data_offset = 0;  // bytes before the first record
    std::int32_t row_gap = 0;      // records before the first node of every file row
    std::int32_t half_edge = 16;   // k
    grid_limits x_limits;
    grid_limits y_limits;
    // The loaded window, in grid nodes, and its extent.
    std::uint32_t window_column = 0;
    std::uint32_t window_row = 0;
    std::uint32_t window_columns = 0;
    std::uint32_t window_rows = 0;
    grid_limits loaded_x_limits;
    grid_limits loaded_y_limits;
};

// The prototypes by format name; the first one registered under a name stays.
class grid_loader_registry {
public:
    static grid_loader_registry& instance();

    // False when a loader is registered under the name already.
    bool register_if_absent(const std::string& format, const grid_loader& prototype);
    // A new loader of the format, or null.
    std::unique_ptr<grid_loader> make(const std::string& format) const;

private:
    grid_loader_registry() = default;
    mutable std::mutex mutex_;
    std::map<std::string, std::unique_ptr<grid_loader>> prototypes_;
};

}  // namespace Orv::geo2
