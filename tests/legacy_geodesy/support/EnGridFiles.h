#pragma once
// Writes synthetic east/north correction grid pairs as the legacy layer reads
// them (a six-float header and float32 nodes in the layout of the grid type,
// little-endian), and the same nodes as GTX grids over pseudo-degrees
// (easting and northing divided by 100 km) for PROJ's vgridshift.

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace LegacyTest {

inline constexpr double kPseudoDegree = 100'000.0;
inline constexpr float kGtxNoData = -88.8888f;

struct EnGridHeader {
    float minE, maxE, dE, minN, maxN, dN;

    std::int64_t Columns() const { return std::llround((double(maxE) - minE) / dE) + 1; }
    std::int64_t Rows() const { return std::llround((double(maxN) - minN) / dN) + 1; }
    double NodeE(std::int64_t column) const { return double(minE) + double(column) * dE; }
    double NodeN(std::int64_t row) const { return double(minN) + double(row) * dN; }
};

// Node values with column 0 at the minimum easting and row 0 at the minimum
// northing.
struct EnGridNodes {
    EnGridHeader header;
    std::vector<float> east, north;  // row * columns + column

    EnGridNodes(const EnGridHeader& h, const std::function<void(double e, double n, float& de, float& dn)>& value)
        : header(h) {
        for (std::int64_t r = 0; r < h.Rows(); ++r)
            for (std::int64_t c = 0; c < h.Columns(); ++c) {
                float de = 0.0f, dn = 0.0f;
                value(h.NodeE(c), h.NodeN(r), de, dn);
                east.push_back(de);
                north.push_back(dn);
            }
    }
    std::size_t At(std::int64_t column, std::int64_t row) const {
        return static_cast<std::size_t>(row * header.Columns() + column);
    }
};

inline void AppendLittleEndian(std::vector<std::uint8_t>& out, float v) {
    const auto bits = std::bit_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

inline void AppendBigEndian(std::vector<std::uint8_t>& out, std::uint64_t bits, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

inline std::vector<std::uint8_t> HeaderBytes(const EnGridHeader& h) {
    std::vector<std::uint8_t> out;
    for (float v : {h.minE, h.maxE, h.dE, h.minN, h.maxN, h.dN}) AppendLittleEndian(out, v);
    return out;
}

// One file of the pair: grid types 6, 15 and 16 store rows north to south,
// each west to east; the others columns east to west, each south to north.
inline std::vector<std::uint8_t> EnGridFileBytes(const EnGridNodes& nodes, const std::vector<float>& values,
                                                 bool rowLayout) {
    std::vector<std::uint8_t> out = HeaderBytes(nodes.header);
    const std::int64_t columns = nodes.header.Columns(), rows = nodes.header.Rows();
    if (rowLayout) {
        for (std::int64_t r = rows - 1; r >= 0; --r)
            for (std::int64_t c = 0; c < columns; ++c) AppendLittleEndian(out, values[nodes.At(c, r)]);
    } else {
        for (std::int64_t c = columns - 1; c >= 0; --c)
            for (std::int64_t r = 0; r < rows; ++r) AppendLittleEndian(out, values[nodes.At(c, r)]);
    }
    return out;
}

inline bool RowLayoutType(int type) { return type == 6 || type == 15 || type == 16; }

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// <base>E.bin and <base>N.bin in the layout of the grid type.
inline void WriteEnGridPair(const std::string& base, const EnGridNodes& nodes, int type) {
    WriteBytes(base + "E.bin", EnGridFileBytes(nodes, nodes.east, RowLayoutType(type)));
    WriteBytes(base + "N.bin", EnGridFileBytes(nodes, nodes.north, RowLayoutType(type)));
}

// A GTX grid of the values over pseudo-degrees; values equal to `noData`
// are written as GTX's no-data value.
inline void WriteGtx(const std::string& path, const EnGridNodes& nodes, const std::vector<float>& values,
                     float noData) {
    const EnGridHeader& h = nodes.header;
    std::vector<std::uint8_t> out;
    for (double v : {h.minN / kPseudoDegree, h.minE / kPseudoDegree, h.dN / kPseudoDegree, h.dE / kPseudoDegree})
        AppendBigEndian(out, std::bit_cast<std::uint64_t>(v), 8);
    AppendBigEndian(out, static_cast<std::uint32_t>(h.Rows()), 4);
    AppendBigEndian(out, static_cast<std::uint32_t>(h.Columns()), 4);
    for (std::int64_t r = 0; r < h.Rows(); ++r)
        for (std::int64_t c = 0; c < h.Columns(); ++c) {
            const float v = values[nodes.At(c, r)];
            AppendBigEndian(out, std::bit_cast<std::uint32_t>(v == noData ? kGtxNoData : v), 4);
        }
    WriteBytes(path, out);
}

}  // namespace LegacyTest
