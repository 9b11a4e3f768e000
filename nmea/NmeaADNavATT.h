#pragma once
// ADNav ATT, attitude: the time written "hh;mm;ss.sss" in field 2, three
// attitude values and two accuracies.

#include <cstdint>

#include "nmea/NmeaBase.h"

class CNmeaADNavATT : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaADNavATT)
public:
    enum : std::uint32_t {
        kTime = 0x1,
        kFirstValue = 0x2,
        kSecondValue = 0x4,
        kThirdValue = 0x8,
        kFirstAccuracy = 0x10,   // field 6
        kSecondAccuracy = 0x20,  // field 7
    };

    CNmeaADNavATT() = default;
    ~CNmeaADNavATT() override = default;

    int Decode(CNmea0183& sentence) override;

    bool IsSameTime(std::int32_t hours, std::int32_t minutes, double seconds) const;
    bool GetTime(std::int32_t& hours, std::int32_t& minutes, double& seconds) const;
    bool GetTime(std::int32_t& hours, std::int32_t& minutes, std::int32_t& seconds, std::int32_t& milliseconds) const;
    bool GetFirstValue(double& value) const;
    bool GetSecondValue(double& value) const;
    bool GetThirdValue(double& value) const;
    // Needs both accuracies. Kind 0: the larger; 1: field 7's; 2: field 6's;
    // any other kind false.
    bool GetAccuracy(int kind, double& accuracy) const;

private:
    CNmeaTimeOfDay m_time;
    double m_firstValue = 0.0;
    double m_secondValue = 0.0;
    double m_thirdValue = 0.0;
    double m_firstAccuracy = 0.0;
    double m_secondAccuracy = 0.0;
};
