/*
 * Reads time, two angles and a mode letter from a sentence whose status field acts as a gate. Past
 * that gate the fields are independent: an unreadable one only lacks its bit, and Decode still
 * answers 1. The getters consult the bits, since members can hold values from an earlier sentence.
 */
#include "nmea/NmeaJavadATT.h"

ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaJavadATT, CNmeaBase)

int CNmeaJavadATT::Decode(CNmea0183& sentence) {
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    f.First();
    f.Next();
    // An empty status passes. The test comes before the first SetField, so a rejected sentence
    // leaves no bits behind.
    if (f.Present() && f.Text() != "V") return 0;
    f.Next();
    if (f.ReadTime(m_time, 1)) SetField(kTime);
    f.Next();
    if (f.ReadAngleDegrees(m_firstValue)) SetField(kFirstValue);
    f.Next();
    if (f.ReadAngleDegrees(m_secondValue)) SetField(kSecondValue);
    f.Next();
    if (f.ReadChar(m_mode)) SetField(kMode);
    return 1;
}

bool CNmeaJavadATT::IsSameTime(std::int32_t hours, std::int32_t minutes, double seconds) const {
    return IsSameTimeField(kTime, m_time, hours, minutes, seconds);
}

bool CNmeaJavadATT::GetTime(std::int32_t& hours, std::int32_t& minutes, double& seconds) const {
    return GetTimeField(kTime, m_time, hours, minutes, seconds);
}

bool CNmeaJavadATT::GetTime(std::int32_t& hours, std::int32_t& minutes, std::int32_t& seconds,
                            std::int32_t& milliseconds) const {
    return GetTimeField(kTime, m_time, hours, minutes, seconds, milliseconds);
}

bool CNmeaJavadATT::GetFirstValue(double& value) const { return GetField(kFirstValue, m_firstValue, value); }
bool CNmeaJavadATT::GetSecondValue(double& value) const { return GetField(kSecondValue, m_secondValue, value); }
bool CNmeaJavadATT::GetModeLetter(char& mode) const { return GetField(kMode, m_mode, mode); }

bool CNmeaJavadATT::GetModeCode(std::int32_t& code) const {
    if (!HasField(kMode)) return false;
    // The code is worked out from the letter on each call, so only the letter is stored.
    code = CNmea0183::ModeFromChar(m_mode);
    return true;
}
