#pragma once
// Synthetic NADCON grid pairs as the legacy layer reads them (the 96-byte
// header in the first record, then one record of (NC + 1) float32 words a
// row, south to north: a lead word and the values west to east; arc-seconds,
// longitude shifts positive west), written through geo2's test grid writer,
// and the same nodes as a one-grid NTv2 file for PROJ's hgridshift.

#include "tests/geo2/support/GridWriter.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace LegacyTest {

struct NadconNodes {
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    double xMin = 0.0, dx = 1.0, yMin = 0.0, dy = 1.0;  // degrees
    std::vector<float> las, los;                        // row * columns + column, arc-seconds

    // Values of the function at every node (longitude, latitude in degrees).
    NadconNodes(std::int32_t nc, std::int32_t nr, double x0, double stepX, double y0, double stepY,
                const std::function<void(double lon, double lat, float& las, float& los)>& value)
        : columns(nc), rows(nr), xMin(x0), dx(stepX), yMin(y0), dy(stepY) {
        for (std::int32_t r = 0; r < nr; ++r)
            for (std::int32_t c = 0; c < nc; ++c) {
                float a = 0.0f, o = 0.0f;
                value(Lon(c), Lat(r), a, o);
                las.push_back(a);
                los.push_back(o);
            }
    }
    double Lon(std::int32_t c) const { return xMin + c * dx; }
    double Lat(std::int32_t r) const { return yMin + r * dy; }
    double MaxLon() const { return Lon(columns - 1); }
    double MaxLat() const { return Lat(rows - 1); }
    float Las(std::int32_t c, std::int32_t r) const { return las[std::size_t(r) * columns + c]; }
    float Los(std::int32_t c, std::int32_t r) const { return los[std::size_t(r) * columns + c]; }
};

// One file of the pair; NC must be at least 23 for the header to fit its
// record, as in every published grid.
inline OrvTest::bytes NadconFileBytes(const NadconNodes& n, const std::vector<float>& values) {
    OrvTest::grid_nodes nodes;
    nodes.columns = std::uint32_t(n.columns);
    nodes.rows = std::uint32_t(n.rows);
    for (float v : values) nodes.values.push_back({double(v), 0.0});
    OrvTest::grid_writer writer;
    writer.header = OrvTest::nadcon_header({nodes.columns, nodes.rows, n.xMin, n.yMin, n.dx, n.dy});
    writer.layout = OrvTest::record_layout::float32;
    writer.values_per_node = 1;
    writer.row_lead = 1;
    return writer.write(nodes);
}

inline void WriteFile(const std::string& path, const OrvTest::bytes& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
}

// <base>.las and <base>.los.
inline void WriteNadconPair(const std::string& base, const NadconNodes& n) {
    WriteFile(base + ".las", NadconFileBytes(n, n.las));
    WriteFile(base + ".los", NadconFileBytes(n, n.los));
}

// The nodes as an NTv2 file in seconds (NTv2 counts longitudes and their
// shifts positive west, as NADCON's shifts are).
inline OrvTest::ntv2_file NadconAsNtv2(const NadconNodes& n) {
    OrvTest::ntv2_sub_grid g;
    g.name = "NADCON";
    g.south = n.yMin * 3600.0;
    g.east = -n.MaxLon() * 3600.0;
    g.lat_step = n.dy * 3600.0;
    g.long_step = n.dx * 3600.0;
    g.nodes.columns = std::uint32_t(n.columns);
    g.nodes.rows = std::uint32_t(n.rows);
    for (std::int32_t r = 0; r < n.rows; ++r)
        for (std::int32_t c = 0; c < n.columns; ++c) g.nodes.values.push_back({double(n.Los(c, r)), double(n.Las(c, r))});
    OrvTest::ntv2_file file;
    file.grids.push_back(g);
    return file;
}

}  // namespace LegacyTest
