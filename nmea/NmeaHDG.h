#pragma once
// HDG, heading, deviation and variation: the magnetic sensor heading, the
// deviation and the variation, each of the two with a direction letter that
// makes it negative when it is 'W' or 'w' (any other letter: positive).

#include <cstdint>

#include "nmea/NmeaBase.h"

class CNmeaHDG : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaHDG)
public:
    enum : std::uint32_t {
        kHeading = 0x1,
        kDeviation = 0x2,
        kVariation = 0x4,
    };

    CNmeaHDG() = default;
    ~CNmeaHDG() override = default;

    int Decode(CNmea0183& sentence) override;

    bool GetHeading(double& degrees) const;
    bool GetDeviation(double& degrees) const;
    bool GetVariation(double& degrees) const;
    // The sensor heading plus the deviation, when the sentence had one.
    bool GetMagneticHeading(double& degrees) const;
    // The magnetic heading plus the variation, when the sentence had one.
    bool GetTrueHeading(double& degrees) const;

private:
    double m_heading = 0.0;
    double m_deviation = 0.0;
    double m_variation = 0.0;
};
