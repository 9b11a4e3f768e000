/*
 * Reads a BLM sentence in field order into a time, two doubles and two integers, with one presence
 * bit for each. Decode must run before the getters, which answer from those bits.
 */
#include "nmea/NmeaBLM.h"

ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaBLM, CNmeaBase)

int CNmeaBLM::Decode(CNmea0183& sentence) {
    // Comes before the checksum test, so a rejected sentence also hides the earlier values.
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    f.First();
    // A minimum length of 1 admits 12345 as 12, 34 and 5 seconds, which the default of 6 would
    // refuse.
    if (f.ReadTime(m_time, 1)) SetField(kTime);
    f.Next();
    if (f.ReadDouble(m_firstValue)) SetField(kFirstValue);
    f.Next();
    if (f.ReadDouble(m_secondValue)) SetField(kSecondValue);
    f.Next();
    if (f.ReadInt(m_firstCount)) SetField(kFirstCount);
    f.Next();
    if (f.ReadInt(m_secondCount)) SetField(kSecondCount);
    return 1;
}

bool CNmeaBLM::GetTime(std::int32_t& hours, std::int32_t& minutes, std::int32_t& seconds,
                       std::int32_t& milliseconds) const {
    return GetTimeField(kTime, m_time, hours, minutes, seconds, milliseconds);
}

bool CNmeaBLM::GetValues(double& first, double& second) const {
    if (!HasField(kFirstValue) || !HasField(kSecondValue)) return false;
    first = m_firstValue;
    second = m_secondValue;
    return true;
}

bool CNmeaBLM::GetFirstCount(std::int32_t& count) const { return GetField(kFirstCount, m_firstCount, count); }
bool CNmeaBLM::GetSecondCount(std::int32_t& count) const { return GetField(kSecondCount, m_secondCount, count); }
