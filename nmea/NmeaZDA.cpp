/*
 * Reads the time, the date and the local zone offset from six fields in turn, flagging each
 * separately. The parts are stored as sent: the zone is not applied to the time, and the date is
 * not assembled or checked here.
 */
#include "nmea/NmeaZDA.h"

ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaZDA, CNmeaBase)

int CNmeaZDA::Decode(CNmea0183& sentence) {
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    f.First();
    if (f.ReadTime(m_hours, m_minutes, m_seconds)) SetField(kTime);
    f.Next();
    // The sentence gives day, month, year, the reverse of the member order in the class, so these
    // reads must not be rearranged to match it.
    if (f.ReadInt(m_day)) SetField(kDay);
    f.Next();
    if (f.ReadInt(m_month)) SetField(kMonth);
    f.Next();
    // Any part of the date can be missing alone; a caller building a date needs all three getters
    // to succeed.
    if (f.ReadInt(m_year)) SetField(kYear);
    f.Next();
    if (f.ReadInt(m_zoneHours)) SetField(kZoneHours);
    f.Next();
    if (f.ReadInt(m_zoneMinutes)) SetField(kZoneMinutes);
    return 1;
}

bool CNmeaZDA::GetTime(std::int32_t& hours, std::int32_t& minutes, double& seconds) const {
    // The time has a single bit, so its three parts are given together or not at all.
    if (!HasField(kTime)) return false;
    hours = m_hours;
    minutes = m_minutes;
    seconds = m_seconds;
    return true;
}

bool CNmeaZDA::GetDay(std::int32_t& day) const { return GetField(kDay, m_day, day); }
bool CNmeaZDA::GetMonth(std::int32_t& month) const { return GetField(kMonth, m_month, month); }
bool CNmeaZDA::GetYear(std::int32_t& year) const { return GetField(kYear, m_year, year); }
bool CNmeaZDA::GetZoneHours(std::int32_t& hours) const { return GetField(kZoneHours, m_zoneHours, hours); }
bool CNmeaZDA::GetZoneMinutes(std::int32_t& minutes) const { return GetField(kZoneMinutes, m_zoneMinutes, minutes); }
