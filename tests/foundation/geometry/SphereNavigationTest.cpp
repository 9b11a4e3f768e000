/*
 * Checks spherical navigation functions (great circle, rhumb line, turns, closest approach,
 * Fresnel integrals, clothoid steps) against hand-worked values and independent references. The
 * references are GeographicLib with zero flattening, numerical quadrature, mpmath run through a
 * Python pipe, and a brute-force time search. Distances are in nautical miles, so results in
 * metres from a reference are divided by 1852 before comparison. Angles are compared through a
 * wrapping difference, because 359.9 and 0.1 degrees are neighbours. Random inputs come from fixed
 * seeds and each test builds its own generator, so no test depends on another having run.
 */
#include <gtest/gtest.h>

#include <GeographicLib/Ellipsoid.hpp>
#include <GeographicLib/Geocentric.hpp>
#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/Rhumb.hpp>
#include <boost/math/quadrature/gauss_kronrod.hpp>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/geometry/AngleNumberHelpers.h"
#include "foundation/geometry/SphereNavigation.h"
#include "tests/support/MissingFixture.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kRad = kPi / 180.0;
// The sphere on which one arc minute is one nautical mile.
const double kSphereRadius = 1852.0 * 60.0 * 180.0 / kPi;

// Wraps the difference before taking its size, so 359.5 against 0.5 gives 1 and not 359. A plain
// subtraction would fail good results whenever the two sides fall on opposite sides of north or of
// the antimeridian.
double AngleGap(double a, double b) { return std::fabs(NormalizeDeg180(a - b)); }

double Distance(double lat1, double lon1, double lat2, double lon2) {
    double d = 0, c = 0;
    GreatCircleDistanceCourse(lat1, lon1, lat2, lon2, d, c);
    return d;
}

// Metres between two nearby positions.
double MetresApart(double lat1, double lon1, double lat2, double lon2) {
    const double north = (lat2 - lat1) * 60.0 * 1852.0;
    // Meridians converge, so a longitude difference shrinks with the cosine of the latitude. The
    // formula is flat and uses the first point's latitude only, which is good enough just for the
    // tiny gaps measured in the clothoid test.
    const double east = NormalizeDeg180(lon2 - lon1) * std::cos(lat1 * kRad) * 60.0 * 1852.0;
    return std::hypot(north, east);
}

// Bundles one engine with its distributions. The default seed makes each new instance replay the
// same sequence, so adding or reordering draws in a test changes the points that follow. Latitude
// is uniform in degrees, not by area, which puts extra points near the poles.
struct RandomPoints {
    std::mt19937_64 rng{12345};
    std::uniform_real_distribution<double> lat{-90.0, 90.0}, lon{-180.0, 180.0}, course{0.0, 360.0};
};

}  // namespace

// Pins exact conventions and fallbacks that the randomised tests would rarely hit. Values that
// must come from a special branch are compared with EXPECT_EQ, computed ones with a small
// tolerance.
TEST(SphereNavigation, EdgeCaseTable) {
    double dist = -1, course = -1, lat = 0, lon = 0, fin = 0;
    GreatCircleDistanceCourse(0, 0, 0, 1, dist, course);
    EXPECT_NEAR(dist, 60.0, 1e-9);
    EXPECT_NEAR(course, 90.0, 1e-9);
    // Crossing the antimeridian must take the short way: from 179 to -179 is 2 degrees, so 120 NM
    // eastward, not 358 degrees westward.
    GreatCircleDistanceCourse(0, 179, 0, -179, dist, course);
    EXPECT_NEAR(dist, 120.0, 1e-9);
    EXPECT_NEAR(course, 90.0, 1e-9);
    GreatCircleDistanceCourse(12, 34, 12, 34, dist, course);
    EXPECT_EQ(dist, 0.0);

    // 5400 NM is 90 degrees of arc, so a northbound leg from the equator ends on the pole.
    // Longitude and course have no natural value there, and the expected convention is longitude 0
    // and final course 180.
    GreatCircleDestination(0, 0, 0, 5400, lat, lon, fin);
    EXPECT_NEAR(lat, 90.0, 1e-9);
    EXPECT_EQ(lon, 0.0);
    EXPECT_EQ(fin, 180.0);

    double gcDist = 0, gcCourse = 0;
    GreatCircleDistanceCourse(89.999999995, 10, 80, 20, gcDist, gcCourse);
    // The start is 5e-9 degrees from the pole, where the rhumb line is refused. The outputs are
    // still filled, with exactly the great circle result, so a caller who ignores the return value
    // gets a usable distance and course.
    EXPECT_FALSE(RhumbLineDistanceCourse(89.999999995, 10, 80, 20, dist, course));
    EXPECT_EQ(dist, gcDist);
    EXPECT_EQ(course, gcCourse);

    // On parallel 60 a degree of longitude is 60 * cos(60) = 30 NM long, so 30 NM due east moves
    // the longitude from 5 to 6. Due east is the case where the latitude difference vanishes and a
    // division by it would break down.
    EXPECT_TRUE(RhumbLineDestination(60, 5, 90, 30, lat, lon));
    EXPECT_NEAR(lat, 60, 1e-12);
    EXPECT_NEAR(lon, 6, 1e-9);

    double cpa = 0, tcpa = -1, clat = 0, clon = 0;
    // Equal speeds and courses mean no relative motion, so no instant is closest. The expected
    // answer is time 0 with the present distance and the first ship's present position.
    ClosestApproach(50, 1, 12, 45, 50.1, 1.2, 12, 45, cpa, tcpa, clat, clon);
    EXPECT_EQ(tcpa, 0.0);
    EXPECT_NEAR(cpa, Distance(50, 1, 50.1, 1.2), 1e-12);
    EXPECT_EQ(clat, 50.0);

    double lat2 = 0, lon2 = 0, heading2 = 0;
    // The first angle is the heading and the second the course: motion goes along course 0 while
    // heading 10 is returned unchanged. At 6 knots, 3600 s cover 6 NM, or 0.1 degree. With
    // practically no turn the centre is reported 1000 NM away instead of at a near-infinite
    // radius.
    PredictTurn(3600, 0, 0, 10, 0, 6, 0.005, lat2, lon2, heading2, clat, clon);
    EXPECT_NEAR(lat2, 0.1, 1e-9) << "a rate below 0.01 moves straight: 6 NM north";
    EXPECT_NEAR(lon2, 0.0, 1e-12);
    EXPECT_EQ(heading2, 10.0);
    EXPECT_NEAR(Distance(0, 0, clat, clon), 1000.0, 1e-9);

    double c = -1, s = -1;
    FresnelIntegrals(0.0, c, s);
    EXPECT_EQ(c, 0.0);
    EXPECT_EQ(s, 0.0);
    // The values lie on both sides of 1.6 and reach a large argument. Both integrals are odd
    // functions, and the exact comparison demands that a negative argument gives the same digits
    // with the sign flipped.
    for (const double x : {0.3, 1.59, 1.6, 2.5, 40.0}) {
        double cn = 0, sn = 0;
        FresnelIntegrals(x, c, s);
        FresnelIntegrals(-x, cn, sn);
        EXPECT_EQ(cn, -c) << x;
        EXPECT_EQ(sn, -s) << x;
    }
    // 350 and 10 are 20 degrees apart across north. The limit itself is excluded: 25 accepts the
    // pair and 20 rejects it.
    EXPECT_TRUE(AngleWithin(350, 10, 25));
    EXPECT_FALSE(AngleWithin(350, 10, 20));
    EXPECT_NEAR(LatitudeFromIsometricDeg(IsometricLatitudeDeg(37.5)), 37.5, 1e-12);
}

TEST(SphereNavigation, NearlyAntipodalPointsAreHalfTheEarthApart) {
    // Antipodal and nearly antipodal pairs, where the haversine reaches 1:
    // never reported as 0 NM apart.
    std::mt19937_64 rng(8);
    std::uniform_real_distribution<double> lat(-89.0, 89.0), lon(-180.0, 180.0), tiny(-1e-7, 1e-7);
    for (int i = 0; i < 2000; ++i) {
        const double la = lat(rng), lo = lon(rng);
        // Even rounds use the antipode as computed, odd rounds shift it by up to 1e-7 degrees.
        // Together they cover a haversine that rounds to 1 or slightly past it as well as one just
        // below.
        const double la2 = -la + (i % 2 ? tiny(rng) : 0.0), lo2 = NormalizeDeg180(lo + 180.0) + (i % 2 ? tiny(rng) : 0.0);
        double dist = 0, c1 = 0, c2 = 0;
        GreatCircleInverse(la, lo, la2, lo2, dist, c1, c2);
        // Half the circumference is 180 * 60 = 10800 NM. A NaN also fails this comparison, so an
        // arcsine argument above 1 cannot slip through.
        ASSERT_NEAR(dist, 10800.0, 1e-2) << la << " " << lo;
    }
}

TEST(SphereNavigation, GreatCircleAgainstGeographicLib) {
    // With flattening 0 the geodesics are great circles, and this radius makes 1852 m equal one
    // arc minute, so both sides describe the same sphere.
    const GeographicLib::Geodesic geodesic(kSphereRadius, 0.0);
    RandomPoints r;
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < 400; ++i) points.emplace_back(r.lat(r.rng), r.lon(r.rng));
    // Poles and the antimeridian.
    for (const auto& p : std::vector<std::pair<double, double>>{{90, 0}, {-90, 45}, {89.9, 179.99}, {0, 180}, {0, -180},
                                                                {10, 179.5}, {-10, -179.5}})
        points.push_back(p);
    // Consecutive points form the pairs, so the special points are also joined to each other. This
    // gives pole to pole, and 180 to -180 on the equator, which is one position written in two
    // ways.
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const auto [lat1, lon1] = points[i];
        const auto [lat2, lon2] = points[i + 1];
        double s12 = 0, azi1 = 0, azi2 = 0;
        geodesic.Inverse(lat1, lon1, lat2, lon2, s12, azi1, azi2);
        double dist = 0, c1 = 0, c2 = 0;
        GreatCircleInverse(lat1, lon1, lat2, lon2, dist, c1, c2);
        const double nm = s12 / 1852.0;
        const bool nearlyAntipodal = nm > 10700.0;
        const bool polar = std::fabs(lat1) > 89.0 || std::fabs(lat2) > 89.0;
        SCOPED_TRACE(std::to_string(lat1) + "," + std::to_string(lon1) + " -> " + std::to_string(lat2) + "," +
                     std::to_string(lon2));
        // Near-antipodal distances lose digits in asin near 1: 1e-5 NM there.
        ASSERT_NEAR(dist, nm, nearlyAntipodal ? 1e-5 : 1e-9);
        // Courses are compared only where they are well defined. Near a pole, near the antipode or
        // for coinciding points a tiny position change swings the course widely, though the
        // distance is still checked.
        if (!nearlyAntipodal && !polar && nm > 1e-6) {
            ASSERT_LT(AngleGap(c1, azi1), 1e-9);
            ASSERT_LT(AngleGap(c2, azi2), 1e-9);
        }
        // Destination along the initial course.
        double lat3 = 0, lon3 = 0, fin = 0, glat = 0, glon = 0, gazi = 0;
        // The course distribution doubles as a distance source: up to 360 * 20 = 7200 NM, or 120
        // degrees of arc, so legs often run past a pole or the antimeridian.
        const double course = r.course(r.rng), far = r.course(r.rng) * 20.0;
        GreatCircleDestination(lat1, lon1, course, far, lat3, lon3, fin);
        geodesic.Direct(lat1, lon1, course, far * 1852.0, glat, glon, gazi);
        ASSERT_NEAR(lat3, glat, 1e-9);
        if (std::fabs(glat) < 89.0 && std::fabs(lat1) < 89.0) {
            ASSERT_LT(AngleGap(lon3, glon), 1e-9);
            ASSERT_LT(AngleGap(fin, gazi), 1e-9);
        }
        // Fixes the output ranges: longitude excludes -180 but includes 180, and the final course
        // includes 0 but excludes 360. AngleGap cannot see a breach of these, since it wraps both
        // sides.
        ASSERT_GT(lon3, -180.0);
        ASSERT_LE(lon3, 180.0);
        ASSERT_GE(fin, 0.0);
        ASSERT_LT(fin, 360.0);
    }
}

TEST(SphereNavigation, GreatCircleIntersectionLiesOnBothCircles) {
    const GeographicLib::Geodesic geodesic(kSphereRadius, 0.0);
    RandomPoints r;
    int found = 0;
    for (int i = 0; i < 500; ++i) {
        // The factor 0.9 keeps the start points within 81 degrees of latitude, away from the poles
        // where courses are poorly defined.
        const double lat1 = r.lat(r.rng) * 0.9, lon1 = r.lon(r.rng), crs1 = r.course(r.rng);
        const double lat2 = r.lat(r.rng) * 0.9, lon2 = r.lon(r.rng), crs2 = r.course(r.rng);
        double lat = 0, lon = 0;
        if (!GreatCircleIntersection(lat1, lon1, crs1, lat2, lon2, crs2, lat, lon)) continue;
        ++found;
        for (const auto& [la, lo, crs] : {std::tuple{lat1, lon1, crs1}, std::tuple{lat2, lon2, crs2}}) {
            double s = 0, azi1 = 0, azi2 = 0;
            geodesic.Inverse(la, lo, lat, lon, s, azi1, azi2);
            // Within a metre of the start the azimuth to the crossing says nothing about the
            // course, so that comparison is left out.
            if (s < 1.0) continue;
            // The functions intersect whole circles, not forward legs, so the crossing may lie
            // behind a start point. The bearing to it may then match the reciprocal course.
            const double gap = std::min(AngleGap(azi1, crs), AngleGap(azi1, crs + 180.0));
            ASSERT_LT(gap, 1e-7) << i;
        }
    }
    // Rounds without a crossing are skipped in the loop, so this guards against the test passing
    // with hardly anything checked.
    EXPECT_GT(found, 100);
    double lat = -1, lon = -1;
    EXPECT_FALSE(GreatCircleIntersection(10, 20, 45, 10, 20, 90, lat, lon)) << "the same point";
    // The variable held -1 before the call, so a refusal must still overwrite the output with 0.
    EXPECT_EQ(lat, 0.0);
    // Coincident courses along the equator: no crossing, and no NaN.
    EXPECT_FALSE(GreatCircleIntersection(0, 0, 90, 0, 10, 90, lat, lon));
    EXPECT_FALSE(std::isnan(lat));
}

TEST(SphereNavigation, CrossAndAlongTrackNearTheTrackAreFinite) {
    double xtd = 0, atd = 0;
    // The track runs east along the equator, and 5 degrees along it is 300 NM. Cross-track is
    // positive to the right, along-track is positive ahead of the start.
    GreatCircleCrossAlongTrack(0, 0, 0, 10, 0, 5, xtd, atd);
    EXPECT_NEAR(xtd, 0.0, 1e-9);
    EXPECT_NEAR(atd, 300.0, 1e-9);
    GreatCircleCrossAlongTrack(0, 0, 0, 10, 1, 5, xtd, atd);
    EXPECT_LT(xtd, 0.0) << "north of an eastbound track is left";
    GreatCircleCrossAlongTrack(0, 0, 0, 10, 0, -2, xtd, atd);
    EXPECT_NEAR(atd, -120.0, 1e-9) << "behind the start";
    // The tiny offsets put the point almost on the start, where rounding can push an inverse
    // trigonometric argument out of its domain. An offset of 7 lies well beyond the end of the
    // one-degree leg.
    for (const double along : {1e-12, 1e-9, 0.5, 7.0}) {
        GreatCircleCrossAlongTrack(33, 44, 34, 45, 33 + along, 44 + along, xtd, atd);
        EXPECT_FALSE(std::isnan(xtd) || std::isnan(atd)) << along;
    }
    // The cross-track distance by the circle's vertex is the perpendicular one.
    for (const auto& [lat, lon, course, latP, lonP] :
         {std::tuple{10.0, 0.0, 45.0, 11.0, 0.5}, std::tuple{-35.0, 150.0, 300.0, -34.0, 149.0},
          std::tuple{60.0, -20.0, 80.0, 59.5, -18.0}}) {
        double d = 0, aheadLat = 0, aheadLon = 0;
        CrossTrackFromCourseLine(lat, lon, course, latP, lonP, d);
        // One function takes a course and the other two points, so a point 50 NM ahead on the same
        // circle turns the course into a track. Only the sizes are compared afterwards.
        GreatCircleDestinationPoint(lat, lon, course, 50.0, aheadLat, aheadLon);
        GreatCircleCrossAlongTrack(lat, lon, aheadLat, aheadLon, latP, lonP, xtd, atd);
        EXPECT_NEAR(std::fabs(d), std::fabs(xtd), 1e-9) << lat;
    }
}

TEST(SphereNavigation, RhumbLineAgainstGeographicLib) {
    const GeographicLib::Rhumb rhumb(kSphereRadius, 0.0);
    RandomPoints r;
    for (int i = 0; i < 400; ++i) {
        const double lat1 = r.lat(r.rng) * 0.99, lon1 = r.lon(r.rng);
        // The factor 0.99 keeps latitudes within 89.1 degrees, so the call must succeed. Each
        // tenth pair is set 179 degrees apart in longitude, close to where the shorter way round
        // changes side.
        const double lat2 = r.lat(r.rng) * 0.99, lon2 = i % 10 == 0 ? NormalizeDeg180(lon1 + 179.0) : r.lon(r.rng);
        double s12 = 0, azi = 0;
        rhumb.Inverse(lat1, lon1, lat2, lon2, s12, azi);
        double dist = 0, course = 0;
        ASSERT_TRUE(RhumbLineDistanceCourse(lat1, lon1, lat2, lon2, dist, course));
        SCOPED_TRACE(i);
        // The tolerance grows with the distance: at 5000 NM it allows 5e-6 NM, while below 1 NM it
        // stays at 1e-9.
        ASSERT_NEAR(dist, s12 / 1852.0, 1e-9 * std::max(1.0, dist));
        ASSERT_LT(AngleGap(course, azi), 1e-9);

        double lat = 0, lon = 0, glat = 0, glon = 0;
        ASSERT_TRUE(RhumbLineMidpoint(lat1, lon1, lat2, lon2, lat, lon));
        // The reference midpoint is reached by sailing half the distance on the constant course,
        // so it is the middle by distance along the line.
        rhumb.Direct(lat1, lon1, azi, s12 / 2.0, glat, glon);
        ASSERT_NEAR(lat, glat, 1e-9);
        ASSERT_LT(AngleGap(lon, glon), 1e-8);

        const double c = r.course(r.rng), far = r.course(r.rng) * 5.0;
        // Up to 1800 NM, or 30 degrees, is sailed from any start. A leg the function refuses has
        // no destination to compare, so it is skipped.
        if (RhumbLineDestination(lat1, lon1, c, far, lat, lon)) {
            rhumb.Direct(lat1, lon1, c, far * 1852.0, glat, glon);
            ASSERT_NEAR(lat, glat, 1e-9);
            ASSERT_LT(AngleGap(lon, glon), 1e-8);
        }
    }
}

TEST(SphereNavigation, RhumbCrossAndAlongTrack) {
    struct Case {
        double lat1, lon1, lat2, lon2, lat3, lon3, xtd, atd;
    } cases[] = {
        {10, 20, 11, 20, 10.5, 20, 0, 30},        // northbound, on the line
        {10, 20, 9, 20, 9.5, 20.1, -0.1 * 60 * std::cos(9.5 * kRad), 30},  // southbound: east is left
        {0, 0, 0, 1, 0.1, 0.5, -6, 30},           // eastbound: north is left
        {0, 1, 0, 0, 0.1, 0.5, 6, 30},            // westbound: north is right
    };
    for (const Case& k : cases) {
        double xtd = 0, atd = 0;
        // In the southbound case the point is 0.1 degree east, which is 6 * cos(9.5) = 5.92 NM.
        // East lies to the left when heading south, hence the negative sign.
        ASSERT_TRUE(RhumbLineCrossAlongTrack(k.lat1, k.lon1, k.lat2, k.lon2, k.lat3, k.lon3, xtd, atd));
        EXPECT_NEAR(xtd, k.xtd, 1e-9);
        EXPECT_NEAR(atd, k.atd, 1e-9);
    }
    // An oblique line: a point set off the line at right angles comes back.
    double dist = 0, course = 0, lat = 0, lon = 0, plat = 0, plon = 0;
    RhumbLineDistanceCourse(40, -10, 42, -7, dist, course);
    RhumbLineDestination(40, -10, course, 50, lat, lon);
    RhumbLineDestination(lat, lon, course + 90, 2, plat, plon);
    double xtd = 0, atd = 0;
    ASSERT_TRUE(RhumbLineCrossAlongTrack(40, -10, 42, -7, plat, plon, xtd, atd));
    // The offset leg is itself a rhumb line on a curved surface, so the values set and recovered
    // agree only roughly, here to 0.01 NM.
    EXPECT_NEAR(atd, 50, 0.01);
    EXPECT_NEAR(xtd, 2, 0.01);
    RhumbLineDestination(lat, lon, course - 90, 2, plat, plon);
    ASSERT_TRUE(RhumbLineCrossAlongTrack(40, -10, 42, -7, plat, plon, xtd, atd));
    EXPECT_NEAR(xtd, -2, 0.01);
    EXPECT_FALSE(RhumbLineCrossAlongTrack(89.999999999, 0, 10, 10, 0, 0, xtd, atd));
    // The previous call left -2 here, so a start too close to the pole must reset the output as
    // well as return false.
    EXPECT_EQ(xtd, 0.0);
}

TEST(SphereNavigation, RadiiAndGeocentricAgainstGeographicLib) {
    struct Figure {
        double a, fInv;
    } figures[] = {{6378137.0, 298.257223563}, {6371000.0, 0.0}};
    for (const Figure& fig : figures) {
        // An inverse flattening of 0 stands for a sphere. It needs its own branch, because the
        // reciprocal would be infinite.
        const double f = fig.fInv == 0 ? 0.0 : 1.0 / fig.fInv;
        const GeographicLib::Ellipsoid ellipsoid(fig.a, f);
        const GeographicLib::Geocentric geocentric(fig.a, f);
        // The step 0.75 is exact in binary, so the loop lands exactly on both poles and the
        // equator.
        for (double lat = -90; lat <= 90; lat += 0.75) {
            double m = 0, n = 0;
            RadiiOfCurvature(lat, m, n, fig.a, fig.fInv);
            EXPECT_NEAR(m, ellipsoid.MeridionalCurvatureRadius(lat), 1e-6) << lat;
            EXPECT_NEAR(n, ellipsoid.TransverseCurvatureRadius(lat), 1e-6) << lat;
            double x = 0, y = 0, z = 0;
            const double lon = lat * 1.9 - 10;
            geocentric.Forward(lat, lon, 0.0, x, y, z);
            double glat = 0, glon = 0;
            // No axis length is passed, only the flattening, so the latitude must follow from the
            // ratio of the coordinates. The points are at height 0. The last argument selects
            // degrees when true and radians when false.
            GeocentricToGeodeticApprox(x, y, z, glat, glon, fig.fInv, true);
            EXPECT_NEAR(glat, lat, 1e-12) << lat;
            // On the polar axis the longitude is undefined, so only the latitude is compared
            // there.
            if (std::fabs(lat) < 90) {
                EXPECT_LT(AngleGap(glon, lon), 1e-12);
            }
            GeocentricToGeodeticApprox(x, y, z, glat, glon, fig.fInv, false);
            EXPECT_NEAR(glat, lat * kRad, 1e-14);
        }
    }
    double east = 0, north = 0;
    // One arc minute both ways at latitude 60: north is the full 1852 m, east is halved by cos(60)
    // to 926 m.
    DegreesToMetres(60, 1.0 / 60, 1.0 / 60, east, north, kSphereRadius, 0.0);
    EXPECT_NEAR(north, 1852.0, 1e-9);
    EXPECT_NEAR(east, 926.0, 1e-9);
    // The last argument is a height added to the radius: one degree at 100 + 10 gives 110 * pi /
    // 180, about 1.92.
    DegreesToMetresWithRadii(0, 1, 0, east, north, 100.0, 100.0, 10.0);
    EXPECT_NEAR(north, 110.0 * kRad, 1e-12);
}

TEST(SphereNavigation, FresnelIntegralsAgainstMpmath) {
    std::vector<double> xs = {0.0, 1e-8, 0.01, 0.5, 1.0, 1.5, 1.5999999, 1.6, 1.6000001, 1.7, 2.0, 3.0, 5.5, 10.0,
                              33.3, 99.9, 100.0};
    std::mt19937_64 rng(4);
    std::uniform_real_distribution<double> any(0.0, 100.0), near(0.0, 4.0);
    // Half of the draws are confined to 0 to 4, otherwise few of them would fall near 1.6.
    for (int i = 0; i < 250; ++i) xs.push_back(i % 2 ? any(rng) : near(rng));
    std::ostringstream script;
    // Seventeen significant digits identify a double uniquely. The numbers are passed as quoted
    // strings so that mpmath parses them at its own precision.
    script.precision(17);
    script << "python3 -c \"import mpmath\nmpmath.mp.dps = 40\nfor x in [";
    for (const double x : xs) script << "'" << x << "',";
    script << "]: print(mpmath.nstr(mpmath.fresnelc(mpmath.mpf(x)), 25), mpmath.nstr(mpmath.fresnels(mpmath.mpf(x)), 25))\" "
              "2>/dev/null";
    FILE* pipe = popen(script.str().c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::pair<double, double>> oracle;
    double c = 0, s = 0;
    while (std::fscanf(pipe, "%lf %lf", &c, &s) == 2) oracle.emplace_back(c, s);
    const int status = pclose(pipe);
    // A missing interpreter or module shows up only here, as a bad exit status or too few lines,
    // because the error output is discarded. The counts must match before the results are paired
    // by index.
    if (status != 0 || oracle.size() != xs.size()) {
        return OrvTest::SkipOrFailUnderCi("no python3 with mpmath (Debian package python3-mpmath)");
    }
    // Near double precision: the phase pi x^2 / 2 of large arguments is
    // reduced from the exact square, so 100 keeps about 15 digits too.
    double worst = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
        FresnelIntegrals(xs[i], c, s);
        worst = std::max({worst, std::fabs(c - oracle[i].first), std::fabs(s - oracle[i].second)});
        ASSERT_NEAR(c, oracle[i].first, 2e-15) << xs[i];
        ASSERT_NEAR(s, oracle[i].second, 2e-15) << xs[i];
    }
    RecordProperty("worst_absolute_error", std::to_string(worst));
}

// Integrates the velocity of a body that turns and accelerates at constant rates, then compares
// the end position with a single step. The labelled pairs straddle the switches at 1e-6 for domega
// and 1e-4 for omega, where a jump between formulas would show.
TEST(SphereNavigation, ClothoidStepAgainstQuadrature) {
    struct Regime {
        const char* what;
        double omega, domega;
    } regimes[] = {
        {"Fresnel", 0.05, 2e-3},       {"Fresnel, turning left", -0.02, -5e-3}, {"Fresnel just above", 0.03, 1.01e-6},
        {"trig just below", 0.03, 0.99e-6}, {"trig", 0.2, 0.0},          {"trig just above", 1.01e-4, 0.0},
        {"series just below", 0.99e-4, 0.0}, {"series", 0.0, 0.0},        {"Fresnel from a standstill turn", 0.0, 0.01},
    };
    const double lat0 = 52.0, lon0 = 4.0, dt = 1.5;
    for (const Regime& g : regimes) {
        const double heading0 = 0.7, u0 = 6.0, v0 = -0.4, du = 0.3, dv = 0.05;
        auto h = [&](double t) { return heading0 + g.omega * t + g.domega * t * t / 2; };
        // u points ahead and v to the right, both in metres per second. Turning them by the
        // heading in radians gives north and east: at heading 0 a positive v goes due east.
        auto north = [&](double t) { return (u0 + du * t) * std::cos(h(t)) - (v0 + dv * t) * std::sin(h(t)); };
        auto east = [&](double t) { return (u0 + du * t) * std::sin(h(t)) + (v0 + dv * t) * std::cos(h(t)); };
        using Quad = boost::math::quadrature::gauss_kronrod<double, 61>;
        const double n = Quad::integrate(north, 0.0, dt, 10, 1e-14);
        const double e = Quad::integrate(east, 0.0, dt, 10, 1e-14);
        double elat = 0, elon = 0;
        GreatCircleDestinationPoint(lat0, lon0, NormalizeDeg360(std::atan2(e, n) / kRad), std::hypot(n, e) / 1852.0, elat,
                                    elon);

        // The step updates these in place, so each regime starts from fresh copies.
        double lat = lat0, lon = lon0, heading = heading0, u = u0, v = v0, omega = g.omega;
        ClothoidStep(dt, lat, lon, heading, u, v, omega, du, dv, g.domega);
        // Within 1e-5 m: the regimes without domega drop a turn of at most
        // 1e-6 rad/s^2, which moves the end by a few micrometres here.
        EXPECT_LT(MetresApart(lat, lon, elat, elon), 1e-5) << g.what;
        // The heading keeps the domega term even in the regimes where the position formula drops
        // it: 0.99e-6 * 1.5 * 1.5 / 2 is about 1.1e-6 rad, far above this tolerance.
        EXPECT_NEAR(heading, h(dt), 1e-15) << g.what;
        EXPECT_NEAR(u, u0 + du * dt, 1e-15);
        EXPECT_NEAR(v, v0 + dv * dt, 1e-15);
        EXPECT_NEAR(omega, g.omega + g.domega * dt, 1e-15);
    }
    double lat = lat0, lon = lon0, heading = 0, u = 0, v = 0, omega = 0;
    ClothoidStep(dt, lat, lon, heading, u, v, omega, 0, 0, 0);
    EXPECT_EQ(lat, lat0) << "no displacement, no move";
    EXPECT_EQ(lon, lon0);

    double p = 0, course = 90, speed = 2;
    lat = 0, lon = 0;
    EXPECT_TRUE(StepAlongCourse(10, lat, lon, p, course, speed, 0.5, 0.1, 1.0));
    // The distance is 2 * 10 + 0.1 * 10 * 10 / 2 = 25 m. It is laid off on the course held before
    // the turn: a mean course of 95 would give only about 24.9 m east.
    EXPECT_NEAR(lon * 60 * 1852, 25.0, 1e-6);
    EXPECT_NEAR(speed, 3.0, 1e-15);
    EXPECT_NEAR(course, 100.0, 1e-15);
    EXPECT_NEAR(p, 5.0, 1e-15);
    // From speed 3, a deceleration of 1 over 10 s gives 30 - 50 = -20 m, so the step is refused
    // with its inputs untouched.
    EXPECT_FALSE(StepAlongCourse(10, lat, lon, p, course, speed, 0.5, -1.0, 1.0)) << "a negative distance";
    EXPECT_NEAR(speed, 3.0, 1e-15) << "nothing changed";
}

TEST(SphereNavigation, PredictTurnFollowsTheTurningCircle) {
    for (const double rot : {3.0, -3.0}) {
        const double lat = 50.0, lon = -3.0, course = 30.0, speed = 10.0;
        const double w = rot / 60.0;
        // The rate is in degrees per minute, so w is in degrees per second. At 0.05 a full circle
        // takes 7200 s, and 10 knots make it 20 NM round, a radius of 3.18 NM.
        const double radius = std::fabs(speed * 360.0 / (w * 2 * kPi * 3600.0));
        double lat2 = 0, lon2 = 0, heading2 = 0, clat = 0, clon = 0;
        PredictTurn(0, lat, lon, course, course, speed, rot, lat2, lon2, heading2, clat, clon);
        EXPECT_LT(Distance(lat, lon, lat2, lon2), 1e-9) << "at dt 0 the start";
        EXPECT_NEAR(Distance(lat, lon, clat, clon), radius, 1e-9);
        double side = 0, toCentre = 0;
        GreatCircleDistanceCourse(lat, lon, clat, clon, side, toCentre);
        EXPECT_LT(AngleGap(toCentre, course + (rot > 0 ? 90 : -90)), 1e-6) << "the centre on the turning side";
        for (const double dt : {60.0, 600.0, 1800.0, 3600.0}) {
            PredictTurn(dt, lat, lon, course, course, speed, rot, lat2, lon2, heading2, clat, clon);
            // The straight line between two points on a circle is 2R sin(angle / 2): after 600 s
            // the turn is 30 degrees and the chord about 1.65 NM.
            const double chord = 2 * radius * std::sin(std::fabs(w * dt) / 2 * kRad);
            // A turn of 3 NM on a sphere of 3438 NM: the plane chord holds to 1e-5 NM.
            EXPECT_NEAR(Distance(lat, lon, lat2, lon2), chord, 1e-5) << rot << " " << dt;
            EXPECT_NEAR(Distance(clat, clon, lat2, lon2), radius, 1e-9);
            EXPECT_NEAR(AngleGap(heading2, course + w * dt), 0.0, 1e-12);
        }
        // Turning 180 degrees at 0.05 degrees per second takes 3600 s and ends diametrically
        // opposite the start.
        PredictTurn(180.0 / std::fabs(w), lat, lon, course, course, speed, rot, lat2, lon2, heading2, clat, clon);
        EXPECT_NEAR(Distance(lat, lon, lat2, lon2), 2 * radius, 1e-5) << "half a turn";
    }
}

TEST(SphereNavigation, ClosestApproachAgainstABruteForceSearch) {
    std::mt19937_64 rng(21);
    std::uniform_real_distribution<double> offset(-0.05, 0.05), speed(3.0, 20.0), course(0.0, 360.0);
    for (int i = 0; i < 60; ++i) {
        const double lat1 = 45.0, lon1 = 7.0, s1 = speed(rng), c1 = course(rng);
        const double lat2 = lat1 + offset(rng), lon2 = lon1 + offset(rng), s2 = speed(rng), c2 = course(rng);
        double cpa = 0, tcpa = 0, clat = 0, clon = 0;
        ClosestApproach(lat1, lon1, s1, c1, lat2, lon2, s2, c2, cpa, tcpa, clat, clon);
        // Moves both ships along great circles to time t, in seconds, with speeds in knots. A
        // negative t runs them backwards, since the closest approach may lie in the past.
        auto apart = [&](double t) {
            double a1 = 0, o1 = 0, a2 = 0, o2 = 0;
            GreatCircleDestinationPoint(lat1, lon1, c1, s1 * t / 3600, a1, o1);
            GreatCircleDestinationPoint(lat2, lon2, c2, s2 * t / 3600, a2, o2);
            return Distance(a1, o1, a2, o2);
        };
        double best = 0, bestDist = apart(0);
        for (double t = -40000; t <= 40000; t += 10) {
            const double d = apart(t);
            if (d < bestDist) best = t, bestDist = d;
        }
        // Refines around the coarse minimum in 0.01 s steps. The 10 s scan alone could miss the
        // closest instant by several seconds.
        for (double t = best - 10; t <= best + 10; t += 0.01) bestDist = std::min(bestDist, apart(t));
        // Near-parallel motion can put the closest approach at or beyond the edge of the scanned
        // window, where the search has no true minimum to offer.
        if (std::fabs(tcpa) > 39000) continue;
        // The bounds are lopsided: the result may exceed the searched minimum by only 1e-4 NM but
        // may undercut it by 1e-3. It must also equal the real separation at the returned time.
        EXPECT_LE(cpa, bestDist + 1e-4) << i;
        EXPECT_NEAR(cpa, bestDist, 1e-3) << i << " tcpa " << tcpa << " best " << best;
        EXPECT_NEAR(cpa, apart(tcpa), 1e-9) << i;
    }
}
