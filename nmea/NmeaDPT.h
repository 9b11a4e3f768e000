#pragma once
// DPT, depth: the depth relative to the transducer and the transducer's
// offset, in metres, and the maximum range scale.

#include <cstdint>

#include "nmea/NmeaBase.h"

class CNmeaDPT : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaDPT)
public:
    enum : std::uint32_t {
        kDepth = 0x1,
        kOffset = 0x2,
        kMaxRange = 0x4,
    };

    CNmeaDPT() = default;
    ~CNmeaDPT() override = default;

    int Decode(CNmea0183& sentence) override;

    bool GetDepth(double& metres) const;
    bool GetOffset(double& metres) const;
    bool GetMaxRange(double& range) const;

private:
    double m_depth = 0.0;
    double m_offset = 0.0;
    double m_maxRange = 0.0;
};
