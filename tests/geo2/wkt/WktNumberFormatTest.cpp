/*
 * Checks the text that doubles get in WKT under a fixed, a magnitude-balanced and a unit-based
 * precision policy. A shared table pairs values with exact strings, and its values are used again,
 * with random and special ones, against a second formatter built on the stream conversion. The
 * remaining tests ask the policies directly for digits and notation.
 */
#include "geo2/wkt/WktNumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/text/StringUtils.h"

namespace {

using namespace Orv::geo2::wkt;

constexpr double kPi = 3.141592653589793;

// The call under test is stored as a function, so one table can mix policies and overloads; the
// policy text only serves the failure message.
struct format_case {
    double x;
    std::function<std::string(double)> write;
    const char* policy;
    std::string expected;
};

std::string balanced(double x) { return format_wkt_number(x, balanced_precision(0)); }
// The arguments are unit type, factor and extra decimals. Type 1 with factor 1.0 gives four
// decimals, so 0.123456789 becomes 0.1235; type 2 gives ten for a degree and eleven for a radian.
std::string metre(double x) { return format_wkt_number(x, unit_based_precision(1, 1.0, 0)); }
std::string degree(double x) { return format_wkt_number(x, unit_based_precision(2, kPi / 180, 0)); }
std::string radian(double x) { return format_wkt_number(x, unit_based_precision(2, 1.0, 0)); }
std::string degree_unit(double x) {
    return format_wkt_number(x, unit_based_precision(Orv::geo2::unit_of_measure::degree(), 0));
}
std::string foot_unit(double x) {
    return format_wkt_number(x, unit_based_precision(Orv::geo2::unit_of_measure::foot(), 0));
}

const std::vector<format_case>& format_cases() {
    // Balanced gives 1234.5 six decimals and drops the trailing zeros, while scientific text keeps
    // them, as in 2.500000000e-07. In the overload with two integers, a count of zero or more
    // fixes the digits and the extra is ignored: (3, 2) gives 1.235. A count of -1 means balanced
    // plus the extra, 10 + 2 decimals for (-1, 2), and a negative extra counts as none.
    static const std::vector<format_case> cases{
        {0.0, balanced, "balanced", "0"},
        {1e-17, balanced, "balanced", "0"},
        {-2e-16, balanced, "balanced", "0"},
        {-2e-16, [](double x) { return format_wkt_number(x, fixed_precision(20)); }, "fixed 20", "0"},
        {500000.0, balanced, "balanced", "500000"},
        {500000.123456, balanced, "balanced", "500000.1235"},
        {-500000.123456, balanced, "balanced", "-500000.1235"},
        {1234.5, balanced, "balanced", "1234.5"},
        {0.1, balanced, "balanced", "0.1"},
        {2.5e-7, balanced, "balanced", "2.500000000e-07"},
        {-2.5e-7, balanced, "balanced", "-2.500000000e-07"},
        {1e10, balanced, "balanced", "1.000000000e+10"},
        {1e8, balanced, "balanced", "100000000"},
        {298.257223563, balanced, "balanced", "298.257223563"},
        {0.0174532925199433, balanced, "balanced", "0.01745329252"},
        {12.6, [](double x) { return format_wkt_number(x, fixed_precision(0)); }, "fixed 0", "13"},
        {12.6, [](double x) { return format_wkt_number(x, 0, 5); }, "(x, 0, 5)", "13"},
        {1.2345678901234568, [](double x) { return format_wkt_number(x, -1, 2); }, "(x, -1, 2)", "1.234567890123"},
        {1.2345678901234568, [](double x) { return format_wkt_number(x, -1, -4); }, "(x, -1, -4)", "1.2345678901"},
        {1.2345678901234568, [](double x) { return format_wkt_number(x, 3, 2); }, "(x, 3, 2)", "1.235"},
        {0.123456789, metre, "metre", "0.1235"},
        {12345.678949, metre, "metre", "12345.6789"},
        {3.14159265358979, degree, "degree", "3.1415926536"},
        {0.5, degree, "degree", "0.5"},
        {3.14159265358979, radian, "radian", "3.14159265359"},
        {3.14159265358979, degree_unit, "degree unit", "3.1415926536"},
        {0.123456789, foot_unit, "foot unit", "0.1235"},
        {1.5e8, metre, "metre", "1.5000e+08"},
        {3e-6, metre, "metre", "3.0000e-06"},
    };
    return cases;
}

TEST(WktNumberFormat, TableOfValuesAndPolicies) {
    for (const format_case& c : format_cases())
        EXPECT_EQ(c.write(c.x), c.expected) << c.x << " with " << c.policy;
}

// The stream formatter of the foundation, as the text must come out.
std::string through_stream(double x, const precision& policy) {
    // Values within machine epsilon of zero become a plain 0 before the policy is asked, so -2e-16
    // gets neither sign nor decimals.
    if (std::fabs(x) <= std::numeric_limits<double>::epsilon()) return "0";
    const number_format f = policy.format_of(x);
    std::string text = Orv::double_to_string_notation(x, f.digits, f.notation);
    // Without the test for a point, 100000000 would lose its zeros and read 1. The second erase
    // takes a point left without decimals: 500000.0000 is cut to "500000." and then to 500000.
    if (f.notation == Orv::kNotationFixed && text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        text.erase(text.find_last_not_of('.') + 1);
    }
    return text;
}

TEST(WktNumberFormat, SameTextAsTheStreamFormatter) {
    std::vector<std::unique_ptr<precision>> policies;
    for (int d : {-2, 0, 1, 4, 9, 12, 17, 25}) policies.push_back(std::make_unique<fixed_precision>(d));
    for (int e : {0, 2, 5}) policies.push_back(std::make_unique<balanced_precision>(e));
    policies.push_back(std::make_unique<unit_based_precision>(1, 1e-6, 0));  // fewer than zero digits
    policies.push_back(std::make_unique<unit_based_precision>(2, kPi / 180, 3));

    std::vector<double> values;
    for (const format_case& c : format_cases()) values.push_back(c.x);
    // The fixed seed repeats the same values on each run with a given standard library, so a
    // failure can be reproduced.
    std::mt19937_64 random(90);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-20, 20);
    for (int i = 0; i < 400; ++i) values.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
    // 0.5 and 2.5 are ties when no decimals are kept, 1e-5 and 1e8 sit on the notation thresholds,
    // and 99999.99995 can carry into a new digit.
    for (double special : {0.5, 2.5, 1e-5, 1e8, 99999.99995, std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min()})
        values.push_back(special);

    for (const auto& policy : policies)
        for (double x : values) ASSERT_EQ(format_wkt_number(x, *policy), through_stream(x, *policy)) << x;
}

TEST(WktNumberFormat, BalancedThresholds) {
    struct {
        double m;
        int digits;
        int notation;
    } const cases[] = {
        {0.0, 12, Orv::kNotationFixed},
        {1e-16, 12, Orv::kNotationFixed},
        {1.1e-16, 9, Orv::kNotationScientific},
        {9.99e-6, 9, Orv::kNotationScientific},
        {1e-5, 12, Orv::kNotationFixed},
        {1.0, 12, Orv::kNotationFixed},
        {1.0000001, 10, Orv::kNotationFixed},
        {1000.0, 10, Orv::kNotationFixed},
        {1000.0001, 6, Orv::kNotationFixed},
        {100000.0, 6, Orv::kNotationFixed},
        {100000.01, 4, Orv::kNotationFixed},
        {1e8, 4, Orv::kNotationFixed},
        {100000000.1, 9, Orv::kNotationScientific},
    };
    // With two extra decimals, a row that lists 12 must answer 14. An upper limit belongs to the
    // band below it: 1000.0 still has 10 + 2, and 1000.0001 drops to 6 + 2.
    const balanced_precision policy(2);
    for (const auto& c : cases) {
        EXPECT_EQ(policy.digits(c.m), c.digits + 2) << c.m;
        // At 1e-16 and below the two calls differ: digits still answers 12 plus the extra, but
        // format_of gives zero digits, as checked after the loop.
        if (c.m > 1e-16) {
            const number_format f = policy.format_of(-c.m);
            EXPECT_EQ(f.digits, c.digits + 2) << "digits come from the magnitude: " << -c.m;
            EXPECT_EQ(f.notation, c.notation) << c.m;
        }
    }
    const number_format zero = policy.format_of(-1e-16);
    EXPECT_EQ(zero.digits, 0);
    EXPECT_EQ(zero.notation, Orv::kNotationFixed);
}

// The factor shifts the count by its power of ten: four decimals for a metre become 4 - 3 = 1 for
// a millimetre and 4 + 3 = 7 for a kilometre.
TEST(WktNumberFormat, UnitBasedDigits) {
    struct {
        const char* unit;
        int type;
        double factor;
        int digits;
    } const cases[] = {
        {"metre", 1, 1.0, 4},
        {"foot", 1, 0.3048, 4},
        {"US survey foot", 1, 0.304800609601219, 4},
        {"millimetre", 1, 0.001, 1},
        {"kilometre", 1, 1000.0, 7},
        {"degree", 2, kPi / 180, 10},
        {"grad", 2, kPi / 200, 9},
        {"arc-second", 2, kPi / 648000, 6},
        {"radian", 2, 1.0, 11},
        {"unity", 3, 1.0, 11},
        {"part per million", 3, 1e-6, 5},
        {"second", 4, 1.0, 7},
        {"year", 4, 31556925.445, 14},
        {"metre per year", 11, 1.0, 4},
        {"second per year", 14, 1.0, 7},
        {"a type of its own", 7, 1.0, 11},
    };
    for (const auto& c : cases) {
        // Unlike the balanced policy, the count must stay the same over all these magnitudes.
        for (double m : {1e-3, 1.0, 5e5, 5e7}) {
            EXPECT_EQ(unit_based_precision(c.type, c.factor, 0).digits(m), c.digits) << c.unit << " at " << m;
            EXPECT_EQ(unit_based_precision(c.type, c.factor, 3).digits(m), c.digits + 3) << c.unit;
        }
        EXPECT_EQ(unit_based_precision(c.type, c.factor, -1).extra_decimals(), 0);
    }
}

// The fallback shows in a count that follows the magnitude: with one extra decimal, 0.5 gets 12 +
// 1 and 5000 gets 6 + 1. Factors that are zero, negative, infinite or not a number all lead there.
TEST(WktNumberFormat, UnitWithoutUsableTypeOrFactorFallsBackToBalanced) {
    struct {
        int type;
        double factor;
    } const cases[] = {{0, 1.0}, {10, 0.3048}, {1, 0.0}, {1, -0.5}, {2, std::numeric_limits<double>::infinity()},
                       {2, std::numeric_limits<double>::quiet_NaN()}};
    for (const auto& c : cases)
        for (double m : {1e-7, 0.5, 5000.0, 5e5, 1e9})
            EXPECT_EQ(unit_based_precision(c.type, c.factor, 1).digits(m), balanced_precision(1).digits(m))
                << c.type << " " << c.factor << " at " << m;
}

}  // namespace
