/*
 * Turns a checksummed sentence into members with a presence bit per item, and writes the members
 * back out as a sentence. Decode walks the fields strictly in order, so each read depends on the
 * cursor steps before it. The getters go through the bits, while Format uses the members directly.
 */
#include "nmea/NmeaRMC.h"

#include "foundation/text/StringUtils.h"
#include "nmea/NmeaScan.h"

ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaRMC, CNmeaBase)

namespace Scan = Orv::Nmea::Scan;

int CNmeaRMC::Decode(CNmea0183& sentence) {
    // Clearing comes before the checksum test: a rejected sentence leaves no bit set, though the
    // old values stay in the members and Format would still write them.
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    f.First();
    if (f.ReadTime(m_hours, m_minutes, m_seconds)) SetField(kTime);
    f.Next();
    if (f.ReadChar(m_status)) SetField(kStatus);
    f.Next();
    if (f.ReadLatitude(m_latitude)) SetField(kLatitude);
    // Skip, not Next, follows the reads that take a value together with the letter in the field
    // after it.
    f.Skip();
    if (f.ReadLongitude(m_longitude)) SetField(kLongitude);
    f.Skip();
    if (f.ReadDouble(m_speed)) SetField(kSpeed);
    f.Next();
    if (f.ReadDouble(m_course)) SetField(kCourse);
    f.Next();
    if (f.Length() >= 6) {
        const char* p = f.FieldBegin();
        const char* end = f.TextEnd();
        std::int32_t day = 0, month = 0, year = 0;
        // Each read takes two digits and moves p on, so "150625" gives 15, 6 and 25. The locals
        // keep a date that fails halfway from mixing with the stored one.
        if (Scan::Int(p, end, day, 2) && Scan::Int(p, end, month, 2) && Scan::Int(p, end, year, 2)) {
            m_day = day;
            m_month = month;
            // 94 becomes 1994 and 25 becomes 2025.
            m_year = year <= 80 ? 2000 + year : 1900 + year;
            SetField(kDate);
        }
    }
    f.Next();
    double variation = 0.0;
    char direction = 0;
    if (f.ReadValueWithUnit(variation, direction)) {
        // "3.1,W" is stored as -3.1; with a letter other than W the sign is kept as read.
        m_magneticVariation = (direction == 'W' || direction == 'w') ? -variation : variation;
        SetField(kMagneticVariation);
    }
    f.Skip();
    if (f.ReadChar(m_mode)) SetField(kMode);
    return 1;
}

std::string CNmeaRMC::Format(const std::string& talker) const {
    const std::string latitude = CNmea0183::FormatLatitude(m_latitude);
    const std::string longitude = CNmea0183::FormatLongitude(m_longitude);
    // Zero padding keeps the fixed widths Decode relies on: 5 June 2025 is written "050625", and
    // 7.5 seconds as "07.50".
    std::string text = Orv::printf_to_string("$%sRMC,%02d%02d%05.2f,%c,%s,%s,%.2f,%.2f,%02d%02d%02d,,", talker.c_str(),
                                             m_hours, m_minutes, m_seconds, m_status, latitude.c_str(),
                                             longitude.c_str(), m_speed, m_course, m_day, m_month, m_year % 100);
    CNmea0183::AppendChecksum(text);
    return text;
}

// One bit covers the three parts; without it the arguments are left untouched.
bool CNmeaRMC::GetTime(std::int32_t& hours, std::int32_t& minutes, double& seconds) const {
    if (!HasField(kTime)) return false;
    hours = m_hours;
    minutes = m_minutes;
    seconds = m_seconds;
    return true;
}

bool CNmeaRMC::GetStatus(char& status) const { return GetField(kStatus, m_status, status); }
bool CNmeaRMC::GetLatitude(double& degrees) const { return GetField(kLatitude, m_latitude, degrees); }
bool CNmeaRMC::GetLongitude(double& degrees) const { return GetField(kLongitude, m_longitude, degrees); }
bool CNmeaRMC::GetSpeed(double& knots) const { return GetField(kSpeed, m_speed, knots); }
bool CNmeaRMC::GetCourse(double& degrees) const { return GetField(kCourse, m_course, degrees); }

bool CNmeaRMC::GetDate(std::int32_t& day, std::int32_t& month, std::int32_t& year) const {
    if (!HasField(kDate)) return false;
    day = m_day;
    month = m_month;
    year = m_year;
    return true;
}

bool CNmeaRMC::GetMagneticVariation(double& degrees) const {
    return GetField(kMagneticVariation, m_magneticVariation, degrees);
}

bool CNmeaRMC::GetMode(char& mode) const { return GetField(kMode, m_mode, mode); }
