#pragma once
// GGA, fix data: time, latitude, longitude, quality, satellites, HDOP,
// altitude and geoid separation (each with its unit 'M'), age of the
// differential data and the differential station.

#include <cstdint>

#include "nmea/NmeaBase.h"

class CNmeaGGA : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaGGA)
public:
    enum : std::uint32_t {
        kTime = 0x1,
        kLatitude = 0x2,
        kLongitude = 0x4,
        kQuality = 0x8,
        kSatellites = 0x10,
        kHdop = 0x20,
        kAltitude = 0x40,
        kGeoidSeparation = 0x80,
        kDifferentialAge = 0x100,
        kStationId = 0x200,
    };

    CNmeaGGA() = default;
    ~CNmeaGGA() override = default;

    int Decode(CNmea0183& sentence) override;

    bool GetTime(std::int32_t& hours, std::int32_t& minutes, double& seconds) const;
    bool GetLatitude(double& degrees) const;
    bool GetLongitude(double& degrees) const;
    bool GetQuality(std::int32_t& quality) const;
    bool GetSatellites(std::int32_t& satellites) const;
    bool GetHdop(double& hdop) const;
    bool GetAltitude(double& metres) const;
    bool GetGeoidSeparation(double& metres) const;
    bool GetDifferentialAge(double& age) const;
    bool GetStationId(std::int32_t& station) const;
    // The altitude, plus the geoid separation when the sentence had one.
    bool GetEllipsoidHeight(double& metres) const;

private:
    std::int32_t m_hours = 0;
    std::int32_t m_minutes = 0;
    double m_seconds = 0.0;
    double m_latitude = 0.0;
    double m_longitude = 0.0;
    std::int32_t m_quality = 0;
    std::int32_t m_satellites = 0;
    double m_hdop = 0.0;
    double m_altitude = 0.0;
    double m_geoidSeparation = 0.0;
    double m_differentialAge = 0.0;
    std::int32_t m_stationId = 0;
};
