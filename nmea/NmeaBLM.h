/*
 * Holds the latest BLM sentence as typed members behind presence bits, filled by Decode and read
 * through getters.
 */
#pragma once
// BLM: time, two values and two counts.

#include <cstdint>

#include "nmea/NmeaBase.h"

class CNmeaBLM : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaBLM)
public:
    // One bit per field; the two values have separate bits although they share a getter.
    enum : std::uint32_t {
        kTime = 0x1,
        kFirstValue = 0x2,
        kSecondValue = 0x4,
        kFirstCount = 0x8,
        kSecondCount = 0x10,
    };

    CNmeaBLM() = default;
    ~CNmeaBLM() override = default;

    int Decode(CNmea0183& sentence) override;

    bool GetTime(std::int32_t& hours, std::int32_t& minutes, std::int32_t& seconds, std::int32_t& milliseconds) const;
    // Both values, only when the sentence had both.
    bool GetValues(double& first, double& second) const;
    bool GetFirstCount(std::int32_t& count) const;
    bool GetSecondCount(std::int32_t& count) const;

private:
    // Members keep their old contents when a sentence lacks the field, so read them only after
    // testing the bit.
    CNmeaTimeOfDay m_time;
    double m_firstValue = 0.0;
    double m_secondValue = 0.0;
    std::int32_t m_firstCount = 0;
    std::int32_t m_secondCount = 0;
};
