// The Helmert definitions against PROJ's cct: 1,000 geocentric points over
// the globe and fixed-seed random parameter sets, each set a record in its
// own units (feet, radians or microradians, unity) while PROJ takes metres,
// arc-seconds and parts per million. A family's sets run in one shell
// command, one cct per set over every point, side by side.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "geo2/items/DatumEllipsoid.h"
#include "geo2/operations/Affine.h"
#include "geo2/operations/TransformationMatrix.h"
#include "geo2/projections/Geocentric.h"
#include "tests/support/MissingFixture.h"
#include "tests/support/ToolOracle.h"

namespace {

using namespace Orv::geo2;
using Orv::vertex;

constexpr double kArcsec = std::numbers::pi / (180.0 * 3600.0);
constexpr std::size_t kPoints = 1000;
// The point of the measured exact Position Vector case.
const vertex<double> kMeasured{3657660.66, 255768.55, 5201382.11};

std::string number(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

vertex<double> apply(const transform& t, const vertex<double>& p) {
    vertex<double> out{};
    return t.apply(out, p);
}

// The measured point, then points from the deep sea floor to airliner height.
const std::vector<vertex<double>>& globe_points() {
    static const std::vector<vertex<double>> points = [] {
        std::mt19937_64 random(83001);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        const geographic_to_geocentric surface(datum_ellipsoid::wgs_84());
        std::vector<vertex<double>> v{kMeasured};
        while (v.size() < kPoints) {
            const vertex<double> llh{unit(random) * std::numbers::pi, std::asin(unit(random)),
                                     4500 + 5500 * unit(random)};
            v.push_back(apply(surface, llh));
        }
        return v;
    }();
    return points;
}

// One parameter set in physical units: metres, radians, unity.
struct physical_set {
    vertex<double> t;
    vertex<double> r;
    double ds = 0.0;
    vertex<double> p;  // evaluation point
};

// The sets of a family: the measured rotations first, then random ones,
// the last with rotations of up to a degree where the exact form matters.
std::vector<physical_set> parameter_sets(unsigned seed) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::vector<physical_set> sets;
    sets.push_back({{}, {5 * kArcsec, -8 * kArcsec, 12 * kArcsec}, 0.0, {}});
    for (int k = 0; k < 5; ++k) {
        const double r = (k == 4 ? 3600.0 : 30.0) * kArcsec;
        physical_set s;
        s.t = {800 * unit(random), 800 * unit(random), 800 * unit(random)};
        s.r = {r * unit(random), r * unit(random), r * unit(random)};
        s.ds = 40e-6 * unit(random);
        s.p = globe_points()[1 + static_cast<std::size_t>(k)];
        sets.push_back(s);
    }
    return sets;
}

// The record units of set k: every combination of the three turns up.
struct record_units {
    unit_of_measure length, angle, scale;
};
record_units units_of(std::size_t k) {
    const unit_of_measure lengths[] = {unit_of_measure::meter(), unit_of_measure::foot()};
    const unit_of_measure angles[] = {unit_of_measure::arcsecond(), unit_of_measure::radian(),
                                      unit_of_measure::microradian()};
    const unit_of_measure scales[] = {unit_of_measure::part_per_million(), unit_of_measure::unity()};
    return {lengths[k % 2], angles[k % 3], scales[(k / 2) % 2]};
}

struct family {
    const char* name;
    int type;        // 1 translations, 2 seven parameters, 3 Molodensky-Badekas
    int convention;  // 0 Coordinate Frame, 1 Position Vector
    int form;        // 0 exact, 1 small-angle, 2 combined matrix
};

// The definition as its record gives it, values in the record's units.
transformation_matrix record_of(const family& f, const physical_set& s, const record_units& u) {
    const double lf = u.length.factor(), af = u.angle.factor(), sf = u.scale.factor();
    if (f.type == 1) return transformation_matrix(s.t.x / lf, s.t.y / lf, s.t.z / lf, u.length);
    if (f.type == 2)
        return transformation_matrix(s.t.x / lf, s.t.y / lf, s.t.z / lf, s.r.x / af, s.r.y / af, s.r.z / af,
                                     s.ds / sf, u.length, u.angle, u.scale, f.convention, f.form);
    return transformation_matrix(s.t.x / lf, s.t.y / lf, s.t.z / lf, s.r.x / af, s.r.y / af, s.r.z / af,
                                 s.p.x / lf, s.p.y / lf, s.p.z / lf, s.ds / sf, u.length, u.angle, u.scale,
                                 f.convention, f.form);
}

// The combined matrix written out as EPSG defines the small-angle rotation
// in the Coordinate Frame sense (Position Vector negates the angles), with
// 1 + ds on the diagonal, about the evaluation point of a Molodensky-Badekas
// set, for +proj=affine:
// s_ij multiplies input j into output i.
std::string explicit_affine(const family& f, const physical_set& s) {
    const long double sign = f.convention == 1 ? -1.0L : 1.0L;
    const long double rx = sign * s.r.x, ry = sign * s.r.y, rz = sign * s.r.z, d = 1.0L + s.ds;
    const long double m[3][3] = {{d, rz, -ry}, {-rz, d, rx}, {ry, -rx, d}};
    const vertex<double> about = f.type == 3 ? s.p : vertex<double>{};
    const long double p[3] = {about.x, about.y, about.z};
    const long double t[3] = {s.t.x, s.t.y, s.t.z};
    std::string text = "+proj=affine";
    const char* offsets[] = {" +xoff=", " +yoff=", " +zoff="};
    for (int i = 0; i < 3; ++i) {
        long double off = t[i] + p[i];
        for (int j = 0; j < 3; ++j) off -= m[i][j] * p[j];
        text += offsets[i] + number(static_cast<double>(off));
        for (int j = 0; j < 3; ++j)
            text += " +s" + std::to_string(i + 1) + std::to_string(j + 1) + "=" + number(static_cast<double>(m[i][j]));
    }
    return text;
}

std::string proj_definition(const family& f, const physical_set& s) {
    if (f.form == 2 && f.type != 1) return explicit_affine(f, s);
    std::string text = f.type == 3 ? "+proj=molobadekas" : "+proj=helmert";
    text += " +x=" + number(s.t.x) + " +y=" + number(s.t.y) + " +z=" + number(s.t.z);
    if (f.type == 1) return text;
    text += " +rx=" + number(s.r.x / kArcsec) + " +ry=" + number(s.r.y / kArcsec) + " +rz=" +
            number(s.r.z / kArcsec) + " +s=" + number(s.ds * 1e6);
    text += f.convention == 1 ? " +convention=position_vector" : " +convention=coordinate_frame";
    if (f.form == 0) text += " +exact";
    if (f.type == 3) text += " +px=" + number(s.p.x) + " +py=" + number(s.p.y) + " +pz=" + number(s.p.z);
    return text;
}

// Every definition over the same points in one shell command, the cct runs
// in parallel, each into its own file; an empty list for a run that failed.
std::vector<std::vector<vertex<double>>> run_cct(const std::vector<std::string>& definitions,
                                                 const std::vector<vertex<double>>& points) {
    char folder[] = "/tmp/orv_cct_batch_XXXXXX";
    if (::mkdtemp(folder) == nullptr) return {};
    const std::string dir = folder;
    {
        std::ofstream in(dir + "/in");
        for (const auto& p : points) in << number(p.x) << ' ' << number(p.y) << ' ' << number(p.z) << " 0\n";
    }
    std::string command = "cd " + dir + " && { ";
    for (std::size_t i = 0; i < definitions.size(); ++i)
        command += "cct -d 10 " + definitions[i] + " in > out" + std::to_string(i) + " 2>/dev/null & ";
    command += "wait; }";
    std::vector<std::vector<vertex<double>>> results(definitions.size());
    if (std::system(command.c_str()) == 0) {
        for (std::size_t i = 0; i < definitions.size(); ++i) {
            std::ifstream out(dir + "/out" + std::to_string(i));
            std::string line;
            while (std::getline(out, line)) {
                std::istringstream row(line);
                vertex<double> v{};
                if (row >> v.x >> v.y >> v.z) results[i].push_back(v);
            }
        }
    }
    std::remove((dir + "/in").c_str());
    for (std::size_t i = 0; i < definitions.size(); ++i) std::remove((dir + "/out" + std::to_string(i)).c_str());
    ::rmdir(dir.c_str());
    return results;
}

class HelmertRecordsAgainstProj : public ::testing::TestWithParam<family> {
protected:
    void SetUp() override {
        if (!OrvTest::ToolAvailable("cct")) return OrvTest::SkipOrFailUnderCi("no cct (Debian package proj-bin)");
    }
};

TEST_P(HelmertRecordsAgainstProj, MakeTransformWithinAMicrometre) {
    const family& f = GetParam();
    const auto& points = globe_points();
    const auto sets = parameter_sets(83100 + static_cast<unsigned>(f.type * 10 + f.convention * 3 + f.form));
    std::vector<std::string> definitions;
    for (const auto& s : sets) definitions.push_back(proj_definition(f, s));
    const auto expected = run_cct(definitions, points);
    ASSERT_EQ(expected.size(), sets.size());
    for (std::size_t k = 0; k < sets.size(); ++k) {
        SCOPED_TRACE(definitions[k]);
        const record_units u = units_of(k);
        SCOPED_TRACE(u.length.name() + ", " + u.angle.name() + ", " + u.scale.name());
        ASSERT_EQ(expected[k].size(), points.size());
        const transformation_matrix m = record_of(f, sets[k], u);
        std::unique_ptr<transform> t;
        m.make_transform(t);
        ASSERT_TRUE(t);
        double worst = 0.0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const vertex<double> ours = apply(*t, points[i]);
            worst = std::max({worst, std::fabs(ours.x - expected[k][i].x), std::fabs(ours.y - expected[k][i].y),
                              std::fabs(ours.z - expected[k][i].z)});
        }
        EXPECT_LT(worst, 1e-6);
    }
}

const family kFamilies[] = {
    {"translations", 1, 0, 1},
    {"seven_cf_small_angle", 2, 0, 1},
    {"seven_pv_small_angle", 2, 1, 1},
    {"seven_cf_exact", 2, 0, 0},
    {"seven_pv_exact", 2, 1, 0},
    {"seven_cf_combined", 2, 0, 2},
    {"seven_pv_combined", 2, 1, 2},
    {"badekas_cf_small_angle", 3, 0, 1},
    {"badekas_pv_small_angle", 3, 1, 1},
    {"badekas_cf_exact", 3, 0, 0},
    {"badekas_pv_exact", 3, 1, 0},
    {"badekas_cf_combined", 3, 0, 2},
    {"badekas_pv_combined", 3, 1, 2},
};

INSTANTIATE_TEST_SUITE_P(Families, HelmertRecordsAgainstProj, ::testing::ValuesIn(kFamilies),
                         [](const ::testing::TestParamInfo<family>& info) { return std::string(info.param.name); });

// The exact Position Vector rotation at the measured point: PROJ's result,
// 7 mm away from the exact rotation of the negated angles.
TEST(HelmertRecordsAgainstProjMeasured, ExactPositionVectorIsTheTranspose) {
    if (!OrvTest::ToolAvailable("cct")) return OrvTest::SkipOrFailUnderCi("no cct (Debian package proj-bin)");
    const auto expected =
        run_cct({"+proj=helmert +rx=5 +ry=-8 +rz=12 +exact +convention=position_vector"}, {kMeasured});
    ASSERT_EQ(expected.size(), 1u);
    ASSERT_EQ(expected[0].size(), 1u);
    const auto record = [](double rx, double ry, double rz, int convention) {
        const transformation_matrix m(0, 0, 0, rx, ry, rz, 0, unit_of_measure::meter(), unit_of_measure::arcsecond(),
                                      unit_of_measure::part_per_million(), convention, 0);
        std::unique_ptr<transform> t;
        m.make_transform(t);
        return apply(*t, kMeasured);
    };
    const vertex<double> pv = record(5, -8, 12, 1);
    EXPECT_NEAR(pv.x, expected[0][0].x, 1e-6);
    EXPECT_NEAR(pv.y, expected[0][0].y, 1e-6);
    EXPECT_NEAR(pv.z, expected[0][0].z, 1e-6);
    EXPECT_NEAR(pv.x, 3657444.0350, 1e-4);
    // The Coordinate Frame rotation of the negated angles composes the axes
    // the other way round.
    const vertex<double> negated = record(-5, 8, -12, 0);
    EXPECT_NEAR(negated.x, 3657444.0420, 1e-4);
    EXPECT_GT(std::fabs(negated.x - expected[0][0].x), 5e-3);
}

// Same angles, no translation or scale: the exact Position Vector affine
// undoes the exact Coordinate Frame one at every point.
TEST(HelmertExactRotations, PositionVectorAfterCoordinateFrameIsTheIdentity) {
    for (const auto& s : parameter_sets(83200)) {
        const auto rotation = [&s](int convention) {
            const transformation_matrix m(0, 0, 0, s.r.x / kArcsec, s.r.y / kArcsec, s.r.z / kArcsec, 0,
                                          unit_of_measure::meter(), unit_of_measure::arcsecond(),
                                          unit_of_measure::part_per_million(), convention, 0);
            std::unique_ptr<transform> t;
            m.make_transform(t);
            return t;
        };
        const auto cf = rotation(0);
        const auto pv = rotation(1);
        double worst = 0.0;
        for (const auto& p : globe_points()) {
            const vertex<double> back = apply(*pv, apply(*cf, p));
            const double size = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
            worst = std::max({worst, std::fabs(back.x - p.x) / size, std::fabs(back.y - p.y) / size,
                              std::fabs(back.z - p.z) / size});
        }
        EXPECT_LT(worst, 1e-12) << s.r.x << " " << s.r.y << " " << s.r.z;
    }
}

}  // namespace
