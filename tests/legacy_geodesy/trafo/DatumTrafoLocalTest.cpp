// Items, local frames and covariance rotations of the datum transformation.
// Local frames against CartConvert -l and PROJ's topocentric through cct.

#include "legacy_geodesy/trafo/CovarianceRotation.h"
#include "legacy_geodesy/projections/Projection.h"
#include "legacy_geodesy/trafo/DatumTrafo.h"
#include "legacy_geodesy/trafo/PositionRecords.h"
#include "tests/legacy_geodesy/LegacyOracle.h"
#include "tests/legacy_geodesy/trafo/GeodeticProject.h"
#include "tests/legacy_geodesy/trafo/TrafoOracle.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <tuple>
#include <vector>

using namespace SetupTest;

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

using Matrix = std::vector<double>;  // n x n, row-major

// The packed form holds the lower triangle row by row: (0,0), (1,0), (1,1), (2,0) and so on. For n
// = 3 the variances therefore sit at 0, 2 and 5, and for n = 4 the last one is at 9. Each value is
// written to both mirrored cells, so Multiply can work on the full matrix.
Matrix Unpack(int n, const double* packed) {
    Matrix m(static_cast<std::size_t>(n * n));
    int k = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j, ++k) m[static_cast<std::size_t>(i * n + j)] = m[static_cast<std::size_t>(j * n + i)] = packed[k];
    return m;
}

Matrix Multiply(int n, const Matrix& a, const Matrix& b) {
    // The cells must start at zero because the innermost loop adds into them.
    Matrix c(static_cast<std::size_t>(n * n), 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k) c[static_cast<std::size_t>(i * n + j)] += a[static_cast<std::size_t>(i * n + k)] * b[static_cast<std::size_t>(k * n + j)];
    return c;
}

Matrix Transposed(int n, const Matrix& a) {
    Matrix t(a.size());
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) t[static_cast<std::size_t>(j * n + i)] = a[static_cast<std::size_t>(i * n + j)];
    return t;
}

// A random symmetric positive definite packed matrix A A^T.
std::vector<double> RandomCovariance(int n, std::mt19937_64& random) {
    // The factor A is square with independent random entries, so it has full rank with probability
    // one and A A^T comes out positive definite, not merely semidefinite.
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    Matrix a(static_cast<std::size_t>(n * n));
    for (double& v : a) v = u(random);
    const Matrix c = Multiply(n, a, Transposed(n, a));
    // Same row-by-row lower triangle that Unpack reads; the two orders must stay in step.
    std::vector<double> packed;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j) packed.push_back(c[static_cast<std::size_t>(i * n + j)]);
    return packed;
}

// Trace, trace of the square and determinant (3 x 3): the eigenvalues'
// symmetric functions.
std::array<double, 3> Invariants(const double* packed) {
    // For a symmetric matrix these three are the sum, the sum of squares and the product of the
    // eigenvalues, which together fix all three of them. They catch a matrix that is not
    // orthogonal, but not an orthogonal one with the wrong angle or axis order.
    const Matrix m = Unpack(3, packed);
    const Matrix sq = Multiply(3, m, m);
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                       m[2] * (m[3] * m[7] - m[4] * m[6]);
    return {m[0] + m[4] + m[8], sq[0] + sq[4] + sq[8], det};
}

void ExpectPackedNear(int n, const double* a, const double* b, double tolerance) {
    // A packed matrix has n(n+1)/2 values: 6 for n = 3 and 10 for n = 4. The index printed on
    // failure is the packed one.
    for (int i = 0; i < n * (n + 1) / 2; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << i;
}

}  // namespace

// RotateCovariance equals the plain product R C R^T, and a rotation keeps the
// covariance's eigenvalues, for every rotation form.
TEST(CovarianceRotation, ProductAndInvariants) {
    // The fixed seed repeats the same cases from run to run, so a failing trial can be reproduced
    // with the same standard library.
    std::mt19937_64 random(1581);
    std::uniform_real_distribution<double> angle(-180.0, 180.0), lat(-89.0, 89.0);
    for (int trial = 0; trial < 50; ++trial) {
        const std::vector<double> c = RandomCovariance(3, random);
        // This matrix is deliberately general, with entries between -1.8 and 1.8 and no
        // orthogonality. RotateCovariance has to match the full product R C R^T even where R is no
        // rotation.
        Matrix r(9);
        for (double& v : r) v = angle(random) / 100.0;
        double out[6];
        RotateCovariance(3, r.data(), c.data(), out);
        const Matrix plain = Multiply(3, Multiply(3, r, Unpack(3, c.data())), Transposed(3, r));
        for (int i = 0, k = 0; i < 3; ++i)
            for (int j = 0; j <= i; ++j, ++k) EXPECT_NEAR(out[k], plain[static_cast<std::size_t>(i * 3 + j)], 1e-12);

        // Angles are drawn in degrees. The angle forms take them so, with their last flag false,
        // while RotateToLocal and RotateToGrid read a point in radians; hence the kDeg factors
        // below.
        const double phi = lat(random), lambda = angle(random), a = angle(random);
        const auto before = Invariants(c.data());
        const double point[3] = {phi * kDeg, lambda * kDeg, 0.0};
        // One slot per rotation form, in the order of the calls below; the index printed on a
        // failure tells which form broke.
        std::vector<std::vector<double>> rotated(7, std::vector<double>(6));
        RotateToLocal(point, c.data(), rotated[0].data(), 3);
        RotateByAngle(a, c.data(), rotated[1].data(), 3, 0, false, false);
        RotateByAngle(a, c.data(), rotated[2].data(), 3, 1, true, false);
        RotateByTwoAngles(phi, lambda, c.data(), rotated[3].data(), 3, 0, false, false);
        RotateByTwoAngles(phi, lambda, c.data(), rotated[4].data(), 3, 1, true, false);
        RotateByThreeAngles(phi, lambda, a, c.data(), rotated[5].data(), 3, 1, true, false);
        // Without a projection there is no convergence to compare with, so this call is checked
        // through the invariants alone. The next test covers it with a real projection.
        RotateToGrid(point, nullptr, c.data(), rotated[6].data(), 3);
        for (std::size_t k = 0; k < rotated.size(); ++k) {
            const auto after = Invariants(rotated[k].data());
            // The tolerance is relative for large invariants and falls back to 1e-9 for values
            // below 1, where a purely relative bound would become too tight for rounding.
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(after[i], before[i], 1e-9 * std::max(1.0, std::abs(before[i]))) << k;
        }
        // The two-angle form in north, east, up order is RotateToLocal.
        ExpectPackedNear(3, rotated[3].data(), rotated[0].data(), 1e-12);
    }
}

// The options of the one-, two- and three-angle forms: the transpose undoes
// the rotation, axis 1 turns (north, east) by the convergence into
// (easting, northing), and RotateToGrid is RotateToLocal followed by
// RotateByAngle with the projection's convergence.
TEST(CovarianceRotation, OptionsAndGridAxes) {
    std::mt19937_64 random(1582);
    // Four components, so that the fourth one, which is no part of the position, is seen to pass
    // through the rotation.
    const std::vector<double> c = RandomCovariance(4, random);
    for (int axis : {0, 1}) {
        double there[10], back[10];
        RotateByAngle(37.0, c.data(), there, 4, axis, false, false);
        // Same angle with the transpose flag set: for a rotation the transpose is the inverse, so
        // the input must come back.
        RotateByAngle(37.0, there, back, 4, axis, true, false);
        ExpectPackedNear(4, back, c.data(), 1e-12);
        RotateByTwoAngles(52.0, 4.0, c.data(), there, 4, axis, false, false);
        RotateByTwoAngles(52.0, 4.0, there, back, 4, axis, true, false);
        ExpectPackedNear(4, back, c.data(), 1e-12);
        // Components past the third are untouched.
        EXPECT_NEAR(there[9], c[9], 1e-12);
    }
    // A unit north variance: with convergence g grid easting carries sin^2 g.
    const double north[6] = {1.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    double grid[6];
    // With axis 1 easting is -sin g times north plus cos g times east. For g = 30 degrees and a
    // north variance of 1 that gives an easting variance of sin^2 g = 0.25, a northing variance of
    // cos^2 g = 0.75 and a covariance of -sin g cos g = -0.433. The sign of the last one pins the
    // direction of the turn.
    RotateByAngle(30.0, north, grid, 3, 1, false, false);
    EXPECT_NEAR(grid[0], 0.25, 1e-15);  // easting
    EXPECT_NEAR(grid[2], 0.75, 1e-15);  // northing
    EXPECT_NEAR(grid[1], -std::sqrt(3.0) / 4.0, 1e-15);

    CHdrList project = TwoDatumProject();
    CDatumTrafo trafo(&project, nullptr, 0, 1, 0);
    ASSERT_NE(trafo.SurveyProjection(), nullptr);
    // The point lies well east of the projection's central meridian, which gives a convergence of
    // several degrees. It is held in radians, as the geographic point and the rotations to local
    // and grid need it.
    const double point[3] = {56.0 * kDeg, 8.5 * kDeg, 0.0};
    CGeographicPoint at;
    at.SetLatitude(point[0]);
    at.SetLongitude(point[1]);
    const double convergence = trafo.SurveyProjection()->GetConvergence(at);
    // Guards the comparison below: with a convergence near zero, RotateToGrid would agree with
    // RotateToLocal even if it ignored the projection. The value is in radians.
    ASSERT_GT(std::abs(convergence), 0.01);
    double local[10], expected[10], out[10];
    RotateToLocal(point, c.data(), local, 4);
    // The last flag is true because the convergence comes from the projection in radians. Axis 1
    // yields easting before northing, the order RotateToGrid has to deliver.
    RotateByAngle(convergence, local, expected, 4, 1, false, true);
    RotateToGrid(point, trafo.SurveyProjection(), c.data(), out, 4);
    ExpectPackedNear(4, out, expected, 1e-12);
    // Three angles with the convergence are the same.
    RotateByThreeAngles(56.0, 8.5, convergence / kDeg, c.data(), out, 4, 0, false, false);
    // The expected value is formed again with axis 0, since the three-angle call above uses that
    // axis; the local covariance from before still serves as input. That call took the convergence
    // in degrees, this one takes it in radians.
    RotateByAngle(convergence, local, expected, 4, 0, false, true);
    ExpectPackedNear(4, out, expected, 1e-9);
}

// The east, north, up difference of cartesian points on the survey
// ellipsoid against CartConvert -l and cct's topocentric, one run each.
TEST(LocalFrames, CartesianDeltaAgainstCartConvertAndTopocentric) {
    if (!LegacyTest::RequireTool("CartConvert", "geographiclib-tools")) return;
    if (!LegacyTest::RequireTool("cct", "proj-bin")) return;
    CHdrList project = TwoDatumProject();
    CDatumTrafo trafo(&project, nullptr, 0, 1, 0);
    const double origin[3] = {53.5, 5.25, 12.0};
    const std::vector<TrafoTest::Point> sample = TrafoTest::SurveySample(1583, 300, 52.0, 55.0, 3.0, 8.0);
    // The two tools read the same points in different order: CartConvert takes latitude,
    // longitude, height, while cct takes longitude, latitude, height and a time, here 0.
    std::string geographic, lonLat;
    for (const auto& p : sample) {
        geographic += LegacyTest::Number(p[0]) + " " + LegacyTest::Number(p[1]) + " " + LegacyTest::Number(p[2]) + "\n";
        lonLat += LegacyTest::Number(p[1]) + " " + LegacyTest::Number(p[0]) + " " + LegacyTest::Number(p[2]) + " 0\n";
    }
    const std::string o = LegacyTest::Number(origin[0]) + " " + LegacyTest::Number(origin[1]) + " " +
                          LegacyTest::Number(origin[2]);
    const auto cart = OrvTest::RunToolOnLines("CartConvert -p 9 -e 6378388 1/297 -l " + o, geographic);
    // The pipeline first makes geocentric coordinates and then turns them into east, north, up at
    // the origin. Both steps need the same ellipsoid as the survey datum, or the difference would
    // contain an offset between ellipsoids.
    const auto topo = OrvTest::RunToolOnLines(
        "cct -d 9 +proj=pipeline +step +proj=cart +a=6378388 +rf=297 +step +proj=topocentric +a=6378388 +rf=297"
        " +lat_0=" + LegacyTest::Number(origin[0]) + " +lon_0=" + LegacyTest::Number(origin[1]) +
            " +h_0=" + LegacyTest::Number(origin[2]),
        lonLat);
    ASSERT_EQ(cart.size(), sample.size());
    ASSERT_EQ(topo.size(), sample.size());
    double first[3] = {origin[0], origin[1], origin[2]};
    // Convert's arguments are the point, source kind, target kind, source datum, target datum and
    // a radians flag. Kind 0 is geographic, 1 grid and 2 cartesian, so this makes the origin
    // cartesian on datum 0.
    trafo.Convert(first, 0, 2, 0, 0, 0);
    double worstCart = 0.0, worstTopo = 0.0;
    for (std::size_t i = 0; i < sample.size(); ++i) {
        double second[3] = {sample[i][0], sample[i][1], sample[i][2]};
        trafo.Convert(second, 0, 2, 0, 0, 0);
        // The result replaces the second point, which is why it is rebuilt for each sample. The
        // first point is reused throughout and must come out of the call unchanged.
        ASSERT_EQ(trafo.CartesianDeltaToLocal(first, second, 2, 0, 0), 1);
        for (int k = 0; k < 3; ++k) {
            worstCart = LegacyTest::Worse(worstCart, std::abs(second[k] - cart[i][static_cast<std::size_t>(k)]));
            worstTopo = LegacyTest::Worse(worstTopo, std::abs(second[k] - topo[i][static_cast<std::size_t>(k)]));
        }
    }
    // Both tools print nine decimals, so their output rounding stays far below this bound of a
    // micrometre.
    EXPECT_LT(worstCart, 1e-6);
    EXPECT_LT(worstTopo, 1e-6);
}

TEST(LocalFrames, RowsOfTheRecordOperations) {
    CHdrList project = TwoDatumProject();
    CDatumTrafo trafo(&project, nullptr, 0, 1, 0);
    const double pole[3] = {90.0 * kDeg, 0.0, 0.0};
    // The rate is the Earth's rotation times the sine of the latitude, so the pole shows the full
    // value. The last argument selects radians, for the latitude as well as for the result.
    EXPECT_NEAR(trafo.EarthRotationRate(pole, 0, 0, 1), 7.2921151467e-5, 1e-18);
    const double at30[3] = {30.0, 0.0, 0.0};
    // In degrees: sin 30 = 0.5 halves the rate and 57.2958 turns it into degrees per second, about
    // 2.089e-3.
    EXPECT_NEAR(trafo.EarthRotationRate(at30, 0, 0, 0), 7.2921151467e-5 * 0.5 * 57.29577951308232, 1e-15);

    std::int32_t zone = -1;
    EXPECT_TRUE(trafo.GetUtmZone(zone));
    EXPECT_EQ(zone, 31);

    // Grid difference of two survey points equals the difference of their
    // grid positions.
    double a[3] = {52.0, 4.0, 0.0}, b[3] = {52.1, 4.2, 5.0};
    // Copies are converted, because GridDifference needs the geographic originals and then
    // overwrites its second point with the difference.
    double ga[3] = {a[0], a[1], a[2]}, gb[3] = {b[0], b[1], b[2]};
    trafo.Convert(ga, 0, 1, 0, 0, 0);
    trafo.Convert(gb, 0, 1, 0, 0, 0);
    EXPECT_EQ(trafo.GridDifference(a, b, 0, 0, 0), 1);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(b[k], gb[k] - ga[k], 1e-6);

    // The same on items, and their local difference as that of the points.
    PositionItem first, second;
    double ca[3] = {52.0, 4.0, 0.0}, cb[3] = {52.1, 4.2, 5.0};
    trafo.Convert(ca, 0, 2, 0, 0, 0);
    trafo.Convert(cb, 0, 2, 0, 0, 0);
    for (int k = 0; k < 3; ++k) {
        first.SetCoordinate(k, ca[k]);
        second.SetCoordinate(k, cb[k]);
    }
    // ItemGridDifference replaces the coordinates of its second item, and the cartesian ones are
    // still needed for the local difference below.
    PositionItem gridItem = second;
    EXPECT_EQ(trafo.ItemGridDifference(first, gridItem, 0), 1);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(gridItem.Coordinate(k), gb[k] - ga[k], 1e-6);
    EXPECT_EQ(trafo.ItemDeltaToLocal(first, second, 0), 1);
    trafo.CartesianDeltaToLocal(ca, cb, 2, 0, 0);
    // Exact equality is intended: the item form has to give the same numbers as the point form,
    // not just close ones.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(second.Coordinate(k), cb[k]);
    // Keeps the comparison above from passing on two zeros; 0.2 degrees of longitude at this
    // latitude is roughly 13.7 km east.
    EXPECT_GT(std::abs(cb[0]), 1000.0);
}

TEST(LocalFrames, NoUtmZoneWithoutATransverseMercatorOfTypeOneOrTwo) {
    CHdrList project = TwoDatumProject();
    CDatumTrafo trafo(&project, nullptr, 0, 1, 0);
    GeodeticSetup setup = trafo.CurrentSetup();
    // The rows are projection type, local grid type, expected return and expected zone. Type 3
    // fails but still sets the zone to 0, type 2 succeeds with 31, and type 1 fails once a local
    // grid is present. A negative expected zone means the output is left unchecked.
    for (const auto& [type, localGrid, expected, zoneOut] :
         std::vector<std::tuple<int, int, bool, int>>{{3, 0, false, 0}, {2, 0, true, 31}, {1, 1001, false, -1}}) {
        setup.projectionType = type;
        setup.localGridType = localGrid;
        CDatumTrafo other(&setup, 0, 1);
        std::int32_t zone = -1;
        EXPECT_EQ(other.GetUtmZone(zone), expected) << type;
        if (zoneOut >= 0) { EXPECT_EQ(zone, zoneOut) << type; }
    }
}

// Polar items: the grid offsets and the standard deviations of a Jacobian
// propagation of range and bearing.
TEST(PositionItems, PolarItem) {
    struct Case {
        double range, bearing, sdRange, sdBearing;
    };
    // The bearings cover due east, a general direction and the third quadrant, where both offsets
    // are negative: range 12 at 200 degrees gives about -4.10 east and -11.28 north.
    for (const Case& c : {Case{100.0, 90.0, 0.05, 0.01}, Case{250.0, 33.0, 0.1, 0.02}, Case{12.0, 200.0, 0.01, 0.5}}) {
        PolarObservation observation;
        observation.id = 7;
        observation.name = "P7";
        observation.number = 3;
        observation.range = c.range;
        observation.bearing = c.bearing;
        observation.height = 1.5;
        observation.sdRange = static_cast<float>(c.sdRange);
        observation.sdBearing = static_cast<float>(c.sdBearing);
        PositionItem item;
        CDatumTrafo::MakePolarItem(observation, item, 1);
        const double b = c.bearing * kDeg;
        EXPECT_NEAR(item.Coordinate(0), c.range * std::sin(b), 1e-9);
        EXPECT_NEAR(item.Coordinate(1), c.range * std::cos(b), 1e-9);
        EXPECT_EQ(item.Coordinate(2), 1.5);
        // J = d(e, n)/d(r, b); variances J diag(sdR^2, sdB^2) J^T.
        const double sdR = observation.sdRange, sdB = observation.sdBearing * kDeg;
        // Rows are easting and northing, columns range and bearing. In the first case, range 100
        // at 90 degrees, the easting deviation is the range's 0.05 and the northing deviation is
        // 100 * 0.01 * pi / 180 = 0.01745. The bearing deviation must be in radians for this.
        const double j[2][2] = {{std::sin(b), c.range * std::cos(b)}, {std::cos(b), -c.range * std::sin(b)}};
        for (int k = 0; k < 2; ++k) {
            const double variance = j[k][0] * j[k][0] * sdR * sdR + j[k][1] * j[k][1] * sdB * sdB;
            // The item stores its deviations as float, hence a relative tolerance; the small
            // absolute part covers values near zero.
            EXPECT_NEAR(item.Get<float>(k == 0 ? PositionItem::kSd1 : PositionItem::kSd2), std::sqrt(variance),
                        1e-6 * std::sqrt(variance) + 1e-9);
        }
        EXPECT_EQ(item.Get<std::int32_t>(PositionItem::kType), 4);
        // A polar item belongs to no datum, which is marked by -1.
        EXPECT_EQ(item.Get<std::int32_t>(PositionItem::kDatum), -1);
        EXPECT_EQ(item.Get<std::uint8_t>(PositionItem::kStatus), 25);
        EXPECT_EQ(item.GetText(PositionItem::kName, PositionItem::kNameField), "P7");
    }
    PositionItem polar;
    PolarObservation observation;
    observation.range = 100.0;
    observation.bearing = 90.0;
    CDatumTrafo::MakePolarItem(observation, polar, 1);
    EXPECT_NEAR(polar.Coordinate(0), 100.0, 1e-12);
    EXPECT_NEAR(polar.Coordinate(1), 0.0, 1e-12);
}

// New items take the WGS84 datum only when the GNSS link is set and it is
// the target side.
TEST(PositionItems, GnssDatumOnlyWhenLinkedToTheTarget) {
    CHdrList project = TwoDatumProject();
    CDatumTrafo base(&project, nullptr, 0, 1, 0);
    struct Case {
        int wgs84, gnss, target, expected;
    };
    // Just the first row meets both conditions. The others fail on a cleared GNSS flag, on no
    // WGS84 datum (-1) and on a WGS84 datum that is not the target, and all fall back to datum 0.
    for (const Case& c : {Case{1, 1, 1, 1}, Case{1, 0, 1, 0}, Case{-1, 1, 1, 0}, Case{0, 1, 1, 0}}) {
        GeodeticSetup setup = base.CurrentSetup();
        setup.wgs84DatumIndex = c.wgs84;
        setup.gnssFlags = c.gnss;
        CDatumTrafo trafo(&setup, 0, c.target);
        PointDefinition definition;
        definition.Set<std::int32_t>(PointDefinition::kId, 41);
        definition.SetText(PointDefinition::kName, PointDefinition::kNameField, "a name longer than its field");
        definition.Set<std::int32_t>(PointDefinition::kKind, 0);
        definition.Set<std::int32_t>(PointDefinition::kDatum, 0);
        sDmsAngle lat{52, 30, 0.0F, 'N', {}}, lon{4, 15, 0.0F, 'E', {}};
        definition.Set<sDmsAngle>(PointDefinition::kLatitude, lat);
        definition.Set<sDmsAngle>(PointDefinition::kLongitude, lon);
        definition.Set<double>(PointDefinition::kHeight, 10.0);
        PositionItem item;
        trafo.MakePositionItem(definition, item);
        EXPECT_EQ(item.Get<std::int32_t>(PositionItem::kDatum), c.expected) << c.wgs84 << c.gnss << c.target;
        EXPECT_EQ(item.Get<std::uint8_t>(PositionItem::kKind), 2);
        EXPECT_EQ(item.Get<std::int32_t>(PositionItem::kType), 2);
        // The text is cut to the 19 characters that fit, trailing blank included.
        EXPECT_EQ(item.GetText(PositionItem::kName, PositionItem::kNameField), "a name longer than ");
        double expected[3] = {52.5, 4.25, 10.0};
        // The definition is on datum 0, so in the row that expects datum 1 this conversion
        // includes the datum shift as well as the change to cartesian.
        trafo.Convert(expected, 0, 2, 0, c.expected, 0);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(item.Coordinate(k), expected[k], 1e-6);

        // An item already cartesian stays; to geographic it moves.
        const PositionItem kept = item;
        // Nothing has to be done here, yet the call reports success; the byte comparison shows
        // that no field was touched.
        EXPECT_TRUE(trafo.UpdatePositionItem(item, 2));
        EXPECT_EQ(item.bytes, kept.bytes);
        EXPECT_TRUE(trafo.UpdatePositionItem(item, 0));
        double geographic[3] = {52.5, 4.25, 10.0};
        // Source and target are both geographic, so this applies the datum change alone.
        trafo.Convert(geographic, 0, 0, 0, c.expected, 0);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(item.Coordinate(k), geographic[k], k < 2 ? 1e-9 : 1e-5);
        EXPECT_EQ(item.Get<std::int32_t>(PositionItem::kDatum), c.expected);
        PositionItem polar;
        CDatumTrafo::MakePolarItem(PolarObservation{}, polar, 1);
        // A polar item cannot be brought to another kind, and the call says so by returning false.
        EXPECT_FALSE(trafo.UpdatePositionItem(polar, 0));
    }
}

// The covariance result: refused below three components; otherwise the
// local covariance is RotateToLocal of the source's at the position.
TEST(PositionItems, ResultRecordWithCovariance) {
    CHdrList project = TwoDatumProject();
    CDatumTrafo trafo(&project, nullptr, 0, 1, 0);
    std::mt19937_64 random(1584);
    const std::vector<double> c = RandomCovariance(4, random);
    CovarianceSource source;
    double xyz[3] = {52.5, 4.25, 10.0};
    trafo.Convert(xyz, 0, 2, 0, 0, 0);
    for (int k = 0; k < 3; ++k) source.Set<double>(CovarianceSource::kPosition + 8 * k, xyz[k]);
    // Four components need 4 * 5 / 2 = 10 packed values, stored as consecutive doubles of 8 bytes.
    for (int k = 0; k < 10; ++k) source.Set<double>(CovarianceSource::kCovariance + 8 * k, c[static_cast<std::size_t>(k)]);
    source.Set<std::int32_t>(CovarianceSource::kIds, 77);
    PositionResultRecord out;
    source.Set<std::int32_t>(CovarianceSource::kComponents, 2);
    EXPECT_EQ(trafo.MakeResultRecordWithCovariance(source, out, 0), 0);
    source.Set<std::int32_t>(CovarianceSource::kComponents, 4);
    ASSERT_EQ(trafo.MakeResultRecordWithCovariance(source, out, 0), 1);
    EXPECT_EQ(out.Get<std::int32_t>(PositionResultRecord::kSize), 496);
    EXPECT_EQ(out.Get<std::int32_t>(PositionResultRecord::kType), 258);
    EXPECT_EQ(out.Get<std::int32_t>(PositionResultRecord::kIds), 77);
    EXPECT_NEAR(out.Get<double>(PositionResultRecord::kLatitude), 52.5, 1e-9);
    const double point[3] = {52.5 * kDeg, 4.25 * kDeg, 0.0};
    double local[10];
    RotateToLocal(point, c.data(), local, 4);
    for (int k = 0; k < 10; ++k)
        EXPECT_NEAR(out.Get<double>(PositionResultRecord::kLocalCovariance + 8 * k), local[k], 1e-9);
    double grid[6];
    // The first six values of a packed 4 x 4 matrix are its leading 3 x 3 block, so the local
    // result can be passed with n = 3. The angle is the record's own convergence, a float in
    // degrees, and axis 1 puts easting first.
    RotateByAngle(out.Get<float>(PositionResultRecord::kConvergence), local, grid, 3, 1, false, false);
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(out.Get<double>(PositionResultRecord::kGridCovariance + 8 * k), grid[k], 1e-9);
}

namespace {

PointDefinition GeographicDefinition(std::int32_t datum) {
    PointDefinition d;
    d.Set<std::int32_t>(PointDefinition::kId, 9);
    d.Set<std::int32_t>(PointDefinition::kKind, 0);
    d.Set<std::int32_t>(PointDefinition::kDatum, datum);
    d.Set<sDmsAngle>(PointDefinition::kLatitude, sDmsAngle{52, 30, 15.5F, 'N', {}});
    d.Set<sDmsAngle>(PointDefinition::kLongitude, sDmsAngle{4, 15, 0.0F, 'W', {}});
    // Placeholder grid values that differ from any real result: a conversion has to overwrite them
    // on the first datum and clear them on another.
    d.Set<double>(PointDefinition::kEasting, 123.0);
    d.Set<double>(PointDefinition::kNorthing, 456.0);
    d.Set<double>(PointDefinition::kHeight, 10.0);
    d.Set<std::uint8_t>(PointDefinition::kStatus, 7);
    return d;
}

}  // namespace

// A point definition to grid and back on its datum keeps its position and
// height; on another datum than the first the grid is cleared.
TEST(PositionItems, PointDefinitionsAndRawItems) {
    CHdrList project = TwoDatumProject();
    CDatumTrafo trafo(&project, nullptr, 0, 1, 0);
    PointDefinition d = GeographicDefinition(0);
    const double latitude = 52.0 + 30.0 / 60.0 + 15.5 / 3600.0;
    double grid[3] = {latitude, -4.25, 10.0};
    trafo.Convert(grid, 0, 1, 0, 0, 0);
    trafo.ConvertPointDefinition(d);
    EXPECT_NEAR(d.Get<double>(PointDefinition::kEasting), grid[0], 1e-6);
    EXPECT_NEAR(d.Get<double>(PointDefinition::kNorthing), grid[1], 1e-6);
    EXPECT_EQ(d.Get<double>(PointDefinition::kHeight), 10.0);
    // Kind 1 makes the grid the source. The latitude is wiped first, so the value checked below
    // can only come from the grid.
    d.Set<std::int32_t>(PointDefinition::kKind, 1);
    d.Set<sDmsAngle>(PointDefinition::kLatitude, sDmsAngle{});
    trafo.ConvertPointDefinition(d);
    double back[3] = {0.0, 0.0, 0.0};
    CDatumTrafo::GetPointDefinition(back, d, 0, false);
    EXPECT_NEAR(back[0], latitude, 1e-6);
    EXPECT_NEAR(back[1], -4.25, 1e-6);

    PointDefinition other = GeographicDefinition(1);
    trafo.ConvertPointDefinition(other);
    // The definition's 123 and 456 must be gone, so no grid position remains that would belong to
    // a different datum.
    EXPECT_EQ(other.Get<double>(PointDefinition::kEasting), 0.0);
    EXPECT_EQ(other.Get<double>(PointDefinition::kNorthing), 0.0);

    // Raw items copy without conversion, the longitude west signed.
    PositionItem raw;
    CDatumTrafo::MakePositionItemRaw(GeographicDefinition(1), raw);
    EXPECT_NEAR(raw.Coordinate(0), latitude, 1e-6);
    EXPECT_NEAR(raw.Coordinate(1), -4.25, 1e-12);
    EXPECT_EQ(raw.Coordinate(2), 10.0);
    EXPECT_EQ(raw.Get<std::uint8_t>(PositionItem::kStatus), 7);
    EXPECT_EQ(raw.Get<std::int32_t>(PositionItem::kDatum), 1);

    ShortPointDefinition s;
    s.Set<std::int32_t>(ShortPointDefinition::kId, 3);
    // The short layout counts datums from 1, so number 2 becomes index 1 in the item.
    s.Set<std::int32_t>(ShortPointDefinition::kDatumNumber, 2);
    s.Set<sDmsAngle>(ShortPointDefinition::kLatitude, sDmsAngle{52, 30, 15.5F, 'N', {}});
    s.Set<sDmsAngle>(ShortPointDefinition::kLongitude, sDmsAngle{4, 15, 0.0F, 'W', {}});
    s.Set<double>(ShortPointDefinition::kHeight, 10.0);
    CDatumTrafo::MakePositionItemRawFromShort(s, raw);
    EXPECT_EQ(raw.Get<std::int32_t>(PositionItem::kType), 1);
    EXPECT_EQ(raw.Get<std::int32_t>(PositionItem::kDatum), 1);
    EXPECT_NEAR(raw.Coordinate(1), -4.25, 1e-12);

    // Converted from the short layout on datum 2 (WGS 84) to the survey datum.
    PositionItem item;
    trafo.MakePositionItemFromShort(s, item);
    double expected[3] = {latitude, -4.25, 10.0};
    // Source datum 1, target datum 0: the expected point carries the shift from WGS 84 to the
    // survey datum. It is used again for the list below, whose first item has the same position.
    trafo.Convert(expected, 0, 2, 1, 0, 0);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(item.Coordinate(k), expected[k], 1e-6);

    // A list: the raw geographic item on datum 1 moves to cartesian on the
    // survey datum, the polar item stays.
    PositionItem list[2];
    CDatumTrafo::MakePositionItemRaw(GeographicDefinition(1), list[0]);
    CDatumTrafo::MakePolarItem(PolarObservation{}, list[1], 1);
    const PositionItem polar = list[1];
    // The call reports true although the polar item was skipped; one converted item is enough
    // here.
    EXPECT_TRUE(trafo.UpdatePositionItems(list, 2, 2));
    EXPECT_EQ(list[0].Get<std::int32_t>(PositionItem::kDatum), 0);
    EXPECT_EQ(list[0].Get<std::uint8_t>(PositionItem::kKind), 2);
    EXPECT_NEAR(list[0].Coordinate(0), expected[0], 1e-6);
    EXPECT_EQ(list[1].bytes, polar.bytes);
    // With the polar item alone nothing can be converted, so the result is false.
    EXPECT_FALSE(trafo.UpdatePositionItems(list + 1, 1, 0));
}
