/*
 * Reads two texts, a run of numbers and a count from consecutive fields, with a presence bit for
 * each.
 */
#include "nmea/NmeaSVI.h"

ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaSVI, CNmeaBase)

int CNmeaSVI::Decode(CNmea0183& sentence) {
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    f.First();
    if (f.Present()) {
        m_firstText = f.Text();
        SetField(kFirstText);
    }
    f.Next();
    if (f.Present()) {
        m_secondText = f.Text();
        SetField(kSecondText);
    }
    // The cursor still stands on the second text, so each pass steps first. Pass 0 sets 0x4 and
    // pass 8 sets 0x4 << 8 = 0x400, just below kCount.
    for (int i = 0; i < kValueCount; ++i) {
        f.Next();
        if (f.ReadDouble(m_values[i])) SetField(kFirstValue << i);
    }
    f.Next();
    if (f.ReadInt(m_count)) SetField(kCount);
    return 1;
}

bool CNmeaSVI::GetFirstText(std::string& text) const { return GetField(kFirstText, m_firstText, text); }
bool CNmeaSVI::GetSecondText(std::string& text) const { return GetField(kSecondText, m_secondText, text); }

bool CNmeaSVI::GetValue(int n, double& value) const {
    // Tested before n is used as a shift and an index; n = 9 reaches m_values[8].
    if (n < 1 || n > kValueCount) return false;
    return GetField(kFirstValue << (n - 1), m_values[n - 1], value);
}

bool CNmeaSVI::GetCount(std::int32_t& count) const { return GetField(kCount, m_count, count); }
