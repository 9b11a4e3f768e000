#pragma once
// VBW, water and ground speed: longitudinal and transverse speed through the
// water and over the ground, in knots, each pair with its status character.
// The stern speeds after them are not read.

#include <cstdint>

#include "nmea/NmeaBase.h"

class CNmeaVBW : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaVBW)
public:
    enum : std::uint32_t {
        kWaterSpeedLongitudinal = 0x1,
        kWaterSpeedTransverse = 0x2,
        kWaterSpeedStatus = 0x4,
        kGroundSpeedLongitudinal = 0x8,
        kGroundSpeedTransverse = 0x10,
        kGroundSpeedStatus = 0x20,
    };

    CNmeaVBW() = default;
    ~CNmeaVBW() override = default;

    int Decode(CNmea0183& sentence) override;

    bool GetWaterSpeedLongitudinal(double& knots) const;
    bool GetWaterSpeedTransverse(double& knots) const;
    bool GetWaterSpeedStatus(char& status) const;
    bool GetGroundSpeedLongitudinal(double& knots) const;
    bool GetGroundSpeedTransverse(double& knots) const;
    bool GetGroundSpeedStatus(char& status) const;

private:
    double m_waterSpeedLongitudinal = 0.0;
    double m_waterSpeedTransverse = 0.0;
    char m_waterSpeedStatus = 0;
    double m_groundSpeedLongitudinal = 0.0;
    double m_groundSpeedTransverse = 0.0;
    char m_groundSpeedStatus = 0;
};
