#pragma once
// ZDA, time and date: time, day, month, year (four digits, as written), local
// zone hours and minutes. The bits do not follow the field order: year 0x2,
// month 0x4, day 0x8.

#include <cstdint>

#include "nmea/NmeaBase.h"

class CNmeaZDA : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaZDA)
public:
    enum : std::uint32_t {
        kTime = 0x1,
        kYear = 0x2,
        kMonth = 0x4,
        kDay = 0x8,
        kZoneHours = 0x10,
        kZoneMinutes = 0x20,
    };

    CNmeaZDA() = default;
    ~CNmeaZDA() override = default;

    int Decode(CNmea0183& sentence) override;

    bool GetTime(std::int32_t& hours, std::int32_t& minutes, double& seconds) const;
    bool GetDay(std::int32_t& day) const;
    bool GetMonth(std::int32_t& month) const;
    bool GetYear(std::int32_t& year) const;
    bool GetZoneHours(std::int32_t& hours) const;
    bool GetZoneMinutes(std::int32_t& minutes) const;

private:
    std::int32_t m_year = 0;
    std::int32_t m_month = 0;
    std::int32_t m_day = 0;
    std::int32_t m_hours = 0;
    std::int32_t m_minutes = 0;
    double m_seconds = 0.0;
    std::int32_t m_zoneHours = 0;
    std::int32_t m_zoneMinutes = 0;
};
