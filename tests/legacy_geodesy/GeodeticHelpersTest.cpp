/*
 * Checks the small numeric helpers: UTM zones and their meridians, angle folding, packed degree
 * values and covariance transforms. The tests share no state and can run in any order. The scalar
 * helpers are held against tables of worked rows, boundary inputs included; the covariance helpers
 * against a plain matrix product, a trace that a rotation must keep, and each other.
 */
#include "legacy_geodesy/GeodeticHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace {

constexpr double kPi = std::numbers::pi;

// Zone and meridian are tied by meridian = 6 x zone - 183, so 3 gives 31. The lookup goes on past
// the date line, 183 giving 61 and 357 giving 90, whereas MeridianOfUtmZone refuses 61. An offset
// of 0.0005 degree is accepted on either side, 0.002 is not; a miss returns -999.
TEST(UtmZones, Table) {
    struct Row {
        double meridian;
        int zone;
    } rows[] = {
        {3.0, 31}, {-177.0, 1}, {177.0, 60}, {183.0, 61}, {357.0, 90}, {3.0005, 31},
        // Within 0.001 of a zone's meridian on its west side.
        {2.9995, 31}, {-177.0005, 1},
        {4.0, -999}, {3.5, -999}, {-183.0, -999}, {363.0, -999}, {3.002, -999}, {NAN, -999},
    };
    for (const Row& r : rows) EXPECT_EQ(UtmZoneOfMeridian(r.meridian), r.zone) << r.meridian;
    for (int zone = 1; zone <= 60; ++zone) EXPECT_EQ(UtmZoneOfMeridian(MeridianOfUtmZone(zone)), zone);
    EXPECT_EQ(MeridianOfUtmZone(31), 3.0);
    EXPECT_EQ(MeridianOfUtmZone(1), -177.0);
    EXPECT_EQ(MeridianOfUtmZone(0), -999.0);
    EXPECT_EQ(MeridianOfUtmZone(61), -999.0);
}

// Both helpers work in place. The first keeps 0 to below 2 pi, so 2 pi becomes 0; the second keeps
// above -pi up to pi, so -pi becomes pi. With a single step 14.0 ends at 7.717, still out of
// range.
TEST(AngleNormalisers, Table) {
    struct Row {
        double angle, twoPi, pi;
    } rows[] = {
        {-kPi, kPi, kPi},
        {2.0 * kPi, 0.0, 0.0},
        {0.0, 0.0, 0.0},
        {-0.5, 2.0 * kPi - 0.5, -0.5},
        {kPi, kPi, kPi},
        {kPi + 0.25, kPi + 0.25, -kPi + 0.25},
        {7.0, 7.0 - 2.0 * kPi, 7.0 - 2.0 * kPi},
        // One step only.
        {-7.0, -7.0 + 2.0 * kPi, -7.0 + 2.0 * kPi},
        {14.0, 14.0 - 2.0 * kPi, 14.0 - 2.0 * kPi},
    };
    for (const Row& r : rows) {
        double a = r.angle, b = r.angle;
        NormalizeAngle2Pi(a);
        NormalizeAnglePi(b);
        EXPECT_DOUBLE_EQ(a, r.twoPi) << r.angle;
        EXPECT_DOUBLE_EQ(b, r.pi) << r.angle;
    }
}

// Whole minutes come from the digits as written, not from 100 x in binary.
TEST(DmsPackedToDegrees, Table) {
    // The digits after the point are two of minutes, two of seconds, then decimals of a second:
    // 2.20144 is 2 deg 20' 14.4". In binary 100 x 0.29 falls just below 29, so truncating it would
    // give 28 minutes.
    struct Row {
        double packed, degrees;
    } rows[] = {
        {0.29, 29.0 / 60.0},
        {0.57, 57.0 / 60.0},
        {1.13, 1.0 + 13.0 / 60.0},
        {52.3015, 52.0 + 30.0 / 60.0 + 15.0 / 3600.0},
        {-52.3015, -(52.0 + 30.0 / 60.0 + 15.0 / 3600.0)},
        {2.20144, 2.0 + 20.0 / 60.0 + 14.4 / 3600.0},
        {12.0, 12.0},
        {0.0, 0.0},
    };
    for (const Row& r : rows) EXPECT_NEAR(DmsPackedToDegrees(r.packed), r.degrees, 1e-13) << r.packed;
}

TEST(Covariance, TransformIsTheMatrixProduct) {
    std::mt19937 random(1461);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int n : {1, 2, 3, 4, 6}) {
        std::vector<double> p(n * n), a(n * n), full(n * n, 0.0), packed;
        for (double& v : p) v = unit(random);
        for (double& v : a) v = unit(random);
        // S = A A^T, symmetric.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                for (int k = 0; k < n; ++k) full[i * n + j] += a[i * n + k] * a[j * n + k];
        // Packs the lower triangle row by row, so element (i, j) sits at i(i + 1)/2 + j and the
        // diagonal at 0, 2, 5, 9.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j <= i; ++j) packed.push_back(full[i * n + j]);
        std::vector<double> out(packed.size());
        TransformCovariance(n, p.data(), packed.data(), out.data());
        int index = 0;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j <= i; ++j) {
                double expected = 0.0;
                for (int k = 0; k < n; ++k)
                    for (int l = 0; l < n; ++l) expected += p[i * n + k] * full[k * n + l] * p[j * n + l];
                EXPECT_NEAR(out[index++], expected, 1e-13) << n << ": " << i << "," << j;
            }
    }
    const double x[] = {1.0, 2.0, 3.0}, y[] = {4.0, -5.0, 0.5};
    EXPECT_EQ(DotProduct(3, x, y), 4.0 - 10.0 + 1.5);
    EXPECT_EQ(DotProduct(0, x, y), 0.0);
}

TEST(Covariance, LocalFrameKeepsTheTraceAndTheFourthQuantity) {
    // Packed 4 x 4: X, Y, Z correlated, with a clock term.
    const double covariance[10] = {4.0, 1.0, 9.0, 0.5, -2.0, 16.0, 0.1, 0.2, 0.3, 2.5};
    const double lon = 0.3, lat = 0.9;
    double local[10];
    CovarianceToLocal(lon, lat, covariance, local);
    // A rotation keeps the sum of the variances, here 29, whatever the angles.
    EXPECT_NEAR(local[0] + local[2] + local[5], 4.0 + 9.0 + 16.0, 1e-12);
    EXPECT_DOUBLE_EQ(local[9], 2.5);
    // Up at (0, 0) is X, east Y, north Z.
    const double diagonal[10] = {1.0, 0.0, 2.0, 0.0, 0.0, 3.0, 0.0, 0.0, 0.0, 4.0};
    // The output order is north, east, up, so variances 1, 2, 3 come back as 3, 2, 1.
    CovarianceToLocal(0.0, 0.0, diagonal, local);
    EXPECT_NEAR(local[0], 3.0, 1e-15);
    EXPECT_NEAR(local[2], 2.0, 1e-15);
    EXPECT_NEAR(local[5], 1.0, 1e-15);
    // Without correlations the variances agree with the full rotation.
    const double variances[3] = {1.0, 2.0, 3.0};
    double neu[3];
    VariancesToLocal(lon, lat, variances, neu);
    CovarianceToLocal(lon, lat, diagonal, local);
    EXPECT_NEAR(neu[0], local[0], 1e-14);
    EXPECT_NEAR(neu[1], local[2], 1e-14);
    EXPECT_NEAR(neu[2], local[5], 1e-14);
}

}  // namespace
