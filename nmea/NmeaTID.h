#pragma once
// TID, a tide gauge's report: station number, date, time, water level
// (metres, 'M'), status, supply voltage (volts, 'V') and air pressure (hPa,
// the unit written "hPA").
//
// The station, date and time fields are read only at their exact widths (3,
// 8 as ddmmyyyy, 6 as hhmmss); a field of another width is skipped.

#include <cstdint>

#include "nmea/NmeaBase.h"

class CNmeaTID : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaTID)
public:
    enum : std::uint32_t {
        kStationNumber = 0x1,
        kDate = 0x2,
        kTime = 0x4,
        kWaterLevel = 0x8,
        kStatus = 0x10,
        kSupplyVoltage = 0x20,
        kAirPressure = 0x40,
    };

    CNmeaTID() = default;
    ~CNmeaTID() override = default;

    int Decode(CNmea0183& sentence) override;

    bool GetStationNumber(std::int32_t& station) const;
    bool GetDate(std::int32_t& year, std::int32_t& month, std::int32_t& day) const;
    bool GetTime(std::int32_t& hour, std::int32_t& minute, std::int32_t& second) const;
    bool GetWaterLevel(double& metres) const;
    bool GetStatus(std::int32_t& status) const;
    bool GetSupplyVoltage(double& volts) const;
    bool GetAirPressure(double& hectopascals) const;

private:
    std::int32_t m_stationNumber = 0;
    std::int32_t m_year = 0;
    std::int32_t m_month = 0;
    std::int32_t m_day = 0;
    std::int32_t m_hour = 0;
    std::int32_t m_minute = 0;
    std::int32_t m_second = 0;
    double m_waterLevel = 0.0;
    std::int32_t m_status = 0;
    double m_supplyVoltage = 0.0;
    double m_airPressure = 0.0;
};
