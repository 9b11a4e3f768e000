#pragma once
// CBN: time of day (field 2), an integer (field 4), a value (field 5),
// latitude and longitude with their hemispheres (fields 6 to 9) and four
// values (fields 10 to 13). Fields 1 and 3 are not read; bit 0x2 is unused.
//
// No sentence id: the caller picks this class by the code.

#include <cstdint>

#include "nmea/NmeaBase.h"

class CNmeaCBN : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaCBN)
public:
    enum : std::uint32_t {
        kTime = 0x1,
        kField4 = 0x4,
        kField5 = 0x8,
        kLatitude = 0x10,
        kLongitude = 0x20,
        kField10 = 0x40,
        kField11 = 0x80,
        kField12 = 0x100,
        kField13 = 0x200,
    };

    CNmeaCBN() = default;
    ~CNmeaCBN() override = default;

    int Decode(CNmea0183& sentence) override;

    bool GetTime(std::int32_t& hours, std::int32_t& minutes, double& seconds) const;
    bool GetField4(std::int32_t& value) const;
    bool GetField5(double& value) const;
    bool GetLatitude(double& degrees) const;
    bool GetLongitude(double& degrees) const;
    bool GetField10(double& value) const;
    bool GetField11(double& value) const;
    bool GetField12(double& value) const;
    bool GetField13(double& value) const;

private:
    std::int32_t m_hours = 0;
    std::int32_t m_minutes = 0;
    double m_seconds = 0.0;
    std::int32_t m_field4 = 0;
    double m_field5 = 0.0;
    double m_latitude = 0.0;
    double m_longitude = 0.0;
    double m_field10 = 0.0;
    double m_field11 = 0.0;
    double m_field12 = 0.0;
    double m_field13 = 0.0;
};
