#pragma once
// LLQ, position in a local grid with its quality: time, date, easting and
// northing (each followed by its unit, not read), GPS quality, satellites,
// position quality and height.
//
// LLQ runs no checksum test: Decode parses whatever the tokenizer holds.
// A northing is taken only from a field of more than five characters.
//
// The date field's three two-digit numbers are stored so that GetDate, the
// same accessor as GGK's, answers the third number, then the first, then the
// second: for a date sent as month, day and two-digit year that is year,
// month and day. No century is added.

#include <cstdint>

#include "nmea/NmeaBase.h"

class CNmeaLLQ : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaLLQ)
public:
    enum : std::uint32_t {
        kTime = 0x1,
        kDate = 0x2,
        kEasting = 0x4,
        kNorthing = 0x8,
        kGpsQuality = 0x10,
        kSatellites = 0x20,
        kPositionQuality = 0x40,
        kHeight = 0x80,
    };

    CNmeaLLQ() = default;
    ~CNmeaLLQ() override = default;

    int Decode(CNmea0183& sentence) override;

    bool GetTime(std::int32_t& hours, std::int32_t& minutes, std::int32_t& seconds, std::int32_t& milliseconds) const;
    // The third, the first and the second number of the date field.
    bool GetDate(std::int32_t& third, std::int32_t& first, std::int32_t& second) const;
    bool GetEasting(double& easting) const;
    bool GetNorthing(double& northing) const;
    bool GetGpsQuality(std::int32_t& quality) const;
    bool GetSatellites(std::int32_t& satellites) const;
    bool GetPositionQuality(float& quality) const;
    bool GetHeight(double& height) const;

private:
    CNmeaTimeOfDay m_time;
    // Laid out as GGK's date (answered second, first, third), holding the
    // field's first, third and second number.
    std::int32_t m_date1 = 0;
    std::int32_t m_date2 = 0;
    std::int32_t m_date3 = 0;
    double m_easting = 0.0;
    double m_northing = 0.0;
    std::int32_t m_gpsQuality = 0;
    std::int32_t m_satellites = 0;
    double m_positionQuality = 0.0;
    double m_height = 0.0;
};
