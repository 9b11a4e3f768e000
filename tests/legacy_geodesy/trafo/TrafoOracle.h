#pragma once
// The points of a two-datum project in every form on both sides, computed by
// PROJ's cct from geographic points of the survey datum: one cct run per
// pipeline definition.

#include "legacy_geodesy/projections/LocalGrid.h"
#include "legacy_geodesy/trafo/DatumTrafo.h"
#include "tests/legacy_geodesy/LegacyOracle.h"
#include "tests/legacy_geodesy/trafo/GeodeticProject.h"

#include <array>
#include <random>
#include <string>
#include <vector>

namespace TrafoTest {

using Point = std::array<double, 3>;

// Forms of one point on one side: 0 geographic (degrees), 1 grid, 2
// cartesian, 9 map grid (the projection inside a local grid).
struct Forms {
    Point geographic, grid, cartesian, mapGrid;
    const Point& Of(int kind) const {
        return kind == 0 ? geographic : kind == 1 ? grid : kind == 2 ? cartesian : mapGrid;
    }
};

struct SidePoints {
    std::vector<Forms> survey, target;
};

// UTM zone 31 on the survey (International 1924) and target (WGS 84)
// ellipsoids; the project's shift is EPSG 1311, ED50 to WGS 84.
inline std::string Utm31(const char* ellipsoid) {
    return std::string("+proj=tmerc +lat_0=0 +lon_0=3 +k=0.9996 +x_0=500000 +y_0=0 ") + ellipsoid;
}
inline constexpr const char* kEd50 = "+a=6378388 +rf=297";
inline constexpr const char* kWgs84 = "+a=6378137 +rf=298.257223563";

// The project's Helmert in PROJ's terms, ED50 to WGS 84, with the rotation
// matrix of the record's rigorous convention.
inline std::string Helmert() {
    std::string definition = "+proj=helmert +exact +convention=position_vector";
    const char* names[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i)
        definition += std::string(" +") + names[i] + "=" + LegacyTest::Number(SetupTest::kHelmertT[i]) + " +r" +
                      names[i] + "=" + LegacyTest::Number(SetupTest::kHelmertR[i]);
    return definition + " +s=" + LegacyTest::Number(SetupTest::kHelmertPpm);
}

// Survey geographic points within 9 degrees of the central meridian (the
// Transverse Mercator series holds there), heights -50 to 200 m; the area
// may be narrowed to that of a shift grid.
inline std::vector<Point> SurveySample(unsigned seed, int count, double south = 38.0, double north = 62.0,
                                       double west = -6.0, double east = 12.0) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> lat(south, north), lon(west, east), h(-50.0, 200.0);
    std::vector<Point> points;
    for (int i = 0; i < count; ++i) {
        const double phi = lat(random);
        const double lambda = lon(random);
        points.push_back({phi, lambda, h(random)});
    }
    return points;
}

// cct over geographic points (degrees, as latitude, longitude, height);
// rows of its three outputs.
inline std::vector<Point> Cct(const std::string& pipeline, const std::vector<Point>& points) {
    std::string input;
    for (const Point& p : points)
        input += LegacyTest::Number(p[1]) + " " + LegacyTest::Number(p[0]) + " " + LegacyTest::Number(p[2]) + " 0\n";
    const auto rows = OrvTest::RunToolOnLines("cct -d 12 " + pipeline, input);
    std::vector<Point> out;
    if (rows.size() != points.size()) return out;
    for (const auto& r : rows) out.push_back({r[0], r[1], r[2]});
    return out;
}

// How the sides' forms come out of PROJ: the survey and target ellipsoids
// and the pipeline steps from survey geographic to target geographic.
struct Pipelines {
    std::string surveyEllipsoid, targetEllipsoid, toTargetGeographic;
};

// The Helmert project's: through cartesian coordinates.
inline Pipelines HelmertPipelines() {
    return {kEd50, kWgs84,
            "+step +proj=cart " + std::string(kEd50) + " +step " + Helmert() + " +step +inv +proj=cart " + kWgs84};
}

// Every form on both sides; empty when cct answered otherwise. A local
// grid of the trafo's sides is laid over the PROJ grid with the local
// grid's own arithmetic.
inline SidePoints AllForms(const std::vector<Point>& survey, const CDatumTrafo& trafo,
                           const Pipelines& p = HelmertPipelines()) {
    const std::string toTarget = "+proj=pipeline " + p.toTargetGeographic;
    const auto surveyGrid = Cct(Utm31(p.surveyEllipsoid.c_str()), survey);
    const auto surveyCart = Cct("+proj=cart " + p.surveyEllipsoid, survey);
    const auto targetCart = Cct(toTarget + " +step +proj=cart " + p.targetEllipsoid, survey);
    const auto targetGeo = Cct(toTarget, survey);
    const auto targetGrid = Cct(toTarget + " +step " + Utm31(p.targetEllipsoid.c_str()), survey);
    SidePoints all;
    const std::size_t n = survey.size();
    if (surveyGrid.size() != n || surveyCart.size() != n || targetCart.size() != n || targetGeo.size() != n ||
        targetGrid.size() != n)
        return all;
    const auto* surveyLocal = dynamic_cast<const CLocalGrid*>(trafo.SurveyLocalGrid());
    const auto* targetLocal = dynamic_cast<const CLocalGrid*>(trafo.TargetLocalGrid());
    auto local = [](const CLocalGrid* grid, const Point& point) {
        Point out = point;
        if (grid != nullptr) grid->LocalFromGrid(out[0], out[1], out[2]);
        return out;
    };
    for (std::size_t i = 0; i < n; ++i) {
        all.survey.push_back({survey[i], local(surveyLocal, surveyGrid[i]), surveyCart[i], surveyGrid[i]});
        const Point geo{targetGeo[i][1], targetGeo[i][0], targetGeo[i][2]};
        all.target.push_back({geo, local(targetLocal, targetGrid[i]), targetCart[i], targetGrid[i]});
    }
    return all;
}

// The two-datum project, with a rotated and scaled local grid when asked.
inline CHdrList Project(bool localGrid) {
    CHdrList project = SetupTest::TwoDatumProject();
    if (localGrid) {
        HdrRecord grid(236, 176);
        grid.Int(0, 1001).FieldText(16, 60, "Site");
        // Local point, azimuth and scale; the global point and azimuth.
        grid.Double(80, 1000.0).Double(88, 2000.0).Double(96, 5.0).Double(104, 12.5).Double(112, 1.00004);
        grid.Double(128, 480000.0).Double(136, 5400000.0).Double(152, 0.0);
        grid.AddTo(project);
    }
    return project;
}

}  // namespace TrafoTest
