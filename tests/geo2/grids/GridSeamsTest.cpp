/*
 * Exercises grid loading, the loader registry, vertical models and tin file names against small
 * inputs worked out by hand. A minimal loader stands in for a real format: its header step reads
 * nothing, so the tests fill in limits, sizes and offsets directly before asking for a window. The
 * window tests share a fixture that writes a tiny binary grid to the temp directory and removes it
 * afterwards, and the value of a record tells where in the file it came from. The vertical model
 * tests need no files; they pin down ownership, cloning, equality and units.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "geo2/grids/GeoError.h"
#include "geo2/grids/GeoidGrids.h"
#include "geo2/grids/GridDataLoader.h"
#include "geo2/grids/GridLoader.h"
#include "geo2/grids/GridSettings.h"
#include "geo2/grids/ShiftGrid.h"
#include "geo2/grids/VerticalModels.h"
#include "tests/geo2/grids/QuietFail.h"

namespace {

using namespace Orv::geo2;

// Only the name is set, which is enough for the tests below: they tell geoids apart by name and
// never ask for a height.
geoid_grid_bilinear named(const std::string& name) {
    grid_model_parameters p;
    p.set_name(name);
    return geoid_grid_bilinear(p);
}

// A grid of int32 records whose value is 100 * file row + file column.
class test_loader : public grid_data_loader<std::int32_t, data_record_2d<std::int32_t>> {
public:
    // With ascending false, row 0 of the grid is the last row in the file. The tag plays no part
    // in loading; it only tells registered prototypes apart.
    explicit test_loader(bool ascending = true, int tag = 0) : ascending_(ascending), tag(tag) {}
    std::unique_ptr<grid_loader> clone() const override { return std::make_unique<test_loader>(*this); }
    bool x_ascending() const override { return true; }
    bool y_ascending() const override { return ascending_; }
    // Reads nothing and hands back the flag as it stands, so the layout fields must be set by the
    // caller, as GridFile::setup does.
    bool read_header() override { return header_read; }
    void register_prototype() const override { register_if_absent("test", *this); }
    bool ascending_;
    int tag;
};

// The index is (value - min) / step, rounded. For x = -9.75 that is 0.25 / 0.5 = 0.5, giving
// column 1; for x = -10.25 it is -0.5, giving -1. Positions outside the limits still succeed with
// an index outside the grid, so range checks are left to the caller.
TEST(GridLoader, ComputeRoundsHalvesAwayFromZero) {
    test_loader g;
    g.x_limits = {-10.0, 10.0, 0.5, 0.0};
    g.y_limits = {40.0, 50.0, 2.0, 0.0};
    struct Case {
        double x, y;
        std::int32_t column, row;
        bool ok;
    };
    const Case cases[] = {
        {-10.0, 40.0, 0, 0, true},     {-9.75, 41.0, 1, 1, true},  // halves up
        {-10.25, 39.0, -1, -1, true},                             // halves below the origin: away from zero
        {-9.76, 40.99, 0, 0, true},    {-9.74, 41.01, 1, 1, true}, {10.0, 50.0, 40, 5, true},
        {std::nan(""), 40.0, -1, -1, false}, {1e300, 40.0, -1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y);
        // 99 is no expected answer, so a compute that fails without writing its outputs is caught.
        // For NaN and 1e300 both indices must be -1, even though y = 40 alone would give row 0.
        std::int32_t column = 99, row = 99;
        EXPECT_EQ(g.compute({c.x, c.y, 0.0}, column, row), c.ok);
        EXPECT_EQ(column, c.column);
        EXPECT_EQ(row, c.row);
    }
}

// The file is a 12-byte header, then 4 rows of one filler record and 5 values. A row takes 6 * 4 =
// 24 bytes, so the whole file has 108 bytes.
class GridFile : public testing::Test {
protected:
    static constexpr std::uint32_t kColumns = 5, kRows = 4;
    static constexpr std::int32_t kHeader = 12, kGap = 1;

    void SetUp() override {
        // The process id keeps test processes running at the same time from overwriting each
        // other's file.
        path_ = std::filesystem::temp_directory_path() / ("orv_grid_" + std::to_string(getpid()) + ".bin");
        std::ofstream out(path_, std::ios::binary);
        const std::vector<char> header(kHeader, 'h');
        out.write(header.data(), kHeader);
        for (std::uint32_t r = 0; r < kRows; ++r) {
            for (std::int32_t c = -kGap; c < std::int32_t(kColumns); ++c) {
                // The filler is -1, a value no real cell has, so a loader that forgets to skip the
                // row lead shows up in the compared values.
                const std::int32_t v = c < 0 ? -1 : std::int32_t(100 * r + c);
                out.write(reinterpret_cast<const char*>(&v), sizeof v);
            }
        }
    }
    void TearDown() override { std::filesystem::remove(path_); }

    void setup(test_loader& g) const {
        // The file must already exist here, because naming a missing one is reported at once.
        g.set_file_name(path_.string());
        g.columns = kColumns;
        g.rows = kRows;
        g.data_offset = kHeader;
        // Counted in records, not bytes: one int32 in front of the values of a row.
        g.row_lead = kGap;
        g.half_edge = 1;
        g.x_limits = {0.0, 4.0, 1.0, 0.0};
        g.y_limits = {10.0, 13.0, 1.0, 0.0};
    }

    static std::vector<std::int32_t> values(const test_loader& g) {
        // The buffer holds raw bytes, so its size is divided by the 4 bytes of an int32; memcpy
        // avoids reading them through a pointer of another type.
        std::vector<std::int32_t> v(g.buffer.size() / 4);
        std::memcpy(v.data(), g.buffer.data(), g.buffer.size());
        return v;
    }

    std::filesystem::path path_;
};

// The window edge is 2 * half_edge + 1, cut down to the smaller grid side: half_edge 5 asks for 11
// and gets 4. Near a border the window is shifted, not shrunk: column 0, row 3 with edge 3 would
// start at -1, 2 and starts at 0, 1. With descending rows, grid rows 0, 1, 2 are file rows 3, 2,
// 1, hence 302 first.
TEST_F(GridFile, ReadWindowAroundANode) {
    struct Case {
        const char* what;
        bool ascending;
        std::int32_t half_edge, column, row;
        std::uint32_t n, first_column, first_row;
        std::vector<std::int32_t> values;
    };
    const Case cases[] = {
        {"inside", true, 1, 2, 1, 3, 1, 0, {1, 2, 3, 101, 102, 103, 201, 202, 203}},
        {"kept inside at a corner", true, 1, 0, 3, 3, 0, 1, {100, 101, 102, 200, 201, 202, 300, 301, 302}},
        {"descending rows from the far end", false, 1, 4, 0, 3, 2, 0, {302, 303, 304, 202, 203, 204, 102, 103, 104}},
        {"window limited by the rows", true, 5, 2, 2, 4, 0, 0,
         {0, 1, 2, 3, 100, 101, 102, 103, 200, 201, 202, 203, 300, 301, 302, 303}},
        {"half edge 0", true, 0, 3, 2, 1, 3, 2, {203}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_loader g(c.ascending);
        setup(g);
        g.half_edge = c.half_edge;
        std::uint32_t n = 0;
        ASSERT_TRUE(g.load_window(c.column, c.row, n, 4));
        EXPECT_EQ(n, c.n);
        EXPECT_EQ(g.window_first_column, c.first_column);
        EXPECT_EQ(g.window_first_row, c.first_row);
        EXPECT_EQ(g.window_columns, n);
        EXPECT_EQ(g.window_rows, n);
        EXPECT_EQ(g.loaded_x_limits.min, c.first_column * 1.0);
        EXPECT_EQ(g.loaded_x_limits.max, (c.first_column + n - 1) * 1.0);
        // The limits follow the grid's row order, not the file's, so this holds for the descending
        // case too.
        EXPECT_EQ(g.loaded_y_limits.min, 10.0 + c.first_row);
        EXPECT_EQ(values(g), c.values);
    }
}

TEST_F(GridFile, ReadWindowFailures) {
    {
        SCOPED_TRACE("a header that promises more rows than the file holds");
        test_loader g;
        setup(g);
        g.rows = 1000;
        // The 5 columns still cut the edge to 5, so the size is modest; it is the position that
        // fails. Around row 900 the window starts at row 898, at byte 12 + 898 * 24 = 21564, far
        // past the end of the file.
        g.half_edge = 600;
        std::uint32_t n = 1;
        EXPECT_FALSE(g.load_window(0, 900, n, 4));
        EXPECT_EQ(n, 0u);
        EXPECT_TRUE(g.buffer.empty());
    }
    {
        SCOPED_TRACE("hostile sizes: nothing is allocated for them");
        test_loader g;
        setup(g);
        g.columns = g.rows = 0xFFFFFFFFu;
        // 2 * 0x7FFFFFFF + 1 is 0xFFFFFFFF, which no longer fits a signed 32-bit integer and is
        // not cut by the grid sides either. Edge, offset and byte count therefore need wider
        // arithmetic or a check before use.
        g.half_edge = 0x7FFFFFFF;
        g.data_offset = 0x7FFFFFFF;
        std::uint32_t n = 1;
        EXPECT_FALSE(g.load_window(0x7FFFFFFF, -5, n, 0x7FFFFFFF));
        // An ordinary node and record size must fail as well, since the edge alone is already too
        // large.
        EXPECT_FALSE(g.load_window(3, 3, n, 4));
        EXPECT_EQ(n, 0u);
        EXPECT_TRUE(g.buffer.empty());
    }
    {
        SCOPED_TRACE("bad sizes");
        test_loader g;
        setup(g);
        std::uint32_t n = 1;
        EXPECT_FALSE(g.load_window(0, 0, n, 0));
        g.columns = 0;
        EXPECT_FALSE(g.load_window(0, 0, n, 4));
    }
    for (const int quiet : {1, 0}) {
        SCOPED_TRACE(testing::Message() << "missing file, quiet fail " << quiet);
        // Kept in a named local so that the setting lasts for the whole pass; a temporary would
        // end with its statement.
        const QuietFail setting(quiet);
        test_loader g;
        // Must come before the rename below, so that g is named while the file is there and the
        // failure arises on opening.
        setup(g);
        // Naming the missing file reports it; a loader named before the file
        // went reports it again when it opens the file.
        test_loader named;
        if (quiet != 0) named.set_file_name(path_.string() + ".missing");
        else EXPECT_THROW(named.set_file_name(path_.string() + ".missing"), file_not_found);
        // Holds in both modes: the flag is already cleared when set_file_name throws.
        EXPECT_FALSE(named.file_present);
        const auto moved = path_.string() + ".moved";
        std::filesystem::rename(path_, moved);
        std::uint32_t n = 1;
        if (quiet != 0) EXPECT_FALSE(g.load_window(0, 0, n, 4));
        else EXPECT_THROW(g.load_window(0, 0, n, 4), file_not_found);
        // Puts the file back for the next pass and for TearDown. The checks above are EXPECT, not
        // ASSERT, so a failed one does not skip this.
        std::filesystem::rename(moved, path_);
        // The count is cleared even when load_window leaves by an exception, so it has to be reset
        // before the file is opened.
        EXPECT_EQ(n, 0u);
    }
}

TEST(Loader, ReportMissingFileThrowsUnlessQuiet) {
    const test_loader g;
    {
        const QuietFail loud(0);
        try {
            g.report_missing_file("egm08.gtx");
            FAIL() << "no exception";
        } catch (const file_not_found& e) {
            EXPECT_STREQ(e.what(), "geo2::error: file 'egm08.gtx' cannot be found");
            EXPECT_EQ(e.name(), "egm08.gtx");
            // Callers may catch the base type, so the message must also be reachable through it.
            const geo_error& base = e;
            EXPECT_NE(std::string(base.what()).find("egm08.gtx"), std::string::npos);
        }
    }
    // Nonzero values other than 1, negative ones included, count as quiet too.
    for (int quiet : {1, 2, -1}) {
        const QuietFail q(quiet);
        EXPECT_NO_THROW(g.report_missing_file("egm08.gtx")) << quiet;
    }
}

TEST(GridLoaderRegistry, KeepsTheFirstPrototypeOfAName) {
    // The prototypes are temporaries that die at the end of their statements, so the registry has
    // to keep a clone for the lookup below to be valid.
    test_loader(true, 1).register_prototype();
    test_loader(true, 2).register_prototype();
    EXPECT_FALSE(grid_loader::register_if_absent("test", test_loader(true, 3)));
    const grid_loader* found = grid_loader_registry::find_grid_loader("test");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(static_cast<const test_loader&>(*found).tag, 1);
    EXPECT_EQ(grid_loader_registry::find_grid_loader("no such format"), nullptr);
}

TEST(VerticalModels, FixedOffsetAndModelItem) {
    const fixed_vertical_offset metres(1.25, "offset", 3);
    EXPECT_EQ(metres.offset(), 1.25);
    EXPECT_EQ(metres.model_type(), 2);
    EXPECT_EQ(metres.reference_datum().name(), "offset");
    EXPECT_EQ(metres.reference_datum().index(), 3);
    const fixed_vertical_offset feet(10.0, unit_of_measure::foot(), "offset", 3);
    // 10 ft * 0.3048 = 3.048 m: offset() answers in metres whatever the unit given.
    EXPECT_DOUBLE_EQ(feet.offset(), 3.048);
    // Datum indices 3 and 1 differ, but the shared name is enough for a match.
    EXPECT_TRUE(feet.equals(fixed_vertical_offset(3.048, "offset", 1)));
    EXPECT_FALSE(feet.equals(fixed_vertical_offset(3.048, "other", 1))) << "another datum";
    EXPECT_FALSE(feet.equals(metres));
    // The cast picks the raw pointer constructor; a bare nullptr would fit the unique_ptr one as
    // well.
    EXPECT_FALSE(feet.equals(geoid_model(static_cast<const geoid*>(nullptr), "g", 0)));

    std::unique_ptr<vertical_model> copy;
    feet.clone(copy);
    EXPECT_TRUE(copy->equals(feet));

    fixed_vertical_offset m(0.0, "m", 0);
    EXPECT_EQ(m.orv_id(), 0);
    m.set_authority(authority("ORV", 77));
    EXPECT_EQ(m.orv_id(), 77) << "the ORV authority's code";
    m.set_authority(authority("EPSG", 5773));
    // The id is worked out from the current authority, so the earlier 77 does not linger once
    // another authority is set.
    EXPECT_EQ(m.orv_id(), 0);
    m.set_orv_id(12);
    EXPECT_EQ(m.orv_id(), 12) << "an explicit id first";

    vertical_model& base = m;
    base.set_status(static_cast<status_type_t>(11));
    EXPECT_TRUE(m.is_status_11());
    EXPECT_EQ(base.operation()->type(), 13);
    EXPECT_EQ(base.cached_operation()->target().kind, kind_any);
}

TEST(VerticalModels, GeoidModelTakesOverOrClonesItsGeoid) {
    auto given = std::make_unique<geoid_grid_bilinear>(named("EGM2008"));
    // Noted before the move, after which given is empty and could not be compared.
    const geoid* taken = given.get();
    const geoid_model a(std::move(given), "a", 0);
    EXPECT_EQ(a.held_geoid(), taken) << "taken over";
    EXPECT_EQ(a.held_geoid()->name(), "EGM2008");
    const geoid_model b(std::make_unique<geoid_grid_bilinear>(named("EGM2008")), "a", 1);
    EXPECT_TRUE(a.equals(b)) << "the same reference name and equal geoids";

    const geoid_grid_bilinear own = named("EGM2008");
    const geoid_model c(&own, "c", 2);
    // A raw pointer stays the caller's, so the model must hold its own clone; otherwise own would
    // be destroyed twice.
    EXPECT_NE(c.held_geoid(), &own);
    EXPECT_NE(c.held_geoid(), a.held_geoid());
    EXPECT_EQ(c.held_geoid()->name(), "EGM2008");
    EXPECT_TRUE(c.is_valid());

    const geoid_model none(static_cast<const geoid*>(nullptr), "n", 0);
    EXPECT_EQ(none.held_geoid(), nullptr);
    EXPECT_FALSE(none.is_valid());
    // The names "n" and "a" differ, so here the datums match by index 0 alone, whereas a and b
    // above match by name with indices 0 and 1.
    EXPECT_TRUE(none.equals(a)) << "the same reference index; one geoid missing decides nothing";
    const geoid_model taken_null(std::unique_ptr<geoid>(), "n", 0);
    EXPECT_EQ(taken_null.held_geoid(), nullptr);
}

// What the WKT writer reads: the offset in its own unit with that unit, the
// datum it refers to, and a clone that keeps both.
TEST(VerticalModels, OffsetValueInItsUnit) {
    const fixed_vertical_offset metres(1.25, "ED50", 3);
    EXPECT_EQ(metres.value(), 1.25);
    EXPECT_EQ(metres.value_unit().name(), "meter");
    EXPECT_EQ(metres.datum_name(), "ED50");
    const fixed_vertical_offset feet(10.0, unit_of_measure::foot(), "ED50", 3);
    // value() keeps the number as given, unlike offset(), which would return 3.048 here.
    EXPECT_DOUBLE_EQ(feet.value(), 10.0);
    EXPECT_EQ(feet.value_unit().name(), "foot");
    std::unique_ptr<vertical_model> copy;
    feet.clone(copy);
    // The reference form throws std::bad_cast if the clone lost its concrete type, which fails the
    // test.
    const auto& cloned = dynamic_cast<const fixed_vertical_offset&>(*copy);
    EXPECT_DOUBLE_EQ(cloned.value(), 10.0);
    EXPECT_EQ(cloned.value_unit().name(), "foot");
}

TEST(VerticalModels, SetGeoidReplacesTheHeldOne) {
    geoid_model model(static_cast<const geoid*>(nullptr), "m", 0);
    EXPECT_FALSE(model.is_valid());
    model.set_geoid(std::make_unique<geoid_grid_bilinear>(named("first")));
    ASSERT_TRUE(model.is_valid());
    EXPECT_EQ(model.held_geoid()->name(), "first");
    model.set_geoid(std::make_unique<geoid_grid_bilinear>(named("second")));
    EXPECT_EQ(model.held_geoid()->name(), "second");
    // A copy shares nothing that a later set_geoid changes.
    const geoid_model copy(model);
    // Drops the geoid held by model; the copy must own a separate one, or its pointer would now
    // dangle.
    model.set_geoid(nullptr);
    EXPECT_FALSE(model.is_valid());
    EXPECT_EQ(copy.held_geoid()->name(), "second");
}

TEST(VerticalModels, FormatAndInterpolationNames) {
    grid_model_parameters p;
    EXPECT_EQ(p.file_format_name(), "");
    EXPECT_EQ(p.interpolation_name(), "");
    p.set_file_format_by_name("gtx");
    p.set_interpolation_by_name("spline");
    EXPECT_EQ(p.file_format_name(), "gtx");
    EXPECT_EQ(p.interpolation_name(), "spline");
}

// Only the last ending of a file name decides, and its dot is required: ".pro" counts with nothing
// before it, "pro" does not, and "model.kgfvom.bak" ends in something else.
TEST(Grids, ShiftGridAndTinNames) {
    const shift_grid g;
    EXPECT_EQ(g.name(), "grid shift");
    for (const std::string* f : {&g.first_file, &g.second_file, &g.third_file}) EXPECT_EQ(*f, "");

    struct Case {
        const char* name;
        bool tin;
    };
    // Letter case does not matter; a plain kgf graphics file is no model.
    const Case cases[] = {{"model.kgfvom", true}, {"model.pro", true},  {"model.PRO", true},
                          {"Model.KGFVOM", true}, {"a.pro", true},      {"a.kgf", false},
                          {"pro", false},         {"model.gtx", false}, {".pro", true},
                          {"", false},            {"model.kgfvom.bak", false}};
    for (const Case& c : cases) EXPECT_EQ(is_tin_model_file(c.name), c.tin) << c.name;
}

}  // namespace
