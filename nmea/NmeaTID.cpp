/*
 * Decodes a tide gauge report field by field, setting a presence bit for each item that has the
 * expected form. Fixed-width items are split with the Scan functions, and measurements count only
 * with their expected unit. An item that does not fit is passed over and decoding goes on, so the
 * answer 1 means the checksum held, not that every item was read.
 */
#include "nmea/NmeaTID.h"

#include "nmea/NmeaScan.h"

ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaTID, CNmeaBase)

namespace Scan = Orv::Nmea::Scan;

int CNmeaTID::Decode(CNmea0183& sentence) {
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    // The end of the whole text, not of one field: the pressure read below has to cross a comma
    // into the next field.
    const char* end = f.TextEnd();

    f.First();
    // "007" is read as 7; "7" or "0007" leaves the bit clear.
    if (f.Length() == 3) {
        const char* p = f.FieldBegin();
        if (Scan::Int(p, end, m_stationNumber, 3)) SetField(kStationNumber);
    }
    f.Next();
    if (f.Length() == 8) {
        const char* p = f.FieldBegin();
        std::int32_t day = 0, month = 0, year = 0;
        // "05062025" splits into 5, 6 and 2025. The members are assigned after the three reads
        // succeed, so a stored date is never half replaced.
        if (Scan::Int(p, end, day, 2) && Scan::Int(p, end, month, 2) && Scan::Int(p, end, year, 4)) {
            m_day = day;
            m_month = month;
            m_year = year;
            SetField(kDate);
        }
    }
    f.Next();
    if (f.Length() == 6) {
        const char* p = f.FieldBegin();
        std::int32_t hour = 0, minute = 0, second = 0;
        // "123519" gives 12, 35 and 19, stored together like the date.
        if (Scan::Int(p, end, hour, 2) && Scan::Int(p, end, minute, 2) && Scan::Int(p, end, second, 2)) {
            m_hour = hour;
            m_minute = minute;
            m_second = second;
            SetField(kTime);
        }
    }
    f.Next();
    // Without the 'M' the level is not marked as present. Skip then passes both the value and its
    // unit, whether or not the read succeeded.
    if (f.ReadValueWithRequiredUnit(m_waterLevel, 'M')) SetField(kWaterLevel);
    f.Skip();
    if (f.ReadInt(m_status)) SetField(kStatus);
    f.Next();
    if (f.ReadValueWithRequiredUnit(m_supplyVoltage, 'V')) SetField(kSupplyVoltage);
    f.Skip();
    if (f.Present()) {
        // "%lf,%3c": the value and the three letters of the unit after it.
        const char* p = f.FieldBegin();
        double pressure = 0.0;
        char unit[3] = {};
        // The order matters, as each call moves p: for "1013.2,hPA" Double stops at the comma,
        // Literal takes it, and three Char calls collect the unit. The comparison is exact, so
        // "hPa" is refused.
        if (Scan::Double(p, end, pressure) && Scan::Literal(p, end, ',') && Scan::Char(p, end, unit[0]) &&
            Scan::Char(p, end, unit[1]) && Scan::Char(p, end, unit[2]) && unit[0] == 'h' && unit[1] == 'P' &&
            unit[2] == 'A') {
            m_airPressure = pressure;
            SetField(kAirPressure);
        }
    }
    return 1;
}

bool CNmeaTID::GetStationNumber(std::int32_t& station) const {
    return GetField(kStationNumber, m_stationNumber, station);
}

// The arguments run year, month, day, the reverse of the order in the sentence.
bool CNmeaTID::GetDate(std::int32_t& year, std::int32_t& month, std::int32_t& day) const {
    if (!HasField(kDate)) return false;
    year = m_year;
    month = m_month;
    day = m_day;
    return true;
}

bool CNmeaTID::GetTime(std::int32_t& hour, std::int32_t& minute, std::int32_t& second) const {
    if (!HasField(kTime)) return false;
    hour = m_hour;
    minute = m_minute;
    second = m_second;
    return true;
}

bool CNmeaTID::GetWaterLevel(double& metres) const { return GetField(kWaterLevel, m_waterLevel, metres); }
bool CNmeaTID::GetStatus(std::int32_t& status) const { return GetField(kStatus, m_status, status); }
bool CNmeaTID::GetSupplyVoltage(double& volts) const { return GetField(kSupplyVoltage, m_supplyVoltage, volts); }
bool CNmeaTID::GetAirPressure(double& hectopascals) const {
    return GetField(kAirPressure, m_airPressure, hectopascals);
}
