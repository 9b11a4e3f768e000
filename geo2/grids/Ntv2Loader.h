#pragma once
// The record converters of the grid readers and the loader of NTv2 grid
// shift files: float32 node records of latitude shift, longitude shift and
// their accuracies. The converters read the loader's byte buffer; every one
// checks first that the buffer holds the records it needs, so that a
// truncated file or a corrupt header's counts fail instead of reading past
// the buffer or sizing the outputs for nodes the file does not hold.

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "geo2/grids/GridLoader.h"

namespace Orv::geo2 {

// Little-endian IEEE floats, no padding.
struct ntv2_record_2d {
    float first;   // latitude shift
    float second;  // longitude shift
    float first_accuracy;
    float second_accuracy;
};
static_assert(sizeof(ntv2_record_2d) == 16);

struct ntv2_record_1d {
    float value;
    float accuracy;
};
static_assert(sizeof(ntv2_record_1d) == 8);

// Two outputs of a 2-D node come in the order longitude, latitude: the first
// from the record's second float, the second from its first.
template <class Record1d, class Record2d>
class grid_data_loader : public grid_loader {
public:
    using pairs = std::vector<std::pair<double, double>>;

    // The size of one 1-D record.
    virtual std::int32_t record_size() const { return sizeof(Record1d); }

    // The nodes first .. first + count - 1 in file order into the outputs'
    // first elements (the caller has sized them; the pair form resizes).
    // False when the buffer or the outputs are too short for them.
    virtual bool convert_pairs_range(std::uint64_t first, std::uint64_t count, pairs& out) const;
    // The window of columns and rows [from, to), running downwards when
    // from > to, rows outer, in walking order.
    virtual bool convert_pairs_window(std::int64_t column_from, std::int64_t column_to, std::int64_t row_from,
                                      std::int64_t row_to, pairs& out) const;
    virtual bool convert_2d_range(std::uint64_t first, std::uint64_t count, std::vector<double>& a,
                                  std::vector<double>& b) const;
    virtual bool convert_2d_window(std::int64_t column_from, std::int64_t column_to, std::int64_t row_from,
                                   std::int64_t row_to, std::vector<double>& a, std::vector<double>& b) const;
    virtual bool convert_1d_range(std::uint64_t first, std::uint64_t count, std::vector<double>& v) const;
    virtual bool convert_1d_window(std::int64_t column_from, std::int64_t column_to, std::int64_t row_from,
                                   std::int64_t row_to, std::vector<double>& v) const;

    // The whole grid, rows in increasing y, each in increasing x. False for
    // a missing (after report_missing_file), empty or short file.
    virtual bool load_pairs(pairs& out);
    virtual bool load_2d(std::vector<double>& a, std::vector<double>& b);
    virtual bool load_1d(std::vector<double>& v);
    // The n x n window around a node (read_window), in the order read.
    virtual bool load_2d_around_point(const vertex<double>& p, std::vector<double>& a, std::vector<double>& b);
    virtual bool load_2d_around_node(std::int32_t column, std::int32_t row, std::vector<double>& a,
                                     std::vector<double>& b);
    virtual bool load_1d_around_point(const vertex<double>& p, std::vector<double>& v);
    virtual bool load_1d_around_node(std::int32_t column, std::int32_t row, std::vector<double>& v);

private:
    template <class Record>
    bool range_fits(std::uint64_t first, std::uint64_t count) const;
    template <class Record>
    bool window_fits(std::int64_t column_from, std::int64_t column_to, std::int64_t row_from,
                     std::int64_t row_to) const;
    template <class Record, class Sink>
    bool convert_range(std::uint64_t first, std::uint64_t count, const Sink& sink) const;
    template <class Record, class Sink>
    bool convert_window(std::int64_t column_from, std::int64_t column_to, std::int64_t row_from, std::int64_t row_to,
                        const Sink& sink) const;
    template <class Record, class Convert>
    bool load_whole(const Convert& convert);
    template <class Record, class Convert>
    bool load_around(std::int32_t column, std::int32_t row, const Convert& convert);

    std::array<std::int64_t, 4> whole_grid() const;
    void record_2d(const std::uint8_t* at, double& a, double& b) const;
    double record_1d(const std::uint8_t* at) const;
};

extern template class grid_data_loader<ntv2_record_1d, ntv2_record_2d>;

// File columns run westwards (NTv2 counts longitude positive west), rows
// northwards.
class ntv2_loader : public grid_data_loader<ntv2_record_1d, ntv2_record_2d> {
public:
    // Registers as "ntv2" unless a loader of that name is registered.
    void register_prototype() const override;
    std::unique_ptr<grid_loader> clone() const override;
    bool columns_ascending() const override { return false; }
    bool rows_ascending() const override { return true; }
};

}  // namespace Orv::geo2
