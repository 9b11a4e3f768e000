// The transformation elements of the WKT writer as exact texts, one table per
// element, and the projection parameters by class.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "geo2/grids/ShiftGrid.h"
#include "geo2/operations/Polynomial.h"
#include "geo2/operations/TransformationGeographic.h"
#include "geo2/operations/TransformationGrid.h"
#include "geo2/operations/TransformationMatrix.h"
#include "geo2/operations/TransformationPolynomial.h"
#include "geo2/projections/TransverseMercator.h"
#include "geo2/wkt/WktObject.h"
#include "geo2/wkt/WktWriter.h"

namespace Orv::geo2::test {
namespace {

using wkt::wkt_object;
using wkt::wkt_writer;

const unit_of_measure meter = unit_of_measure::meter();
const unit_of_measure foot = unit_of_measure::foot();
const unit_of_measure arcsecond = unit_of_measure::arcsecond();
const unit_of_measure ppm = unit_of_measure::part_per_million();

constexpr int coordinate_frame = 0;
constexpr int position_vector = 1;

transformation_matrix helmert7(double dx, double dy, double dz, double ex, double ey, double ez, double s,
                               int convention, const unit_of_measure& linear = meter, int form = 0) {
    return transformation_matrix(dx, dy, dz, ex, ey, ez, s, linear, arcsecond, ppm, convention, form);
}

transformation_matrix badekas(int convention) {
    return transformation_matrix(1, 2, 3, 0.1, 0.2, 0.3, 10, 20, 30, 1.5, meter, arcsecond, ppm, convention, 0);
}

// The text and the result of one element writer.
struct written {
    bool ok = false;
    std::string text;
};

template <class Write>
written write_with(Write&& write) {
    wkt_object node;
    written w;
    w.ok = write(node);
    w.text = node.to_string();
    return w;
}

struct golden_case {
    const char* what;
    std::function<written()> write;
    bool ok;
    const char* expected;
};

void check(const std::vector<golden_case>& cases) {
    for (const golden_case& c : cases) {
        const written w = c.write();
        EXPECT_EQ(w.ok, c.ok) << c.what;
        if (c.ok) EXPECT_EQ(w.text, c.expected) << c.what;
    }
}

TEST(WktTransformationWriter, NullAndTowgs84) {
    wkt_writer writer(0);
    const auto as_towgs84 = [&writer](const transformation& t) {
        return [&writer, &t] { return write_with([&](wkt_object& n) { return writer.write_transformation(&t, true, n); }); };
    };
    static transformation_matrix null_class;
    null_class.set_transformation_class(0, false);
    static const transformation_matrix cf = helmert7(0, 0, 0, 0, 0, 0.5, 0, coordinate_frame);
    static const transformation_matrix pv = helmert7(0, 0, 0, 0, 0, 0.5, 0, position_vector);
    static const transformation_matrix feet = helmert7(100, -200, 10, 1, 2, 3, 1.25, coordinate_frame, foot);
    static const transformation_matrix tiny_scale = helmert7(1, 2, 3, 0, 0, 0, 2.0e-16, position_vector);
    static const transformation_matrix unity_scale(1, 2, 3, 0, 0, 0, 3.0e-6, meter, arcsecond,
                                                   unit_of_measure::unity(), position_vector, 0);
    check({
        {"null class", [&] { return write_with([&](wkt_object& n) { return writer.write_transformation(&null_class, false, n); }); },
         true, R"(PARAM_MT["null"])"},
        {"null class as TOWGS84", as_towgs84(null_class), true, R"(PARAM_MT["null"])"},
        {"no transformation", [&] { return write_with([&](wkt_object& n) { return writer.write_transformation(nullptr, true, n); }); },
         false, ""},
        {"coordinate frame rz 0.5\"", as_towgs84(cf), true, "TOWGS84[0,0,0,0,0,-0.5,0]"},
        {"position vector rz 0.5\"", as_towgs84(pv), true, "TOWGS84[0,0,0,0,0,0.5,0]"},
        {"translations in feet", as_towgs84(feet), true, "TOWGS84[30.48,-60.96,3.048,-1,-2,-3,1.25]"},
        {"scale within 2.2e-16 of 0", as_towgs84(tiny_scale), true, "TOWGS84[1,2,3,0,0,0,0]"},
        {"scale in unity", as_towgs84(unity_scale), true, "TOWGS84[1,2,3,0,0,0,3]"},
    });
}

}  // namespace
}  // namespace Orv::geo2::test
