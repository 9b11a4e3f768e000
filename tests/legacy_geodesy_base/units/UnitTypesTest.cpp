/*
 * Covers the unit type codes from end to end: their texts, groups and factors, the prefixes, the
 * conversion of values, angles and positions, and the texts built for display. Tables of rows
 * drive the larger tests, with one loop passing each row through the related functions. The survey
 * unit in the unit library is shared state: types 19 and 25 stand for it, and the factors of fixed
 * lengths and speeds are expressed in it, so a test sets the unit before it reads a result. The
 * fixture puts metre and degree back around each test.
 */
#include "legacy_geodesy_base/units/UnitTypes.h"

#include "platform/units/UnitLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <utility>

namespace U = Orv::Platform::Units;

namespace {

// SetUp clears what a test outside this fixture may have left, TearDown what this one leaves
// behind.
class UnitTest : public ::testing::Test {
protected:
    void SetUp() override { U::ResetUnitLibrary(); }
    void TearDown() override { U::ResetUnitLibrary(); }
};

using UnitLibrary = UnitTest;
using UnitTypes = UnitTest;

TEST_F(UnitLibrary, DefaultsAndPredefinedUnits) {
    EXPECT_EQ(U::GetUnitConstant(), U::kMetre);
    EXPECT_EQ(U::GetConvToMeters(), 1.0);
    EXPECT_EQ(U::GetConvToMeters(2), 0.3048);
    // Constant 14 is what types such as seconds map to in the table further down. It has no
    // length, hence the factor 0.
    EXPECT_EQ(U::GetConvToMeters(14), 0.0);
    EXPECT_EQ(U::GetUnitName(), "Meters");
    EXPECT_EQ(U::GetUnitName(2), "Feet");
    EXPECT_EQ(U::GetUnitShort(1), "m");
    EXPECT_EQ(U::GetUnitAbbr(2), "ft");
    EXPECT_EQ(U::GetUnitName(13), "");
    EXPECT_EQ(U::GetAngUnit(), U::kDegree);
}

TEST_F(UnitLibrary, SurveyUnitByNameAndFactor) {
    U::SetUnit("Feet", 0.3048, 1);
    EXPECT_EQ(U::GetUnitConstant(), U::kFoot);
    EXPECT_DOUBLE_EQ(U::MetersToUnits(0.3048), 1.0);
    EXPECT_DOUBLE_EQ(U::FeetToUnits(3.0), 3.0);

    const double usFoot = 1200.0 / 3937.0;
    // This factor matches no predefined unit, so the name and factor are kept as the user unit and
    // kUserUnit answers for both.
    U::SetUnit("US Survey Foot", usFoot, 1);
    EXPECT_EQ(U::GetUnitConstant(), U::kUserUnit);
    EXPECT_EQ(U::GetUnitName(), "US Survey Foot");
    EXPECT_EQ(U::GetConvToMeters(), usFoot);
    EXPECT_EQ(U::GetConvToMeters(U::kUserUnit), usFoot);
    // Looking up a constant by factor finds the user unit as well as the predefined foot; 0.5 fits
    // neither and gives kNoUnit.
    EXPECT_EQ(U::GetUnitConstant(usFoot), U::kUserUnit);
    EXPECT_EQ(U::GetUnitConstant(0.3048), U::kFoot);
    EXPECT_EQ(U::GetUnitConstant(0.5), U::kNoUnit);
    EXPECT_DOUBLE_EQ(U::UnitsToMeters(U::MetersToUnits(12.5)), 12.5);

    U::SetUnit("broken", 0.0, 1);     // not a unit: ignored
    U::SetUnit("broken", -2.0, 1);
    EXPECT_EQ(U::GetConvToMeters(), usFoot);
    U::SetUnit(1);
    EXPECT_EQ(U::GetUnitConstant(), U::kMetre);
    U::SetUnit(7);  // not a linear unit: ignored
    EXPECT_EQ(U::GetUnitConstant(), U::kMetre);
    // The comparison absorbs rounding noise of 1e-12 but must still separate the two feet, which
    // are 2e-6 apart in relative terms.
    EXPECT_TRUE(U::CompareConvToMeters(0.3048, 0.3048 * (1 + 1e-12)));
    EXPECT_FALSE(U::CompareConvToMeters(0.3048, usFoot));
}

TEST_F(UnitLibrary, SpeedsAndAngles) {
    EXPECT_DOUBLE_EQ(U::KnotsToUnits(1.0), 1852.0 / 3600.0);
    EXPECT_DOUBLE_EQ(U::UnitsToKnots(U::KnotsToUnits(7.0)), 7.0);
    // 3.6 km/h is 3600 m in 3600 s, so exactly one metre per second.
    EXPECT_DOUBLE_EQ(U::KphToUnits(3.6), 1.0);
    EXPECT_DOUBLE_EQ(U::MphToUnits(1.0), 1609.344 / 3600.0);
    U::SetUnit(U::kFoot);
    EXPECT_DOUBLE_EQ(U::KnotsToUnits(1.0), 1852.0 / 3600.0 / 0.3048);
    EXPECT_DOUBLE_EQ(U::UnitsToMph(U::MphToUnits(2.0)), 2.0);
    EXPECT_DOUBLE_EQ(U::UnitsToKph(U::KphToUnits(2.0)), 2.0);

    // 400 grads make a full turn, so 100 grads are 90 degrees.
    EXPECT_DOUBLE_EQ(U::AngUnitsToDegrees(100.0, U::kGrad), 90.0);
    EXPECT_DOUBLE_EQ(U::AngUnitsToDegrees(std::numbers::pi, U::kRadian), 180.0);
    EXPECT_DOUBLE_EQ(U::AngUnitsToDegrees(30.0, U::kArcMinute), 0.5);
    EXPECT_DOUBLE_EQ(U::AngUnitsToDegrees(1800.0, U::kArcSecond), 0.5);
    EXPECT_DOUBLE_EQ(U::AngUnitsToDegrees(0.5, U::kRevolution), 180.0);
    EXPECT_DOUBLE_EQ(U::DegreesToAngUnits(90.0, U::kGrad), 100.0);
    EXPECT_DOUBLE_EQ(U::AngUnitsToRadians(180.0, U::kDegree), std::numbers::pi);
    EXPECT_DOUBLE_EQ(U::RadiansToAngUnits(std::numbers::pi, U::kGrad), 200.0);
    U::SetAngUnit(U::kRadian);
    EXPECT_EQ(U::GetAngUnit(), U::kRadian);
    U::SetAngUnit(99);
    EXPECT_EQ(U::GetAngUnit(), U::kRadian);
}

// Close to the predefined foot but not equal to it. A function that confuses the two is off by
// 2e-6, far more than the 1e-12 tolerances used below.
constexpr double kUsSurveyFoot = 1200.0 / 3937.0;
// Works as a marker because no unit type is expected to map to -1.
constexpr int kCurrent = -1;  // the survey unit's own constant

// A plain function, so that it also fits the function pointer in the table of survey units.
void SetUsSurveyFoot() { U::SetUnit("US Survey Foot", kUsSurveyFoot, 1); }

// Texts and groups are checked once, since they do not depend on the survey unit. Factors and
// constants are checked again under metre, foot and US survey foot, because some of them must
// change and the others must not.
TEST_F(UnitTypes, EveryTypeItsTextsGroupFactorAndConstant) {
    // A type belongs to one group at most, and a kNone row must be refused by all five group
    // tests. Type 18, degrees per second, is such a row: neither an angle nor a speed.
    enum Group { kNone, kLength, kSpeed, kAngle, kPressure, kRatio };
    struct Row {
        int type;
        const char* name;
        const char* abbreviation;  // Windows-1252 bytes
        Group group;
        int constant;
        double factor;    // with the survey unit in metres
        int lengthPower;  // the factor scales with (survey units per metre)^power
    };
    const double degreesPerRadian = 180.0 / std::numbers::pi;
    // Factors lead to a common base: degrees for angles, seconds for times, bar for pressures. The
    // last three rows are codes without a unit, which give question marks and factor 0. When
    // adding a text, note that a hex escape swallows any hex digit that follows it; \xB5rad works
    // because r is not one.
    const Row rows[] = {
        {0, "Meters", "m", kLength, 1, 1.0, 1},
        {1, "Feet", "ft", kLength, 2, 0.3048, 1},
        {2, "Lanes", "ln", kNone, 14, 1.0, 0},
        {3, "Degrees", "\xB0", kAngle, 1, 1.0, 0},
        {4, "Grads", "gon", kAngle, 2, 0.9, 0},
        {5, "Radians", "rad", kAngle, 4, degreesPerRadian, 0},
        {6, "Arc Minutes", "'", kAngle, 5, 1.0 / 60.0, 0},
        {7, "Arc Seconds", "\"", kAngle, 6, 1.0 / 3600.0, 0},
        {8, "Seconds", "s", kNone, 14, 1.0, 0},
        {9, "Milliseconds", "ms", kNone, 14, 0.001, 0},
        {10, "Cycles", " ", kNone, 14, 1.0, 0},
        {11, "Hertz", "Hz", kNone, 14, 1.0, 0},
        {12, "RPM", "rpm", kNone, 14, 6.0, 0},  // a turn a minute: 6 degrees a second
        {13, "Tons / Meter^3", "t/m\xB3", kNone, 14, 1.0, -3},
        {14, "Tons", "ton", kNone, 14, 1.0, 0},
        {15, "Meters^3", "m\xB3", kNone, 14, 1.0, 3},
        {16, "nanoTesla", "nT", kNone, 14, 1.0, 0},
        {17, "Degrees / Year", "\xB0/y", kNone, 14, 1.0 / (365.2425 * 86400.0), 0},
        {18, "Degrees / Second", "\xB0/s", kNone, 1, 1.0, 0},
        {19, "Units / Second", "su/s", kSpeed, kCurrent, 1.0, 0},
        {20, "Meters / Second", "m/s", kSpeed, 1, 1.0, 1},
        {21, "Feet / Second", "ft/s", kSpeed, 2, 0.3048, 1},
        {22, "Kilometers / Hour", "km/h", kSpeed, 14, 1.0 / 3.6, 1},
        {23, "Miles / Hour", "mi/h", kSpeed, 11, 1609.344 / 3600.0, 1},
        {24, "Knots", "kn", kSpeed, 13, 1852.0 / 3600.0, 1},
        {25, "Survey Unit", "su", kLength, kCurrent, 1.0, 0},
        {26, "Other", " ", kNone, 14, 1.0, 0},
        {27, "Bar", "bar", kPressure, 14, 1.0, 0},
        {28, "Atm", "atm", kPressure, 14, 1.01325, 0},
        {29, "Psi", "psi", kPressure, 14, 0.06894757, 0},
        {30, "Pascal", "Pa", kPressure, 14, 0.00001, 0},
        {31, "Meters / Second^2", "m/s\xB2", kNone, 1, 1.0, 1},
        {32, "Microradians", "\xB5rad", kAngle, 14, 1e-6 * degreesPerRadian, 0},
        {33, "Percent", "%", kRatio, 14, 0.01, 0},
        {34, "Parts-Per-Million", "ppm", kRatio, 14, 1e-6, 0},
        {35, "Parts-Per-Billion", "ppb", kRatio, 14, 1e-9, 0},
        {36, "???", "?", kNone, 14, 0.0, 0},
        {-1, "???", "?", kNone, 14, 0.0, 0},
        {1000, "???", "?", kNone, 14, 0.0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        EXPECT_EQ(GetUnitTypeName(r.type), r.name);
        EXPECT_EQ(GetUnitTypeAbbreviation(r.type), r.abbreviation);
        EXPECT_EQ(IsLengthUnitType(r.type), r.group == kLength);
        EXPECT_EQ(IsSpeedUnitType(r.type), r.group == kSpeed);
        EXPECT_EQ(IsAngleUnitType(r.type), r.group == kAngle);
        EXPECT_EQ(IsPressureUnitType(r.type), r.group == kPressure);
        EXPECT_EQ(IsRatioUnitType(r.type), r.group == kRatio);
    }

    // The lambdas in the table capture nothing, so they convert to this function pointer.
    struct SurveyUnit {
        const char* what;
        void (*set)();
        double metresPerUnit;
        int constant;
    };
    const SurveyUnit units[] = {
        {"metre", [] { U::SetUnit(U::kMetre); }, 1.0, U::kMetre},
        {"foot", [] { U::SetUnit(U::kFoot); }, 0.3048, U::kFoot},
        {"US survey foot", SetUsSurveyFoot, kUsSurveyFoot, U::kUserUnit},
    };
    for (const SurveyUnit& unit : units) {
        unit.set();
        for (const Row& r : rows) {
            SCOPED_TRACE(::testing::Message() << unit.what << ", type " << r.type);
            // With the foot, type 20 (power 1) gives 1 / 0.3048 = 3.2808 and type 13 (power -3)
            // gives 0.3048 cubed = 0.0283. Power 0 leaves the factor alone. Where the factor is 0
            // the tolerance is 0 too, so an unknown type must give exactly 0.
            const double expected = r.factor / std::pow(unit.metresPerUnit, r.lengthPower);
            EXPECT_NEAR(GetUnitTypeFactor(r.type), expected, 1e-12 * expected);
            EXPECT_EQ(UnitTypeToUnitConstant(r.type), r.constant == kCurrent ? unit.constant : r.constant);
        }
    }
}

TEST_F(UnitTypes, Prefixes) {
    struct Row {
        int prefix;
        const char* name;
        const char* abbreviation;
        double factor;
    };
    // Prefix 0 means no prefix and has factor 1. Codes 13 and -1 lie outside the range and give
    // empty texts with factor 0.
    const Row rows[] = {
        {0, "", "", 1.0},          {1, "Deci", "d", 0.1},     {2, "Centi", "c", 0.01},  {3, "Milli", "m", 0.001},
        {4, "Micro", "\xB5", 1e-6}, {5, "Nano", "n", 1e-9},    {6, "Pico", "p", 1e-12},  {7, "Deca", "da", 10.0},
        {8, "Hecto", "h", 100.0},  {9, "Kilo", "k", 1000.0},  {10, "Mega", "M", 1e6},   {11, "Giga", "G", 1e9},
        {12, "Tera", "T", 1e12},   {13, "", "", 0.0},         {-1, "", "", 0.0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.prefix);
        EXPECT_EQ(GetUnitPrefixName(r.prefix), r.name);
        EXPECT_EQ(GetUnitPrefixAbbreviation(r.prefix), r.abbreviation);
        EXPECT_EQ(GetUnitPrefixFactor(r.prefix), r.factor);
        // Factor 0 marks an unknown prefix and cannot be turned back into its code; the loop below
        // expects prefix 0 for it.
        if (r.factor != 0.0) { EXPECT_EQ(GetUnitPrefixFromFactor(r.factor), r.prefix); }
    }
    // Only an exact factor names a prefix.
    for (double factor : {0.0009, 1000.0000001, 0.0, -1000.0, 2.0})
        EXPECT_EQ(GetUnitPrefixFromFactor(factor), 0) << factor;
}

TEST_F(UnitTypes, LibraryConstantsAndFactors) {
    struct Row {
        int constant;
        int length;  // UnitConstantToUnitType(constant, false)
        int angle;   // UnitConstantToUnitType(constant, true)
        int lengthOnly;  // UnitConstantToLengthUnitType
    };
    // Constants 1 and 2 mean metre and foot, or degree and grad, depending on the flag. A constant
    // without a matching type gives 26, Other, while the length-only form falls back to 25, the
    // survey unit.
    const Row rows[] = {
        {1, 0, 3, 0},     {2, 1, 4, 1},     {4, 26, 5, 25},   {5, 26, 6, 25},   {6, 26, 7, 25},   {7, 26, 26, 25},
        {11, 26, 26, 25}, {13, 26, 26, 25}, {14, 26, 26, 25}, {15, 26, 26, 25}, {0, 26, 26, 25},  {-1, 26, 26, 25},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.constant);
        EXPECT_EQ(UnitConstantToUnitType(r.constant, false), r.length);
        EXPECT_EQ(UnitConstantToUnitType(r.constant, true), r.angle);
        EXPECT_EQ(UnitConstantToLengthUnitType(r.constant), r.lengthOnly);
    }

    SetUsSurveyFoot();
    // The factor must be exactly 1 or 0.3048 to give type 0 or 1. A foot that is off by 1e-12
    // already becomes 25, although SameLengthUnitFactor below accepts the same pair as equal.
    const std::pair<double, int> factors[] = {
        {1.0, 0}, {0.3048, 1}, {0.3048 * (1.0 + 1e-12), 25}, {kUsSurveyFoot, 25}, {0.0, 25}, {-1.0, 25}};
    for (auto [factor, type] : factors) EXPECT_EQ(LengthUnitTypeFromFactor(factor), type) << factor;

    EXPECT_TRUE(SameLengthUnitFactor(0.3048, 0.3048 * (1.0 + 1e-12)));
    EXPECT_FALSE(SameLengthUnitFactor(0.3048, kUsSurveyFoot));
    // This resolves only because the US survey foot was set above. The factor 0.5 belongs to no
    // known unit, so it has neither a constant nor a name.
    EXPECT_EQ(UnitConstantFromFactor(kUsSurveyFoot), U::kUserUnit);
    EXPECT_EQ(UnitConstantFromFactor(0.5), U::kNoUnit);
    EXPECT_EQ(UnitNameFromFactor(0.3048), "Feet");
    EXPECT_EQ(UnitAbbreviationFromFactor(0.3048), "ft");
    EXPECT_EQ(UnitNameFromFactor(kUsSurveyFoot), "US Survey Foot");
    EXPECT_EQ(UnitNameFromFactor(0.5), "");
}

TEST_F(UnitTypes, ConvertingValues) {
    EXPECT_EQ(ConvertUnitTypeValue(2.0, 0, 25), 2.0);
    SetUsSurveyFoot();
    EXPECT_DOUBLE_EQ(ConvertUnitTypeValue(2.0, 0, 25), 2.0 * 3937.0 / 1200.0);
    // Two US survey feet are 2.000004 feet; the survey unit's own factor must enter the ratio.
    EXPECT_DOUBLE_EQ(ConvertUnitTypeValue(2.0, 25, 1), 2.0 * kUsSurveyFoot / 0.3048);
    U::SetUnit(U::kMetre);
    EXPECT_EQ(ConvertUnitTypeValue(2.0, 0, 25), 2.0);
    EXPECT_DOUBLE_EQ(ConvertUnitTypeValue(2.5, 9, 8), 0.0025);
    EXPECT_DOUBLE_EQ(ConvertUnitTypeValue(2.5, 33, 34), 25000.0);
    EXPECT_DOUBLE_EQ(ConvertUnitTypeValue(2.5, 99, 9), 2500.0);  // unknown factor skipped
    EXPECT_DOUBLE_EQ(ConvertUnitTypeValue(2.5, 9, 99), 0.0025);
    // The ratio is (1852 / 3600) / (1 / 3.6) = 1.852.
    EXPECT_DOUBLE_EQ(ConvertUnitTypeValue(1.0, 24, 22), 1.852);
    EXPECT_DOUBLE_EQ(GetUnitTypeRatio(33, 34), 10000.0);
    EXPECT_EQ(GetUnitTypeRatio(36, 36), 1.0);
    EXPECT_EQ(GetUnitTypeRatio(36, 0), 0.0);
    // A ratio with an unknown side is 0, so a caller that multiplies by it loses the value;
    // ConvertUnitTypeValue skips the unknown factor instead.
    EXPECT_EQ(GetUnitTypeRatio(0, -1), 0.0);
    EXPECT_EQ(GetFactorRatio(2.0, 8.0), 0.25);
    // Factors must be above 0. NaN needs care, as a test for a <= 0 is false for it and would let
    // it through. Only the first pair spells out its type, which the compiler needs to deduce the
    // list; the braced ones convert to it.
    for (auto [a, b] : {std::pair{0.0, 1.0}, {1.0, 0.0}, {-2.0, 1.0}, {1.0, -2.0}, {std::nan(""), 1.0}})
        EXPECT_EQ(GetFactorRatio(a, b), 0.0) << a << " / " << b;

    // Converting to the base multiplies by the type's factor and converting from it divides: 2 ms
    // are 0.002 s, 2 atm are 2.0265 bar. Types without a factor return the value as it came.
    EXPECT_DOUBLE_EQ(ToBaseUnits(2.0, 9), 0.002);
    EXPECT_DOUBLE_EQ(FromBaseUnits(2.0, 9), 2000.0);
    EXPECT_DOUBLE_EQ(ToBaseUnits(2.0, 28), 2.0265);
    EXPECT_EQ(ToBaseUnits(2.0, 99), 2.0);
    EXPECT_EQ(FromBaseUnits(2.0, -1), 2.0);
}

TEST_F(UnitTypes, LengthsAndSpeedsInSurveyUnits) {
    // Each row is read in both directions: x must give surveyUnits, and surveyUnits must give x
    // again.
    struct Row {
        bool speed;
        int type;
        double x;
        double surveyUnits;  // x in US survey feet (per second)
    };
    const double perMetre = 3937.0 / 1200.0;
    // The larger inputs cancel the hour: 3600 knots are 1852 m/s, and 3.6 km/h are 1 m/s. A type
    // from the wrong group returns its value unchanged.
    const Row rows[] = {
        {false, 0, 1.0, perMetre},
        {false, 1, 1.0, 0.3048 * perMetre},
        {false, 25, 7.0, 7.0},
        {false, 20, 7.0, 7.0},  // a speed is no length
        {true, 20, 1.0, perMetre},
        {true, 21, 1.0, 0.3048 * perMetre},
        {true, 22, 3.6, perMetre},
        {true, 23, 3600.0, 1609.344 * perMetre},
        {true, 24, 3600.0, 1852.0 * perMetre},
        {true, 19, 7.0, 7.0},
        {true, 0, 7.0, 7.0},  // a length is no speed
    };
    // With this unit even the feet rows change the value by 2e-6, so a function that merely
    // returned its input would fail them.
    SetUsSurveyFoot();
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << (r.speed ? "speed " : "length ") << r.type);
        const double to = r.speed ? SpeedToSurveyUnits(r.x, r.type) : LengthToSurveyUnits(r.x, r.type);
        const double back = r.speed ? SpeedFromSurveyUnits(r.surveyUnits, r.type)
                                    : LengthFromSurveyUnits(r.surveyUnits, r.type);
        EXPECT_NEAR(to, r.surveyUnits, 1e-12 * r.surveyUnits);
        EXPECT_NEAR(back, r.x, 1e-12 * r.x);
    }
}

TEST_F(UnitTypes, Angles) {
    const double pi = std::numbers::pi;
    struct Row {
        int type;
        double x;
        double degrees;
        double radians;
    };
    // The first six rows all describe half a turn, such as 180 * 60 = 10800 arc minutes or 180 *
    // 3600 = 648000 arc seconds.
    const Row rows[] = {
        {3, 180.0, 180.0, pi},
        {4, 200.0, 180.0, pi},
        {5, pi, 180.0, pi},
        {6, 10800.0, 180.0, pi},
        {7, 648000.0, 180.0, pi},
        {32, 1e6 * pi, 180.0, pi},
        // Outside the angle group: unchanged either way.
        {18, 2.5, 2.5, 2.5},
        {12, 2.5, 2.5, 2.5},
        {0, 2.5, 2.5, 2.5},
        {99, 2.5, 2.5, 2.5},
    };
    // Type 12 has a factor of 6, so its 2.5 coming back as 2.5 shows that the group decides, not
    // the factor.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        EXPECT_NEAR(AngleUnitTypeToDegrees(r.x, r.type), r.degrees, 1e-12 * r.degrees);
        EXPECT_NEAR(AngleUnitTypeToRadians(r.x, r.type), r.radians, 1e-12 * r.radians);
        EXPECT_NEAR(DegreesToAngleUnitType(r.degrees, r.type), r.x, 1e-12 * r.x);
        EXPECT_NEAR(RadiansToAngleUnitType(r.radians, r.type), r.x, 1e-12 * r.x);
    }
    // Degrees pass the degree forms bit for bit; microradians scale the
    // library's radian after the library call.
    for (double x : {0.1, -1e300, 123.456789})
        EXPECT_EQ(AngleUnitTypeToDegrees(x, 3), x) << x;
    EXPECT_EQ(AngleUnitTypeToDegrees(1.0, 32), U::AngUnitsToDegrees(1.0, U::kRadian) * 1e-6);
    // The comparison is exact, so the operation matters: dividing by 1e-6, which has no exact
    // binary form, may differ in the last bit from multiplying by 1000000.0.
    EXPECT_EQ(DegreesToAngleUnitType(1.0, 32), U::DegreesToAngUnits(1.0, U::kRadian) * 1000000.0);

    double one = 90.0;
    double two[2] = {90.0, -45.0};
    double a = 90.0, b = -45.0;
    DegreesToRadians(one);
    DegreesToRadians(two);
    DegreesToRadians(a, b);
    // The three overloads must agree to the last bit, each multiplying by this same constant. The
    // way back allows for rounding, since two multiplications need not restore 90 exactly.
    for (double v : {one, two[0], a}) EXPECT_EQ(v, 90.0 * 0.017453292519943295);
    for (double v : {two[1], b}) EXPECT_EQ(v, -45.0 * 0.017453292519943295);
    RadiansToDegrees(one);
    RadiansToDegrees(two);
    RadiansToDegrees(a, b);
    for (double v : {one, two[0], a}) EXPECT_DOUBLE_EQ(v, 90.0);
    for (double v : {two[1], b}) EXPECT_DOUBLE_EQ(v, -45.0);
}

// The four in-place forms share one rule; every row runs through each of
// them (the float and the single form value by value, the pair over the
// first two values, the triple over all three).
TEST_F(UnitTypes, InPlaceConversionsRoundOnlyWhenTheyConvert) {
    struct Row {
        const char* what;
        int from;
        int to;
        // A negative number of decimals switches rounding off.
        int decimals;
        double in[3];
        double out[3];
    };
    // Types 0 and 20 both have factor 1 while the metre is the survey unit, so 1.23456 keeps its
    // digits despite the 2 decimals. In the signed zero row -0.000004 s becomes -0.004 ms and
    // rounds to 0, while -0.0000051 s becomes -0.0051 ms and rounds to -0.01. Percent to ppm
    // multiplies by 10000, so 1e-7 gives 0.001, which 3 decimals just keep.
    const Row rows[] = {
        {"equal factors: untouched, not rounded", 0, 20, 2, {1.23456, -2.5, 0.004}, {1.23456, -2.5, 0.004}},
        {"equal codes", 0, 0, 2, {1.23456, -2.5, 0.004}, {1.23456, -2.5, 0.004}},
        {"unknown target", 0, 99, 2, {1.23456, -2.5, 0.004}, {1.23456, -2.5, 0.004}},
        {"unknown source", -1, 0, 2, {1.23456, -2.5, 0.004}, {1.23456, -2.5, 0.004}},
        {"seconds to milliseconds", 8, 9, 2, {1.23456, -2.5, 0.004}, {1234.56, -2500.0, 4.0}},
        {"-0.004 rounds to 0, not -0", 8, 9, 2, {-0.000004, 0.000004, -0.0000051}, {0.0, 0.0, -0.01}},
        {"half away from zero", 8, 9, 0, {0.0125, -0.0125, 0.0004}, {13.0, -13.0, 0.0}},
        {"no rounding", 8, 9, -1, {1.0 / 3.0, 2.0 / 3.0, 1.0}, {1000.0 / 3.0, 2000.0 / 3.0, 1000.0}},
        {"percent to ppm", 33, 34, 3, {2.5, -0.00001, 1e-7}, {25000.0, -0.1, 0.001}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        for (int i = 0; i < 3; ++i) {
            float f = static_cast<float>(r.in[i]);
            ConvertUnitTypeFloat(f, r.from, r.to, r.decimals);
            EXPECT_FLOAT_EQ(f, static_cast<float>(r.out[i])) << "float " << i;
            double d = r.in[i];
            ConvertUnitTypeInPlace(d, r.from, r.to, r.decimals);
            EXPECT_DOUBLE_EQ(d, r.out[i]) << "one value " << i;
            // The comparisons above take -0.0 for 0.0, so a negative zero shows only in the sign
            // bit.
            if (r.out[i] == 0.0) { EXPECT_FALSE(std::signbit(f) || std::signbit(d)) << i; }
        }
        // The functions overwrite their arguments, so each form starts from a new copy of the
        // row's input.
        double p0 = r.in[0], p1 = r.in[1];
        ConvertUnitTypePair(p0, p1, r.from, r.to, r.decimals);
        EXPECT_DOUBLE_EQ(p0, r.out[0]) << "pair";
        EXPECT_DOUBLE_EQ(p1, r.out[1]) << "pair";
        double t[3] = {r.in[0], r.in[1], r.in[2]};
        ConvertUnitTypeTriple(t, r.from, r.to, r.decimals);
        for (int i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(t[i], r.out[i]) << "triple " << i;
            if (r.out[i] == 0.0) { EXPECT_FALSE(std::signbit(t[i])) << i; }
        }
    }
}

TEST_F(UnitTypes, Positions) {
    U::SetUnit(U::kFoot);
    double geographic[3] = {10.0, 20.0, 3.0};
    // Types 1 and 0 apply to the height here, type 5 to the two angles, which are given in
    // degrees.
    ConvertPositionUnitType(geographic, kCoordinateKindGeographic, 1, 0, 5, -1);
    EXPECT_DOUBLE_EQ(geographic[0], 10.0 * std::numbers::pi / 180.0);
    EXPECT_DOUBLE_EQ(geographic[1], 20.0 * std::numbers::pi / 180.0);
    EXPECT_DOUBLE_EQ(geographic[2], 3.0 * 0.3048);
    double degrees[3] = {10.0, 20.0, 3.0};
    ConvertPositionUnitType(degrees, kCoordinateKindGeographic, 1, 0, 3, -1);
    // Degrees to degrees must return the same bits, while the height is still converted.
    EXPECT_EQ(degrees[0], 10.0);
    EXPECT_DOUBLE_EQ(degrees[2], 3.0 * 0.3048);
    // Every other kind is projected: all three change unit.
    for (int kind : {1, 2}) {
        double grid[3] = {10.0, 20.0, 3.0};
        ConvertPositionUnitType(grid, kind, 1, 0, 5, 3);
        // 10 ft are 3.048 m. The angle type 5 has no effect on this kind, and 3 decimals shorten
        // the height from 0.9144 to 0.914.
        EXPECT_DOUBLE_EQ(grid[0], 3.048) << kind;
        EXPECT_DOUBLE_EQ(grid[1], 6.096) << kind;
        EXPECT_DOUBLE_EQ(grid[2], 0.914) << kind;
    }
}

TEST_F(UnitTypes, DisplayTexts) {
    struct Row {
        int type;
        bool useUnitNames;
        const char* name;
        const char* abbreviation;
    };
    // Negative codes are shown as the survey unit, whereas GetUnitTypeName gives question marks
    // for -1. With unit names on, types 25 and 19 take the name of the current unit, while type 0
    // stays Meters. Type 26 is shown as blanks instead of Other.
    const Row rows[] = {
        {-1, false, "Survey Unit", "su"},
        {25, false, "Survey Unit", "su"},
        {-7, true, "Feet", "ft"},
        {25, true, "Feet", "ft"},
        {19, false, "Units / Second", "su/s"},
        {19, true, "Feet / Second", "ft/s"},
        {0, false, "Meters", "m"},
        {0, true, "Meters", "m"},  // the metre, not the survey unit
        {1, false, "Feet", "ft"},
        {26, false, "   ", " "},
        {26, true, "   ", " "},
        {3, true, "Degrees", "\xB0"},
        {31, false, "Meters / Second^2", "m/s\xB2"},
        {36, false, "???", "?"},
    };
    // With the foot set, a lookup that ignored the current unit would show Meters and fail.
    U::SetUnit(U::kFoot);
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.type << (r.useUnitNames ? " with unit names" : ""));
        EXPECT_EQ(GetUnitTypeDisplayName(r.type, r.useUnitNames), r.name);
        EXPECT_EQ(GetUnitTypeDisplayAbbreviation(r.type, r.useUnitNames), r.abbreviation);
    }
    SetUsSurveyFoot();
    EXPECT_EQ(GetUnitTypeDisplayName(25, true), "US Survey Foot");
    // The name of a user unit is put in front of the rate text exactly as it was set.
    EXPECT_EQ(GetUnitTypeDisplayName(19, true), "US Survey Foot / Second");
    EXPECT_EQ(GetUnitTypeDisplayName(-1, false), "Survey Unit");
}

TEST_F(UnitTypes, RatePrefixedAndSuffixedTexts) {
    U::SetUnit(U::kFoot);
    struct Rate {
        int type;
        bool useUnitNames;
        const char* name;
        const char* abbreviation;
    };
    // The rate is appended to the display text, so the three blanks of type 26 are followed by the
    // blank before the slash. Type 18 gains a second rate because it is not in the speed group;
    // the speed types are returned without an addition.
    const Rate rates[] = {
        {3, false, "Degrees / Second", "\xB0/s"},
        {0, false, "Meters / Second", "m/s"},
        {25, true, "Feet / Second", "ft/s"},
        {26, false, "    / Second", " /s"},
        {18, false, "Degrees / Second / Second", "\xB0/s/s"},
        // Speeds are rates already.
        {19, false, "Units / Second", "su/s"},
        {19, true, "Feet / Second", "ft/s"},
        {22, false, "Kilometers / Hour", "km/h"},
        {24, false, "Knots", "kn"},
    };
    for (const Rate& r : rates) {
        SCOPED_TRACE(::testing::Message() << r.type << (r.useUnitNames ? " with unit names" : ""));
        EXPECT_EQ(GetUnitTypeRateName(r.type, r.useUnitNames), r.name);
        EXPECT_EQ(GetUnitTypeRateAbbreviation(r.type, r.useUnitNames), r.abbreviation);
    }

    struct Prefixed {
        int prefix;
        int type;
        bool compact;
        const char* name;
        const char* abbreviation;
    };
    // The compact form turns letters to lower case and removes blanks, in the abbreviation too, so
    // the M of mega becomes m and Msu becomes msu. Type 26 adds only blanks, which leaves centi.
    // The unknown prefix 13 adds nothing, and the degree byte passes through unchanged.
    const Prefixed prefixed[] = {
        {9, 0, true, "kilometers", "km"},
        {9, 0, false, "KiloMeters", "km"},
        {10, 25, false, "MegaSurvey Unit", "Msu"},  // never the survey unit's own name
        {10, 25, true, "megasurveyunit", "msu"},
        {9, 22, true, "kilokilometers/hour", "kkm/h"},
        {2, 26, true, "centi", "c"},
        {4, 32, false, "MicroMicroradians", "\xB5\xB5rad"},
        {12, 3, true, "teradegrees", "t\xB0"},
        {13, 1, false, "Feet", "ft"},
    };
    for (const Prefixed& p : prefixed) {
        SCOPED_TRACE(::testing::Message() << p.prefix << " " << p.type << (p.compact ? " compact" : ""));
        EXPECT_EQ(GetPrefixedUnitName(p.prefix, p.type, p.compact), p.name);
        EXPECT_EQ(GetPrefixedUnitAbbreviation(p.prefix, p.type, p.compact), p.abbreviation);
    }

    // All six functions share one signature, so a table of pointers can drive them. The
    // abbreviations for squared and cubed end in the single Windows-1252 bytes \xB2 and \xB3, not
    // in UTF-8 sequences.
    const std::pair<std::string (*)(const std::string&), const char*> suffixes[] = {
        {AppendPerSecondName, "m / Second"}, {AppendPerSecondAbbreviation, "m/s"},
        {AppendSquaredName, "m Squared"},    {AppendSquaredAbbreviation, "m\xB2"},
        {AppendCubedName, "m Cubed"},        {AppendCubedAbbreviation, "m\xB3"},
    };
    for (auto [append, expected] : suffixes) EXPECT_EQ(append("m"), expected);
}

}  // namespace
