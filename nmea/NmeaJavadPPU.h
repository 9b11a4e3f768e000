#pragma once
// Javad PPU, a position, quality and status report of 26 fields: a number,
// the time and the position written with ';' between degrees, minutes and
// seconds, values, mode letters, satellite counts, a status that is either a
// two-letter code (a field shorter than three characters) or a pair
// "first:second", and two angles sent in milliradians and kept in degrees.
// The second angle counts as present only when it is not 0.

#include <cstdint>
#include <string>

#include "nmea/NmeaBase.h"

class CNmeaJavadPPU : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaJavadPPU)
public:
    static constexpr int kSixValues = 6;

    enum : std::uint32_t {
        kNumber = 0x1,
        kTime = 0x2,
        kLatitude = 0x4,
        kLongitude = 0x8,
        kValue7 = 0x10,
        kValue8 = 0x20,
        kMode = 0x40,
        kFirstSatellites = 0x80,
        kSecondSatellites = 0x100,
        kValue12 = 0x200,  // fields 12 to 17: 0x200 to 0x4000
        kSecondMode = 0x8000,
        kValue19 = 0x10000,
        kStatusPair = 0x20000,
        kInt21 = 0x40000,
        kLetter22 = 0x80000,
        kInt23 = 1u << 20,
        kInt24 = 1u << 21,
        kFirstAngle = 1u << 22,
        kSecondAngle = 1u << 23,
    };

    CNmeaJavadPPU() = default;
    ~CNmeaJavadPPU() override = default;

    int Decode(CNmea0183& sentence) override;

    bool GetNumber(std::int32_t& number) const;
    bool IsSameTime(std::int32_t hours, std::int32_t minutes, double seconds) const;
    bool GetTime(std::int32_t& hours, std::int32_t& minutes, double& seconds) const;
    bool GetTime(std::int32_t& hours, std::int32_t& minutes, std::int32_t& seconds, std::int32_t& milliseconds) const;
    bool GetLatitude(double& degrees) const;
    bool GetLongitude(double& degrees) const;
    bool GetValue7(double& value) const;
    bool GetValue8(double& value) const;
    bool GetModeLetter(char& mode) const;
    bool GetModeCode(std::int32_t& code) const;
    bool GetFirstSatellites(std::int32_t& count) const;
    bool GetSecondSatellites(std::int32_t& count) const;
    // The sum of the two counts that were sent (one is enough).
    bool GetTotalSatellites(std::int32_t& count) const;
    // Value n of fields 12 to 17 (n = 12 .. 17).
    bool GetValue(int field, double& value) const;
    bool GetSecondModeLetter(char& mode) const;
    bool GetSecondModeCode(std::int32_t& code) const;
    bool GetValue19(double& value) const;
    // The two-letter code of field 20 (empty when none was read); it has no
    // bit of its own.
    const std::string& GetTwoLetterCode() const { return m_twoLetterCode; }
    // "DM" 2, "NM" 1, anything else 0; answered when bit 0x8000 is set.
    bool GetTwoLetterCodeNumber(std::int32_t& number) const;
    bool GetStatusPair(std::int32_t& first, std::int32_t& second) const;
    // Kind 1 the first, kind 2 the second, kind 0 the combined status: 9 when
    // either is 9, else the first unless it is 4, else the second. Other
    // kinds false.
    bool GetStatus(int kind, std::int32_t& status) const;
    // The combined status whatever the bits; true only when both are 4.
    bool GetCombinedStatus(std::int32_t& status) const;
    bool GetInt21(std::int32_t& value) const;
    bool GetLetter22(char& letter) const;
    // 'D' or 'G' 2, 'R' or 'U' 1, anything else 0.
    bool GetLetter22Code(std::int32_t& code) const;
    bool GetInt23(std::int32_t& value) const;
    bool GetInt24(std::int32_t& value) const;
    // Degrees.
    bool GetFirstAngle(double& degrees) const;
    bool GetSecondAngle(double& degrees) const;

    // 9 when either is 9, else first unless it is 4, else second.
    static std::int32_t CombineStatus(std::int32_t first, std::int32_t second);

private:
    std::int32_t m_number = 0;
    CNmeaTimeOfDay m_time;
    double m_latitude = 0.0;
    double m_longitude = 0.0;
    double m_value7 = 0.0;
    double m_value8 = 0.0;
    char m_mode = 0;
    std::int32_t m_firstSatellites = 0;
    std::int32_t m_secondSatellites = 0;
    double m_values[kSixValues] = {};
    char m_secondMode = 0;
    double m_value19 = 0.0;
    std::string m_twoLetterCode;
    std::int32_t m_statusFirst = 0;
    std::int32_t m_statusSecond = 0;
    std::int32_t m_int21 = 0;
    char m_letter22 = 0;
    std::int32_t m_int23 = 0;
    std::int32_t m_int24 = 0;
    double m_firstAngle = 0.0;
    double m_secondAngle = 0.0;
};
