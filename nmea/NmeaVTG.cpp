/*
 * Reads course and speed over ground as four value and unit pairs, then a single mode letter, each
 * with its own bit. The two courses and the two speeds are read separately and never computed from
 * each other, so a caller may find one of a pair without the other.
 */
#include "nmea/NmeaVTG.h"

ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaVTG, CNmeaBase)

int CNmeaVTG::Decode(CNmea0183& sentence) {
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    f.First();
    if (f.ReadValueWithRequiredUnit(m_courseTrue, 'T')) SetField(kCourseTrue);
    f.Skip();
    if (f.ReadValueWithRequiredUnit(m_courseMagnetic, 'M')) SetField(kCourseMagnetic);
    f.Skip();
    if (f.ReadValueWithRequiredUnit(m_speedKnots, 'N')) SetField(kSpeedKnots);
    f.Skip();
    if (f.ReadValueWithRequiredUnit(m_speedKmh, 'K')) SetField(kSpeedKmh);
    f.Skip();
    // Four Skips of two fields lead from field 1 to field 9. A sentence that ends before it is
    // still accepted, with kMode unset.
    if (f.ReadChar(m_mode)) SetField(kMode);
    return 1;
}

bool CNmeaVTG::GetCourseTrue(double& degrees) const { return GetField(kCourseTrue, m_courseTrue, degrees); }
bool CNmeaVTG::GetCourseMagnetic(double& degrees) const { return GetField(kCourseMagnetic, m_courseMagnetic, degrees); }
bool CNmeaVTG::GetSpeedKnots(double& knots) const { return GetField(kSpeedKnots, m_speedKnots, knots); }
bool CNmeaVTG::GetSpeedKmh(double& kmh) const { return GetField(kSpeedKmh, m_speedKmh, kmh); }
bool CNmeaVTG::GetMode(char& mode) const { return GetField(kMode, m_mode, mode); }
