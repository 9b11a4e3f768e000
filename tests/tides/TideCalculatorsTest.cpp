#include "tides/TideCalculators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Orv::Tides;

constexpr double kPi = 3.14159265358979323846;
constexpr double kDay = 60370.0;  // 2024-03-01
constexpr double kLat = 50.9;
constexpr double kLon = -1.4;

CAdmiraltyTideEntry SampleAdmiralty()
{
    CAdmiraltyTideEntry e;
    e.Harmonics().Set(0, 330.0, 1.36);  // M2
    e.Harmonics().Set(1, 20.0, 0.46);   // S2
    e.Harmonics().Set(2, 80.0, 0.07);   // K1
    e.Harmonics().Set(3, 320.0, 0.07);  // O1
    return e;
}

CHarmonicsTideEntry SampleHarmonics()
{
    CHarmonicsTideEntry e;
    e.Harmonics().Set(static_cast<int>(CHTT::Harmonic::M2), 330.0, 1.36);
    e.Harmonics().Set(static_cast<int>(CHTT::Harmonic::S2), 20.0, 0.46);
    e.Harmonics().Set(static_cast<int>(CHTT::Harmonic::K1), 80.0, 0.07);
    e.Harmonics().Set(static_cast<int>(CHTT::Harmonic::O1), 320.0, 0.07);
    e.Shallow().Set(static_cast<int>(CHTT::Shallow::M4), 200.0, 0.12);
    return e;
}

// Both calculators behind the interface, for the cases they share.
struct Kind {
    const char* name;
    std::function<std::unique_ptr<ITideCalculator>(double zone, double z0, std::int32_t unitCode,
                                                   bool withConstituents)>
        make;
};

const std::vector<Kind>& Kinds()
{
    static const std::vector<Kind> kinds = {
        {"simplified",
         [](double zone, double z0, std::int32_t unit, bool with) -> std::unique_ptr<ITideCalculator> {
             CAdmiraltyTideEntry e = with ? SampleAdmiralty() : CAdmiraltyTideEntry();
             e.SetMeanLevel(z0);
             e.SetHeightUnit(unit);
             return std::make_unique<CSimplifiedTideCalculator>(e, zone, kLat, kLon);
         }},
        {"full",
         [](double zone, double z0, std::int32_t unit, bool with) -> std::unique_ptr<ITideCalculator> {
             CHarmonicsTideEntry e = with ? SampleHarmonics() : CHarmonicsTideEntry();
             e.SetMeanLevel(z0);
             e.SetHeightUnit(unit);
             return std::make_unique<CFullHarmonicTideCalculator>(e, zone, kLat, kLon);
         }},
    };
    return kinds;
}

TEST(TideCalculators, ZoneOutsideFifteenHoursIsIgnored)
{
    struct Case {
        double zone;
        double days;
    };
    const std::vector<Case> cases = {{0.0, 0.0},  {-5.0, -5.0 / 24},  {15.0, 15.0 / 24}, {-15.0, -15.0 / 24},
                                     {16.0, 0.0}, {-16.0, 0.0}, {5.5, 5.5 / 24}};
    for (const Case& c : cases) {
        CSimplifiedTideCalculator s(SampleAdmiralty(), c.zone, kLat, kLon);
        CFullHarmonicTideCalculator f(SampleHarmonics(), c.zone, kLat, kLon);
        EXPECT_DOUBLE_EQ(s.GetZoneDays(), c.days) << c.zone;
        EXPECT_DOUBLE_EQ(f.GetZoneDays(), c.days) << c.zone;
        s.Compute(kDay + 0.5, 0, 1);
        f.Compute(kDay + 0.5, 0, 1);
        EXPECT_DOUBLE_EQ(s.GetLocalMjd(), kDay + 0.5 + c.days) << c.zone;
        EXPECT_DOUBLE_EQ(f.GetLocalMjd(), kDay + 0.5 + c.days) << c.zone;
    }
    // A zone of 16 hours predicts at UTC.
    for (const Kind& k : Kinds()) {
        EXPECT_DOUBLE_EQ(k.make(16.0, 0.0, 1, true)->Compute(kDay + 0.3, 0, 1),
                         k.make(0.0, 0.0, 1, true)->Compute(kDay + 0.3, 0, 1))
            << k.name;
    }
}

TEST(TideCalculators, MeanLevelAndUnitConversion)
{
    struct Case {
        std::int32_t entryUnit;
        int requested;
        double expected;  // for Z0 = 1.5 in the entry's unit
    };
    const std::vector<Case> cases = {
        {kTideUnitMetres, 1, 1.5},
        {kTideUnitMetres, 2, 1.5 / 0.3048},
        {kTideUnitMetres, 3, 1.5 / 0.9144},
        {kTideUnitMetres, 4, 1.5 / 0.304800609601219},
        {kTideUnitMetres, 5, 1.5},
        {kTideUnitMetres, 0, 1.5},
        {kTideUnitFeet, 2, 1.5},  // a feet entry asked in feet: no conversion at all
        {kTideUnitFeet, 1, 1.5 * 0.3048},
        {kTideUnitFeet, 3, 1.5 * 0.3048 / 0.9144},
    };
    for (const Kind& k : Kinds()) {
        for (const Case& c : cases) {
            auto calc = k.make(0.0, 1.5, c.entryUnit, false);
            EXPECT_NEAR(calc->Compute(kDay + 0.25, 1, c.requested), c.expected, 1e-12)
                << k.name << " unit " << c.entryUnit << " -> " << c.requested;
            EXPECT_EQ(calc->Compute(kDay + 0.25, 0, c.requested), 0.0) << k.name;
        }
    }
}

TEST(TideCalculators, RequestOptionsDatesAndInvalidTimes)
{
    for (const Kind& k : Kinds()) {
        SCOPED_TRACE(k.name);
        auto calc = k.make(-3.0, 2.0, kTideUnitMetres, true);
        // No valid time yet: the initial state, whatever the options.
        EXPECT_EQ(calc->Compute(0.0, 1, 1), 0.0);
        EXPECT_EQ(calc->Compute(-10.0, 1, 2), 0.0);

        const double metres = calc->Compute(kDay + 0.4, 1, 1);
        EXPECT_NE(metres, 0.0);
        // A Julian date is the same instant.
        EXPECT_NEAR(k.make(-3.0, 2.0, kTideUnitMetres, true)->Compute(kDay + 0.4 + 2400000.5, 1, 1), metres, 1e-6);
        // Negative options keep the stored ones.
        EXPECT_DOUBLE_EQ(calc->Compute(kDay + 0.4, -1, -1), metres);
        // A date of 0 keeps the previous time; the unit still applies.
        EXPECT_NEAR(calc->Compute(0.0, 1, 2), metres / 0.3048, 1e-12);
        EXPECT_NEAR(calc->Compute(-1.0, 1, 1), metres, 1e-12);
        // A request made new by its unit takes a negative mean-level option as 0.
        EXPECT_NEAR(calc->Compute(0.0, -1, 2), (metres - 2.0) / 0.3048, 1e-12);
        // Without the mean level.
        EXPECT_NEAR(calc->Compute(kDay + 0.4, 0, 1), metres - 2.0, 1e-12);
        // A request new by its date takes negative options as the defaults
        // (no mean level, metres).
        auto fresh = k.make(-3.0, 2.0, kTideUnitMetres, true);
        const double later = fresh->Compute(kDay + 0.45, 0, 1);
        calc->Compute(kDay + 0.4, 1, 2);
        EXPECT_DOUBLE_EQ(calc->Compute(kDay + 0.45, -1, -1), later);
    }
}

TEST(TideCalculators, SeasonalTermFollowsTheLocalDate)
{
    for (const Kind& k : Kinds()) {
        SCOPED_TRACE(k.name);
        std::unique_ptr<ITideCalculator> calc;
        if (std::string(k.name) == "simplified") {
            CAdmiraltyTideEntry e;
            e.Seasonal().SetCorrection(2, 0.10);  // March
            e.Seasonal().SetCorrection(3, 0.40);  // April
            calc = std::make_unique<CSimplifiedTideCalculator>(e, 2.0, kLat, kLon);
        } else {
            CHarmonicsTideEntry e;
            e.Seasonal().SetCorrection(2, 0.10);
            e.Seasonal().SetCorrection(3, 0.40);
            calc = std::make_unique<CFullHarmonicTideCalculator>(e, 2.0, kLat, kLon);
        }
        // 1 March 00:00 zone time is 29 February 22:00 UTC.
        EXPECT_NEAR(calc->Compute(kDay - 2.0 / 24.0, 0, 1), 0.10, 1e-9);
        // 16 March 12:00 zone time: halfway through the month.
        EXPECT_NEAR(calc->Compute(kDay + 15.5 - 2.0 / 24.0, 0, 1), 0.10 + 0.30 * 15.5 / 31.0, 1e-9);
    }
}

TEST(SimplifiedTideCalculator, GroupValuesAreEvaluatedOncePerDayAndReused)
{
    CSimplifiedTideCalculator calc(SampleAdmiralty(), 0.0, kLat, kLon);
    struct Step {
        double mjd;
        int evaluations;  // cumulative
    };
    const std::vector<Step> steps = {
        {kDay + 0.5, 2},        // first day: both rows
        {kDay + 0.9, 2},        // same day
        {kDay + 1.2, 3},        // next day: one row reused
        {kDay + 0.1, 4},        // back a day: one row reused
        {kDay + 2.5, 6},        // two days on: both rows
        {kDay + 2.5 - 1e-6, 6}, // same day
    };
    for (const Step& s : steps) {
        calc.Compute(s.mjd, 0, 1);
        EXPECT_EQ(calc.GetGroupEvaluations(), s.evaluations) << s.mjd;
        EXPECT_EQ(calc.GetCurrentDay(), std::floor(s.mjd)) << s.mjd;
    }
    // Reused rows hold what a fresh computation gives.
    CSimplifiedTideCalculator fresh(SampleAdmiralty(), 0.0, kLat, kLon);
    calc.Compute(kDay + 3.5, 0, 1);
    fresh.Compute(kDay + 3.5, 0, 1);
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < 4; ++i) {
            EXPECT_DOUBLE_EQ(calc.GetPhase(row, i), fresh.GetPhase(row, i));
            EXPECT_DOUBLE_EQ(calc.GetFactor(row, i), fresh.GetFactor(row, i));
            EXPECT_GE(calc.GetPhase(row, i), 0.0);
            EXPECT_LT(calc.GetPhase(row, i), 360.0);
            EXPECT_GT(calc.GetFactor(row, i), 0.0);
        }
    }
}

// At fraction 0 the height uses exactly the values of 0 h, including the
// shallow-water terms of the semidiurnal resultant; and the height runs on
// without a jump from the end of one day into the next, so the unwrapped
// phase fall is a whole number of turns plus the day's true change.
TEST(SimplifiedTideCalculator, StartOfDayValuesShallowTermsAndContinuityAcrossMidnight)
{
    CAdmiraltyTideEntry e = SampleAdmiralty();
    e.Shallow().Set(0, 40.0, 0.05);
    e.Shallow().Set(1, 250.0, 0.02);
    CSimplifiedTideCalculator calc(e, 0.0, kLat, kLon);
    const double h = calc.Compute(kDay, 0, 1);

    double expected = 0.0;
    double x = 0.0;
    double y = 0.0;
    for (int i = 0; i < 4; ++i) {
        const double a = e.GetHarmonics().GetAmplitude(i) * calc.GetFactor(0, i);
        const double angle = (e.GetHarmonics().GetPhase(i) + calc.GetPhase(0, i)) * kPi / 180.0;
        expected += a * std::cos(angle);
        if (i < 2) {
            x += a * std::cos(angle);
            y += a * std::sin(angle);
        }
    }
    const double r = std::hypot(x, y);
    const double theta = std::atan2(y, x);
    expected += 0.05 * r * r * std::cos(40.0 * kPi / 180.0 + 2.0 * theta);
    expected += 0.02 * r * r * r * std::cos(250.0 * kPi / 180.0 + 3.0 * theta);
    EXPECT_NEAR(h, expected, 1e-12);

    for (double day = kDay; day < kDay + 5.0; day += 1.0) {
        CSimplifiedTideCalculator before(e, 0.0, kLat, kLon);
        CSimplifiedTideCalculator after(e, 0.0, kLat, kLon);
        EXPECT_NEAR(before.Compute(day + 1.0 - 1e-9, 0, 1), after.Compute(day + 1.0, 0, 1), 1e-6) << day;
    }
}

TEST(FullHarmonicTideCalculator, EmptyEntryGivesZeroAndEveryRequestIsFresh)
{
    CFullHarmonicTideCalculator empty(CHarmonicsTideEntry(), 1.0, kLat, kLon);
    EXPECT_EQ(empty.Compute(kDay + 0.1, 0, 1), 0.0);

    // Going back and forth in time gives the same heights as fresh calculators.
    CFullHarmonicTideCalculator calc(SampleHarmonics(), 1.0, kLat, kLon);
    for (const double t : {kDay + 0.1, kDay + 3.7, kDay - 20.2, kDay + 0.1}) {
        CFullHarmonicTideCalculator fresh(SampleHarmonics(), 1.0, kLat, kLon);
        EXPECT_DOUBLE_EQ(calc.Compute(t, 0, 1), fresh.Compute(t, 0, 1)) << t;
    }
}

}  // namespace
