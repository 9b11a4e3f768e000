#pragma once
// MWV, wind speed and angle: the wind angle, its reference ('R' relative to
// the bow, 'T' true), the speed in the units of the next field ('K' km/h,
// 'M' metres per second, 'N' knots) and the status (A valid).
//
// The speed getters convert from the units read; without units, or with
// another letter, they return the speed as read.

#include <cstdint>

#include "nmea/NmeaBase.h"

class CNmeaMWV : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaMWV)
public:
    enum : std::uint32_t {
        kAngle = 0x1,
        kReference = 0x2,
        kSpeed = 0x4,
        kSpeedUnits = 0x8,
        kStatus = 0x10,
    };

    CNmeaMWV() = default;
    ~CNmeaMWV() override = default;

    int Decode(CNmea0183& sentence) override;

    bool GetAngle(double& degrees) const;
    bool GetReference(char& reference) const;
    // The speed in the units of the sentence.
    bool GetSpeed(double& speed) const;
    bool GetSpeedUnits(char& units) const;
    bool GetStatus(char& status) const;
    bool GetSpeedKnots(double& knots) const;
    bool GetSpeedMetresPerSecond(double& metresPerSecond) const;
    bool GetSpeedKmh(double& kmh) const;

    // The true wind in knots and degrees. A true reference gives the angle
    // and speed as read; a relative one is turned into true wind against the
    // ship's motion. False unless the status is 'A' and the reference and
    // speed were read; the speed is written before a missing angle or an
    // unknown reference gives false.
    bool GetTrueWind(double shipSpeedKnots, double shipCourse, double shipHeading, double& windSpeedKnots,
                     double& windDirection) const;

private:
    // The units letter when it was read, else 0.
    char Units() const;

    double m_angle = 0.0;
    char m_reference = 0;
    double m_speed = 0.0;
    char m_speedUnits = 0;
    char m_status = 0;
};
