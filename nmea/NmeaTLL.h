#pragma once
// TLL, target latitude and longitude: target number, position, target name,
// time, target status and reference target.
//
// The name is kept in 16 bytes, at most 15 characters and a terminating
// zero: a longer name is cut to its first 15 characters.

#include <cstdint>

#include "nmea/NmeaBase.h"

class CNmeaTLL : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaTLL)
public:
    enum : std::uint32_t {
        kTargetNumber = 0x1,
        kLatitude = 0x2,
        kLongitude = 0x4,
        kName = 0x8,
        kTime = 0x10,
        kStatus = 0x20,
        kReference = 0x40,
    };
    static constexpr int kNameSize = 16;

    CNmeaTLL() = default;
    ~CNmeaTLL() override = default;

    int Decode(CNmea0183& sentence) override;

    bool GetTargetNumber(std::int32_t& number) const;
    bool GetLatitude(double& degrees) const;
    bool GetLongitude(double& degrees) const;
    // Copies all 16 bytes of the name.
    bool GetName(char (&name)[kNameSize]) const;
    bool GetTime(std::int32_t& hours, std::int32_t& minutes, double& seconds) const;
    bool GetStatus(char& status) const;
    bool GetReference(char& reference) const;

private:
    std::int32_t m_targetNumber = 0;
    double m_latitude = 0.0;
    double m_longitude = 0.0;
    char m_name[kNameSize] = {};
    std::int32_t m_hours = 0;
    std::int32_t m_minutes = 0;
    double m_seconds = 0.0;
    char m_status = 0;
    char m_reference = 0;
};
