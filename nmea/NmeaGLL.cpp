/*
 * Decodes a position, its time and two status characters, each under its own flag. The status is
 * stored but not acted on: a sentence marked 'V' still yields its latitude and longitude, so a
 * caller must check GetStatus before relying on them.
 */
#include "nmea/NmeaGLL.h"

ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaGLL, CNmeaBase)

int CNmeaGLL::Decode(CNmea0183& sentence) {
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    f.First();
    if (f.ReadLatitude(m_latitude)) SetField(kLatitude);
    f.Skip();
    if (f.ReadLongitude(m_longitude)) SetField(kLongitude);
    f.Skip();
    if (f.ReadTime(m_hours, m_minutes, m_seconds)) SetField(kTime);
    f.Next();
    if (f.ReadChar(m_status)) SetField(kStatus);
    f.Next();
    if (f.ReadChar(m_mode)) SetField(kMode);
    return 1;
}

bool CNmeaGLL::GetLatitude(double& degrees) const { return GetField(kLatitude, m_latitude, degrees); }
bool CNmeaGLL::GetLongitude(double& degrees) const { return GetField(kLongitude, m_longitude, degrees); }

// Hours, minutes and seconds are handed out together or not at all.
bool CNmeaGLL::GetTime(std::int32_t& hours, std::int32_t& minutes, double& seconds) const {
    if (!HasField(kTime)) return false;
    hours = m_hours;
    minutes = m_minutes;
    seconds = m_seconds;
    return true;
}

bool CNmeaGLL::GetStatus(char& status) const { return GetField(kStatus, m_status, status); }
bool CNmeaGLL::GetMode(char& mode) const { return GetField(kMode, m_mode, mode); }
