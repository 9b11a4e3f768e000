#pragma once
// XDR, transducer measurement: type, value, unit and transducer name of the
// first measurement of the sentence (later quadruples are not read). An empty
// unit field reads as the unit 0, with its bit set.
//
// Format writes the members whatever their bits; a zero type or unit is
// written as an empty field, which decodes back to the same unit 0.

#include <cstdint>
#include <string>

#include "nmea/NmeaBase.h"

class CNmeaXDR : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaXDR)
public:
    enum : std::uint32_t {
        kType = 0x1,
        kValue = 0x2,
        kUnit = 0x4,
        kName = 0x8,
    };

    CNmeaXDR() = default;
    ~CNmeaXDR() override = default;

    int Decode(CNmea0183& sentence) override;
    // "$<talker>XDR,t,v.vv,u,name" with its checksum and CR LF.
    virtual std::string Format(const std::string& talker) const;

    bool GetType(char& type) const;
    bool GetValue(double& value) const;
    bool GetUnit(char& unit) const;
    bool GetName(std::string& name) const;

private:
    char m_type = 0;
    double m_value = 0.0;
    char m_unit = 0;
    std::string m_name;
};
