#pragma once
// SVI: two texts, nine values and a count.

#include <cstdint>
#include <string>

#include "nmea/NmeaBase.h"

class CNmeaSVI : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaSVI)
public:
    static constexpr int kValueCount = 9;

    enum : std::uint32_t {
        kFirstText = 0x1,
        kSecondText = 0x2,
        kFirstValue = 0x4,  // values 1 to 9: 0x4 to 0x400
        kCount = 0x800,
    };

    CNmeaSVI() = default;
    ~CNmeaSVI() override = default;

    int Decode(CNmea0183& sentence) override;

    bool GetFirstText(std::string& text) const;
    bool GetSecondText(std::string& text) const;
    // Value n, 1 to 9 (fields 3 to 11); false for any other n.
    bool GetValue(int n, double& value) const;
    bool GetCount(std::int32_t& count) const;

private:
    std::string m_firstText;
    std::string m_secondText;
    double m_values[kValueCount] = {};
    std::int32_t m_count = 0;
};
