#pragma once
// VHW, water speed and heading: the heading in degrees true ('T') and
// magnetic ('M'), the speed through the water in knots ('N') and km/h ('K').

#include <cstdint>

#include "nmea/NmeaBase.h"

class CNmeaVHW : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaVHW)
public:
    enum : std::uint32_t {
        kHeadingTrue = 0x1,
        kHeadingMagnetic = 0x2,
        kSpeedKnots = 0x4,
        kSpeedKmh = 0x8,
    };

    CNmeaVHW() = default;
    ~CNmeaVHW() override = default;

    int Decode(CNmea0183& sentence) override;

    bool GetHeadingTrue(double& degrees) const;
    bool GetHeadingMagnetic(double& degrees) const;
    bool GetSpeedKnots(double& knots) const;
    bool GetSpeedKmh(double& kmh) const;

private:
    double m_headingTrue = 0.0;
    double m_headingMagnetic = 0.0;
    double m_speedKnots = 0.0;
    double m_speedKmh = 0.0;
};
