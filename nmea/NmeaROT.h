#pragma once
// ROT, rate of turn: degrees per minute (negative: bow turning to port) and
// the status character (A valid, V invalid).
//
// Format writes the members whatever their bits; a status never read is
// written as an empty field.

#include <cstdint>
#include <string>

#include "nmea/NmeaBase.h"

class CNmeaROT : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaROT)
public:
    enum : std::uint32_t {
        kRate = 0x1,
        kStatus = 0x2,
    };

    CNmeaROT() = default;
    ~CNmeaROT() override = default;

    int Decode(CNmea0183& sentence) override;
    // "$<talker>ROT,rrr.r,A" with its checksum and CR LF; withSign writes a
    // '+' before positive rates.
    virtual std::string Format(const std::string& talker, bool withSign) const;

    bool GetRate(double& degreesPerMinute) const;
    bool GetStatus(char& status) const;

private:
    double m_rate = 0.0;
    char m_status = 0;
};
