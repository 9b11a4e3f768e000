/*
 * Turns one CBN sentence into typed members plus presence flags, which the getters answer from.
 * Decode walks a cursor left to right, so each Next or Skip must match the field layout or later
 * values shift. A bad checksum returns 0 with the flags already cleared. A return of 1 means only
 * that the checksum passed, so callers must test each getter.
 */
#include "nmea/NmeaCBN.h"

ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaCBN, CNmeaBase)

int CNmeaCBN::Decode(CNmea0183& sentence) {
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    f.First();
    // Field 1 is passed over unread, so the time comes from field 2.
    f.Next();
    if (f.ReadTime(m_hours, m_minutes, m_seconds)) SetField(kTime);
    // Skip moves two fields: from 2 to 4 here, past unread field 3, and below from a coordinate
    // past its hemisphere.
    f.Skip();
    if (f.ReadInt(m_field4)) SetField(kField4);
    f.Next();
    if (f.ReadDouble(m_field5)) SetField(kField5);
    f.Next();
    if (f.ReadLatitude(m_latitude)) SetField(kLatitude);
    f.Skip();
    if (f.ReadLongitude(m_longitude)) SetField(kLongitude);
    f.Skip();
    if (f.ReadDouble(m_field10)) SetField(kField10);
    f.Next();
    if (f.ReadDouble(m_field11)) SetField(kField11);
    f.Next();
    if (f.ReadDouble(m_field12)) SetField(kField12);
    f.Next();
    if (f.ReadDouble(m_field13)) SetField(kField13);
    return 1;
}

bool CNmeaCBN::GetTime(std::int32_t& hours, std::int32_t& minutes, double& seconds) const {
    if (!HasField(kTime)) return false;
    hours = m_hours;
    minutes = m_minutes;
    seconds = m_seconds;
    return true;
}

bool CNmeaCBN::GetField4(std::int32_t& value) const { return GetField(kField4, m_field4, value); }
bool CNmeaCBN::GetField5(double& value) const { return GetField(kField5, m_field5, value); }
bool CNmeaCBN::GetLatitude(double& degrees) const { return GetField(kLatitude, m_latitude, degrees); }
bool CNmeaCBN::GetLongitude(double& degrees) const { return GetField(kLongitude, m_longitude, degrees); }
bool CNmeaCBN::GetField10(double& value) const { return GetField(kField10, m_field10, value); }
bool CNmeaCBN::GetField11(double& value) const { return GetField(kField11, m_field11, value); }
bool CNmeaCBN::GetField12(double& value) const { return GetField(kField12, m_field12, value); }
bool CNmeaCBN::GetField13(double& value) const { return GetField(kField13, m_field13, value); }
