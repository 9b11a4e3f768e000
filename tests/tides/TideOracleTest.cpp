// Predictions checked against an independent harmonic sum.
//
// The oracle is a plain harmonic sum over the constants of a real reference
// station of the public harmonics data (Debian package xtide-data), with that
// data's own node factors and equilibrium arguments (Schureman's theory,
// tabulated per year; f and u are interpolated between mid-years here):
//   h(t) = Z0 + sum A f(t) cos(E(t) - kappa),  E(t) = V0 + u + speed (t - 1 Jan).
// Its epochs kappa refer to UTC. The calculators take the same constants,
// converted to a zone time and to the library's argument convention where it
// differs, and are compared over 30 days.

#include "tests/tides/TcdReader.h"
#include "tests/tides/TcdStations.h"
#include "tests/support/MissingFixture.h"
#include "tides/TideCalculators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace Orv::Tides;

constexpr double kPi = 3.14159265358979323846;
constexpr double kFoot = 0.3048;
// 30 days from 2024-03-01 00:00 UTC, every 2 minutes.
constexpr double kStartMjd = 60370.0;
constexpr double kDays = 30.0;
constexpr double kStepDays = 2.0 / 1440.0;

std::string FindHarmonicsFile()
{
    const std::filesystem::path dir = "/usr/share/xtide";
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        return {};
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const auto name = entry.path().filename().string();
        if (name.rfind("harmonics-", 0) == 0 && entry.path().extension() == ".tcd") {
            return entry.path().string();
        }
    }
    return {};
}

double MjdOfJanuaryFirst(int year)
{
    const long y = year + 4799;
    const long m = 10;
    const long jdn = 1 + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
    return static_cast<double>(jdn) - 2400001.0;
}

double Wrap180(double a)
{
    a = std::fmod(a, 360.0);
    if (a > 180.0) {
        a -= 360.0;
    }
    if (a <= -180.0) {
        a += 360.0;
    }
    return a;
}

// Data name -> main line of the constituent table (slot = line - 1).
const std::map<std::string, int> kMainLines = {
    {"SA", 1},    {"SSA", 2},   {"MSM", 4},   {"MM", 5},    {"MSF", 6},   {"MF", 7},    {"A7", 9},
    {"ALP1", 12}, {"2Q1", 13},  {"SIG1", 14}, {"Q1", 15},   {"RHO1", 16}, {"O1", 17},   {"TAU1", 18},
    {"BET1", 19}, {"M1", 20},   {"CHI1", 21}, {"PI1", 22},  {"P1", 23},   {"K1", 25},   {"PSI1", 26},
    {"PHI1", 27}, {"THE1", 28}, {"J1", 29},   {"SO1", 30},  {"OO1", 31},  {"UPS1", 32}, {"EPS2", 34},
    {"2N2", 35},  {"MU2", 36},  {"N2", 37},   {"NU2", 38},  {"H1", 40},   {"M2", 41},   {"H2", 42},
    {"LDA2", 44}, {"L2", 45},   {"T2", 47},   {"S2", 48},   {"R2", 49},   {"K2", 50},   {"ETA2", 52},
    {"M3", 54},
};
// S1 is left out: the library models it through its satellites with another
// argument, so a published S1 constant does not carry over.

const char* const kCompoundNames[kCompoundCount] = {
    "MKS2", "MSN2", "MO3",  "SO3",  "MK3",  "SK3",  "N4",   "MN4",  "M4",   "SN4",  "MS4",  "MK4",  "S4",
    "SK4",  "2MK5", "2SK5", "2MN6", "M6",   "MSN6", "2MS6", "2MK6", "2SM6", "MSK6", "S6",   "3MK7", "M8",
};

struct Extreme {
    double mjd;
    double height;
    bool high;
};

std::vector<Extreme> FindExtremes(const std::vector<double>& h)
{
    std::vector<Extreme> out;
    for (std::size_t k = 1; k + 1 < h.size(); ++k) {
        const bool high = h[k] > h[k - 1] && h[k] >= h[k + 1];
        const bool low = h[k] < h[k - 1] && h[k] <= h[k + 1];
        if (!high && !low) {
            continue;
        }
        const double den = h[k - 1] - 2.0 * h[k] + h[k + 1];
        const double shift = den != 0.0 ? 0.5 * (h[k - 1] - h[k + 1]) / den : 0.0;
        out.push_back({kStartMjd + (static_cast<double>(k) + shift) * kStepDays, h[k], high});
    }
    return out;
}

struct Comparison {
    double rms = 0.0;          // metres
    double maxAbs = 0.0;       // metres
    double worstMinutes = 0.0; // high and low water times
    std::size_t extremes = 0;
    std::size_t unmatched = 0;
};

Comparison Compare(const std::vector<double>& expected, const std::vector<double>& actual)
{
    Comparison c;
    double sum = 0.0;
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const double d = actual[k] - expected[k];
        sum += d * d;
        c.maxAbs = std::max(c.maxAbs, std::fabs(d));
    }
    c.rms = std::sqrt(sum / static_cast<double>(expected.size()));
    const auto e = FindExtremes(expected);
    const auto a = FindExtremes(actual);
    c.extremes = e.size();
    c.unmatched = e.size() > a.size() ? e.size() - a.size() : a.size() - e.size();
    for (const Extreme& x : e) {
        double best = 1e9;
        for (const Extreme& y : a) {
            if (y.high == x.high) {
                best = std::min(best, std::fabs(y.mjd - x.mjd) * 1440.0);
            }
        }
        c.worstMinutes = std::max(c.worstMinutes, best);
    }
    return c;
}

class TideOracle : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const std::string path = FindHarmonicsFile();
        if (path.empty()) {
            return;
        }
        std::ifstream in(path, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        s_tcd = new OrvTest::TcdConstituents(OrvTest::ParseTcdConstituents(bytes));
        auto station = OrvTest::FindTcdReferenceStation(bytes, "Boston, Boston Harbor");
        if (station) {
            s_station = new OrvTest::TcdStation(*station);
        }
    }
    static void TearDownTestSuite()
    {
        delete s_tcd;
        delete s_station;
        s_tcd = nullptr;
        s_station = nullptr;
    }
    void SetUp() override
    {
        if (s_tcd == nullptr || s_station == nullptr) {
            return OrvTest::SkipOrFailUnderCi(
                "no harmonics-*.tcd with the Boston station in /usr/share/xtide (package xtide-data)");
        }
        ASSERT_EQ(s_station->levelUnits, "feet");
        ASSERT_EQ(s_station->zoneOffset, 0);  // epochs refer to UTC
        m_table.Init(1);
        m_table.SetLatitude(s_station->latitude, s_station->longitude);
    }

    // The oracle, in the station's unit (feet).
    double Oracle(double mjd) const
    {
        int year = 2024;
        const auto mid = [](int y) { return (MjdOfJanuaryFirst(y) + MjdOfJanuaryFirst(y + 1)) / 2.0; };
        if (mjd < mid(year)) {
            --year;
        }
        const double w = (mjd - mid(year)) / (mid(year + 1) - mid(year));
        const auto y0 = static_cast<std::size_t>(year - s_tcd->startYear);
        double h = s_station->datumOffset;
        for (const auto& [name, constant] : s_station->constituents) {
            const int i = s_tcd->Find(name);
            if (i < 0) {
                ADD_FAILURE() << "constituent " << name << " not in the table";
                continue;
            }
            const auto t = static_cast<std::size_t>(i);
            const double speed = s_tcd->speedDegPerHour[t];
            const double e0 = s_tcd->equilibrium[t][y0] + speed * (mjd - MjdOfJanuaryFirst(year)) * 24.0;
            const double e1 = s_tcd->equilibrium[t][y0 + 1] + speed * (mjd - MjdOfJanuaryFirst(year + 1)) * 24.0;
            const double e = e0 + w * Wrap180(e1 - e0);
            const double f = s_tcd->nodeFactor[t][y0] + w * (s_tcd->nodeFactor[t][y0 + 1] - s_tcd->nodeFactor[t][y0]);
            h += constant.first * f * std::cos((e - constant.second) * kPi / 180.0);
        }
        return h;
    }

    // Speed of a main line or compound tide of the library's table, degrees per hour.
    double MainSpeed(int line) const { return m_table.GetConstituents()[static_cast<std::size_t>(line)].speed / 24.0; }
    double CompoundSpeed(int c) const { return m_table.GetCombinedTides()[static_cast<std::size_t>(c)].speed / 24.0; }

    // Zone-time phase lag from a UTC epoch: g = kappa + speed * zone.
    static double ToZone(double kappa, double speedDegPerHour, double zoneHours)
    {
        double g = kappa + speedDegPerHour * zoneHours;
        NormaliseDegrees(g);
        return g;
    }

    // The station's constants as a full harmonics entry for the given zone.
    // The library's Sa argument is h - p1 where the data's is h, so its
    // phase lag is kappa - p1.
    CHarmonicsTideEntry FullEntry(double zoneHours, std::vector<std::string>* unmapped = nullptr)
    {
        m_table.Update(kStartMjd + kDays / 2.0, -1);
        const double p1 = m_table.GetOrbitalElements().GetArguments()[5];
        CHarmonicsTideEntry entry;
        entry.SetHeightUnit(kTideUnitFeet);
        entry.SetMeanLevel(s_station->datumOffset);
        for (const auto& [name, constant] : s_station->constituents) {
            const auto main = kMainLines.find(name);
            if (main != kMainLines.end()) {
                const double kappa = name == "SA" ? constant.second - p1 : constant.second;
                entry.Harmonics().Set(main->second - 1, ToZone(kappa, MainSpeed(main->second), zoneHours),
                                      constant.first);
                continue;
            }
            const auto* c = std::find_if(std::begin(kCompoundNames), std::end(kCompoundNames),
                                         [&name = name](const char* n) { return name == n; });
            if (c != std::end(kCompoundNames)) {
                const int index = static_cast<int>(c - std::begin(kCompoundNames));
                entry.Shallow().Set(index, ToZone(constant.second, CompoundSpeed(index), zoneHours), constant.first);
                continue;
            }
            if (unmapped != nullptr) {
                unmapped->push_back(name);
            }
        }
        return entry;
    }

    std::vector<double> OracleSeries() const
    {
        std::vector<double> h;
        for (double t = 0.0; t <= kDays; t += kStepDays) {
            h.push_back(Oracle(kStartMjd + t) * kFoot);
        }
        return h;
    }

    static OrvTest::TcdConstituents* s_tcd;
    static OrvTest::TcdStation* s_station;
    CTidalHarmonics m_table;
};

OrvTest::TcdConstituents* TideOracle::s_tcd = nullptr;
OrvTest::TcdStation* TideOracle::s_station = nullptr;

void Report(const char* what, const Comparison& c)
{
    std::printf("%s: RMS %.4f m, max %.4f m, %zu extremes, worst high/low water time %.2f min\n", what, c.rms,
                c.maxAbs, c.extremes, c.worstMinutes);
}

// The full calculator against the oracle, with the constants given in three
// zone times. Evaluating V + u at MJD + zone / 24 reproduces the oracle; the
// opposite shift (MJD - zone / 24) is far off for any zone but 0.
TEST_F(TideOracle, FullCalculatorMatchesIndependentPredictionInEveryZone)
{
    const std::vector<double> expected = OracleSeries();
    for (const double zone : {0.0, -5.0, 9.5}) {
        SCOPED_TRACE(zone);
        std::vector<std::string> unmapped;
        CFullHarmonicTideCalculator calc(FullEntry(zone, &unmapped), zone, s_station->latitude, s_station->longitude);
        std::vector<double> plus;
        std::vector<double> minus;
        for (double t = 0.0; t <= kDays; t += kStepDays) {
            plus.push_back(calc.Compute(kStartMjd + t, 1, 1));
        }
        for (double t = 0.0; t <= kDays; t += kStepDays) {
            // Asking 2 zone offsets earlier evaluates at MJD - zone / 24.
            minus.push_back(calc.Compute(kStartMjd + t - 2.0 * zone / 24.0, 1, 1));
        }
        EXPECT_EQ(unmapped, (std::vector<std::string>{"2MK3", "S1"}));

        const Comparison c = Compare(expected, plus);
        Report(("full calculator, zone " + std::to_string(zone)).c_str(), c);
        EXPECT_LT(c.rms, 0.03);
        EXPECT_LT(c.maxAbs, 0.08);
        EXPECT_GT(c.extremes, 110U);  // two tides a day
        EXPECT_EQ(c.unmatched, 0U);
        EXPECT_LT(c.worstMinutes, 6.0);
        if (zone == -5.0) {
            RecordProperty("full_vs_oracle_rms_m", std::to_string(c.rms));
            RecordProperty("full_vs_oracle_worst_extreme_min", std::to_string(c.worstMinutes));
        }
        if (zone != 0.0) {
            const Comparison wrong = Compare(expected, minus);
            Report("  with MJD - zone instead", wrong);
            EXPECT_GT(wrong.rms, 0.5);
        }
    }
}

// Heights in feet for a feet station: the entry's unit is converted once.
TEST_F(TideOracle, FeetStationPublishedInFeetIsTheStationsOwnPrediction)
{
    CFullHarmonicTideCalculator calc(FullEntry(-5.0), -5.0, s_station->latitude, s_station->longitude);
    double worst = 0.0;
    for (double t = 0.0; t <= 2.0; t += 1.0 / 24.0) {
        worst = std::max(worst, std::fabs(calc.Compute(kStartMjd + t, 1, 2) - Oracle(kStartMjd + t)));
    }
    EXPECT_LT(worst, 0.25);  // feet; the same figure as in metres above, not 1 / 0.3048 times it
    EXPECT_NEAR(calc.Compute(kStartMjd, 1, 1), calc.Compute(kStartMjd, 1, 2) * kFoot, 1e-12);
}

// The simplified method takes V + u and f of the whole group a slot stands
// for. A full entry with every reduced-set line of groups 1 to 4 filled with
// H_i = H_slot A_i / A_ref and g_i = g_slot describes the same tide, so the
// two calculators must agree up to the daily interpolation of the simplified
// one; with a zone both must shift alike.
TEST_F(TideOracle, SimplifiedAndFullCalculatorsAgreeWhenFedAlike)
{
    const char* const slotNames[4] = {"M2", "S2", "K1", "O1"};
    const int slotGroups[4] = {3, 4, 2, 1};
    const int slotLines[4] = {41, 48, 25, 17};

    CTidalHarmonics reduced;
    reduced.Init(0);
    for (const double zone : {0.0, -5.0}) {
        SCOPED_TRACE(zone);
        CAdmiraltyTideEntry admiralty;
        CHarmonicsTideEntry full;
        admiralty.SetHeightUnit(kTideUnitFeet);
        full.SetHeightUnit(kTideUnitFeet);
        int lines = 0;
        for (int slot = 0; slot < 4; ++slot) {
            const auto& constant = s_station->constituents.at(slotNames[slot]);
            const double g = ToZone(constant.second, MainSpeed(slotLines[slot]), zone);
            admiralty.Harmonics().Set(slot, g, constant.first);
            const auto& group = reduced.GetGroups()[static_cast<std::size_t>(slotGroups[slot])];
            ASSERT_EQ(group.reference, slotLines[slot]);
            for (int j = group.first; j <= group.last; ++j) {
                const double a = reduced.GetConstituents()[static_cast<std::size_t>(j)].amplitude;
                if (a != 0.0) {  // the reduced set
                    full.Harmonics().Set(j - 1, g, constant.first * a / group.referenceAmplitude);
                    ++lines;
                }
            }
        }
        EXPECT_EQ(lines, 20);

        CSimplifiedTideCalculator simplified(admiralty, zone, s_station->latitude, s_station->longitude);
        CFullHarmonicTideCalculator harmonic(full, zone, s_station->latitude, s_station->longitude);
        std::vector<double> a;
        std::vector<double> b;
        for (double t = 0.0; t <= kDays; t += kStepDays) {
            a.push_back(harmonic.Compute(kStartMjd + t, 0, 1));
            b.push_back(simplified.Compute(kStartMjd + t, 0, 1));
        }
        const Comparison c = Compare(a, b);
        Report(("simplified vs full, zone " + std::to_string(zone)).c_str(), c);
        EXPECT_LT(c.rms, 0.03);
        EXPECT_LT(c.worstMinutes, 6.0);
        EXPECT_EQ(c.unmatched, 0U);
        if (zone == 0.0) {
            RecordProperty("simplified_vs_full_rms_m", std::to_string(c.rms));
        }
        // The simplified calculator evaluated the astronomy twice per day at most.
        EXPECT_LE(simplified.GetGroupEvaluations(), static_cast<int>(kDays) + 2);
    }
}

}  // namespace
