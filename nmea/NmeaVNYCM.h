#pragma once
// VN YCM: three attitude values (the first from a field of more than five
// characters), then, after nine fields not read, a fourth value.

#include <cstdint>

#include "nmea/NmeaBase.h"

class CNmeaVNYCM : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaVNYCM)
public:
    enum : std::uint32_t {
        kFirstValue = 0x1,
        kSecondValue = 0x2,
        kThirdValue = 0x4,
        kFourthValue = 0x8,  // field 13
    };

    CNmeaVNYCM() = default;
    ~CNmeaVNYCM() override = default;

    int Decode(CNmea0183& sentence) override;

    bool GetFirstValue(double& value) const;
    bool GetSecondValue(double& value) const;
    bool GetThirdValue(double& value) const;
    bool GetFourthValue(double& value) const;

private:
    double m_firstValue = 0.0;
    double m_secondValue = 0.0;
    double m_thirdValue = 0.0;
    double m_fourthValue = 0.0;
};
