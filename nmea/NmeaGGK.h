#pragma once
// GGK, time, date, position, quality and ellipsoidal height of a survey
// receiver, sent as "$PTNL,GGK,..." or with a two-letter talker
// ("$GPGGK,..."). The date is sent as month, day and two-digit year; a year
// of 80 or less is 2000 + year, above 80 it is 1900 + year. The height field
// is "EHT" and the value, followed by its unit, which must be 'M'.
//
// For the PT prefix the field search starts at character 6, so that the
// sub-identifier after the five-character head is passed over and field 1 is
// the time again. The tokenizer reports that head as the PT talker (43) or,
// for "$PTNL," itself, as a proprietary one (39); both are passed over.

#include <cstdint>

#include "nmea/NmeaBase.h"

class CNmeaGGK : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaGGK)
public:
    enum : std::uint32_t {
        kTime = 0x1,
        kDate = 0x2,
        kLatitude = 0x4,
        kLongitude = 0x8,
        kQuality = 0x10,
        kSatellites = 0x20,
        kDop = 0x40,
        kHeight = 0x80,
    };

    CNmeaGGK() = default;
    ~CNmeaGGK() override = default;

    int Decode(CNmea0183& sentence) override;

    bool GetTime(std::int32_t& hours, std::int32_t& minutes, double& seconds) const;
    // The second pair, the first pair and the four-digit year: for a date
    // sent as month, day, year this is day, month, year.
    bool GetDate(std::int32_t& day, std::int32_t& month, std::int32_t& year) const;
    bool GetLatitude(double& degrees) const;
    bool GetLongitude(double& degrees) const;
    bool GetQuality(std::int32_t& quality) const;
    bool GetSatellites(std::int32_t& satellites) const;
    bool GetDop(double& dop) const;
    bool GetHeight(double& metres) const;

    // Where the field search starts: 6 for the PT prefix, else 0.
    static int FieldSearchStart(const CNmea0183& sentence);

private:
    CNmeaTimeOfDay m_time;
    std::int32_t m_firstPair = 0;
    std::int32_t m_secondPair = 0;
    std::int32_t m_year = 0;
    double m_latitude = 0.0;
    double m_longitude = 0.0;
    std::int32_t m_quality = 0;
    std::int32_t m_satellites = 0;
    double m_dop = 0.0;
    double m_height = 0.0;
};
