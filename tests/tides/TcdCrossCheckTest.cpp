// Cross-check of the astronomical core against an independent data set: the
// constituent tables of the public harmonics file of the Debian package
// xtide-data, read by the test-only TCD reader. That data was generated from
// Schureman's nodal theory; ours sums the satellite lines of the
// Cartwright-Tayler-Edden potential. The theories agree closely for the main
// constituents, which is what is compared here.

#include "tests/tides/TcdReader.h"
#include "tests/support/MissingFixture.h"
#include "tides/TidalHarmonics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Orv::Tides;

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

class TcdCrossCheck : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const std::string path = FindHarmonicsFile();
        if (!path.empty()) {
            s_tcd = new OrvTest::TcdConstituents(OrvTest::ReadTcdConstituents(path));
        }
    }
    static void TearDownTestSuite()
    {
        delete s_tcd;
        s_tcd = nullptr;
    }
    void SetUp() override
    {
        if (s_tcd == nullptr) {
            return OrvTest::SkipOrFailUnderCi("no harmonics-*.tcd in /usr/share/xtide (package xtide-data)");
        }
        m_harmonics.Init(1);
    }

    int Index(const std::string& name) const
    {
        const int i = s_tcd->Find(name);
        EXPECT_GE(i, 0) << name;
        return i;
    }

    static OrvTest::TcdConstituents* s_tcd;
    CTidalHarmonics m_harmonics;
};

OrvTest::TcdConstituents* TcdCrossCheck::s_tcd = nullptr;

double MjdOfJanuaryFirst(int year)
{
    // Days from 1858-11-17 by the Gregorian rule.
    const int a = 13 / 12;  // January
    const long y = year + 4800 - a;
    const long m = 1 + 12 * a - 3;
    const long jdn = 1 + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
    return static_cast<double>(jdn) - 2400001.0;
}

double AngleDifference(double a, double b)
{
    double d = std::fmod(a - b, 360.0);
    if (d > 180.0) {
        d -= 360.0;
    }
    if (d < -180.0) {
        d += 360.0;
    }
    return d;
}

const std::vector<std::pair<const char*, int>> kMainNames = {
    {"SA", 1},    {"SSA", 2},   {"MSM", 4},   {"MM", 5},    {"MSF", 6},   {"MF", 7},
    {"A7", 9},    {"ALP1", 12}, {"2Q1", 13},  {"SIG1", 14}, {"Q1", 15},   {"RHO1", 16},
    {"O1", 17},   {"TAU1", 18}, {"BET1", 19}, {"M1", 20},   {"CHI1", 21}, {"PI1", 22},
    {"P1", 23},   {"S1", 24},   {"K1", 25},   {"PSI1", 26}, {"PHI1", 27}, {"THE1", 28},
    {"J1", 29},   {"SO1", 30},  {"OO1", 31},  {"UPS1", 32}, {"EPS2", 34}, {"2N2", 35},
    {"MU2", 36},  {"N2", 37},   {"NU2", 38},  {"H1", 40},   {"M2", 41},   {"H2", 42},
    {"LDA2", 44}, {"L2", 45},   {"T2", 47},   {"S2", 48},   {"R2", 49},   {"K2", 50},
    {"ETA2", 52}, {"M3", 54},
};

const char* const kCompoundNames[kCompoundCount] = {
    "MKS2", "MSN2", "MO3",  "SO3",  "MK3",  "SK3",  "N4",   "MN4",  "M4",
    "SN4",  "MS4",  "MK4",  "S4",   "SK4",  "2MK5", "2SK5", "2MN6", "M6",
    "MSN6", "2MS6", "2MK6", "2SM6", "MSK6", "S6",   "3MK7", "M8",
};

TEST_F(TcdCrossCheck, SpeedsOfMainLinesAndCompoundTidesMatch)
{
    // The data holds speeds to 1e-7 degrees per hour; the two sets of
    // astronomical rates differ by less than that per argument.
    constexpr double kTolerance = 2e-6;  // degrees per hour
    const auto& lines = m_harmonics.GetConstituents();
    for (const auto& [name, index] : kMainNames) {
        const int t = Index(name);
        ASSERT_GE(t, 0);
        EXPECT_NEAR(lines[static_cast<std::size_t>(index)].speed / 24.0,
                    s_tcd->speedDegPerHour[static_cast<std::size_t>(t)], kTolerance)
            << name;
    }
    const auto& compounds = m_harmonics.GetCombinedTides();
    for (int c = 0; c < kCompoundCount; ++c) {
        const int t = Index(kCompoundNames[c]);
        ASSERT_GE(t, 0);
        EXPECT_NEAR(compounds[static_cast<std::size_t>(c)].speed / 24.0,
                    s_tcd->speedDegPerHour[static_cast<std::size_t>(t)], kTolerance)
            << kCompoundNames[c];
    }
}

// Node factors and equilibrium arguments by year. The data's equilibrium
// argument is V at 1 January 00:00 UT plus u at mid-year, its node factor
// that of mid-year. Our arguments run on TT (UT + 64.184 s), so V is taken
// 64.184 s earlier to compare like with like.
//
// Tolerances, from the difference of the theories: node factor 0.01,
// equilibrium argument 0.5 degrees for M2, S2, K1, O1 and K2; a compound tide
// built only from them adds up its components' differences, so its
// tolerances are those times the sum of its multipliers (4 for M8). Constituents whose Schureman factors are borrowed
// from another line (N2, 2N2, MU2, NU2 take those of M2) or modelled quite
// differently (L2, OO1, J1, Mf) are left out on purpose.
TEST_F(TcdCrossCheck, NodeFactorsAndEquilibriumArgumentsAgreeWithinTheoryTolerance)
{
    constexpr double kFactorTolerance = 0.01;
    constexpr double kAngleTolerance = 0.5;
    constexpr double kTtMinusUtDays = 64.184 / 86400.0;

    struct Line {
        const char* name;
        int index;
        bool compound;
        int weight;
    };
    const std::vector<Line> lines = {
        {"M2", 41, false, 1}, {"S2", 48, false, 1}, {"K1", 25, false, 1}, {"O1", 17, false, 1},
        {"K2", 50, false, 1}, {"M4", 8, true, 2},   {"MS4", 10, true, 2}, {"MK3", 4, true, 2},
        {"MO3", 2, true, 2},  {"S4", 12, true, 2},  {"M6", 17, true, 3},  {"M8", 25, true, 4},
    };
    const std::vector<int> years = {1900, 1950, 1975, 1990, 2000, 2005, 2013, 2020, 2031, 2050, 2075, 2099};

    double worstFactor = 0.0;
    double worstAngle = 0.0;
    for (const int year : years) {
        const std::size_t y = static_cast<std::size_t>(year - s_tcd->startYear);
        ASSERT_LT(y, static_cast<std::size_t>(s_tcd->yearCount));
        const double jan1 = MjdOfJanuaryFirst(year);
        const double mid = (jan1 + MjdOfJanuaryFirst(year + 1)) / 2.0;

        // V at the start of the year (UT), for main lines and compounds.
        m_harmonics.UpdateWithCombined(jan1 - kTtMinusUtDays, -1);
        std::vector<double> v(lines.size());
        const auto& orbit = m_harmonics.GetOrbitalElements();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto& d = lines[i].compound
                                ? m_harmonics.GetCombinedTides()[static_cast<std::size_t>(lines[i].index)].doodson
                                : m_harmonics.GetConstituents()[static_cast<std::size_t>(lines[i].index)].doodson;
            v[i] = orbit.GetArgument(d);
        }
        // u and f at mid-year.
        m_harmonics.UpdateWithCombined(mid, -1);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto k = static_cast<std::size_t>(lines[i].index);
            double vuMid = 0.0;
            double f = 0.0;
            double vMid = 0.0;
            if (lines[i].compound) {
                vuMid = m_harmonics.GetCombinedVu()[k];
                f = m_harmonics.GetCombinedF()[k];
                vMid = orbit.GetArgument(m_harmonics.GetCombinedTides()[k].doodson);
            } else {
                vuMid = m_harmonics.GetVu()[k];
                f = m_harmonics.GetF()[k];
                vMid = orbit.GetArgument(m_harmonics.GetConstituents()[k].doodson);
            }
            const double u = AngleDifference(vuMid, vMid);
            const double equilibrium = v[i] + u;

            const int t = Index(lines[i].name);
            ASSERT_GE(t, 0);
            const double theirF = s_tcd->nodeFactor[static_cast<std::size_t>(t)][y];
            const double theirE = s_tcd->equilibrium[static_cast<std::size_t>(t)][y];
            const double df = std::fabs(f - theirF);
            const double de = std::fabs(AngleDifference(equilibrium, theirE));
            if (!lines[i].compound) {
                worstFactor = std::max(worstFactor, df);
                worstAngle = std::max(worstAngle, de);
            }
            EXPECT_LE(df, kFactorTolerance * lines[i].weight) << lines[i].name << " " << year << ": " << f << " vs " << theirF;
            EXPECT_LE(de, kAngleTolerance * lines[i].weight) << lines[i].name << " " << year << ": " << equilibrium << " vs " << theirE;
        }
    }
    RecordProperty("worst_node_factor_difference", std::to_string(worstFactor));
    RecordProperty("worst_equilibrium_difference_deg", std::to_string(worstAngle));
    std::printf("main lines: worst node factor difference %.5f, worst equilibrium difference %.3f deg\n", worstFactor,
                worstAngle);
}

TEST(TcdReader, RefusesTruncatedAndMalformedFiles)
{
    using OrvTest::ParseTcdConstituents;
    EXPECT_THROW(ParseTcdConstituents({}), std::runtime_error);
    const std::string text = "[HEADER SIZE] = 64\n[END OF ASCII HEADER DATA]\n";
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    EXPECT_THROW(ParseTcdConstituents(bytes), std::runtime_error);  // keys missing

    const std::string path = FindHarmonicsFile();
    if (path.empty()) {
        return;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(whole.size(), 80000U);
    whole.resize(75000);  // inside the packed tables
    EXPECT_THROW(ParseTcdConstituents(whole), std::runtime_error);
}

}  // namespace
