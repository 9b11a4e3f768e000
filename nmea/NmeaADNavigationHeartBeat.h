#pragma once
// Two heartbeat sentences: "$ADQ1,<value>,..." and "...,ADQ2,HB,<x>,<value>,...".
// A value over 100 is refused (0, no bit). Either sentence answers 1 only
// when a field with text follows the value: a value that ends the sentence
// is stored with its bit, but the sentence answers 0.

#include <cstdint>

#include "nmea/NmeaBase.h"

class CNmeaADNavigationADQ1HeartBeat : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaADNavigationADQ1HeartBeat)
public:
    enum : std::uint32_t { kValue = 0x1 };

    CNmeaADNavigationADQ1HeartBeat() = default;
    ~CNmeaADNavigationADQ1HeartBeat() override = default;

    // Field 1 is the value.
    int Decode(CNmea0183& sentence) override;

    bool GetValue(std::int32_t& value) const;

private:
    std::int32_t m_value = 0;
};

class CNmeaADNavigationHeartBeat : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaADNavigationHeartBeat)
public:
    enum : std::uint32_t { kValue = 0x2 };

    CNmeaADNavigationHeartBeat() = default;
    ~CNmeaADNavigationHeartBeat() override = default;

    // Fields 1 and 2 are exactly "ADQ2" and "HB", field 4 is the value.
    int Decode(CNmea0183& sentence) override;

    bool GetValue(std::int32_t& value) const;

private:
    std::int32_t m_value = 0;
};
