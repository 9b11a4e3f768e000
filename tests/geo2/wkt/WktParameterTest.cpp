/*
 * Checks how a WKT parameter turns its text value into a number in a requested unit, and what a
 * default-constructed parameter holds. One table drives the conversion through usable units, units
 * that do not count as one, and texts that hold no number.
 */
#include "geo2/wkt/WktParameter.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

using namespace Orv::geo2;

unit_of_measure named(const char* name, double factor, std::int32_t type) {
    // The name is set so that the negative factor is the only odd thing about the unit; without a
    // name it would already be taken as the target's.
    unit_of_measure u(factor, type);
    u.set_name(name);
    return u;
}

TEST(WktParameter, ValueInTargetUnit) {
    struct Case {
        const char* what;
        wkt_parameter parameter;
        unit_of_measure target;
        double expected;
    };
    // A usable unit scales by its factor over the target's, so 1000 feet of 0.3048 m give 304.8.
    // Without one the 3 comes back unscaled, and text that is no number gives 0.
    const Case cases[] = {
        {"degrees into radians", {"central_meridian", "3", unit_of_measure::degree()}, unit_of_measure::radian(),
         0.05235987755982988},
        {"unnamed unit: taken as the target's",
         {"central_meridian", "3", unit_of_measure(std::numbers::pi / 180, 2)}, unit_of_measure::radian(), 3},
        {"no unit", {"central_meridian", "3", unit_of_measure()}, unit_of_measure::radian(), 3},
        {"negative factor is no unit", {"x", "3", named("bad", -0.5, 1)}, unit_of_measure::meter(), 3},
        {"feet into metres", {"false_easting", "1000", unit_of_measure::foot()}, unit_of_measure::meter(), 304.8},
        {"metres into US survey feet", {"false_easting", "0.304800609601219", unit_of_measure::meter()},
         unit_of_measure::us_survey_foot(), 1},
        {"exponent", {"scale_factor", "9.996e-1", unit_of_measure::unity()}, unit_of_measure::unity(), 0.9996},
        {"not a number", {"latitude_of_origin", "north", unit_of_measure::degree()}, unit_of_measure::radian(), 0},
        {"empty text", {"latitude_of_origin", "", unit_of_measure::degree()}, unit_of_measure::radian(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(c.parameter.value_in(c.target), c.expected);
    }
}

TEST(WktParameter, DefaultIsEmptyWithUnsetUnit) {
    const wkt_parameter p;
    EXPECT_EQ(p.name, "");
    EXPECT_EQ(p.value, "");
    EXPECT_EQ(p.unit.factor(), 1.0);
    EXPECT_EQ(p.unit.type(), 0);
    EXPECT_FALSE(p.unit.is_valid());
}

}  // namespace
