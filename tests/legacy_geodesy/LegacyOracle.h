#pragma once
// Shared pieces of the legacy geodesy tests: the ellipsoids the oracles are
// run on, numbers written for the tools, and the oracle's availability.

#include "legacy_geodesy/Ellipsoid.h"
#include "tests/support/MissingFixture.h"
#include "tests/support/ToolOracle.h"

#include <charconv>
#include <cmath>
#include <numbers>
#include <string>

namespace LegacyTest {

inline constexpr double kDeg = std::numbers::pi / 180.0;

struct EllipsoidCase {
    const char* name;
    double a;
    double inverseFlattening;
};

inline constexpr EllipsoidCase kWgs84{"WGS 84", 6378137.0, 298.257223563};
inline constexpr EllipsoidCase kInternational1924{"International 1924", 6378388.0, 297.0};
inline constexpr EllipsoidCase kBessel1841{"Bessel 1841", 6377397.155, 299.1528128};

// An ellipsoid in metres (the unit library's default survey unit).
inline CEllipsoid MakeEllipsoid(const EllipsoidCase& e) { return CEllipsoid(e.name, e.a, 0.0, e.inverseFlattening, 1.0, 1.0); }

// The shortest text that reads back as the same double, without an exponent:
// GeographicLib's tools take a trailing "e" for a hemisphere.
inline std::string Number(double v) {
    char text[400];
    const auto written = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed);
    return std::string(text, written.ptr);
}

// "-e a f" of GeographicLib's tools, the flattening as a fraction.
inline std::string GeographicLibEllipsoid(const EllipsoidCase& e) {
    return " -e " + Number(e.a) + " 1/" + Number(e.inverseFlattening);
}

// The larger of a worst error and a new one; a NaN on either side stays NaN,
// where std::max would drop it and let a point that failed pass.
inline double Worse(double worst, double error) { return error > worst || std::isnan(error) ? error : worst; }

// False, with the skip or the CI failure recorded, when the tool is missing.
inline bool RequireTool(const char* tool, const char* package) {
    if (OrvTest::ToolAvailable(tool)) return true;
    OrvTest::SkipOrFailUnderCi(std::string("no ") + tool + " (package " + package + ")");
    return false;
}

}  // namespace LegacyTest
