/*
 * Checks the reader of NTv2 grid files from single records up to whole files with nested
 * sub-grids. Some tests fill the loader's buffer, counts and offset by hand and convert nodes
 * directly; others let it read the header, select a sub-grid and then load all nodes or a window
 * around one. Byte images come from a test writer, and the results are compared with the values
 * written, with a separate decoding of the header and with PROJ. QuietFail sets whether a failed
 * file access returns false or throws, so the failure tests run under both settings.
 */
#include <gtest/gtest.h>
#include <proj.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "foundation/files/FileErrors.h"
#include "geo2/grids/GeoError.h"
#include "geo2/grids/GridFile.h"
#include "geo2/grids/Ntv2Loader.h"
#include "geo2/grids/ShiftGrid.h"
#include "geo2/items/DatumEllipsoid.h"
#include "tests/geo2/grids/QuietFail.h"
#include "tests/geo2/support/GridWriter.h"
#include "tests/support/MissingFixture.h"

namespace {

using namespace Orv::geo2;
using doubles = std::vector<double>;

// A node's two shifts as the file holds them: latitude, then longitude.
struct node {
    // Stored first in the record, yet delivered second: the loader's outputs put the longitude
    // shift before the latitude shift.
    float latitude;
    float longitude;
};

// The nodes in file order (rows from the south, each row from the east) as
// the test writer takes them: ascending x within ascending y.
OrvTest::grid_nodes grid_of(std::uint32_t columns, std::uint32_t rows, const std::vector<node>& nodes) {
    // Expects exactly columns * rows nodes, as the loop indexes by those counts.
    OrvTest::grid_nodes g{columns, rows, std::vector<std::array<double, 2>>(nodes.size())};
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t c = 0; c < columns; ++c) {
            const node& n = nodes[r * columns + c];
            // Mirrors the row and swaps the pair. With 3 columns, file node 0, the easternmost,
            // goes to column 2, and its longitude becomes the first value.
            g.values[r * columns + (columns - 1 - c)] = {n.longitude, n.latitude};
        }
    }
    return g;
}

OrvTest::grid_writer ntv2_writer() {
    OrvTest::grid_writer w;
    w.layout = OrvTest::record_layout::ntv2;
    w.values_per_node = 2;
    // Makes the writer store each row from the east, which undoes the mirroring of grid_of and
    // yields the nodes in the order the test listed them.
    w.x_ascending = false;
    w.trailer = OrvTest::ntv2_end();
    return w;
}

// The records of the nodes in the order given.
std::vector<std::uint8_t> records_2d(const std::vector<node>& nodes) {
    OrvTest::grid_writer w = ntv2_writer();
    // Without header and trailer the image is just 16 bytes per node, so a loader with data offset
    // 0 can take it as its buffer.
    w.trailer.clear();
    w.x_ascending = true;
    // One row with x ascending: nothing is turned round, and record k is nodes[k].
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
            // Ends with the block, so the caller's own setting governs the reads that follow.
            const QuietFail quiet(1);
            g.set_file_name(path);
        }
        g.columns = columns;
        g.rows = rows;
        // Two headers of 11 records of 16 bytes: 2 * 176 = 352. Setting it by hand stands in for
        // reading the header, so the factors keep their defaults and the shifts come out in the
        // file's seconds.
        g.data_offset = 352;
        return g;
    }

    // 3 x 2: the node of file row r, file column c shifts latitude by
    // 1 + r + c / 4 and longitude by 2 + r / 2 + c seconds.
    static constexpr std::uint32_t kColumns = 3, kRows = 2;
    // Row 1, column 2 holds 2.5 and 4.5. The values are all exact in a float, so the tests may
    // compare for equality.
    static std::vector<node> nodes_3x2() {
        std::vector<node> n;
        for (std::uint32_t r = 0; r < kRows; ++r) {
            for (std::uint32_t c = 0; c < kColumns; ++c) n.push_back({1.0f + r + 0.25f * c, 2.0f + 0.5f * r + c});
        }
        return n;
    }
    // In seconds, longitude positive west: the south limit is 40 degrees, the east limit 7 degrees
    // east, and the step one degree.
    std::string grid_3x2() { return write("3x2.gsb", ntv2_file(kColumns, kRows, nodes_3x2(), 144000, -25200, 3600)); }

private:
    OrvTest::scratch_files files_;
};

TEST(Ntv2Records, ScaledAndNullNodes) {
    struct Case {
        const char* what;
        node n;
        bool has_null;
        // Output a is the longitude times 2 and b the latitude times 3: {1.5, -2} gives -4 and
        // 4.5.
        double a, b;  // the outputs with factors 2 and 3
    };
    // The match has a tolerance of 1e-4. The float -88.88885 is 0.00005 away and counts as null;
    // -88.8886 is 0.0002 away and is scaled like any other value. One null half makes both outputs
    // null.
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
        // The buffer is filled directly, so the conversion runs without a file.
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
        // The 1-D form sees the first float alone, so a null in the second leaves its value as it
        // is: 1.5 gives 3.
        const bool null_1d = c.has_null && std::fabs(double(c.n.latitude) - null) <= 1e-4;
        EXPECT_EQ(v[0], null_1d ? null : 2.0 * double(c.n.latitude));
    }
    // Two floats, latitude and longitude.
    EXPECT_EQ(ntv2_loader().value_size(), 8);
}

// Loads the same file as two arrays, as pairs and as single values, and checks the bookkeeping
// that the three have in common.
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
        // Leftover bytes from an earlier use; the load must replace them and not read nodes out of
        // them.
        g.buffer.assign(7, 0);
        const bool ok = form == 0 ? g.read_all_split(lon, lat) : form == 1 ? g.read_all_pairs(pairs) : g.read_all_values(one);
        ASSERT_TRUE(ok);
        EXPECT_TRUE(g.loaded);
        EXPECT_TRUE(g.buffer.empty()) << "the file's bytes are released";
        EXPECT_EQ(g.window_columns, kColumns);
        EXPECT_EQ(g.window_rows, kRows);
        // A whole load takes over the limits of the grid as those of the loaded area.
        EXPECT_EQ(g.loaded_x_limits.max, 7.0);
    }
    const auto nodes = nodes_3x2();
    ASSERT_EQ(lon.size(), 6u);
    ASSERT_EQ(pairs.size(), 6u);
    ASSERT_EQ(one.size(), 6u);
    for (std::uint32_t r = 0; r < kRows; ++r) {
        for (std::uint32_t i = 0; i < kColumns; ++i) {
            // Output runs eastwards and the file westwards, so the column is mirrored within the
            // row while the row index stays.
            const node& n = nodes[r * kColumns + (kColumns - 1 - i)];
            const std::size_t k = r * kColumns + i;
            EXPECT_EQ(lon[k], n.longitude) << r << " " << i;
            EXPECT_EQ(lat[k], n.latitude);
            EXPECT_EQ(pairs[k], std::make_pair(double(n.longitude), double(n.latitude)));
            // The 1-D form reads 8-byte records: record j is the first or
            // the second half of the 16-byte node j / 2.
            const std::size_t j = r * kColumns + (kColumns - 1 - i);
            // Row 1, i 1 gives j = 4, an even record, so the latitude of node 2, which is 1.5. Odd
            // records begin at a node's third float, where the writer puts 0.01.
            EXPECT_EQ(one[k], j % 2 == 0 ? double(nodes[j / 2].latitude) : double(0.01f));
        }
    }
}

TEST_F(Ntv2File, NeighbourhoodWindow) {
    // 3 columns, 4 rows; k = 2 gives n = min(5, 3, 4) = 3.
    std::vector<node> nodes;
    for (int r = 0; r < 4; ++r) {
        // Node (r, c) holds 10 * r + c as latitude and its negative as longitude, so a value tells
        // its file row and column and which output it belongs in.
        for (int c = 0; c < 3; ++c) nodes.push_back({float(10 * r + c), float(-(10 * r + c))});
    }
    const std::string path = write("3x4.gsb", ntv2_file(3, 4, nodes, 0, 0, 60));
    ntv2_loader g = loader_of(path, 3, 4);
    // Asks for two nodes on each side of the centre, an edge of 5, more than the 3 columns offer.
    g.half_edge = 2;
    g.x_limits = {0.0, 2.0, 1.0, 0.0};
    g.y_limits = {0.0, 3.0, 1.0, 0.0};
    doubles a, b;
    ASSERT_TRUE(g.read_split_around(1, 3, a, b));
    EXPECT_TRUE(g.loaded);
    EXPECT_TRUE(g.buffer.empty());
    ASSERT_EQ(a.size(), 9u);
    // Three of four rows can start no later than row 4 - 3 = 1, so a centre in row 3 pulls the
    // window back.
    EXPECT_EQ(g.window_first_row, 1u) << "kept inside the grid";
    // File row 1 first, each row turned to run eastwards.
    EXPECT_EQ(b.front(), 12.0);
    // The last output node is the east end of row 3, which the file stores as column 0: latitude
    // 30, longitude -30.
    EXPECT_EQ(a.back(), -30.0);

    doubles v;
    ASSERT_TRUE(g.read_values_around(0, 0, v));
    // At the corner the window is moved inwards, not cut, so it still has nine nodes.
    EXPECT_EQ(v.size(), 9u);

    // With k = 0 the window is the node: half a spacing beyond the origin
    // rounds to node 1, half a spacing before it to -1 (kept inside the grid).
    g.half_edge = 0;
    struct Case {
        double x;
        std::uint32_t column;
    };
    for (const Case& c : {Case{0.5, 1}, Case{1.49, 1}, Case{1.5, 2}, Case{-0.5, 0}}) {
        // This form takes a position and not indices. With origin 0 and step 1, y 1.5 rounds up to
        // row 2.
        const double p[2] = {c.x, 1.5};
        ASSERT_TRUE(g.read_split_around(p, a, b)) << c.x;
        EXPECT_EQ(g.window_first_column, c.column) << c.x;
        // For column 1 the node is file column 1 of row 2, so the longitude is -21.
        EXPECT_EQ(a, doubles{-(20.0 + 2 - c.column)}) << "the node of row 2, file column 2 - column";
    }
    // A NaN rounds to no usable node, so the call must fail before it picks a window.
    const double nowhere[2] = {std::nan(""), 0.0};
    EXPECT_FALSE(g.read_split_around(nowhere, a, b));
}

TEST_F(Ntv2File, FailedLoadsLeaveTheOutputs) {
    const std::string grid = grid_3x2();
    const auto bytes = ntv2_file(kColumns, kRows, nodes_3x2(), 144000, -25200, 3600);
    const std::string empty = write("empty.gsb", {});
    // Leaves the headers, five whole nodes and 3 bytes of the sixth.
    const std::string truncated = write("cut.gsb", {bytes.begin(), bytes.begin() + 352 + 5 * 16 + 3});
    const std::string missing = (std::filesystem::temp_directory_path() / "orv_ntv2_no_such_file.gsb").string();
    struct Case {
        const char* what;
        std::string path;
        std::uint32_t columns, rows;
        // When false, the load returns false under either setting: an empty file counts as having
        // no grid and does not throw.
        bool reported;  // through report_missing_file
    };
    // The two cases with huge counts must be refused by arithmetic before memory is asked for.
    // (2^32 - 1)^2 nodes of 16 bytes do not fit into 64 bits, so the byte count has to be guarded
    // against wrapping round to a small number.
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
            // Set as if an earlier load had succeeded; a failed one must clear it, or the caller
            // would go on with old values.
            g.loaded = true;
            // Marker values: an output that was resized or partly filled before the failure would
            // no longer equal them.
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
    // The bounds are first column, end column, first row, end row, the ends excluded. Going from 2
    // down to -1 visits columns 2, 1, 0, which is how a westward row is turned eastwards.
    EXPECT_TRUE(g.read_split_block(2, -1, 0, 2, a, b));
    EXPECT_TRUE(g.read_split_run(0, 0, small, small)) << "nothing asked";
    // With zero columns the position cannot be split into row and column, so an empty request has
    // to be answered before any division.
    const ntv2_loader none;
    EXPECT_TRUE(none.read_value_run(3, 0, small)) << "nothing asked of a grid without columns";
    EXPECT_FALSE(none.read_value_run(0, 1, small));
    struct Case {
        const char* what;
        bool ok;
    };
    // The conversions all run here, while the list is built; the loop only looks at the results.
    // Six nodes are in the buffer, so a run of 6 from node 1 ends one too far. From index
    // 0xFFFFFFFF a run of 2 would wrap to 1 in 32 bits and seem to fit, and the width from the
    // smallest 32-bit integer to 0 overflows a signed one.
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
    // Would place node 0 in front of the buffer's first byte.
    g.data_offset = -16;
    EXPECT_FALSE(g.read_split_run(0, 1, a, b)) << "a negative data offset";
}

// Both forms place the node of row r, column c at r x (columns + gap) + gap + c.
TEST(Ntv2Conversions, RowGapInBothForms) {
    ntv2_loader g;
    g.columns = 3;
    g.rows = 2;
    // Two extra records stand before the nodes of each row, so a row takes 5 records for its 3
    // nodes.
    g.row_lead = 2;
    g.data_offset = 16;
    std::vector<node> records;
    // One record for the data offset of 16 bytes and 2 rows of 5: eleven in all, with 100 + i as
    // the longitude of record i.
    for (int i = 0; i < 1 + 2 * (3 + 2); ++i) records.push_back({float(i), float(100 + i)});
    g.buffer = records_2d(records);
    // Row 0 starts at 1 + 2 = record 3, so at 103; row 1 at 1 + 5 + 2 = record 8, so at 108.
    const doubles expected{103, 104, 105, 108, 109, 110};  // record k holds 100 + k + 1 (one record of offset)
    doubles a(6), b(6), wa(6), wb(6);
    ASSERT_TRUE(g.read_split_run(0, 6, a, b));
    EXPECT_EQ(a, expected);
    ASSERT_TRUE(g.read_split_block(0, 3, 0, 2, wa, wb));
    EXPECT_EQ(wa, expected);
    doubles tail(2), ta(2);
    // Nodes 2 and 3 are the end of row 0 and the start of row 1, so the run must step over the two
    // records between them.
    ASSERT_TRUE(g.read_split_run(2, 2, tail, ta)) << "a range that starts inside a row";
    EXPECT_EQ(tail, (doubles{105, 108}));
    // The seventh node would belong to a third row, which the grid does not have.
    EXPECT_FALSE(g.read_split_run(0, 7, a, b));
}

TEST(GridFileReading, ReadFileAndItsErrors) {
    // The process id keeps test runs at the same time from sharing the file.
    const auto path = std::filesystem::temp_directory_path() / ("orv_read_" + std::to_string(getpid()));
    std::ofstream(path, std::ios::binary) << "abc";
    // Longer than the file, so the read must shrink the vector and not just overwrite its start.
    std::vector<std::uint8_t> bytes{9, 9, 9, 9, 9};
    EXPECT_EQ(read_file(path.string(), bytes), 3u);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{'a', 'b', 'c'}));
    std::filesystem::remove(path);
    // The file is gone by now, so the open fails; the error has to carry the path both in its text
    // and as a field.
    try {
        read_file(path.string(), bytes);
        ADD_FAILURE() << "no error";
    } catch (const Orv::file_open_error& e) {
        EXPECT_EQ(std::string(e.what()), "cannot open " + path.string());
        EXPECT_EQ(e.file_name(), path.string());
    }
    const Orv::file_read_error e("grid.gsb");
    EXPECT_EQ(std::string(e.what()), "cannot read from grid.gsb");
    // Callers that catch std::runtime_error see the same text through the base class.
    const std::runtime_error& as_runtime = e;
    EXPECT_EQ(std::string(as_runtime.what()), "cannot read from grid.gsb");
}

TEST(GridFileReading, RoundToInt) {
    struct Case {
        double x;
        int r;
    };
    // Halves go away from zero, so -2.5 gives -3. Values beyond the int range stop at its ends and
    // NaN gives 0, since converting them directly is undefined in C++.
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
    s.set_file_name("a.gsb");
    EXPECT_EQ(s.first_file, "a.gsb");
    EXPECT_EQ(s.second_file, "");

    struct Case {
        const char* first;
        const char* second;
        bool is;
    };
    // Both names must contain the word, in upper or lower case and at any place; one alone is not
    // enough.
    const Case cases[] = {
        {"rdnaptrans2018.gsb", "C:/grids/NLGEO_RDNAPTRANS2018.bin", true},
        {"rdnaptrans2018.gsb", "other.bin", false},
        {"other.gsb", "RDNAPTRANS", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        shift_grid g;
        g.first_file = c.first;
        g.second_file = c.second;
        EXPECT_EQ(g.is_rdnaptrans(), c.is) << c.first << " " << c.second;
    }
}

TEST(Ntv2Loader, RegistersOnePrototype) {
    ntv2_loader().register_prototype();
    // The second call finds the name taken and must leave the first prototype standing.
    ntv2_loader().register_prototype();
    const grid_loader* made = grid_loader_registry::find_grid_loader("ntv2");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(typeid(*made), typeid(ntv2_loader));
    // Rows are stored from the south but each from the east, so only the x order is reversed.
    EXPECT_FALSE(made->x_ascending());
    EXPECT_TRUE(made->y_ascending());
    // Returns false when the name is already registered.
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
            // The two shifts change differently with row and column, so a swapped axis or a
            // mirrored row would show in the comparison.
            nodes.push_back({0.5f + 0.75f * r - 0.25f * c, 1.25f * c - 0.5f * r});
        }
    }
    // 7 deg E down to 4 deg E (east to west), 40 to 42 deg N.
    const std::string path = write("oracle.gsb", ntv2_file(columns, rows, nodes, 40 * 3600.0, -7 * 3600.0, 3600));
    // The header is not read, so the shifts stay in seconds of arc, the unit of the comparison
    // below.
    ntv2_loader g = loader_of(path, columns, rows);
    doubles lon_shift, lat_shift;
    ASSERT_TRUE(g.read_all_split(lon_shift, lat_shift));

    const auto input = std::filesystem::path(path + ".in");
    {
        // The stream lives in its own block so that the file is flushed and closed before cs2cs
        // reads it.
        std::ofstream in(input);
        for (std::uint32_t r = 0; r < rows; ++r) {
            // Points go out in the order of the loaded nodes, longitude rising from 4 within each
            // latitude, so line k of the answer belongs to index k.
            for (std::uint32_t i = 0; i < columns; ++i) in << 4 + i << " " << 40 + r << "\n";
        }
    }
    // Ten decimals of a degree resolve 3.6e-7 seconds, well below the 1e-5 allowed. Grid and zero
    // towgs84 give both sides a datum, so a shift between them is carried out.
    const std::string command = "cs2cs -f %.10f +proj=longlat +ellps=WGS84 +nadgrids=" + path +
                                " +to +proj=longlat +ellps=WGS84 +towgs84=0,0,0 < " + input.string();
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    for (std::uint32_t k = 0; k < columns * rows; ++k) {
        double lon = 0, lat = 0, h = 0;
        // The height is read as well, though unused, so that the next call starts at the next
        // point.
        ASSERT_EQ(std::fscanf(pipe, "%lf %lf %lf", &lon, &lat, &h), 3) << k;
        // k % 4 is the column and k / 4 the row: k = 6 is 6 degrees east, 41 north.
        const double x = 4 + double(k % columns), y = 40 + double(k / columns);
        EXPECT_NEAR((lon - x) * 3600.0, -lon_shift[k], 1e-5) << k;
        EXPECT_NEAR((lat - y) * 3600.0, lat_shift[k], 1e-5) << k;
    }
    EXPECT_EQ(pclose(pipe), 0);
    std::filesystem::remove(input);
}


// ---- headers and sub-grids ---------------------------------------------------------

constexpr double kSecondsToRadians = 4.84813681109536e-06;

// A parent of 100 x 50 nodes (5000), two children, one grandchild; steps in
// seconds, longitudes positive west. Node values differ between sub-grids.
OrvTest::ntv2_file four_sub_grids() {
    const auto sub = [](const char* name, const char* parent, std::uint32_t columns, std::uint32_t rows, double south,
                        double east, double step, double offset) {
        OrvTest::ntv2_sub_grid g;
        g.name = name;
        g.parent = parent;
        g.south = south;
        g.east = east;
        g.lat_step = g.long_step = step;
        g.nodes = OrvTest::grid_nodes::numbered(columns, rows);
        // The offset sets each sub-grid's values apart, so nodes read from the wrong sub-grid
        // cannot pass for the right ones.
        for (auto& v : g.nodes.values) {
            v[0] += offset;
            v[1] -= offset;
        }
        return g;
    };
    OrvTest::ntv2_file f;
    f.source = "ED50";
    f.target = "ETRS89";
    // The blanks in "PARENT  " and " GRAND" are there to be stripped, and the parent "NONE" is to
    // be reported as an empty name.
    f.grids = {sub("PARENT", "NONE", 100, 50, 180000, 3600, 60, 0),
               sub("CHILD1", "PARENT", 40, 20, 180600, 4200, 30, 100000),
               sub("CHILD2", "PARENT  ", 5, 4, 181800, 6000, 15, 200000),
               sub(" GRAND", "CHILD1", 3, 3, 180900, 4500, 10, 300000)};
    return f;
}

class Ntv2SubGrids : public testing::Test {
protected:
    std::string write(const std::string& name, const OrvTest::ntv2_file& f) { return files_.write(name, f.write()); }
    // Unlike Ntv2File::loader_of this sets no counts or offset; they come from the header. With
    // flags 0 the limits and shifts are delivered in degrees, whatever unit the file uses.
    static ntv2_loader reader(const std::string& path, std::uint16_t flags = 0) {
        ntv2_loader g;
        g.set_file_name(path);
        g.set_unit_factor(flags, 1.0, 0.0);
        return g;
    }
    OrvTest::scratch_files files_;
};

TEST_F(Ntv2SubGrids, HeaderSelectAndNodesOfEverySubGrid) {
    const OrvTest::ntv2_file file = four_sub_grids();
    const std::string path = write("four.gsb", file);
    ntv2_loader g = reader(path);
    // Reading the header also selects sub-grid 0, so its name and data offset are there without a
    // call to select_grid.
    ASSERT_TRUE(g.read_header());
    EXPECT_EQ(g.grid_count, 4);
    EXPECT_EQ(g.grid_name, "PARENT");
    EXPECT_EQ(g.data_offset, 352);
    EXPECT_EQ(g.source_ellipsoid.name(), "ED50    ") << "the eight characters as stored";
    EXPECT_EQ(g.target_ellipsoid.name(), "ETRS89  ");
    EXPECT_EQ(g.source_ellipsoid.a(), 6378137.0);
    EXPECT_EQ(g.source_ellipsoid.b(), 6356752.314140356);
    EXPECT_EQ(g.target_ellipsoid.a(), 6378388.0);
    EXPECT_NEAR(g.target_ellipsoid.b(), 6356911.946127947, 1e-8);
    EXPECT_EQ(g.x_limits.tolerance, 0.0);

    struct Case {
        const char* name;
        const char* parent;
        // Where the nodes begin: each sub-grid adds its nodes and the next header of 176 bytes.
        // CHILD2 is at 80528 + 12800 + 176 = 93504, GRAND at 93504 + 320 + 176 = 94000.
        std::int32_t data_offset;
    };
    // Sub-grid 1's header at 176 + 176 + 5000 x 16 = 80352, its nodes 176 on.
    const Case cases[] = {{"PARENT", "", 352},
                          {"CHILD1", "PARENT", 80528},
                          {"CHILD2", "PARENT", 80528 + 800 * 16 + 176},
                          {"GRAND", "CHILD1", 80528 + 800 * 16 + 176 + 20 * 16 + 176}};
    for (const int budget : {0, 1}) {
        const ScopedGridSetting setting("geoid_max_size_mb", budget);
        ntv2_loader windowed = reader(path);
        ASSERT_TRUE(windowed.read_header());
        // The order goes backwards as well as forwards. Headers can be found only by walking from
        // sub-grid to sub-grid, so a lower index needs a walk from the start.
        for (std::uint32_t i : {3u, 0u, 2u, 1u}) {
            const Case& c = cases[i];
            const OrvTest::ntv2_sub_grid& sub = file.grids[i];
            SCOPED_TRACE(testing::Message() << c.name << ", budget " << budget);
            EXPECT_EQ(file.header_offset(i) + 176, std::size_t(c.data_offset));
            windowed.select_grid(i);
            // The argument is the bytes per node. Even the parent takes just 5000 * 16 = 80000
            // bytes, under 1 MiB, so only budget 0 makes the loader windowed.
            ASSERT_TRUE(windowed.read_header_and_size(16));
            EXPECT_EQ(windowed.grid_name, c.name);
            EXPECT_EQ(windowed.parent_name, c.parent);
            EXPECT_EQ(windowed.data_offset, c.data_offset);
            EXPECT_EQ(windowed.columns, sub.nodes.columns);
            EXPECT_EQ(windowed.rows, sub.nodes.rows);
            EXPECT_EQ(windowed.windowed, budget == 0);
            // Seconds to degrees, the west limit first as an eastward longitude.
            EXPECT_DOUBLE_EQ(windowed.x_limits.min, -sub.west() / 3600);
            EXPECT_DOUBLE_EQ(windowed.x_limits.max, -sub.east / 3600);
            EXPECT_DOUBLE_EQ(windowed.y_limits.min, sub.south / 3600);
            EXPECT_DOUBLE_EQ(windowed.y_limits.max, sub.north() / 3600);
            EXPECT_DOUBLE_EQ(windowed.y_limits.step, sub.lat_step / 3600);
            doubles xs, ys;
            // A whole load works in a windowed loader too; it serves as the reference for the
            // window read below.
            ASSERT_TRUE(windowed.read_all_split(xs, ys));
            ASSERT_EQ(xs.size(), sub.nodes.values.size());
            for (std::size_t k = 0; k < xs.size(); ++k) {
                // Both shifts with their signs reversed: the stored longitude
                // shift counts westwards, the latitude shift northwards.
                EXPECT_DOUBLE_EQ(xs[k], sub.nodes.values[k][0] / 3600) << k;
                EXPECT_DOUBLE_EQ(ys[k], -sub.nodes.values[k][1] / 3600) << k;
            }
            // The last row puts the centre at the grid's edge, so the window has to be moved
            // inwards.
            const std::int32_t column = std::int32_t(sub.nodes.columns / 2), row = std::int32_t(sub.nodes.rows - 1);
            doubles wx, wy;
            ASSERT_TRUE(windowed.read_split_around(column, row, wx, wy));
            const std::uint32_t n = windowed.window_columns;
            for (std::uint32_t k = 0; k < n * n; ++k) {
                // The window is n x n, so node k is its row k / n and column k % n; adding the
                // window's first row and column gives the index in the whole grid.
                const std::size_t at = std::size_t(windowed.window_first_row + k / n) * sub.nodes.columns +
                                       windowed.window_first_column + k % n;
                EXPECT_EQ(wx[k], xs[at]) << k;
                EXPECT_EQ(wy[k], ys[at]) << k;
            }
        }
    }

    // A clone keeps the grid selected in it.
    g.select_grid(2);
    const auto clone = g.clone();
    g.select_grid(1);
    EXPECT_EQ(clone->grid_name, "CHILD2");
    EXPECT_EQ(g.grid_name, "CHILD1");
    clone->select_grid(3);
    EXPECT_EQ(clone->grid_name, "GRAND") << "a clone reopens the file for its own walk";
    // The largest index would wrap to 0 if it were increased, or turn negative as a signed number;
    // both calls must leave the selection alone.
    g.select_grid(0xFFFFFFFFu);
    g.select_grid(4);
    EXPECT_EQ(g.grid_name, "CHILD1") << "an index at or past the grid count";
}

// One grid stored in each unit: the same limits and the same shifts.
TEST_F(Ntv2SubGrids, UnitsOfTheShiftsAndTheHeaderAngles) {
    struct Case {
        const char* unit;
        // One degree in the file's unit, so every case stores the same grid in different numbers.
        // The unit text is matched as written: lower case "seconds" is refused.
        double per_degree;  // units in a degree; 0: refused
    };
    // The writer pads each text with blanks to its eight characters.
    const Case cases[] = {{"SECONDS", 3600}, {"MINUTES", 60}, {"DEGREES", 1},
                          {"RADIANS", 0},    {"", 0},         {"seconds", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.unit + "'");
        // Refused units still get a well-formed grid, so the unit is the one reason left for the
        // refusal.
        const double k = c.per_degree == 0 ? 1 : c.per_degree;
        OrvTest::ntv2_file f;
        f.unit = c.unit;
        OrvTest::ntv2_sub_grid sub;
        // 142 to 52 deg W (W_LONG 511200, E_LONG 187200 seconds), 1 deg steps.
        sub.east = 52 * k;
        sub.south = 40 * k;
        sub.lat_step = sub.long_step = k;
        sub.nodes = OrvTest::grid_nodes{91, 2, {}};
        // The longitude shift grows by 0.001 degree per node, so order matters. The latitude shift
        // is the same everywhere: -0.25 degrees, or -900 seconds, -15 minutes.
        for (std::uint32_t i = 0; i < 182; ++i) sub.nodes.values.push_back({(0.5 + i / 1000.0) * k, -0.25 * k});
        f.grids = {sub};
        const std::string path = write("units.gsb", f);
        for (const std::uint16_t flags : {std::uint16_t(0), std::uint16_t(0x20F)}) {
            SCOPED_TRACE(flags);
            // The factor from degrees to the output unit: the first flag word delivers degrees,
            // the second radians.
            const double to = flags == 0 ? 1.0 : 0.017453292519943295;
            ntv2_loader g = reader(path, flags);
            if (c.per_degree == 0) {
                EXPECT_FALSE(g.read_header());
                EXPECT_FALSE(g.header_read);
                continue;
            }
            ASSERT_TRUE(g.read_header_and_size(16));
            EXPECT_NEAR(g.x_limits.min, -142 * to, 1e-12);
            EXPECT_NEAR(g.x_limits.max, -52 * to, 1e-12);
            EXPECT_NEAR(g.x_limits.step, to, 1e-15);
            EXPECT_EQ(g.columns, 91u);
            doubles xs, ys;
            ASSERT_TRUE(g.read_all_split(xs, ys));
            ASSERT_EQ(xs.size(), 182u);
            for (std::uint32_t i = 0; i < 182; ++i) {
                // The longitude shifts are rounded to floats in the file, hence the tolerance of
                // 1e-7. The latitude shift is exact in a float in each unit and can be held to
                // 1e-12.
                EXPECT_NEAR(xs[i], (0.5 + i / 1000.0) * to, 1e-7 * to) << i;
                EXPECT_NEAR(ys[i], 0.25 * to, 1e-12) << i;
            }
        }
    }
}

TEST_F(Ntv2SubGrids, CountsAndHeadersTheFileCannotBackAreNotTrusted) {
    const OrvTest::ntv2_file good = four_sub_grids();
    // Gives the upper bound for the count: a sub-grid needs at least its own header of 176 bytes,
    // so after the overview no more than (size - 176) / 176 can follow.
    const std::size_t size = good.write().size();
    {
        SCOPED_TRACE("NUM_FILE 2^31 - 1 in a file of four sub-grids");
        OrvTest::ntv2_file f = good;
        f.grid_count = 0x7FFFFFFF;
        ntv2_loader g = reader(write("many.gsb", f));
        ASSERT_TRUE(g.read_header());
        EXPECT_EQ(g.grid_count, std::int32_t((size - 176) / 176)) << "capped at the headers the file can hold";
        // Every index in turn, as the grid shift operations do: the walk ends
        // at the fifth header, which the file does not hold.
        for (std::int32_t i = 0; i < g.grid_count; ++i) {
            g.select_grid(std::uint32_t(i));
            EXPECT_EQ(g.grid_name, i < 3 ? good.grids[std::size_t(i)].name : std::string("GRAND")) << i;
        }
        EXPECT_EQ(g.data_offset, std::int32_t(good.header_offset(3) + 176));
    }
    {
        SCOPED_TRACE("a negative NUM_FILE");
        OrvTest::ntv2_file f = good;
        f.grid_count = -4;
        ntv2_loader g = reader(write("negative.gsb", f));
        ASSERT_TRUE(g.read_header());
        EXPECT_EQ(g.grid_count, 0);
        // With a count of 0 no index is in range, but the first sub-grid, loaded along with the
        // header, stays current.
        g.select_grid(1);
        EXPECT_EQ(g.grid_name, "PARENT");
    }

    // A sub-grid the walk cannot pass: the ones before it stay reachable,
    // it and those behind it leave the current grid.
    struct Case {
        const char* what;
        // 0 means that read_header itself fails, as it takes in the first sub-grid.
        std::size_t bad;  // the first sub-grid refused
        std::function<void(OrvTest::ntv2_file&)> spoil;
    };
    // The node count must equal columns times rows exactly: 801 against 40 x 20 = 800 is refused,
    // and so is 4999 against 5000. The position of the next header follows from it, so a wrong
    // count would send the walk into the nodes. Cutting at 176 + 175 leaves the first sub-grid's
    // header one byte short.
    const Case cases[] = {
        {"sub-grid 2's header truncated", 2, [&](OrvTest::ntv2_file& f) { f.truncate_to = good.header_offset(2) + 100; }},
        {"sub-grid 0's header truncated", 0, [&](OrvTest::ntv2_file& f) { f.truncate_to = 176 + 175; }},
        {"negative GS_COUNT in sub-grid 1", 1, [](OrvTest::ntv2_file& f) { f.grids[1].count = -800; }},
        {"GS_COUNT one more than sub-grid 1's nodes", 1, [](OrvTest::ntv2_file& f) { f.grids[1].count = 801; }},
        {"GS_COUNT one less than sub-grid 0's nodes", 0, [](OrvTest::ntv2_file& f) { f.grids[0].count = 4999; }},
        {"sub-grid 3 without a latitude spacing", 3, [](OrvTest::ntv2_file& f) { f.grids[3].lat_step = 0; }},
        {"sub-grid 1 with a NaN limit", 1, [](OrvTest::ntv2_file& f) { f.grids[1].south = std::nan(""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A header that does not hold together gives the same result under both settings: false
        // from read_header and no exception.
        for (const int quiet : {1, 0}) {
            const QuietFail q(quiet);
            OrvTest::ntv2_file f = good;
            c.spoil(f);
            ntv2_loader g = reader(write("spoilt.gsb", f));
            bool ok = false;
            EXPECT_NO_THROW(ok = g.read_header()) << "a refused header is no missing file";
            EXPECT_EQ(ok, c.bad != 0);
            EXPECT_EQ(g.header_read, c.bad != 0);
            if (c.bad == 0) continue;
            for (std::uint32_t i = 0; i < 4; ++i) {
                // The state before the call; a refused selection must leave name, offset and
                // limits as they were, not half taken from the bad header.
                const std::string before = g.grid_name;
                const std::int32_t offset = g.data_offset;
                const grid_limits x = g.x_limits;
                EXPECT_NO_THROW(g.select_grid(i));
                // Going up from 0, every sub-grid in front of the bad one is still selected. The
                // bad one blocks those behind it too, since the walk leads through it.
                if (i < c.bad) {
                    EXPECT_EQ(g.grid_name, good.grids[i].name.substr(good.grids[i].name.find_first_not_of(' ')));
                    EXPECT_EQ(g.data_offset, std::int32_t(good.header_offset(i) + 176));
                } else {
                    EXPECT_EQ(g.grid_name, before) << i;
                    EXPECT_EQ(g.data_offset, offset) << i;
                    EXPECT_EQ(g.x_limits.min, x.min) << i;
                }
            }
        }
    }
}

TEST_F(Ntv2SubGrids, ShortMissingAndUnopenedFiles) {
    const OrvTest::bytes whole = four_sub_grids().write();
    const std::string missing = files_.path("no_such.gsb");
    // 175 bytes is one short of the overview header. Such a file exists and can be opened, so it
    // is not reported as missing.
    const struct Case {
        const char* what;
        std::string path;
        bool reported;
    } cases[] = {
        {"an empty file", files_.write("empty.gsb", {}), false},
        {"175 bytes", files_.write("short.gsb", {whole.begin(), whole.begin() + 175}), false},
        {"a missing file", missing, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const int quiet : {1, 0}) {
            ntv2_loader g;
            {
                // Silences the naming of the missing file, so that an exception can come only from
                // read_header, under the setting made after this block.
                const QuietFail q(1);
                g.set_file_name(c.path);
            }
            const QuietFail q(quiet);
            if (c.reported && quiet == 0) {
                EXPECT_THROW(g.read_header(), file_not_found);
            } else {
                EXPECT_FALSE(g.read_header());
            }
            EXPECT_FALSE(g.header_read);
            EXPECT_NO_THROW(g.select_grid(0)) << "no grid count: nothing is read";
        }
    }
    // Reading the header twice reads the file once.
    const std::string path = files_.write("once.gsb", whole);
    ntv2_loader g = reader(path);
    ASSERT_TRUE(g.read_header());
    // With the file removed, the second call can succeed only from what the loader already holds.
    std::filesystem::remove(path);
    EXPECT_TRUE(g.read_header());
}

// The headers as the test reads them from the file itself.
struct raw_ntv2 {
    std::int32_t grid_count = 0;
    std::string unit, source, target;
    // In file order: the source's major and minor axis, then the target's.
    double axes[4] = {};
    double south = 0, north = 0, east = 0, west = 0, lat_step = 0, long_step = 0;
    std::int32_t count = 0;

    explicit raw_ntv2(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        // Zero-filled, so a file shorter than both headers yields zeros and not leftover memory.
        char b[352] = {};
        in.read(b, sizeof b);
        // Copies the bytes, since the offsets need not be aligned for a double. File and machine
        // must share the same byte order.
        const auto real = [&](int at) {
            double v;
            std::memcpy(&v, b + at, 8);
            return v;
        };
        // A record is an 8-byte name and an 8-byte value, so the value of record i is at 16 * i +
        // 8: record 2 gives 40, record 3 gives 56.
        std::memcpy(&grid_count, b + 40, 4);
        unit.assign(b + 56, 8);
        source.assign(b + 88, 8);
        target.assign(b + 104, 8);
        for (int i = 0; i < 4; ++i) axes[i] = real(120 + 16 * i);
        // The sub-grid header starts at 176 and its records 4 to 9 hold the limits and steps;
        // record 4 is at 176 + 4 * 16 + 8 = 176 + 72.
        south = real(176 + 72);
        north = real(176 + 88);
        east = real(176 + 104);
        west = real(176 + 120);
        lat_step = real(176 + 136);
        long_step = real(176 + 152);
        std::memcpy(&count, b + 176 + 168, 4);
    }
};

// Debian's proj-data files of one sub-grid each: the headers as read from
// the raw bytes, and the nodes against PROJ's horizontal grid shift, which
// moves a point at a node by the node's shift (the pair delivered is that
// shift with both signs reversed).
TEST(Ntv2Oracle, ProjDataFilesAgainstHgridshift) {
    for (const char* name : {"BETA2007.gsb", "ntf_r93.gsb", "nzgd2kgrid0005.gsb", "CHENYX06.gsb"}) {
        SCOPED_TRACE(name);
        const std::string path = OrvTest::proj_data_file(name);
        // The first file that is not installed ends the whole test, not just its own round.
        if (path.empty()) {
            OrvTest::SkipOrFailUnderCi(std::string("no ") + name + " (packages proj-data and proj-bin)");
            return;
        }
        const raw_ntv2 raw(path);
        // The limits below are compared by a factor from seconds, so a file in another unit has to
        // stop the test here.
        ASSERT_EQ(raw.unit.substr(0, 7), "SECONDS");
        ntv2_loader g;
        g.set_file_name(path);
        // This word asks for radians, the unit in which PROJ takes and returns the points.
        g.set_unit_factor(0x20F, 1.0, 0.0);
        ASSERT_TRUE(g.read_header_and_size(16));
        EXPECT_EQ(g.grid_count, raw.grid_count);
        EXPECT_EQ(g.source_ellipsoid.name(), raw.source);
        EXPECT_EQ(g.target_ellipsoid.name(), raw.target);
        EXPECT_EQ(g.source_ellipsoid.a(), raw.axes[0]);
        EXPECT_NEAR(g.source_ellipsoid.b(), raw.axes[1], 1e-6);
        EXPECT_EQ(g.target_ellipsoid.a(), raw.axes[2]);
        EXPECT_NEAR(g.target_ellipsoid.b(), raw.axes[3], 1e-6);
        // The file counts longitude positive west, so its west limit with the sign reversed is the
        // smallest eastward longitude.
        EXPECT_DOUBLE_EQ(g.x_limits.min, -raw.west * kSecondsToRadians);
        EXPECT_DOUBLE_EQ(g.x_limits.max, -raw.east * kSecondsToRadians);
        EXPECT_DOUBLE_EQ(g.y_limits.min, raw.south * kSecondsToRadians);
        EXPECT_DOUBLE_EQ(g.y_limits.max, raw.north * kSecondsToRadians);
        EXPECT_DOUBLE_EQ(g.x_limits.step, raw.long_step * kSecondsToRadians);
        EXPECT_DOUBLE_EQ(g.y_limits.step, raw.lat_step * kSecondsToRadians);
        // Multiplied in 64 bits, so the product cannot wrap and match the count by accident.
        EXPECT_EQ(std::int64_t(g.columns) * g.rows, raw.count);
        doubles xs, ys;
        ASSERT_TRUE(g.read_all_split(xs, ys));

        PJ* shift = proj_create(PJ_DEFAULT_CTX, ("+proj=hgridshift +grids=" + path).c_str());
        ASSERT_NE(shift, nullptr);
        std::mt19937 random(20261216);
        // Leaves out the border nodes: rounding in the computed position could put a point on the
        // border just outside the grid.
        std::uniform_int_distribution<std::uint32_t> column(1, g.columns - 2), row(1, g.rows - 2);
        std::vector<PJ_COORD> points;
        std::vector<std::size_t> nodes;
        for (int i = 0; i < 300; ++i) {
            const std::uint32_t c = column(random), r = row(random);
            nodes.push_back(std::size_t(r) * g.columns + c);
            points.push_back(proj_coord(g.x_limits.min + c * g.x_limits.step, g.y_limits.min + r * g.y_limits.step, 0, 0));
        }
        // proj_trans_array overwrites the points in place, so the positions before the shift are
        // kept here.
        const std::vector<PJ_COORD> input = points;
        // Returns 0 when no point failed.
        ASSERT_EQ(proj_trans_array(shift, PJ_FWD, points.size(), points.data()), 0);
        proj_destroy(shift);
        // PROJ turns the float shifts into radians in float arithmetic: two
        // float roundings of the shift.
        const auto within = [](double shift) { return 2.4e-7 * std::fabs(shift) + 1e-15; };
        for (std::size_t i = 0; i < points.size(); ++i) {
            const double x = xs[nodes[i]], y = ys[nodes[i]];
            // The relative part of the tolerance is about 2 * 2^-23, two float roundings. The
            // 1e-15 covers the rounding in subtracting two nearly equal coordinates, which remains
            // even where the shift is close to 0.
            EXPECT_NEAR(points[i].lp.lam - input[i].lp.lam, -x, within(x)) << nodes[i];
            EXPECT_NEAR(points[i].lp.phi - input[i].lp.phi, -y, within(y)) << nodes[i];
        }
    }
}

}  // namespace
