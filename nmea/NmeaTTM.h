#pragma once
// TTM, tracked target message: target number, distance and bearing from own
// ship, target speed and course, the closest point of approach, the speed
// and distance units, name, status, reference target, time and type of
// acquisition.
//
// Decode answers 0 unless the code before the first comma is exactly "TTM".
// The bit of field 10 (the units, 0x4000) stands apart from the field order.

#include <cstdint>
#include <string>

#include "nmea/NmeaBase.h"

class CNmeaTTM : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaTTM)
public:
    enum : std::uint32_t {
        kTargetNumber = 0x1,
        kDistance = 0x2,
        kBearing = 0x4,
        kBearingUnits = 0x8,
        kSpeed = 0x10,
        kCourse = 0x20,
        kCourseUnits = 0x40,
        kCpaDistance = 0x80,
        kCpaTime = 0x100,
        kName = 0x200,
        kStatus = 0x400,
        kReference = 0x800,
        kTime = 0x1000,
        kAcquisition = 0x2000,
        kSpeedUnits = 0x4000,
    };

    CNmeaTTM() = default;
    ~CNmeaTTM() override = default;

    int Decode(CNmea0183& sentence) override;

    bool GetTargetNumber(std::int32_t& number) const;
    bool GetDistance(double& distance) const;
    bool GetBearing(double& degrees) const;
    bool GetBearingUnits(char& units) const;
    bool GetSpeed(double& speed) const;
    bool GetCourse(double& degrees) const;
    bool GetCourseUnits(char& units) const;
    bool GetCpaDistance(double& distance) const;
    bool GetCpaTime(double& minutes) const;
    bool GetSpeedUnits(char& units) const;
    bool GetName(std::string& name) const;
    bool GetStatus(char& status) const;
    // "Lost", "Querying", "Tracking" or "Unknown".
    bool GetStatusText(std::string& text) const;
    bool GetReference(char& reference) const;
    bool GetTime(std::int32_t& hours, std::int32_t& minutes, double& seconds) const;
    bool GetAcquisition(char& acquisition) const;

private:
    std::int32_t m_targetNumber = 0;
    double m_distance = 0.0;
    double m_bearing = 0.0;
    char m_bearingUnits = 0;
    double m_speed = 0.0;
    char m_speedUnits = 0;
    double m_course = 0.0;
    char m_courseUnits = 0;
    double m_cpaDistance = 0.0;
    double m_cpaTime = 0.0;
    std::string m_name;
    char m_status = 0;
    char m_reference = 0;
    std::int32_t m_hours = 0;
    std::int32_t m_minutes = 0;
    double m_seconds = 0.0;
    char m_acquisition = 0;
};
