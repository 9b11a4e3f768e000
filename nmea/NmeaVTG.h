#pragma once
// VTG, course and speed over ground: the course in degrees true ('T') and
// magnetic ('M'), the speed in knots ('N') and km/h ('K'), then the mode
// character (field 9).

#include <cstdint>

#include "nmea/NmeaBase.h"

class CNmeaVTG : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaVTG)
public:
    enum : std::uint32_t {
        kCourseTrue = 0x1,
        kCourseMagnetic = 0x2,
        kSpeedKnots = 0x4,
        kSpeedKmh = 0x8,
        kMode = 0x10,
    };

    CNmeaVTG() = default;
    ~CNmeaVTG() override = default;

    int Decode(CNmea0183& sentence) override;

    bool GetCourseTrue(double& degrees) const;
    bool GetCourseMagnetic(double& degrees) const;
    bool GetSpeedKnots(double& knots) const;
    bool GetSpeedKmh(double& kmh) const;
    bool GetMode(char& mode) const;

private:
    double m_courseTrue = 0.0;
    double m_courseMagnetic = 0.0;
    double m_speedKnots = 0.0;
    double m_speedKmh = 0.0;
    char m_mode = 0;
};
