#pragma once
// HDM, magnetic heading: the heading in degrees with its letter 'M'.

#include <cstdint>

#include "nmea/NmeaBase.h"

class CNmeaHDM : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaHDM)
public:
    enum : std::uint32_t {
        kHeading = 0x1,
    };

    CNmeaHDM() = default;
    ~CNmeaHDM() override = default;

    int Decode(CNmea0183& sentence) override;

    bool GetHeading(double& degrees) const;

private:
    double m_heading = 0.0;
};
