#pragma once
// Javad ATT, attitude: field 2 is the status, which must be "V" when it is
// sent (any other text rejects the sentence with no bit set); then the time,
// two attitude values and a mode letter.

#include <cstdint>

#include "nmea/NmeaBase.h"

class CNmeaJavadATT : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaJavadATT)
public:
    enum : std::uint32_t {
        kTime = 0x1,
        kFirstValue = 0x2,
        kSecondValue = 0x4,
        kMode = 0x8,
    };

    CNmeaJavadATT() = default;
    ~CNmeaJavadATT() override = default;

    int Decode(CNmea0183& sentence) override;

    // The time bit is set and the time equals the given one exactly.
    bool IsSameTime(std::int32_t hours, std::int32_t minutes, double seconds) const;
    bool GetTime(std::int32_t& hours, std::int32_t& minutes, double& seconds) const;
    bool GetTime(std::int32_t& hours, std::int32_t& minutes, std::int32_t& seconds, std::int32_t& milliseconds) const;
    bool GetFirstValue(double& value) const;
    bool GetSecondValue(double& value) const;
    bool GetModeLetter(char& mode) const;
    // The mode letter as a quality (CNmea0183::ModeFromChar).
    bool GetModeCode(std::int32_t& code) const;

private:
    CNmeaTimeOfDay m_time;
    double m_firstValue = 0.0;
    double m_secondValue = 0.0;
    char m_mode = 0;
};
