#pragma once
// The record readers of the grid formats: node records decoded into doubles,
// the whole grid at a time, by runs, by blocks or by window. The template
// takes the type of one stored value and the record of a node that holds
// two. Every reader checks first that the bytes hold the records it needs,
// so that a truncated file or a corrupt header's counts fail instead of
// reading past the buffer or sizing the outputs for nodes the file does not
// hold.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "geo2/grids/GridLoader.h"

namespace Orv::geo2 {

// A node of two values, x (east or longitude) first.
template <class T>
struct data_record_2d {
    T x;
    T y;
};
static_assert(sizeof(data_record_2d<float>) == 8);
static_assert(sizeof(data_record_2d<std::int32_t>) == 8);

// NTv2 records: little-endian float32 fields, no padding.
struct ntv2_record_1d {
    float value;
    float accuracy;
};
static_assert(sizeof(ntv2_record_1d) == 8);

struct ntv2_record_2d {
    float first;   // latitude shift
    float second;  // longitude shift
    float first_accuracy;
    float second_accuracy;
};
static_assert(sizeof(ntv2_record_2d) == 16);

template <class Value, class Record2d>
class grid_data_loader : public grid_loader {
public:
    static_assert(sizeof(Record2d) == 2 * sizeof(Value));

    std::int32_t value_size() const override { return sizeof(Value); }

    bool read_pair_run(std::uint32_t start, std::uint32_t count, pairs& out) const override;
    bool read_pair_block(std::int32_t c_first, std::int32_t c_end, std::int32_t r_first, std::int32_t r_end,
                         pairs& out) const override;
    bool read_split_run(std::uint32_t start, std::uint32_t count, std::vector<double>& xs,
                        std::vector<double>& ys) const override;
    bool read_split_block(std::int32_t c_first, std::int32_t c_end, std::int32_t r_first, std::int32_t r_end,
                          std::vector<double>& xs, std::vector<double>& ys) const override;
    bool read_value_run(std::uint32_t start, std::uint32_t count, std::vector<double>& values) const override;
    bool read_value_block(std::int32_t c_first, std::int32_t c_end, std::int32_t r_first, std::int32_t r_end,
                          std::vector<double>& values) const override;
    // False for a missing, unreadable or short file (after
    // report_missing_file) and for an empty one (without); the outputs are
    // then left as they were.
    bool read_all_pairs(pairs& out) override;
    bool read_all_split(std::vector<double>& xs, std::vector<double>& ys) override;
    bool read_all_values(std::vector<double>& values) override;
    bool read_split_around(const double point[2], std::vector<double>& xs, std::vector<double>& ys) override;
    bool read_split_around(std::int32_t column, std::int32_t row, std::vector<double>& xs,
                           std::vector<double>& ys) override;
    bool read_values_around(const double point[2], std::vector<double>& values) override;
    bool read_values_around(std::int32_t column, std::int32_t row, std::vector<double>& values) override;

    // The raw values of the node decoded last.
    double last_first_value() const { return last_first_; }
    double last_second_value() const { return last_second_; }

private:
    bool run_fits(std::uint64_t record_bytes, std::uint64_t start, std::uint64_t count) const;
    bool block_fits(std::uint64_t record_bytes, std::int64_t c_first, std::int64_t c_end, std::int64_t r_first,
                    std::int64_t r_end) const;
    template <class Sink>
    bool run(std::uint64_t record_bytes, std::uint64_t start, std::uint64_t count, const Sink& sink) const;
    template <class Sink>
    bool block(std::uint64_t record_bytes, std::int64_t c_first, std::int64_t c_end, std::int64_t r_first,
               std::int64_t r_end, const Sink& sink) const;
    template <class Fill>
    bool read_whole(std::uint64_t record_bytes, const Fill& fill);
    void pair_at(const std::uint8_t* at, double& x, double& y) const;
    double value_at(const std::uint8_t* at) const;

    mutable double last_first_ = 0.0;
    mutable double last_second_ = 0.0;
};

extern template class grid_data_loader<float, data_record_2d<float>>;
extern template class grid_data_loader<std::int32_t, data_record_2d<std::int32_t>>;
extern template class grid_data_loader<ntv2_record_1d, ntv2_record_2d>;

}  // namespace Orv::geo2
