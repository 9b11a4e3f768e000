/*
 * Reads one sentence with a valid checksum into members and raises a flag bit for each field that
 * could be read. The getters answer by those bits, so they describe the latest sentence passed to
 * Decode. The sentence code is not tested here, so the caller has to pick this class for the right
 * sentence.
 */
#include "nmea/NmeaTMQ.h"

ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaTMQ, CNmeaBase)

int CNmeaTMQ::Decode(CNmea0183& sentence) {
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    f.First();
    if (f.ReadInt(m_number)) SetField(kNumber);
    f.Next();
    if (f.ReadLatitude(m_latitude)) SetField(kLatitude);
    // A coordinate takes two fields, the figure and its hemisphere letter, so Skip moves two
    // fields on where Next moves one: latitude starts at field 2, longitude at 4 and the time at
    // 6.
    f.Skip();
    if (f.ReadLongitude(m_longitude)) SetField(kLongitude);
    f.Skip();
    if (f.ReadTime(m_hours, m_minutes, m_seconds)) SetField(kTime);
    f.Next();
    if (f.ReadDouble(m_value1)) SetField(kValue1);
    f.Next();
    if (f.ReadDouble(m_value2)) SetField(kValue2);
    f.Next();
    if (f.ReadDouble(m_value3)) SetField(kValue3);
    return 1;
}

bool CNmeaTMQ::GetNumber(std::int32_t& number) const { return GetField(kNumber, m_number, number); }
bool CNmeaTMQ::GetLatitude(double& degrees) const { return GetField(kLatitude, m_latitude, degrees); }
bool CNmeaTMQ::GetLongitude(double& degrees) const { return GetField(kLongitude, m_longitude, degrees); }

bool CNmeaTMQ::GetTime(std::int32_t& hours, std::int32_t& minutes, double& seconds) const {
    // When this returns false, the three outputs keep what the caller had in them.
    if (!HasField(kTime)) return false;
    hours = m_hours;
    minutes = m_minutes;
    seconds = m_seconds;
    return true;
}

bool CNmeaTMQ::GetValue1(double& value) const { return GetField(kValue1, m_value1, value); }
bool CNmeaTMQ::GetValue2(double& value) const { return GetField(kValue2, m_value2, value); }
bool CNmeaTMQ::GetValue3(double& value) const { return GetField(kValue3, m_value3, value); }
