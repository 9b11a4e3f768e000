/*
 * Declares a decoder that pairs each stored value with a presence bit: Decode sets the bits, and a
 * getter reports false while the bit of its value is clear.
 */
#pragma once
// TMQ, a target's number with its position, the time and three values.

#include <cstdint>

#include "nmea/NmeaBase.h"

class CNmeaTMQ : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaTMQ)
public:
    // Distinct single bits, so presence combines in one mask: number and time alone give 0x1 + 0x8
    // = 0x9.
    enum : std::uint32_t {
        kNumber = 0x1,
        kLatitude = 0x2,
        kLongitude = 0x4,
        // One bit stands for hours, minutes and seconds together.
        kTime = 0x8,
        kValue1 = 0x10,
        kValue2 = 0x20,
        kValue3 = 0x40,
    };

    CNmeaTMQ() = default;
    ~CNmeaTMQ() override = default;

    int Decode(CNmea0183& sentence) override;

    bool GetNumber(std::int32_t& number) const;
    bool GetLatitude(double& degrees) const;
    bool GetLongitude(double& degrees) const;
    bool GetTime(std::int32_t& hours, std::int32_t& minutes, double& seconds) const;
    bool GetValue1(double& value) const;
    bool GetValue2(double& value) const;
    bool GetValue3(double& value) const;

private:
    // Zero is just the starting value; the bit tells a real 0 from a missing field.
    std::int32_t m_number = 0;
    double m_latitude = 0.0;
    double m_longitude = 0.0;
    std::int32_t m_hours = 0;
    std::int32_t m_minutes = 0;
    double m_seconds = 0.0;
    double m_value1 = 0.0;
    double m_value2 = 0.0;
    double m_value3 = 0.0;
};
