/*
 * Decodes the ADNav ATT sentence into a time, three attitude values and two accuracies. Decode
 * clears the field bits first and sets one for each field it could read; the getters answer
 * through those bits, so they report what the last Decode found.
 */
#include "nmea/NmeaADNavATT.h"

ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaADNavATT, CNmeaBase)

int CNmeaADNavATT::Decode(CNmea0183& sentence) {
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    f.First();
    // Passes field 1 unread, so the time comes from field 2. Each later step runs whether or not
    // the read before it succeeded, so an unreadable field does not shift the ones behind it.
    f.Next();
    if (f.ReadSeparatedTime(m_time)) SetField(kTime);
    f.Next();
    if (f.ReadAngleDegrees(m_firstValue)) SetField(kFirstValue);
    f.Next();
    if (f.ReadAngleDegrees(m_secondValue)) SetField(kSecondValue);
    f.Next();
    if (f.ReadAngleDegrees(m_thirdValue)) SetField(kThirdValue);
    f.Next();
    if (f.ReadDouble(m_firstAccuracy)) SetField(kFirstAccuracy);
    f.Next();
    if (f.ReadDouble(m_secondAccuracy)) SetField(kSecondAccuracy);
    return 1;
}

bool CNmeaADNavATT::IsSameTime(std::int32_t hours, std::int32_t minutes, double seconds) const {
    return IsSameTimeField(kTime, m_time, hours, minutes, seconds);
}

bool CNmeaADNavATT::GetTime(std::int32_t& hours, std::int32_t& minutes, double& seconds) const {
    return GetTimeField(kTime, m_time, hours, minutes, seconds);
}

bool CNmeaADNavATT::GetTime(std::int32_t& hours, std::int32_t& minutes, std::int32_t& seconds,
                            std::int32_t& milliseconds) const {
    return GetTimeField(kTime, m_time, hours, minutes, seconds, milliseconds);
}

bool CNmeaADNavATT::GetFirstValue(double& value) const { return GetField(kFirstValue, m_firstValue, value); }
bool CNmeaADNavATT::GetSecondValue(double& value) const { return GetField(kSecondValue, m_secondValue, value); }
bool CNmeaADNavATT::GetThirdValue(double& value) const { return GetField(kThirdValue, m_thirdValue, value); }

bool CNmeaADNavATT::GetAccuracy(int kind, double& accuracy) const {
    // Both bits are needed even for kinds 1 and 2, which use one value. With accuracies 0.5 and
    // 1.2, kind 0 gives 1.2, kind 1 gives 1.2 and kind 2 gives 0.5.
    if (!HasField(kFirstAccuracy) || !HasField(kSecondAccuracy)) return false;
    switch (kind) {
        case 0: accuracy = m_firstAccuracy > m_secondAccuracy ? m_firstAccuracy : m_secondAccuracy; return true;
        case 1: accuracy = m_secondAccuracy; return true;
        case 2: accuracy = m_firstAccuracy; return true;
        default: return false;
    }
}
