/*
 * Reads one depth in three units, each under its own flag, so a missing or mismatched unit costs
 * only that reading. No conversion between units is made.
 */
#include "nmea/NmeaDBT.h"

ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaDBT, CNmeaBase)

int CNmeaDBT::Decode(CNmea0183& sentence) {
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    f.First();
    if (f.ReadValueWithRequiredUnit(m_depthFeet, 'f')) SetField(kDepthFeet);
    // A value and its unit fill two fields, hence Skip rather than Next.
    f.Skip();
    if (f.ReadValueWithRequiredUnit(m_depthMetres, 'M')) SetField(kDepthMetres);
    f.Skip();
    if (f.ReadValueWithRequiredUnit(m_depthFathoms, 'F')) SetField(kDepthFathoms);
    return 1;
}

bool CNmeaDBT::GetDepthFeet(double& feet) const { return GetField(kDepthFeet, m_depthFeet, feet); }
bool CNmeaDBT::GetDepthMetres(double& metres) const { return GetField(kDepthMetres, m_depthMetres, metres); }
bool CNmeaDBT::GetDepthFathoms(double& fathoms) const { return GetField(kDepthFathoms, m_depthFathoms, fathoms); }
