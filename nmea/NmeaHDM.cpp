/*
 * Decodes a heading whose letter must be 'M'; without it the sentence still answers 1, but no bit
 * is set.
 */
#include "nmea/NmeaHDM.h"

ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaHDM, CNmeaBase)

int CNmeaHDM::Decode(CNmea0183& sentence) {
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    f.First();
    if (f.ReadAngleWithRequiredUnit(m_heading, 'M')) SetField(kHeading);
    return 1;
}

bool CNmeaHDM::GetHeading(double& degrees) const { return GetField(kHeading, m_heading, degrees); }
