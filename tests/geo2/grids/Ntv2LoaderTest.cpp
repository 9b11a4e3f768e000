#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "geo2/grids/GeoError.h"
#include "geo2/grids/GridFile.h"
#include "geo2/grids/Ntv2Loader.h"
#include "geo2/grids/ShiftGrid.h"
#include "tests/geo2/grids/QuietFail.h"
#include "tests/geo2/support/GridWriter.h"
#include "tests/support/MissingFixture.h"

namespace {

using namespace Orv::geo2;
using doubles = std::vector<double>;

// A node's two shifts as the file holds them: latitude, then longitude.
struct node {
    float latitude;
    float longitude;
};

// The nodes in file order (rows from the south, each row from the east) as
// the test writer takes them: ascending x within ascending y.
OrvTest::grid_nodes grid_of(std::uint32_t columns, std::uint32_t rows, const std::vector<node>& nodes) {
    OrvTest::grid_nodes g{columns, rows, std::vector<std::array<double, 2>>(nodes.size())};
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t c = 0; c < columns; ++c) {
            const node& n = nodes[r * columns + c];
            g.values[r * columns + (columns - 1 - c)] = {n.longitude, n.latitude};
        }
    }
    return g;
}

OrvTest::grid_writer ntv2_writer() {
    OrvTest::grid_writer w;
    w.layout = OrvTest::record_layout::ntv2;
    w.values_per_node = 2;
    w.x_ascending = false;
    w.trailer = OrvTest::ntv2_end();
    return w;
}

// The records of the nodes in the order given.
std::vector<std::uint8_t> records_2d(const std::vector<node>& nodes) {
    OrvTest::grid_writer w = ntv2_writer();
    w.trailer.clear();
    w.x_ascending = true;
    OrvTest::grid_nodes g{std::uint32_t(nodes.size()), 1, {}};
    for (const node& n : nodes) g.values.push_back({n.longitude, n.latitude});
    return w.write(g);
}

// An NTv2 file of the published layout: overview and sub-grid headers of
// eleven 16-byte records each, the nodes (shifts in seconds of arc, rows
// from the south, each row from the east), and the end record.
std::vector<std::uint8_t> ntv2_file(std::uint32_t columns, std::uint32_t rows, const std::vector<node>& nodes,
                                    double south_seconds, double east_seconds_west, double step_seconds) {
    OrvTest::grid_writer w = ntv2_writer();
    w.header = OrvTest::ntv2_headers(columns, rows, south_seconds, east_seconds_west, step_seconds);
    return w.write(grid_of(columns, rows, nodes));
}

class Ntv2File : public testing::Test {
protected:
    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        return files_.write(name, bytes);
    }
    // A loader of the file with the counts its header gives.
    // Named quietly: a missing file is then reported by the read.
    static ntv2_loader loader_of(const std::string& path, std::uint32_t columns, std::uint32_t rows) {
        ntv2_loader g;
        {
            const QuietFail quiet(1);
            g.set_file_name(path);
        }
        g.columns = columns;
        g.rows = rows;
        g.data_offset = 352;
        return g;
    }

    // 3 x 2: the node of file row r, file column c shifts latitude by
    // 1 + r + c / 4 and longitude by 2 + r / 2 + c seconds.
    static constexpr std::uint32_t kColumns = 3, kRows = 2;
    static std::vector<node> nodes_3x2() {
        std::vector<node> n;
        for (std::uint32_t r = 0; r < kRows; ++r) {
            for (std::uint32_t c = 0; c < kColumns; ++c) n.push_back({1.0f + r + 0.25f * c, 2.0f + 0.5f * r + c});
        }
        return n;
    }
    std::string grid_3x2() { return write("3x2.gsb", ntv2_file(kColumns, kRows, nodes_3x2(), 144000, -25200, 3600)); }

private:
    OrvTest::scratch_files files_;
};

TEST(Ntv2Records, ScaledAndNullNodes) {
    struct Case {
        const char* what;
        node n;
        bool has_null;
        double a, b;  // the outputs with factors 2 and 3
    };
    constexpr double null = -88.8888;
    const Case cases[] = {
        {"the longitude first, each by its factor", {1.5f, -2.0f}, false, -4.0, 4.5},
        {"null second float", {1.5f, -88.88885f}, true, null, null},
        {"null first float", {-88.88885f, 1.5f}, true, null, null},
        {"near but not null", {-88.8886f, 1.5f}, true, 3.0, 3.0 * double(-88.8886f)},
        {"no null test without the flag", {1.5f, -88.88885f}, false, 2.0 * double(-88.88885f), 4.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ntv2_loader g;
        g.columns = 1;
        g.rows = 1;
        g.data_factor[0] = 2.0;
        g.data_factor[1] = 3.0;
        g.null_active = c.has_null;
        g.null_value = null;
        g.buffer = records_2d({c.n});
        doubles a(1), b(1);
        ASSERT_TRUE(g.read_split_run(0, 1, a, b));
        EXPECT_EQ(a[0], c.a);
        EXPECT_EQ(b[0], c.b);
        ntv2_loader::pairs p;
        ASSERT_TRUE(g.read_pair_run(0, 1, p));
        EXPECT_EQ(p, (ntv2_loader::pairs{{c.a, c.b}}));
        // A 1-D record: its first float by the first factor.
        doubles v(1);
        ASSERT_TRUE(g.read_value_run(0, 1, v));
        const bool null_1d = c.has_null && std::fabs(double(c.n.latitude) - null) <= 1e-4;
        EXPECT_EQ(v[0], null_1d ? null : 2.0 * double(c.n.latitude));
    }
    EXPECT_EQ(ntv2_loader().value_size(), 8);
}

TEST_F(Ntv2File, WholeGridRowsInFileOrderEachRowReversed) {
    const std::string path = grid_3x2();
    // Output node i of row r is file column 2 - i: each row runs eastwards.
    doubles lon, lat;
    ntv2_loader::pairs pairs;
    doubles one;
    for (std::uint32_t form = 0; form < 3; ++form) {
        SCOPED_TRACE(form);
        ntv2_loader g = loader_of(path, kColumns, kRows);
        g.x_limits = {5.0, 7.0, 1.0, 0.0};
        g.buffer.assign(7, 0);
        const bool ok = form == 0 ? g.read_all_split(lon, lat) : form == 1 ? g.read_all_pairs(pairs) : g.read_all_values(one);
        ASSERT_TRUE(ok);
        EXPECT_TRUE(g.loaded);
        EXPECT_TRUE(g.buffer.empty()) << "the file's bytes are released";
        EXPECT_EQ(g.window_columns, kColumns);
        EXPECT_EQ(g.window_rows, kRows);
        EXPECT_EQ(g.loaded_x_limits.max, 7.0);
    }
    const auto nodes = nodes_3x2();
    ASSERT_EQ(lon.size(), 6u);
    ASSERT_EQ(pairs.size(), 6u);
    ASSERT_EQ(one.size(), 6u);
    for (std::uint32_t r = 0; r < kRows; ++r) {
        for (std::uint32_t i = 0; i < kColumns; ++i) {
            const node& n = nodes[r * kColumns + (kColumns - 1 - i)];
            const std::size_t k = r * kColumns + i;
            EXPECT_EQ(lon[k], n.longitude) << r << " " << i;
            EXPECT_EQ(lat[k], n.latitude);
            EXPECT_EQ(pairs[k], std::make_pair(double(n.longitude), double(n.latitude)));
            // The 1-D form reads 8-byte records: record j is the first or
            // the second half of the 16-byte node j / 2.
            const std::size_t j = r * kColumns + (kColumns - 1 - i);
            EXPECT_EQ(one[k], j % 2 == 0 ? double(nodes[j / 2].latitude) : double(0.01f));
        }
    }
}

TEST_F(Ntv2File, NeighbourhoodWindow) {
    // 3 columns, 4 rows; k = 2 gives n = min(5, 3, 4) = 3.
    std::vector<node> nodes;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) nodes.push_back({float(10 * r + c), float(-(10 * r + c))});
    }
    const std::string path = write("3x4.gsb", ntv2_file(3, 4, nodes, 0, 0, 60));
    ntv2_loader g = loader_of(path, 3, 4);
    g.half_edge = 2;
    g.x_limits = {0.0, 2.0, 1.0, 0.0};
    g.y_limits = {0.0, 3.0, 1.0, 0.0};
    doubles a, b;
    ASSERT_TRUE(g.read_split_around(1, 3, a, b));
    EXPECT_TRUE(g.loaded);
    EXPECT_TRUE(g.buffer.empty());
    ASSERT_EQ(a.size(), 9u);
    EXPECT_EQ(g.window_first_row, 1u) << "kept inside the grid";
    // File row 1 first, each row turned to run eastwards.
    EXPECT_EQ(b.front(), 12.0);
    EXPECT_EQ(a.back(), -30.0);

    doubles v;
    ASSERT_TRUE(g.read_values_around(0, 0, v));
    EXPECT_EQ(v.size(), 9u);

    // With k = 0 the window is the node: half a spacing beyond the origin
    // rounds to node 1, half a spacing before it to -1 (kept inside the grid).
    g.half_edge = 0;
    struct Case {
        double x;
        std::uint32_t column;
    };
    for (const Case& c : {Case{0.5, 1}, Case{1.49, 1}, Case{1.5, 2}, Case{-0.5, 0}}) {
        const double p[2] = {c.x, 1.5};
        ASSERT_TRUE(g.read_split_around(p, a, b)) << c.x;
        EXPECT_EQ(g.window_first_column, c.column) << c.x;
        EXPECT_EQ(a, doubles{-(20.0 + 2 - c.column)}) << "the node of row 2, file column 2 - column";
    }
    const double nowhere[2] = {std::nan(""), 0.0};
    EXPECT_FALSE(g.read_split_around(nowhere, a, b));
}

TEST_F(Ntv2File, FailedLoadsLeaveTheOutputs) {
    const std::string grid = grid_3x2();
    const auto bytes = ntv2_file(kColumns, kRows, nodes_3x2(), 144000, -25200, 3600);
    const std::string empty = write("empty.gsb", {});
    const std::string truncated = write("cut.gsb", {bytes.begin(), bytes.begin() + 352 + 5 * 16 + 3});
    const std::string missing = (std::filesystem::temp_directory_path() / "orv_ntv2_no_such_file.gsb").string();
    struct Case {
        const char* what;
        std::string path;
        std::uint32_t columns, rows;
        bool reported;  // through report_missing_file
    };
    const Case cases[] = {
        {"missing", missing, kColumns, kRows, true},
        {"empty", empty, kColumns, kRows, false},
        {"truncated inside the nodes", truncated, kColumns, kRows, true},
        {"counts that promise 2^31 nodes", grid, 1u << 16, 1u << 15, true},
        {"counts that overflow", grid, 0xFFFFFFFFu, 0xFFFFFFFFu, true},
        {"no columns", grid, 0, kRows, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const int quiet : {1, 0}) {
            const QuietFail q(quiet);
            ntv2_loader g = loader_of(c.path, c.columns, c.rows);
            g.loaded = true;
            doubles a{7.0}, b{8.0};
            ntv2_loader::pairs p{{1.0, 2.0}};
            if (c.reported && quiet == 0) {
                EXPECT_THROW(g.read_all_split(a, b), file_not_found);
                EXPECT_THROW(g.read_all_pairs(p), file_not_found);
            } else {
                EXPECT_FALSE(g.read_all_split(a, b));
                EXPECT_FALSE(g.read_all_pairs(p));
            }
            EXPECT_FALSE(g.loaded);
            EXPECT_EQ(a, doubles{7.0});
            EXPECT_EQ(b, doubles{8.0});
            EXPECT_EQ(p, (ntv2_loader::pairs{{1.0, 2.0}}));
            if (c.reported) {
                EXPECT_TRUE(g.buffer.empty());
            }
        }
    }
}

TEST(Ntv2Conversions, RefuseWhatTheBufferOrTheOutputsDoNotHold) {
    ntv2_loader g;
    g.columns = 3;
    g.rows = 2;
    g.buffer = records_2d(std::vector<node>(6, node{1.0f, 2.0f}));
    doubles a(6), b(6), small(5);
    ntv2_loader::pairs p;
    EXPECT_TRUE(g.read_split_run(0, 6, a, b));
    EXPECT_TRUE(g.read_split_block(2, -1, 0, 2, a, b));
    EXPECT_TRUE(g.read_split_run(0, 0, small, small)) << "nothing asked";
    const ntv2_loader none;
    EXPECT_TRUE(none.read_value_run(3, 0, small)) << "nothing asked of a grid without columns";
    EXPECT_FALSE(none.read_value_run(0, 1, small));
    struct Case {
        const char* what;
        bool ok;
    };
    const Case cases[] = {
        {"one node past the buffer", g.read_split_run(1, 6, a, b)},
        {"first index near the top", g.read_split_run(0xFFFFFFFFu, 2, a, b)},
        {"outputs too small", g.read_split_run(0, 6, small, b)},
        {"window beyond the columns", g.read_split_block(0, 4, 0, 2, a, b)},
        {"window below the rows", g.read_split_block(0, 3, -2, 1, a, b)},
        {"hostile window bounds", g.read_pair_block(std::numeric_limits<std::int32_t>::min(), 0, 0, 1, p)},
        {"1-D window outputs too small", g.read_value_block(0, 3, 0, 2, small)},
        {"pair range past the buffer", g.read_pair_run(4, 3, p)},
    };
    for (const Case& c : cases) EXPECT_FALSE(c.ok) << c.what;
    EXPECT_TRUE(p.empty()) << "a refused pair conversion leaves its vector";
    g.data_offset = -16;
    EXPECT_FALSE(g.read_split_run(0, 1, a, b)) << "a negative data offset";
}

// Both forms place the node of row r, column c at r x (columns + gap) + gap + c.
TEST(Ntv2Conversions, RowGapInBothForms) {
    ntv2_loader g;
    g.columns = 3;
    g.rows = 2;
    g.row_lead = 2;
    g.data_offset = 16;
    std::vector<node> records;
    for (int i = 0; i < 1 + 2 * (3 + 2); ++i) records.push_back({float(i), float(100 + i)});
    g.buffer = records_2d(records);
    const doubles expected{103, 104, 105, 108, 109, 110};  // record k holds 100 + k + 1 (one record of offset)
    doubles a(6), b(6), wa(6), wb(6);
    ASSERT_TRUE(g.read_split_run(0, 6, a, b));
    EXPECT_EQ(a, expected);
    ASSERT_TRUE(g.read_split_block(0, 3, 0, 2, wa, wb));
    EXPECT_EQ(wa, expected);
    doubles tail(2), ta(2);
    ASSERT_TRUE(g.read_split_run(2, 2, tail, ta)) << "a range that starts inside a row";
    EXPECT_EQ(tail, (doubles{105, 108}));
    EXPECT_FALSE(g.read_split_run(0, 7, a, b));
}

TEST(GridFileReading, ReadFileAndItsErrors) {
    const auto path = std::filesystem::temp_directory_path() / ("orv_read_" + std::to_string(getpid()));
    std::ofstream(path, std::ios::binary) << "abc";
    std::vector<std::uint8_t> bytes{9, 9, 9, 9, 9};
    EXPECT_EQ(read_file(path.string(), bytes), 3u);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{'a', 'b', 'c'}));
    std::filesystem::remove(path);
    try {
        read_file(path.string(), bytes);
        ADD_FAILURE() << "no error";
    } catch (const Orv::file_open_error& e) {
        EXPECT_EQ(std::string(e.what()), "cannot open " + path.string());
        EXPECT_EQ(e.file_name(), path.string());
    }
    const Orv::file_read_error e("grid.gsb");
    EXPECT_EQ(std::string(e.what()), "cannot read from grid.gsb");
    const std::runtime_error& as_runtime = e;
    EXPECT_EQ(std::string(as_runtime.what()), "cannot read from grid.gsb");
}

TEST(GridFileReading, RoundToInt) {
    struct Case {
        double x;
        int r;
    };
    const Case cases[] = {{2.5, 3},  {-2.5, -3}, {0.49, 0},  {-0.49, 0}, {1.5000001, 2}, {-1.4999, -1},
                          {1e300, std::numeric_limits<int>::max()},      {-1e300, std::numeric_limits<int>::min()},
                          {std::nan(""), 0}};
    for (const Case& c : cases) EXPECT_EQ(round_to_int(c.x), c.r) << c.x;
}

TEST(ShiftGrid, Ntv2FieldsAndFileNames) {
    shift_ntv2 s;
    EXPECT_EQ(s.name(), "grid shift");
    EXPECT_EQ(s.component_mask, 0x0F);
    EXPECT_EQ(s.coordinate_kind, 0x0212);
    EXPECT_EQ(s.file_format, 6);
    EXPECT_EQ(s.unit_code, 0);
    s.set_file_name("a.gsb");
    EXPECT_EQ(s.file_names[0], "a.gsb");
    EXPECT_EQ(s.file_names[1], "");

    struct Case {
        const char* first;
        const char* second;
        bool is;
    };
    const Case cases[] = {
        {"rdnaptrans2018.gsb", "C:/grids/NLGEO_RDNAPTRANS2018.bin", true},
        {"rdnaptrans2018.gsb", "other.bin", false},
        {"other.gsb", "RDNAPTRANS", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        shift_grid g;
        g.file_names[0] = c.first;
        g.file_names[1] = c.second;
        EXPECT_EQ(g.is_rdnaptrans(), c.is) << c.first << " " << c.second;
    }
}

TEST(Ntv2Loader, RegistersOnePrototype) {
    ntv2_loader().register_prototype();
    ntv2_loader().register_prototype();
    const grid_loader* made = grid_loader_registry::find_grid_loader("ntv2");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(typeid(*made), typeid(ntv2_loader));
    EXPECT_FALSE(made->x_ascending());
    EXPECT_TRUE(made->y_ascending());
    EXPECT_FALSE(grid_loader::register_if_absent("ntv2", ntv2_loader()));
}

// cs2cs moves each node by the shifts that the whole-grid load gives it,
// the longitude against the sign (NTv2 counts it positive west).
TEST_F(Ntv2File, NodesAgreeWithCs2cs) {
    if (std::system("command -v cs2cs > /dev/null 2>&1") != 0) {
        return OrvTest::SkipOrFailUnderCi("no cs2cs (package proj-bin)");
    }
    constexpr std::uint32_t columns = 4, rows = 3;
    std::vector<node> nodes;
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t c = 0; c < columns; ++c) {
            nodes.push_back({0.5f + 0.75f * r - 0.25f * c, 1.25f * c - 0.5f * r});
        }
    }
    // 7 deg E down to 4 deg E (east to west), 40 to 42 deg N.
    const std::string path = write("oracle.gsb", ntv2_file(columns, rows, nodes, 40 * 3600.0, -7 * 3600.0, 3600));
    ntv2_loader g = loader_of(path, columns, rows);
    doubles lon_shift, lat_shift;
    ASSERT_TRUE(g.read_all_split(lon_shift, lat_shift));

    const auto input = std::filesystem::path(path + ".in");
    {
        std::ofstream in(input);
        for (std::uint32_t r = 0; r < rows; ++r) {
            for (std::uint32_t i = 0; i < columns; ++i) in << 4 + i << " " << 40 + r << "\n";
        }
    }
    const std::string command = "cs2cs -f %.10f +proj=longlat +ellps=WGS84 +nadgrids=" + path +
                                " +to +proj=longlat +ellps=WGS84 +towgs84=0,0,0 < " + input.string();
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    for (std::uint32_t k = 0; k < columns * rows; ++k) {
        double lon = 0, lat = 0, h = 0;
        ASSERT_EQ(std::fscanf(pipe, "%lf %lf %lf", &lon, &lat, &h), 3) << k;
        const double x = 4 + double(k % columns), y = 40 + double(k / columns);
        EXPECT_NEAR((lon - x) * 3600.0, -lon_shift[k], 1e-5) << k;
        EXPECT_NEAR((lat - y) * 3600.0, lat_shift[k], 1e-5) << k;
    }
    EXPECT_EQ(pclose(pipe), 0);
    std::filesystem::remove(input);
}

}  // namespace
