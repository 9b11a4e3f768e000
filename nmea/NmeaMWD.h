#pragma once
// MWD, wind direction and speed: the direction in degrees true ('T') and
// magnetic ('M'), the speed in knots ('N') and in metres per second ('M').

#include <cstdint>

#include "nmea/NmeaBase.h"

class CNmeaMWD : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaMWD)
public:
    enum : std::uint32_t {
        kDirectionTrue = 0x1,
        kDirectionMagnetic = 0x2,
        kSpeedKnots = 0x4,
        kSpeedMetresPerSecond = 0x8,
    };

    CNmeaMWD() = default;
    ~CNmeaMWD() override = default;

    int Decode(CNmea0183& sentence) override;

    bool GetDirectionTrue(double& degrees) const;
    bool GetDirectionMagnetic(double& degrees) const;
    bool GetSpeedKnots(double& knots) const;
    bool GetSpeedMetresPerSecond(double& metresPerSecond) const;

private:
    double m_directionTrue = 0.0;
    double m_directionMagnetic = 0.0;
    double m_speedKnots = 0.0;
    double m_speedMetresPerSecond = 0.0;
};
