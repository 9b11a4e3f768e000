/*
 * Reads three adjacent single fields into flagged members once the checksum passes. Depth and
 * offset stay separate: nothing here adds them, so a caller wanting a corrected depth must combine
 * both getters itself.
 */
#include "nmea/NmeaDPT.h"

ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaDPT, CNmeaBase)

int CNmeaDPT::Decode(CNmea0183& sentence) {
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    f.First();
    if (f.ReadDouble(m_depth)) SetField(kDepth);
    f.Next();
    if (f.ReadDouble(m_offset)) SetField(kOffset);
    f.Next();
    if (f.ReadDouble(m_maxRange)) SetField(kMaxRange);
    return 1;
}

bool CNmeaDPT::GetDepth(double& metres) const { return GetField(kDepth, m_depth, metres); }
bool CNmeaDPT::GetOffset(double& metres) const { return GetField(kOffset, m_offset, metres); }
bool CNmeaDPT::GetMaxRange(double& range) const { return GetField(kMaxRange, m_maxRange, range); }
