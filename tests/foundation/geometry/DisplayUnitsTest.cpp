/*
 * Checks the unit tables and conversions of Orv::DisplayUnits against names and factors written
 * out by hand. A linear factor is metres per unit and an angular one degrees per unit; a unit can
 * be picked by index or by factor. The first test compares the tables row by row, the second takes
 * one object through user-defined and out-of-range units, and the third converts there and back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/geometry/DisplayUnits.h"

TEST(DisplayUnits, EveryTableRowAndTheIndexesOutside) {
    struct Row {
        bool linear;
        int index;
        const char* name;
        const char* abbreviation;
        const char* shortName;
        double factor;
    } rows[] = {
        {true, 1, "Meters", "m", "meters", 1.0},
        {true, 2, "International Feet", "ft", "feet", 0.3048},
        {true, 3, "International Yards", "yd", "yards", 0.9144},
        {true, 4, "US Survey Feet", "ftUS", "US feet", 0.304800609601219},
        {true, 5, "Links", "lk", "links", 0.201168},
        {true, 6, "Fathoms", "fm", "fathoms", 1.8288},
        {true, 7, "Rods", "rd", "rods", 5.0292},
        {true, 8, "Chains", "ch", "chains", 20.1168},
        {true, 9, "Furlongs", "fur", "furlongs", 201.168},
        {true, 10, "Cables", "cbl", "cables", 219.456},
        {true, 11, "International Miles", "mi", "miles", 1609.344},
        {true, 12, "US Survey Miles", "miUS", "US miles", 1609.347218694437},
        {true, 13, "Nautical Miles", "NM", "N Miles", 1852.0},
        {true, 14, "User Defined", "user", "user", 1.0},
        {true, 0, "??", "??", "??", 1.0},
        {true, 15, "??", "??", "??", 1.0},
        {true, -3, "??", "??", "??", 1.0},
        {false, 1, "Degrees", "\xC2\xB0", "degrees", 1.0},
        {false, 2, "Grads", "gon", "grads", 0.9},
        {false, 3, "Mils", "mil", "mils", 0.05625},
        {false, 4, "Radians", "rad", "radians", 57.29577951308232},
        {false, 5, "Arc Minutes", "'", "arcmins", 0.016666666666666666},
        {false, 6, "Arc Seconds", "\"", "arcsecs", 0.0002777777777777778},
        {false, 7, "Revolutions", "r", "rev", 360.0},
        {false, 8, "User Defined", "user", "user", 1.0},
        {false, 0, "??", "??", "??", 1.0},
        {false, 9, "??", "??", "??", 1.0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.linear ? "linear " : "angular ") + std::to_string(r.index));
        EXPECT_STREQ(r.linear ? LinearUnitName(r.index) : AngularUnitName(r.index), r.name);
        EXPECT_STREQ(r.linear ? LinearUnitAbbreviation(r.index) : AngularUnitAbbreviation(r.index), r.abbreviation);
        EXPECT_STREQ(r.linear ? LinearUnitShortName(r.index) : AngularUnitShortName(r.index), r.shortName);
        // Compared exactly: a lookup involves no arithmetic, so the table must hold these very
        // doubles.
        EXPECT_EQ(r.linear ? LinearFactorOfIndex(r.index) : AngularFactorOfIndex(r.index), r.factor);
        // The user-defined rows stay out of the reverse lookup: their factor 1.0 is also that of
        // Meters and Degrees, so a search for it gives index 1, not 14 or 8.
        const bool inTable = r.linear ? r.index >= 1 && r.index <= 13 : r.index >= 1 && r.index <= 7;
        if (inTable) {
            EXPECT_EQ(r.linear ? LinearIndexOfFactor(r.factor) : AngularIndexOfFactor(r.factor), r.index);
            // Within 1e-9 still the same unit, beyond it not.
            EXPECT_EQ(r.linear ? LinearIndexOfFactor(r.factor + 0.9e-9) : AngularIndexOfFactor(r.factor - 0.9e-9), r.index);
            // Linear factors are nudged up and angular ones down. The tolerance has to stay far
            // below 6.1e-7, the gap between International and US Survey Feet.
            EXPECT_EQ(r.linear ? LinearIndexOfFactor(r.factor + 1.1e-9) : AngularIndexOfFactor(r.factor - 1.1e-9),
                      r.linear ? 14 : 8);
            const Orv::DisplayUnits units = r.linear ? Orv::DisplayUnits(r.index) : Orv::DisplayUnits(1, r.index);
            EXPECT_EQ(r.linear ? units.GetLinearName() : units.GetAngularName(), r.name);
            EXPECT_STREQ(r.linear ? units.GetLinearAbbreviation() : units.GetAngularAbbreviation(), r.abbreviation);
        }
    }
    EXPECT_STREQ(DegreeSign(), "\xC2\xB0");
    EXPECT_STREQ(ArcMinuteSign(), "'");
    EXPECT_STREQ(ArcSecondSign(), "\"");
}

TEST(DisplayUnits, EdgeCases) {
    // A double argument is taken as a factor, an int as an index. This factor is 1e-13 off the
    // table's, within the tolerance, so it becomes unit 2 and the stored factor is the exact
    // 0.3048.
    const Orv::DisplayUnits feet(0.3048000000001);
    EXPECT_EQ(feet.GetLinearIndex(), 2);
    EXPECT_EQ(feet.GetLinearName(), "International Feet");
    EXPECT_EQ(feet.GetLinearFactor(), 0.3048);

    // Neither 0.5 nor 0.25 is in a table, so both kinds turn user defined. The checks below change
    // this object step by step, so their order matters.
    Orv::DisplayUnits user(0.5, 0.25);
    EXPECT_EQ(user.GetLinearName(), "User Defined");
    EXPECT_EQ(user.GetLinearIndex(), 14);
    EXPECT_EQ(user.GetLinearFactor(), 0.5);
    EXPECT_EQ(user.GetAngularIndex(), 8);
    EXPECT_EQ(user.GetAngularFactor(), 0.25);
    // Index 14 reads the object's own user factor, 13 the fixed table, and an unknown index gives
    // 1.0.
    EXPECT_EQ(user.GetLinearFactorOf(14), 0.5);
    EXPECT_EQ(user.GetLinearFactorOf(13), 1852.0);
    EXPECT_EQ(user.GetLinearFactorOf(99), 1.0);
    user.SetLinearUnit(14);
    EXPECT_EQ(user.GetLinearFactor(), 0.5) << "a user factor survives SetLinearUnit(14)";
    user.SetAngularUnit(8);
    EXPECT_EQ(user.GetAngularFactor(), 1.0) << "an angular user factor does not";
    // An unknown index is kept as given, not clamped or refused; only name and factor fall back.
    user.SetLinearUnit(20);
    EXPECT_EQ(user.GetLinearName(), "??");
    EXPECT_EQ(user.GetLinearFactor(), 1.0);
    EXPECT_EQ(user.GetLinearIndex(), 20);
    user.SetUserLinearUnit("Cubits", 0.4572);
    EXPECT_EQ(user.GetLinearName(), "Cubits");
    EXPECT_EQ(user.GetLinearIndex(), 14);
    user.SetUserLinearUnit("Sea miles", 1852.0);
    EXPECT_EQ(user.GetLinearIndex(), 13) << "a user factor from the table takes its index";
    user.SetUserAngularUnit("Turns", 360.0);
    EXPECT_EQ(user.GetAngularIndex(), 7);

    EXPECT_NEAR(Orv::DisplayUnits(4).FromMetres(1.0), 3.2808333, 1e-7);
    EXPECT_NEAR(Orv::DisplayUnits().ToKnots(1.0), 1.9438445, 1e-7);
    EXPECT_NEAR(Orv::DisplayUnits().FromKnots(1.0), 1852.0 / 3600.0, 1e-15);
    // Speeds come out in display units per second: 1 mile per hour is 0.44704 m/s, or 1.46667
    // ft/s.
    EXPECT_NEAR(Orv::DisplayUnits(2).FromMilesPerHour(1.0), 1609.344 / 3600.0 / 0.3048, 1e-12);
    EXPECT_NEAR(Orv::DisplayUnits(13).FromKilometresPerHour(3.6), 1.0 / 1852.0, 1e-15);
    EXPECT_NEAR(Orv::DisplayUnits(2).FromNauticalMiles(1.0), 1852.0 / 0.3048, 1e-9);

    // The km flag chooses between KP and MP for metres; feet give their abbreviation, yards and
    // user units UP.
    struct Prefix {
        int index;
        bool km;
        const char* prefix;
    } prefixes[] = {{1, true, "KP"}, {1, false, "MP"}, {2, true, "ft"}, {4, false, "ftUS"}, {3, false, "UP"},
                    {14, true, "UP"}};
    for (const Prefix& p : prefixes) EXPECT_EQ(Orv::DisplayUnits(p.index).StationPrefix(p.km), p.prefix) << p.index;
    EXPECT_EQ(Orv::DisplayUnits(1).StationValue(1500.0, true), 1.5);
    EXPECT_EQ(Orv::DisplayUnits(1).StationValue(1500.0, false), 1500.0);
    EXPECT_EQ(Orv::DisplayUnits(2).StationValue(1500.0, true), 1500.0);

    // The pointer overloads convert in place and hand the pointer back; null comes back as null.
    double* none = nullptr;
    EXPECT_EQ(Orv::DisplayUnits().FromMetres(none), nullptr);
    double x = 3.0;
    EXPECT_EQ(Orv::DisplayUnits(2).ToMetres(&x), &x);
    EXPECT_NEAR(x, 0.9144, 1e-15);
    // There is no result to compare: the call passes if null is skipped without a crash.
    AngleToDegrees(none, 2);
    // x still holds 0.9144 from above, now read as radians and turned into revolutions, about
    // 0.1455.
    AngleFromRadians(&x, 7);
    EXPECT_NEAR(x, 0.9144 * 57.29577951308232 / 360.0, 1e-15);
    EXPECT_NEAR(DegPerSecondToRpm(6.0), 1.0, 1e-15);
    EXPECT_NEAR(RpmToDegPerSecond(1.0), 6.0, 1e-15);
}

// A round trip cannot see an error that both directions share, so the fixed values in the other
// tests are needed as well.
TEST(DisplayUnits, ConversionsComeBackForEveryUnit) {
    for (int index = 1; index <= 14; ++index) {
        // Unit 14 is built from the factor 0.37 because the table's 1.0 would make it convert like
        // metres.
        const Orv::DisplayUnits units = index == 14 ? Orv::DisplayUnits(0.37) : Orv::DisplayUnits(index);
        for (const double v : {0.0, 1.0, -12.5, 1234567.25}) {
            // The tolerance grows with the value but has a floor: 1e-12 at 0 or 1, about 1.2e-6 at
            // 1234567.25, where doubles are coarser.
            EXPECT_NEAR(units.ToMetres(units.FromMetres(v)), v, 1e-12 * std::max(1.0, std::fabs(v))) << index;
            EXPECT_NEAR(units.ToInternationalFeet(units.FromInternationalFeet(v)), v, 1e-9 * std::max(1.0, std::fabs(v)));
            EXPECT_NEAR(units.ToUsSurveyFeet(units.FromUsSurveyFeet(v)), v, 1e-9 * std::max(1.0, std::fabs(v)));
            EXPECT_NEAR(units.ToKnots(units.FromKnots(v)), v, 1e-9 * std::max(1.0, std::fabs(v)));
            EXPECT_NEAR(units.ToMilesPerHour(units.FromMilesPerHour(v)), v, 1e-9 * std::max(1.0, std::fabs(v)));
            EXPECT_NEAR(units.ToKilometresPerHour(units.FromKilometresPerHour(v)), v, 1e-9 * std::max(1.0, std::fabs(v)));
        }
    }
    // 0 and 9 lie outside the table and 8 is the user entry; with factor 1.0 they must come back
    // too.
    for (int index = 0; index <= 9; ++index) {
        for (const double v : {0.0, 1.0, -200.5, 7000.0}) {
            EXPECT_NEAR(AngleFromDegrees(AngleToDegrees(v, index), index), v, 1e-9 * std::max(1.0, std::fabs(v)));
            EXPECT_NEAR(AngleFromRadians(AngleToRadians(v, index), index), v, 1e-9 * std::max(1.0, std::fabs(v)));
        }
    }
    EXPECT_NEAR(AngleToDegrees(100.0, 2), 90.0, 1e-12);
    EXPECT_NEAR(AngleToRadians(180.0, 1), 3.141592653589793, 1e-15);
    double d = 180.0;
    EXPECT_EQ(DegreesToRadians(&d), &d);
    EXPECT_NEAR(RadiansToDegrees(d), 180.0, 1e-12);
}
