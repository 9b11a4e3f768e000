#pragma once
// GNS, GNSS fix data: time, latitude, longitude, a mode indicator with one
// character per satellite system, satellites, HDOP, altitude and geoid
// separation (no unit fields), age of the differential data, the differential
// station and the navigational status.
//
// The mode indicator fills slots 0 to 2 from its first three characters;
// slots beyond the characters of a sentence are set to 0 ('N', no fix), so
// that GetCombinedMode, which reads all three, never picks up a mode of an
// earlier sentence.

#include <cstdint>

#include "nmea/NmeaBase.h"

class CNmeaGNS : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaGNS)
public:
    enum : std::uint32_t {
        kTime = 0x1,
        kLatitude = 0x2,
        kLongitude = 0x4,
        kMode = 0x8,
        kSatellites = 0x10,
        kHdop = 0x20,
        kAltitude = 0x40,
        kGeoidSeparation = 0x80,
        kDifferentialAge = 0x100,
        kStationId = 0x200,
        kNavStatus = 0x400,
    };
    static constexpr int kModeSlots = 3;

    CNmeaGNS() = default;
    ~CNmeaGNS() override = default;

    int Decode(CNmea0183& sentence) override;

    bool GetTime(std::int32_t& hours, std::int32_t& minutes, double& seconds) const;
    bool GetLatitude(double& degrees) const;
    bool GetLongitude(double& degrees) const;
    // The quality of one satellite system's mode character; false for a slot
    // other than 0, 1 or 2.
    bool GetMode(int slot, std::int32_t& quality) const;
    // The best quality of the three slots by CNmea0183::CompareModes; false,
    // with quality -1, when none of them is valid.
    bool GetCombinedMode(std::int32_t& quality) const;
    bool GetSatellites(std::int32_t& satellites) const;
    bool GetHdop(double& hdop) const;
    bool GetAltitude(double& metres) const;
    bool GetGeoidSeparation(double& metres) const;
    bool GetDifferentialAge(double& age) const;
    bool GetStationId(std::int32_t& station) const;
    // 0 'S' safe, 1 'C' caution, 2 'U' unsafe, 3 any other character.
    bool GetNavStatus(std::int32_t& status) const;

private:
    std::int32_t m_hours = 0;
    std::int32_t m_minutes = 0;
    double m_seconds = 0.0;
    double m_latitude = 0.0;
    double m_longitude = 0.0;
    std::int32_t m_modes[kModeSlots] = {0, 0, 0};
    std::int32_t m_satellites = 0;
    double m_hdop = 0.0;
    double m_altitude = 0.0;
    double m_geoidSeparation = 0.0;
    double m_differentialAge = 0.0;
    std::int32_t m_stationId = 0;
    std::int32_t m_navStatus = 0;
};
