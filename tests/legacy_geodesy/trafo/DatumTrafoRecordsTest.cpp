// Position records, local frames and covariance rotations of the datum
// transformation: record fields at their offsets against the object's own
// Convert and scale results, local frames against CartConvert and cct.

#include "legacy_geodesy/trafo/CovarianceRotation.h"
#include "legacy_geodesy/trafo/DatumTrafo.h"
#include "legacy_geodesy/trafo/PositionRecords.h"
#include "tests/legacy_geodesy/LegacyOracle.h"
#include "tests/legacy_geodesy/support/ResultRecordBuilder.h"
#include "tests/legacy_geodesy/trafo/GeodeticProject.h"
#include "tests/legacy_geodesy/trafo/TrafoOracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

using namespace SetupTest;
using RecordTest::ChangedOutside;
using RecordTest::ResultRecordBuilder;
using R = PositionResultRecord;
using Fields = std::vector<std::pair<std::size_t, std::size_t>>;

namespace {

// Runs the position record operations of CDatumTrafo and checks each result against the same
// object's Convert on a plain array. A test builds a record, keeps an untouched copy, runs one
// operation, compares the fields and then asks ChangedOutside which other bytes differ from the
// copy. The fixture supplies a transformation with two sides, datum 0 for the survey and datum 1
// for the target. The scale and convergence getters report the object's latest computation, so
// expected factors are computed immediately before they are read.
constexpr double kDeg = std::numbers::pi / 180.0;

// Each pair is a byte offset and a width. A listed field may change but need not, so the lists
// bound what an operation writes, while the Expect helpers check the values.
const Fields kGridFields = {{R::kEasting, 8},     {R::kEastingCopy, 8},    {R::kNorthing, 8},
                            {R::kNorthingCopy, 8}, {R::kGridHeight, 8},     {R::kGridHeightCopy, 8},
                            {R::kGridPositionHeight, 8}};
const Fields kGeographicFields = {{R::kLatitude, 8},     {R::kLatitudeCopy, 8}, {R::kLongitude, 8},
                                  {R::kLongitudeCopy, 8}, {R::kGeographicHeight, 8}};
// Convergence is 4 bytes wide because the record stores it as a float; both scales are doubles.
const Fields kFactorFields = {{R::kConvergence, 4}, {R::kScale, 8}, {R::kScale2, 8}};
const Fields kWgs84Fields = {{R::kWgs84Latitude, 8}, {R::kWgs84Longitude, 8}, {R::kWgs84Height, 8}};

// Joins the groups for operations that write more than one: grid and factors give 7 + 3 = 10
// pairs.
Fields Join(std::initializer_list<Fields> parts) {
    Fields out;
    for (const Fields& f : parts) out.insert(out.end(), f.begin(), f.end());
    return out;
}

// Takes easting, northing and height in that order. The comparison is exact because record and
// array are expected to go through the same conversion.
void ExpectGrid(const R& r, const double* p) {
    EXPECT_EQ(r.Get<double>(R::kEasting), p[0]);
    EXPECT_EQ(r.Get<double>(R::kEastingCopy), p[0]);
    EXPECT_EQ(r.Get<double>(R::kNorthing), p[1]);
    EXPECT_EQ(r.Get<double>(R::kNorthingCopy), p[1]);
    EXPECT_EQ(r.Get<double>(R::kGridHeight), p[2]);
    EXPECT_EQ(r.Get<double>(R::kGridHeightCopy), p[2]);
}

// Takes latitude and longitude in degrees, then the height, in the order that Convert uses for
// geographic values.
void ExpectGeographic(const R& r, const double* p) {
    EXPECT_EQ(r.Get<double>(R::kLatitude), p[0]);
    EXPECT_EQ(r.Get<double>(R::kLatitudeCopy), p[0]);
    EXPECT_EQ(r.Get<double>(R::kLongitude), p[1]);
    EXPECT_EQ(r.Get<double>(R::kLongitudeCopy), p[1]);
    EXPECT_EQ(r.Get<double>(R::kGeographicHeight), p[2]);
}

// The stored factors of the side after a computation at the point.
void ExpectFactors(CDatumTrafo& trafo, const R& r, const double* geographic, int datum) {
    // Replaces the object's last results with those for this point and datum; without it the
    // getters would report an earlier computation.
    trafo.ComputeScaleAndConvergence(geographic, 0, datum, 0);
    // The getter's value is narrowed to float first, since the record holds no more digits than
    // that and the comparison is exact.
    EXPECT_EQ(r.Get<float>(R::kConvergence), static_cast<float>(trafo.GetLastConvergence(datum, 0)));
    EXPECT_EQ(r.Get<double>(R::kScale), trafo.GetLastPointScale(datum));
    EXPECT_EQ(r.Get<double>(R::kScale2), trafo.GetLastPointScale2(datum));
    // 1.0 is what a cleared record holds, so this shows that a real factor was stored.
    EXPECT_NE(r.Get<double>(R::kScale), 1.0);
}

class ResultRecords : public ::testing::Test {
protected:
    // Must stay declared before trafo: members are initialised in declaration order, and trafo
    // reads the project while it is constructed.
    CHdrList project = TwoDatumProject();
    CDatumTrafo trafo{&project, nullptr, 0, 1, 0};
    const double geographic[3] = {52.25, 4.75, 31.5};
};

}  // namespace

// Each operation on both sides writes the fields it names with the values
// of Convert and of the side's scale computation, and no other byte.
TEST_F(ResultRecords, OperationsWriteTheirFieldsOnly) {
    ASSERT_TRUE(trafo.IsSetUp());
    for (int datum : {0, 1}) {
        SCOPED_TRACE(datum);
        double grid[3] = {geographic[0], geographic[1], geographic[2]};
        // Convert works in place. The first pair of numbers gives the forms, 0 geographic and 1
        // grid, the second pair the datums from and to; the result is the height change.
        const double gridChange = trafo.Convert(grid, 0, 1, datum, datum, 0);
        ASSERT_TRUE(trafo.LastConversionDone());

        const R start = ResultRecordBuilder().Geographic(geographic[0], geographic[1], geographic[2]).Build();
        R r = start;
        EXPECT_EQ(trafo.UpdateGridFromGeographic(r, nullptr, datum), gridChange);
        ExpectGrid(r, grid);
        ExpectFactors(trafo, r, geographic, datum);
        EXPECT_EQ(ChangedOutside(start, r, Join({kGridFields, kFactorFields})), std::vector<std::size_t>{});

        // With a source record the factors are its own.
        const R source = ResultRecordBuilder(0).Factors(1.25F, 0.99961, 0.99962).Build();
        R copied = start;
        trafo.UpdateGridFromGeographic(copied, &source, datum);
        EXPECT_EQ(copied.Get<float>(R::kConvergence), 1.25F);
        EXPECT_EQ(copied.Get<double>(R::kScale), 0.99961);
        EXPECT_EQ(copied.Get<double>(R::kScale2), 0.99962);

        // Back from the grid.
        const R gridStart = ResultRecordBuilder().Grid(grid[0], grid[1], grid[2]).Build();
        R back = gridStart;
        // A separate copy, because Convert overwrites its input and the grid values are still
        // needed below.
        double again[3] = {grid[0], grid[1], grid[2]};
        const double backChange = trafo.Convert(again, 1, 0, datum, datum, 0);
        EXPECT_EQ(trafo.UpdateGeographicFromGrid(back, nullptr, datum), backChange);
        ExpectGeographic(back, again);
        // Only the round trip gets a tolerance; 1e-9 degrees is about 0.1 mm on the ground.
        EXPECT_NEAR(again[0], geographic[0], 1e-9);
        EXPECT_EQ(ChangedOutside(gridStart, back, Join({kGeographicFields, kFactorFields})),
                  std::vector<std::size_t>{});

        // WGS 84 fields from either form.
        for (int kind : {0, 1}) {
            const R w = ResultRecordBuilder()
                            .Geographic(geographic[0], geographic[1], geographic[2])
                            .Grid(grid[0], grid[1], grid[2])
                            .Build();
            R out = w;
            double p[3] = {geographic[0], geographic[1], geographic[2]};
            // Selector -2 means the WGS 84 datum, which is entry 1 here. For datum 1 the
            // conversion therefore stays on its own side.
            const double expected = trafo.Convert(p, 0, 0, datum, -2, 0);
            EXPECT_NEAR(trafo.UpdateResultRecordWgs84(out, kind, datum), expected, 1e-6);
            EXPECT_NEAR(out.Get<double>(R::kWgs84Latitude), p[0], 1e-9);
            EXPECT_NEAR(out.Get<double>(R::kWgs84Longitude), p[1], 1e-9);
            EXPECT_NEAR(out.Get<double>(R::kWgs84Height), p[2], 1e-5);
            // Reports the same height change from a constant record, without storing a position.
            EXPECT_NEAR(trafo.ResultRecordHeightChangeToWgs84(w, kind, datum), expected, 1e-6);
            EXPECT_EQ(ChangedOutside(w, out, kWgs84Fields), std::vector<std::size_t>{});
        }
    }
}

// Across the sides in radians internally, with -1 for the target and the
// survey side.
TEST_F(ResultRecords, ConvertAcrossSides) {
    double expected[3] = {geographic[0], geographic[1], geographic[2]};
    // Spells out datums 1 and 0, which the two -1 arguments of ConvertResultRecord must pick by
    // themselves.
    const double change = trafo.Convert(expected, 0, 1, 1, 0, 0);
    const R start = ResultRecordBuilder().Geographic(geographic[0], geographic[1], geographic[2]).Build();
    R r = start;
    EXPECT_NEAR(trafo.ConvertResultRecord(r, 0, 1, -1, -1), change, 1e-9);
    EXPECT_NEAR(r.Get<double>(R::kEasting), expected[0], 1e-6);
    EXPECT_NEAR(r.Get<double>(R::kNorthing), expected[1], 1e-6);
    EXPECT_NEAR(r.Get<double>(R::kGridHeight), expected[2], 1e-6);
    // The factor fields are not in this list, so unlike UpdateGridFromGeographic this operation
    // must leave convergence and scales alone.
    EXPECT_EQ(ChangedOutside(start, r, kGridFields), std::vector<std::size_t>{});
}

// Kept as the system does it: a datum on neither side moves the values
// between the forms with a bare radian factor and reports no change.
TEST_F(ResultRecords, DatumOnNeitherSideCopiesInRadians) {
    R r = ResultRecordBuilder().Geographic(geographic[0], geographic[1], geographic[2]).Build();
    EXPECT_EQ(trafo.UpdateGridFromGeographic(r, nullptr, 3), 0.0);
    // Easting takes the longitude and northing the latitude: 4.75 degrees becomes about 0.0829 and
    // 52.25 degrees about 0.9119.
    EXPECT_DOUBLE_EQ(r.Get<double>(R::kEasting), geographic[1] * kDeg);
    EXPECT_DOUBLE_EQ(r.Get<double>(R::kNorthing), geographic[0] * kDeg);
    R g = ResultRecordBuilder().Grid(0.5, 0.25, 7.0).Build();
    EXPECT_EQ(trafo.UpdateGeographicFromGrid(g, nullptr, 3), 0.0);
    // The way back multiplies by 180 / pi, so northing 0.25 gives a latitude of about 14.32
    // degrees.
    EXPECT_EQ(g.Get<double>(R::kLatitude), 0.25 * 57.29577951308232);
    EXPECT_EQ(g.Get<double>(R::kLongitude), 0.5 * 57.29577951308232);
}

// A position the conversion refuses (a longitude past 3 pi) leaves the
// other form as it was instead of copying the input into it.
TEST_F(ResultRecords, RefusedConversionWritesNothing) {
    // 1000 degrees is about 17.45 radians, well past 3 pi, which is about 9.42.
    const R start = ResultRecordBuilder().Geographic(52.0, 1000.0, 0.0).Build();
    R r = start;
    EXPECT_EQ(trafo.UpdateGridFromGeographic(r, nullptr, 0), 0.0);
    EXPECT_FALSE(trafo.LastConversionDone());
    EXPECT_EQ(r.bytes, start.bytes);
}

TEST_F(ResultRecords, ClearAndExtrapolate) {
    R r = ResultRecordBuilder().Geographic(1, 2, 3).Grid(4, 5, 6).Factors(0.5F, 0.9, 0.8).Build();
    const R start = r;
    // Part 1 covers the grid and factor fields. Values go to 0 but scales to 1.0, the neutral
    // factor, and the geographic fields keep their contents.
    CDatumTrafo::ClearResultRecordPart(r, 1);
    EXPECT_EQ(r.Get<double>(R::kEasting), 0.0);
    EXPECT_EQ(r.Get<float>(R::kConvergence), 0.0F);
    EXPECT_EQ(r.Get<double>(R::kScale), 1.0);
    EXPECT_EQ(r.Get<double>(R::kScale2), 1.0);
    EXPECT_EQ(ChangedOutside(start, r, Join({kGridFields, kFactorFields})), std::vector<std::size_t>{});

    // Without speed nothing moves.
    double grid[3] = {geographic[0], geographic[1], geographic[2]};
    trafo.Convert(grid, 0, 1, 0, 0, 0);
    // With speed 0 the course of 45 must have no effect, and the geographic and WGS 84 fields are
    // not refreshed either.
    const R still = ResultRecordBuilder().Grid(grid[0], grid[1], grid[2]).Motion(0.0F, 45.0F).Build();
    R moved = still;
    trafo.ExtrapolateResultRecord(moved, 10.0);
    EXPECT_EQ(moved.bytes, still.bytes);

    // 2 units per second on course 30 for 10 s, then the survey geographic
    // position and the WGS 84 fields follow.
    moved = ResultRecordBuilder().Grid(grid[0], grid[1], grid[2]).Motion(2.0F, 30.0F).Build();
    trafo.ExtrapolateResultRecord(moved, 10.0);
    // The course counts clockwise from north, so the sine goes to easting: 20 units on course 30
    // add 10 to easting and about 17.32 to northing.
    double expected[3] = {grid[0] + 20.0 * std::sin(30.0 * kDeg), grid[1] + 20.0 * std::cos(30.0 * kDeg), grid[2]};
    EXPECT_NEAR(moved.Get<double>(R::kEasting), expected[0], 1e-9);
    EXPECT_NEAR(moved.Get<double>(R::kNorthing), expected[1], 1e-9);
    // From here expected is carried on in place, grid to geographic and then to WGS 84, so the
    // comparisons must keep this order.
    trafo.Convert(expected, 1, 0, 0, 0, 0);
    EXPECT_NEAR(moved.Get<double>(R::kLatitude), expected[0], 1e-12);
    EXPECT_NEAR(moved.Get<double>(R::kLongitude), expected[1], 1e-12);
    trafo.Convert(expected, 0, 0, 0, -2, 0);
    EXPECT_NEAR(moved.Get<double>(R::kWgs84Latitude), expected[0], 1e-9);
}
