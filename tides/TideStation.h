#pragma once
// Tide stations: identity, position, time zone and one of two sets of
// harmonic constants (an Admiralty entry for the simplified method, a full
// harmonics entry with 54 constituents and 26 compound tides), built from the
// project's "Simplified ATT" / "Full Harmonics ATT" header records and stored
// in the versioned tide station record.
//
// Station record (little-endian through the archive's typed values; strings in
// the Orv::WriteArchiveString form):
//   uint8 3, string name, int32 number, 6 doubles (three reserved, latitude,
//   longitude, zone hours), int32 entry type, the entry record of the entry in
//   use (full harmonics for type 3, Admiralty otherwise), char suffix letter.
// Entry record:
//   uint8 1, int32 unit code, string name, string code, double mean level,
//   int32 N + N (g, H) pairs, int32 M + M (g, H) pairs, int32 12 + 12 seasonal
//   values, 2 doubles.
// Versions 1 and 2 of the station record end before the suffix letter.
// Stored counts above an array's capacity (or negative) are refused with
// archive error 7 and a text naming the record.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "foundation/time/OrvTime.h"
#include "foundation/archive/Archive.h"
#include "foundation/geometry/LatLonFormats.h"

namespace Orv::Tides {

// Payload of a tide header record too short for its layout, or not one.
class TideRecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Refuses (archive error 7) a stored count outside 0..capacity, naming the
// record: "<owner> - Too many <what> (<count>, at most <capacity>)".
void CheckStoredCount(Orv::IArchive& archive, std::int32_t count, int capacity, const char* owner,
                      const char* what);

// Mean level Z0 of an entry (metres).
class MeanLevel : public Orv::ISerializable {
public:
    void serialize_to(Orv::IArchive& archive, int flags) const override;
    void serialize_from(Orv::IArchive& archive) override;

    double GetMeanLevel() const { return m_z0; }
    void SetMeanLevel(double z0) { m_z0 = z0; }

private:
    double m_z0 = 0.0;
};

// Twelve monthly corrections (metres), January first, read as a term that
// runs linearly from the first of one month to the first of the next.
class SeasonalCorrections : public Orv::ISerializable {
public:
    static constexpr int kCount = 12;

    explicit SeasonalCorrections(const char* owner = "SeasonalCorrections") : m_owner(owner) {}

    void serialize_to(Orv::IArchive& archive, int flags) const override;
    void serialize_from(Orv::IArchive& archive) override;

    // The seasonal term at a local MJD with the given fraction of its day.
    double GetValue(double mjd, double dayFraction) const;

    const std::array<double, kCount>& GetCorrections() const { return m_values; }
    double GetCorrection(int month0) const { return m_values.at(static_cast<std::size_t>(month0)); }
    void SetCorrection(int month0, double value) { m_values.at(static_cast<std::size_t>(month0)) = value; }

private:
    const char* m_owner;
    std::array<double, kCount> m_values{};
};

// N harmonic constants: phase lags g (degrees, zone time) and amplitudes H
// (metres), slot order given by E. Written as int32 N and N (g, H) pairs.
template <typename E, int N>
class CHarmonicConstants : public Orv::ISerializable {
public:
    static constexpr int kCount = N;

    explicit CHarmonicConstants(const char* owner = "HarmonicConstants", const char* what = "constants")
        : m_owner(owner), m_what(what)
    {
    }

    void serialize_to(Orv::IArchive& archive, int flags) const override
    {
        archive.WriteInt32(N);
        for (std::size_t i = 0; i < static_cast<std::size_t>(N); ++i) {
            archive.WriteDouble(m_g[i]);
            archive.WriteDouble(m_h[i]);
        }
    }

    // Fewer stored pairs fill the first slots; more than N are refused.
    void serialize_from(Orv::IArchive& archive) override
    {
        std::int32_t count = 0;
        archive.ReadInt32(count);
        CheckStoredCount(archive, count, N, m_owner, m_what);
        for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
            archive.ReadDouble(m_g[i]);
            archive.ReadDouble(m_h[i]);
        }
    }

    double GetPhase(E slot) const { return m_g.at(static_cast<std::size_t>(slot)); }
    double GetAmplitude(E slot) const { return m_h.at(static_cast<std::size_t>(slot)); }
    double GetPhase(int slot) const { return m_g.at(static_cast<std::size_t>(slot)); }
    double GetAmplitude(int slot) const { return m_h.at(static_cast<std::size_t>(slot)); }
    void Set(int slot, double phase, double amplitude)
    {
        m_g.at(static_cast<std::size_t>(slot)) = phase;
        m_h.at(static_cast<std::size_t>(slot)) = amplitude;
    }
    const std::array<double, N>& GetPhases() const { return m_g; }
    const std::array<double, N>& GetAmplitudes() const { return m_h; }

private:
    const char* m_owner;
    const char* m_what;
    std::array<double, N> m_g{};
    std::array<double, N> m_h{};
};

// Slots of the Admiralty (simplified) constants.
struct CATT {
    enum class Harmonic { M2, S2, K1, O1 };
    // Quarter- and sixth-diurnal shallow-water terms (phase, coefficient).
    enum class Shallow { QuarterDiurnal, SixthDiurnal };
};

// Slots of the full harmonic constants: slot k is main line k + 1 of the
// constituent table (Sa first, M3 last); compound tides in table order.
struct CHTT {
    enum class Harmonic {
        Sa, Ssa, Sta, Msm, Mm, Msf, Mf, Mstm, Mtm, Msqm, Mqm,
        Alpha1, TwoQ1, Sigma1, Q1, Rho1, O1, Tau1,
        Beta1, M1, Chi1, Pi1, P1, S1, K1, Psi1, Phi1, Theta1, J1, SO1, OO1, Upsilon1,
        ThreeN2, Epsilon2, TwoN2, Mu2, N2, Nu2, Gamma2, Alpha2, M2, Beta2, Delta2, Lambda2, L2,
        Main46, T2, S2, R2, K2, Main51, Eta2,
        Main53, M3,
    };
    enum class Shallow {
        MKS2, MSN2, MO3, SO3, MK3, SK3, N4, MN4, M4, SN4, MS4, MK4, S4, SK4,
        TwoMK5, TwoSK5, TwoMN6, M6, MSN6, TwoMS6, TwoMK6, TwoSM6, MSK6, S6, ThreeMK7, M8,
    };
};

using AdmiraltyHarmonics = CHarmonicConstants<CATT::Harmonic, 4>;
using AdmiraltyShallow = CHarmonicConstants<CATT::Shallow, 2>;
using FullHarmonics = CHarmonicConstants<CHTT::Harmonic, 54>;
using FullShallow = CHarmonicConstants<CHTT::Shallow, 26>;
static_assert(static_cast<int>(CHTT::Harmonic::M3) == 53);
static_assert(static_cast<int>(CHTT::Shallow::M8) == 25);

// Height unit codes of an entry.
inline constexpr std::int32_t kTideUnitMetres = 1;
inline constexpr std::int32_t kTideUnitFeet = 2;

// Common part of both entries.
class CTideEntry : public Orv::ISerializable {
public:
    double GetMeanLevel() const { return m_meanLevel.GetMeanLevel(); }
    const SeasonalCorrections& GetSeasonalCorrections() const { return m_seasonal; }
    std::int32_t GetHeightUnit() const { return m_unit; }
    const std::string& GetStationName() const { return m_name; }
    const std::string& GetStationCode() const { return m_code; }
    double GetExtra(int i) const { return m_extra.at(static_cast<std::size_t>(i)); }
    std::uint8_t GetVersion() const { return m_version; }

    void SetMeanLevel(double z0) { m_meanLevel.SetMeanLevel(z0); }
    SeasonalCorrections& Seasonal() { return m_seasonal; }
    void SetHeightUnit(std::int32_t unit) { m_unit = unit; }
    void SetStation(const std::string& name, const std::string& code)
    {
        m_name = name;
        m_code = code;
    }
    void SetExtra(int i, double value) { m_extra.at(static_cast<std::size_t>(i)) = value; }

protected:
    explicit CTideEntry(const char* recordName) : m_recordName(recordName), m_seasonal(recordName) {}
    CTideEntry(const CTideEntry&) = default;
    CTideEntry& operator=(const CTideEntry&) = default;

    void WriteRecord(Orv::IArchive& archive, const Orv::ISerializable& harmonics,
                     const Orv::ISerializable& shallow) const;
    void ReadRecord(Orv::IArchive& archive, Orv::ISerializable& harmonics, Orv::ISerializable& shallow);

private:
    const char* m_recordName;
    std::uint8_t m_version = 1;
    std::int32_t m_unit = kTideUnitMetres;
    std::string m_name;
    std::string m_code;
    MeanLevel m_meanLevel;
    SeasonalCorrections m_seasonal;
    std::array<double, 2> m_extra{};
};

class CAdmiraltyTideEntry : public CTideEntry {
public:
    CAdmiraltyTideEntry();
    CAdmiraltyTideEntry(const CAdmiraltyTideEntry&) = default;
    CAdmiraltyTideEntry& operator=(const CAdmiraltyTideEntry&) = default;

    void serialize_to(Orv::IArchive& archive, int flags) const override;
    void serialize_from(Orv::IArchive& archive) override;

    const AdmiraltyHarmonics& GetHarmonics() const { return m_harmonics; }
    const AdmiraltyShallow& GetShallow() const { return m_shallow; }
    AdmiraltyHarmonics& Harmonics() { return m_harmonics; }
    AdmiraltyShallow& Shallow() { return m_shallow; }

private:
    AdmiraltyHarmonics m_harmonics;
    AdmiraltyShallow m_shallow;
};

class CHarmonicsTideEntry : public CTideEntry {
public:
    CHarmonicsTideEntry();
    CHarmonicsTideEntry(const CHarmonicsTideEntry&) = default;
    CHarmonicsTideEntry& operator=(const CHarmonicsTideEntry&) = default;

    void serialize_to(Orv::IArchive& archive, int flags) const override;
    void serialize_from(Orv::IArchive& archive) override;

    const FullHarmonics& GetHarmonics() const { return m_harmonics; }
    const FullShallow& GetShallow() const { return m_shallow; }
    FullHarmonics& Harmonics() { return m_harmonics; }
    FullShallow& Shallow() { return m_shallow; }

private:
    FullHarmonics m_harmonics;
    FullShallow m_shallow;
};

// ---------------------------------------------------------------------------
// Tide header records of the project database, read from their payload bytes.

// Fields both record types share (offsets in the payload).
struct TideHeaderCommon {
    std::int32_t key = 0;                 // 0
    std::int32_t meanLevelOption = 0;     // 4, non-zero: add the mean level
    std::string stationName;              // 20, 17 bytes with terminator
    std::string secondText;               // 37, up to 63 bytes with terminator
    sDmsAngle latitude;                   // 100, 16 bytes
    sDmsAngle longitude;                  // 116
    std::int32_t year = 0;                // 132
    std::int32_t month = 0;               // 136
    std::int32_t day = 0;                 // 140
    std::int32_t zoneHours = 0;           // 144
    std::int32_t unitFlag = 0;            // 148, 1 = feet
    std::int32_t stationNumber = 0;       // 152
    char suffix = '-';                    // 156
    double meanLevel = 0.0;               // 160
};

// "Simplified ATT" header record (type 244).
struct SimplifiedAttRecord : TideHeaderCommon {
    static constexpr std::int32_t kType = 244;
    static constexpr std::size_t kSize = 376;

    std::array<double, 4> phases{};           // 168: M2, S2, K1, O1
    std::array<double, 4> amplitudes{};       // 200
    std::array<double, 2> shallowPhases{};    // 232
    std::array<double, 2> shallowCoefficients{};  // 248
    std::array<double, 12> seasonal{};        // 264
    std::array<double, 2> extra{};            // 360, 368
};

// "Full Harmonics ATT" header record (type 245).
struct FullHarmonicsAttRecord : TideHeaderCommon {
    static constexpr std::int32_t kType = 245;
    static constexpr std::size_t kSize = 1608;
    static constexpr int kHarmonicSlots = 57;  // the first 54 are used

    std::array<double, kHarmonicSlots> phases{};   // 168
    std::array<double, kHarmonicSlots> amplitudes{};  // 624
    std::array<double, 26> shallowPhases{};        // 1080
    std::array<double, 26> shallowAmplitudes{};    // 1288
    std::array<double, 12> seasonal{};             // 1496
    std::array<double, 2> extra{};                 // 1592, 1600
};

// Both throw TideRecordError when the payload is shorter than the layout.
SimplifiedAttRecord ParseSimplifiedAttRecord(std::span<const std::uint8_t> payload);
FullHarmonicsAttRecord ParseFullHarmonicsAttRecord(std::span<const std::uint8_t> payload);

// ---------------------------------------------------------------------------

class CTideStation : public Orv::ISerializable {
public:
    static constexpr std::uint8_t kRecordVersion = 3;
    static constexpr std::int32_t kEntryNone = 0;
    static constexpr std::int32_t kEntryAdmiralty = 2;
    static constexpr std::int32_t kEntryFullHarmonics = 3;

    CTideStation();
    explicit CTideStation(const SimplifiedAttRecord& record);
    explicit CTideStation(const FullHarmonicsAttRecord& record);
    CTideStation(const CTideStation&) = default;
    CTideStation& operator=(const CTideStation&) = default;

    // From a header record's payload bytes (TideRecordError when short).
    static CTideStation FromSimplifiedAttPayload(std::span<const std::uint8_t> payload);
    static CTideStation FromFullHarmonicsAttPayload(std::span<const std::uint8_t> payload);

    void serialize_to(Orv::IArchive& archive, int flags) const override;
    void serialize_from(Orv::IArchive& archive) override;

    const CAdmiraltyTideEntry& GetAdmiraltyEntry() const { return m_admiralty; }
    const CHarmonicsTideEntry& GetHarmonicsEntry() const { return m_harmonics; }
    CAdmiraltyTideEntry& GetAdmiraltyEntry() { return m_admiralty; }
    CHarmonicsTideEntry& GetHarmonicsEntry() { return m_harmonics; }

    std::uint8_t GetVersion() const { return m_version; }
    const std::string& GetName() const { return m_name; }
    std::int32_t GetNumber() const { return m_number; }
    char GetSuffix() const { return m_suffix; }
    // Number, then the suffix when it is a printable non-digit other than '-'.
    std::string GetCode() const;
    double GetReserved(int i) const { return m_reserved.at(static_cast<std::size_t>(i)); }
    double GetLatitude() const { return m_latitude; }
    double GetLongitude() const { return m_longitude; }
    double GetTimeZone() const { return m_timeZone; }
    const CORVTime& GetDate() const { return m_date; }
    const std::string& GetSecondText() const { return m_secondText; }
    const std::string& GetEmptyText() const { return m_emptyText; }
    std::int32_t GetEntryType() const { return m_entryType; }
    bool UsesFullHarmonics() const { return m_entryType == kEntryFullHarmonics; }

    void SetName(const std::string& name) { m_name = name; }
    void SetNumber(std::int32_t number) { m_number = number; }
    void SetSuffix(char suffix) { m_suffix = suffix; }
    void SetPosition(double latitude, double longitude)
    {
        m_latitude = latitude;
        m_longitude = longitude;
    }
    void SetTimeZone(double hours) { m_timeZone = hours; }
    void SetEntryType(std::int32_t type) { m_entryType = type; }

private:
    void SetCommon(const TideHeaderCommon& record, std::int32_t entryType);
    void FillEntry(CTideEntry& entry, const TideHeaderCommon& record, const std::array<double, 12>& seasonal,
                   const std::array<double, 2>& extra) const;

    std::uint8_t m_version = kRecordVersion;
    std::string m_name;
    std::int32_t m_number = 999;
    char m_suffix = '-';
    std::array<double, 3> m_reserved{};
    double m_latitude = 0.0;
    double m_longitude = 0.0;
    double m_timeZone = 0.0;
    CORVTime m_date;
    std::string m_secondText;
    std::string m_emptyText;
    std::int32_t m_entryType = kEntryNone;
    CAdmiraltyTideEntry m_admiralty;
    CHarmonicsTideEntry m_harmonics;
};

}  // namespace Orv::Tides
