#include "tides/TideCalculators.h"

#include "foundation/geometry/DisplayUnits.h"

#include <cmath>

namespace Orv::Tides {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kRadToDeg = 180.0 / kPi;

constexpr double kMetresPerFoot = 0.3048;

// A phase into [0, 360), a factor to its magnitude with 0 read as 1.
double CleanPhase(double phase)
{
    phase = std::fmod(phase, 360.0);
    NormaliseDegrees(phase);
    return phase;
}

double CleanFactor(double f)
{
    f = std::fabs(f);
    return f == 0.0 ? 1.0 : f;
}

}  // namespace

double ZoneOffsetDays(double zoneHours)
{
    return (zoneHours >= -15.0 && zoneHours <= 15.0) ? zoneHours / 24.0 : 0.0;
}

double MetresPerRequestedUnit(int unit)
{
    // Feet, yards and US survey feet as the display units have them; every
    // other code asks for metres.
    return unit >= 2 && unit <= 4 ? Orv::DisplayUnits(unit).GetLinearFactor() : 1.0;
}

double MetresPerEntryUnit(std::int32_t unit)
{
    return unit == kTideUnitFeet ? kMetresPerFoot : 1.0;
}

// ------------------------------------------------------------ CTideRequest

bool CTideRequest::Accept(double date, int addMeanLevel, int unit)
{
    const double mjd = DateToMjd(date);
    const bool isNew = (mjd > 0.0 && mjd != m_lastMjd) || (addMeanLevel >= 0 && addMeanLevel != m_addMeanLevel) ||
                       (unit >= 0 && unit != m_unit);
    if (!isNew) {
        return false;
    }
    if (mjd > 0.0) {
        m_localMjd = mjd + m_zoneDays;
        m_lastMjd = m_localMjd - m_zoneDays;
    }
    m_result = 0.0;
    m_addMeanLevel = addMeanLevel >= 0 ? addMeanLevel : 0;
    m_unit = unit >= 0 ? unit : 1;
    return true;
}

// ---------------------------------------------- CSimplifiedTideCalculator

CSimplifiedTideCalculator::CSimplifiedTideCalculator(const CAdmiraltyTideEntry& entry, double zoneHours,
                                                     double latitude, double longitude)
    : m_request(zoneHours), m_entry(entry)
{
    m_harmonics.SetLatitude(latitude, longitude);
    m_harmonics.Init(0);
}

double CSimplifiedTideCalculator::Compute(double date, int addMeanLevel, int unit)
{
    if (m_request.Accept(date, addMeanLevel, unit)) {
        Refresh();
    }
    // Without a valid time the calculator keeps its initial state.
    if (m_request.HasTime()) {
        m_request.SetResult(Height());
    }
    return m_request.GetResult();
}

void CSimplifiedTideCalculator::ComputeRow(int row, double day)
{
    m_harmonics.UpdateWithGroups(day, -1);
    ++m_groupEvaluations;
    const auto& groupPhase = m_harmonics.GetGroupPhase();
    const auto& groupF = m_harmonics.GetGroupF();
    for (int i = 0; i < kSlots; ++i) {
        const auto g = static_cast<std::size_t>(kSlotGroups[static_cast<std::size_t>(i)]);
        double phase = -groupPhase[g];
        NormaliseDegrees(phase);
        m_phase[Index(row, i)] = phase;
        m_factor[Index(row, i)] = groupF[g];
    }
}

void CSimplifiedTideCalculator::Refresh()
{
    if (!m_request.HasTime()) {
        return;
    }
    const double day = std::floor(m_request.GetLocalMjd());
    if (day == m_currentDay || day == 0.0) {
        return;
    }
    const bool haveRows = m_currentDay != 0.0;
    if (haveRows && day == m_currentDay + 1.0) {
        for (int i = 0; i < kSlots; ++i) {
            m_phase[Index(0, i)] = m_phase[Index(1, i)];
            m_factor[Index(0, i)] = m_factor[Index(1, i)];
        }
        ComputeRow(1, day + 1.0);
    } else if (haveRows && day == m_currentDay - 1.0) {
        for (int i = 0; i < kSlots; ++i) {
            m_phase[Index(1, i)] = m_phase[Index(0, i)];
            m_factor[Index(1, i)] = m_factor[Index(0, i)];
        }
        ComputeRow(0, day);
    } else {
        ComputeRow(0, day);
        ComputeRow(1, day + 1.0);
    }
    m_currentDay = day;
    for (auto& p : m_phase) {
        p = CleanPhase(p);
    }
    for (auto& f : m_factor) {
        f = CleanFactor(f);
    }
}

double CSimplifiedTideCalculator::Height() const
{
    const double localMjd = m_request.GetLocalMjd();
    const double fraction = localMjd - m_currentDay;
    const auto& harmonics = m_entry.GetHarmonics();
    double height = 0.0;
    double x = 0.0;
    double y = 0.0;
    for (int i = 0; i < kSlots; ++i) {
        const double p0 = m_phase[Index(0, i)];
        double dp = m_phase[Index(1, i)] - p0;
        // Unwrap one day's fall of the phase: about 700 degrees for the
        // semidiurnal slots, about 350 for the diurnal ones.
        const double limit = i < 2 ? -600.0 : -300.0;
        while (dp >= limit) {
            dp -= 360.0;
        }
        const double angle = (harmonics.GetPhase(i) + p0 + dp * fraction) * kDegToRad;
        const double f0 = m_factor[Index(0, i)];
        const double amplitude = harmonics.GetAmplitude(i) * (f0 + (m_factor[Index(1, i)] - f0) * fraction);
        height += amplitude * std::cos(angle);
        if (i < 2) {
            x += amplitude * std::cos(angle);
            y += amplitude * std::sin(angle);
        }
    }
    // Quarter- and sixth-diurnal shallow-water terms from the semidiurnal resultant.
    const auto& shallow = m_entry.GetShallow();
    const double r = std::sqrt(x * x + y * y);
    const double theta = std::atan2(y, x) * kRadToDeg;
    height += shallow.GetAmplitude(0) * (r * r) * std::cos((shallow.GetPhase(0) + 2.0 * theta) * kDegToRad);
    height += shallow.GetAmplitude(1) * std::pow(r, 3.0) * std::cos((shallow.GetPhase(1) + 3.0 * theta) * kDegToRad);

    height += m_entry.GetSeasonalCorrections().GetValue(localMjd, fraction);
    if (m_request.GetMeanLevelOption() != 0) {
        height += m_entry.GetMeanLevel();
    }
    return height * MetresPerEntryUnit(m_entry.GetHeightUnit()) / MetresPerRequestedUnit(m_request.GetUnit());
}

// -------------------------------------------- CFullHarmonicTideCalculator

CFullHarmonicTideCalculator::CFullHarmonicTideCalculator(const CHarmonicsTideEntry& entry, double zoneHours,
                                                         double latitude, double longitude)
    : m_request(zoneHours), m_entry(entry)
{
    m_harmonics.SetLatitude(latitude, longitude);
    m_harmonics.Init(1);
}

double CFullHarmonicTideCalculator::Compute(double date, int addMeanLevel, int unit)
{
    if (m_request.Accept(date, addMeanLevel, unit)) {
        Refresh();
    }
    if (m_request.HasTime()) {
        m_request.SetResult(Height());
    }
    return m_request.GetResult();
}

void CFullHarmonicTideCalculator::Refresh()
{
    if (!m_request.HasTime()) {
        return;
    }
    m_harmonics.UpdateWithCombined(m_request.GetLocalMjd(), -1);
    const auto& vu = m_harmonics.GetVu();
    const auto& f = m_harmonics.GetF();
    for (std::size_t k = 0; k < m_phase.size(); ++k) {
        m_phase[k] = CleanPhase(-vu[k + 1]);
        m_f[k] = CleanFactor(f[k + 1]);
    }
    const auto& combinedVu = m_harmonics.GetCombinedVu();
    const auto& combinedF = m_harmonics.GetCombinedF();
    for (std::size_t c = 0; c < m_shallowPhase.size(); ++c) {
        m_shallowPhase[c] = CleanPhase(-combinedVu[c]);
        m_shallowF[c] = CleanFactor(combinedF[c]);
    }
}

double CFullHarmonicTideCalculator::Height() const
{
    const auto& harmonics = m_entry.GetHarmonics();
    const auto& shallow = m_entry.GetShallow();
    double height = 0.0;
    for (int k = 0; k < kHarmonicSlots; ++k) {
        const auto i = static_cast<std::size_t>(k);
        if (m_f[i] != 0.0) {
            height += m_f[i] * harmonics.GetAmplitude(k) * std::cos((harmonics.GetPhase(k) + m_phase[i]) * kDegToRad);
        }
    }
    for (int c = 0; c < kShallowSlots; ++c) {
        const auto i = static_cast<std::size_t>(c);
        if (m_shallowF[i] != 0.0) {
            height += m_shallowF[i] * shallow.GetAmplitude(c) *
                      std::cos((shallow.GetPhase(c) + m_shallowPhase[i]) * kDegToRad);
        }
    }
    const double localMjd = m_request.GetLocalMjd();
    height += m_entry.GetSeasonalCorrections().GetValue(localMjd, localMjd - std::floor(localMjd));
    if (m_request.GetMeanLevelOption() != 0) {
        height += m_entry.GetMeanLevel();
    }
    return height * MetresPerEntryUnit(m_entry.GetHeightUnit()) / MetresPerRequestedUnit(m_request.GetUnit());
}

}  // namespace Orv::Tides
