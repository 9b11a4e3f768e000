#pragma once
// HDT, true heading: the heading in degrees with its letter 'T'.
//
// Format writes the heading whatever its bit.

#include <cstdint>
#include <string>

#include "nmea/NmeaBase.h"

class CNmeaHDT : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaHDT)
public:
    enum : std::uint32_t {
        kHeading = 0x1,
    };

    CNmeaHDT() = default;
    ~CNmeaHDT() override = default;

    int Decode(CNmea0183& sentence) override;
    // "$<talker>HDT,hhh.h,T" with its checksum and CR LF.
    virtual std::string Format(const std::string& talker) const;

    bool GetHeading(double& degrees) const;

private:
    double m_heading = 0.0;
};
