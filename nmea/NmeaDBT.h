#pragma once
// DBT, depth below transducer: the depth in feet ('f'), metres ('M') and
// fathoms ('F'), each accepted only with exactly its unit letter.

#include <cstdint>

#include "nmea/NmeaBase.h"

class CNmeaDBT : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaDBT)
public:
    enum : std::uint32_t {
        kDepthFeet = 0x1,
        kDepthMetres = 0x2,
        kDepthFathoms = 0x4,
    };

    CNmeaDBT() = default;
    ~CNmeaDBT() override = default;

    int Decode(CNmea0183& sentence) override;

    bool GetDepthFeet(double& feet) const;
    bool GetDepthMetres(double& metres) const;
    bool GetDepthFathoms(double& fathoms) const;

private:
    double m_depthFeet = 0.0;
    double m_depthMetres = 0.0;
    double m_depthFathoms = 0.0;
};
