/*
 * Reads four value and unit pairs, two headings and two speeds, and flags each on its own. No
 * value is derived from another: if only knots were sent, GetSpeedKmh reports false.
 */
#include "nmea/NmeaVHW.h"

ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaVHW, CNmeaBase)

int CNmeaVHW::Decode(CNmea0183& sentence) {
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    f.First();
    if (f.ReadAngleWithRequiredUnit(m_headingTrue, 'T')) SetField(kHeadingTrue);
    // Each pair fills two fields, so the values start at fields 1, 3, 5 and 7; Next would stop on
    // the unit letter.
    f.Skip();
    if (f.ReadAngleWithRequiredUnit(m_headingMagnetic, 'M')) SetField(kHeadingMagnetic);
    f.Skip();
    if (f.ReadValueWithRequiredUnit(m_speedKnots, 'N')) SetField(kSpeedKnots);
    f.Skip();
    if (f.ReadValueWithRequiredUnit(m_speedKmh, 'K')) SetField(kSpeedKmh);
    return 1;
}

bool CNmeaVHW::GetHeadingTrue(double& degrees) const { return GetField(kHeadingTrue, m_headingTrue, degrees); }
bool CNmeaVHW::GetHeadingMagnetic(double& degrees) const {
    return GetField(kHeadingMagnetic, m_headingMagnetic, degrees);
}
bool CNmeaVHW::GetSpeedKnots(double& knots) const { return GetField(kSpeedKnots, m_speedKnots, knots); }
bool CNmeaVHW::GetSpeedKmh(double& kmh) const { return GetField(kSpeedKmh, m_speedKmh, kmh); }
