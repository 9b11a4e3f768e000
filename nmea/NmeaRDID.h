#pragma once
// RDID, a proprietary attitude report: pitch, roll and heading in degrees.
//
// Unlike the other sentence classes, Decode runs no checksum test and
// answers the presence bits (0 when no value was read) instead of 1; the
// values read 0 until a field sets them.

#include <cstdint>

#include "nmea/NmeaBase.h"

class CNmeaRDID : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaRDID)
public:
    enum : std::uint32_t {
        kPitch = 0x1,
        kRoll = 0x2,
        kHeading = 0x4,
    };

    CNmeaRDID() = default;
    ~CNmeaRDID() override = default;

    int Decode(CNmea0183& sentence) override;

    bool GetPitch(double& degrees) const;
    bool GetRoll(double& degrees) const;
    bool GetHeading(double& degrees) const;

private:
    double m_pitch = 0.0;
    double m_roll = 0.0;
    double m_heading = 0.0;
};
