/*
 * Holds the latest decoded position sentence, with a bit per item telling which members it filled.
 */
#pragma once
// GLL, geographic position: latitude, longitude, time, status (A valid,
// V invalid) and mode character.

#include <cstdint>

#include "nmea/NmeaBase.h"

class CNmeaGLL : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaGLL)
public:
    // Each item needs its own single bit, since presence is recorded per item.
    enum : std::uint32_t {
        kLatitude = 0x1,
        kLongitude = 0x2,
        kTime = 0x4,
        kStatus = 0x8,
        kMode = 0x10,
    };

    CNmeaGLL() = default;
    ~CNmeaGLL() override = default;

    int Decode(CNmea0183& sentence) override;

    bool GetLatitude(double& degrees) const;
    bool GetLongitude(double& degrees) const;
    bool GetTime(std::int32_t& hours, std::int32_t& minutes, double& seconds) const;
    bool GetStatus(char& status) const;
    bool GetMode(char& mode) const;

private:
    // ClearFlags comes before decoding but these are not reset there, so a value counts only while
    // its bit is set.
    double m_latitude = 0.0;
    double m_longitude = 0.0;
    std::int32_t m_hours = 0;
    std::int32_t m_minutes = 0;
    double m_seconds = 0.0;
    char m_status = 0;
    char m_mode = 0;
};
