#pragma once
// RMC, recommended minimum data: time, status, latitude, longitude, speed
// over ground (knots), course over ground, date, magnetic variation and mode.
// A two-digit year of 80 or less is 2000 + year, above 80 it is 1900 + year.
//
// Format writes the sentence from the members, whatever their bits, with the
// magnetic variation and the mode left empty.

#include <cstdint>
#include <string>

#include "nmea/NmeaBase.h"

class CNmeaRMC : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaRMC)
public:
    enum : std::uint32_t {
        kTime = 0x1,
        kStatus = 0x2,
        kLatitude = 0x4,
        kLongitude = 0x8,
        kSpeed = 0x10,
        kCourse = 0x20,
        kDate = 0x40,
        kMagneticVariation = 0x80,
        kMode = 0x100,
    };

    CNmeaRMC() = default;
    ~CNmeaRMC() override = default;

    int Decode(CNmea0183& sentence) override;
    // "$<talker>RMC,..." with its checksum and CR LF.
    virtual std::string Format(const std::string& talker) const;

    bool GetTime(std::int32_t& hours, std::int32_t& minutes, double& seconds) const;
    bool GetStatus(char& status) const;
    bool GetLatitude(double& degrees) const;
    bool GetLongitude(double& degrees) const;
    bool GetSpeed(double& knots) const;
    bool GetCourse(double& degrees) const;
    bool GetDate(std::int32_t& day, std::int32_t& month, std::int32_t& year) const;
    // Degrees, negative for a westerly variation.
    bool GetMagneticVariation(double& degrees) const;
    bool GetMode(char& mode) const;

private:
    std::int32_t m_hours = 0;
    std::int32_t m_minutes = 0;
    double m_seconds = 0.0;
    char m_status = 'V';  // a never-decoded sentence is written as void
    double m_latitude = 0.0;
    double m_longitude = 0.0;
    double m_speed = 0.0;
    double m_course = 0.0;
    std::int32_t m_day = 0;
    std::int32_t m_month = 0;
    std::int32_t m_year = 0;
    double m_magneticVariation = 0.0;
    char m_mode = 0;
};
