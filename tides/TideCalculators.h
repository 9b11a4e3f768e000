#pragma once
// Tide calculators: predict the astronomical tide at a station for an instant.
//
// CSimplifiedTideCalculator works on an Admiralty entry (M2, S2, K1, O1, each
// standing for its whole constituent group, plus two shallow-water terms);
// CFullHarmonicTideCalculator on a full harmonics entry (54 constituents and
// 26 compound tides). A constituent contributes f H cos(V + u - g).
//
// Time zone. The station's zone (hours) is the zone time in which its phase
// lags g are given, counted as local time minus UTC: -5 for a station whose
// constants refer to US Eastern Standard Time, +1 for Central European Time.
// Zone time is UTC + zone, so both calculators evaluate V + u at the local
// MJD = MJD(UTC) + zone / 24. A zone outside -15..15 hours is ignored (UTC).
//
// Units. Every height of an entry (amplitudes, mean level, seasonal
// corrections) is in the entry's height unit: international feet for unit
// code 2 (a station whose header record carries the feet flag), metres
// otherwise; shallow-water coefficients act on amplitudes in that unit. The
// prediction is made in the entry's unit and converted once, from it to the
// requested unit (2 international foot, 3 yard, 4 US survey foot, any other
// value metres).
//
// Dates: a Julian date when 99999 or more, else an MJD, in UTC.

#include <array>
#include <cstdint>

#include "tides/TidalHarmonics.h"
#include "tides/TideStation.h"

class ITideCalculator {
public:
    virtual ~ITideCalculator() = default;
    // Height at the date. addMeanLevel non-zero adds the entry's mean level;
    // a negative addMeanLevel or unit keeps the option of the last request.
    virtual double Compute(double date, int addMeanLevel, int unit) = 0;
};

namespace Orv::Tides {

// Zone hours as days, 0 for a zone outside -15..15 hours.
double ZoneOffsetDays(double zoneHours);
// Metres per unit of a requested height unit code (2, 3, 4; others 1).
double MetresPerRequestedUnit(int unit);
// Metres per unit of an entry's height unit code (kTideUnitFeet; others 1).
double MetresPerEntryUnit(std::int32_t unit);

// Request bookkeeping both calculators share.
class CTideRequest {
public:
    explicit CTideRequest(double zoneHours) : m_zoneDays(ZoneOffsetDays(zoneHours)) {}

    // Takes a request; true when it is new (the corrections must be
    // refreshed). A date of 0 or below keeps the previous local time.
    bool Accept(double date, int addMeanLevel, int unit);

    bool HasTime() const { return m_localMjd > 0.0; }
    double GetLocalMjd() const { return m_localMjd; }
    double GetZoneDays() const { return m_zoneDays; }
    int GetMeanLevelOption() const { return m_addMeanLevel; }
    int GetUnit() const { return m_unit; }
    double GetResult() const { return m_result; }
    void SetResult(double result) { m_result = result; }

private:
    double m_zoneDays;
    double m_localMjd = 0.0;
    double m_lastMjd = 0.0;  // local MJD with the zone shift undone
    int m_addMeanLevel = 0;
    int m_unit = 1;
    double m_result = 0.0;
};

class CSimplifiedTideCalculator : public ITideCalculator {
public:
    static constexpr int kSlots = 4;

    CSimplifiedTideCalculator(const CAdmiraltyTideEntry& entry, double zoneHours, double latitude,
                              double longitude);

    double Compute(double date, int addMeanLevel, int unit) override;

    bool IsValid() const { return m_valid; }
    double GetLocalMjd() const { return m_request.GetLocalMjd(); }
    double GetZoneDays() const { return m_request.GetZoneDays(); }
    double GetCurrentDay() const { return m_currentDay; }
    // Group values of 0 h of the current day (row 0) and the next (row 1).
    double GetPhase(int row, int slot) const { return m_phase.at(Index(row, slot)); }
    double GetFactor(int row, int slot) const { return m_factor.at(Index(row, slot)); }
    // Daily evaluations of the astronomy so far (one per row computed).
    int GetGroupEvaluations() const { return m_groupEvaluations; }

    // Constituent group of each slot (M2, S2, K1, O1).
    static constexpr std::array<int, kSlots> kSlotGroups = {3, 4, 2, 1};

private:
    static std::size_t Index(int row, int slot) { return static_cast<std::size_t>(row * kSlots + slot); }
    void Refresh();
    void ComputeRow(int row, double day);
    double Height() const;

    CTideRequest m_request;
    CAdmiraltyTideEntry m_entry;
    CTidalHarmonics m_harmonics;
    bool m_valid = true;
    double m_currentDay = 0.0;
    std::array<double, 2 * kSlots> m_phase{};
    std::array<double, 2 * kSlots> m_factor{};
    int m_groupEvaluations = 0;
};

class CFullHarmonicTideCalculator : public ITideCalculator {
public:
    static constexpr int kHarmonicSlots = FullHarmonics::kCount;
    static constexpr int kShallowSlots = FullShallow::kCount;

    CFullHarmonicTideCalculator(const CHarmonicsTideEntry& entry, double zoneHours, double latitude,
                                double longitude);

    double Compute(double date, int addMeanLevel, int unit) override;

    bool IsValid() const { return m_valid; }
    double GetLocalMjd() const { return m_request.GetLocalMjd(); }
    double GetZoneDays() const { return m_request.GetZoneDays(); }

private:
    void Refresh();
    double Height() const;

    CTideRequest m_request;
    CHarmonicsTideEntry m_entry;
    CTidalHarmonics m_harmonics;
    bool m_valid = true;
    std::array<double, kHarmonicSlots> m_phase{};
    std::array<double, kHarmonicSlots> m_f{};
    std::array<double, kShallowSlots> m_shallowPhase{};
    std::array<double, kShallowSlots> m_shallowF{};
};

}  // namespace Orv::Tides
