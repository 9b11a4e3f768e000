/*
 * Reads four pairs of number and unit letter, each getting its bit only when the letter is the
 * expected one. Nothing is converted between them: a speed sent only in knots leaves the metres
 * per second unanswered.
 */
#include "nmea/NmeaMWD.h"

ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaMWD, CNmeaBase)

int CNmeaMWD::Decode(CNmea0183& sentence) {
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    f.First();
    if (f.ReadValueWithRequiredUnit(m_directionTrue, 'T')) SetField(kDirectionTrue);
    f.Skip();
    if (f.ReadValueWithRequiredUnit(m_directionMagnetic, 'M')) SetField(kDirectionMagnetic);
    f.Skip();
    if (f.ReadValueWithRequiredUnit(m_speedKnots, 'N')) SetField(kSpeedKnots);
    f.Skip();
    // 'M' also marks the magnetic direction; only the position in the sentence tells the two
    // apart, so the order of reads matters.
    if (f.ReadValueWithRequiredUnit(m_speedMetresPerSecond, 'M')) SetField(kSpeedMetresPerSecond);
    return 1;
}

bool CNmeaMWD::GetDirectionTrue(double& degrees) const { return GetField(kDirectionTrue, m_directionTrue, degrees); }
bool CNmeaMWD::GetDirectionMagnetic(double& degrees) const {
    return GetField(kDirectionMagnetic, m_directionMagnetic, degrees);
}
bool CNmeaMWD::GetSpeedKnots(double& knots) const { return GetField(kSpeedKnots, m_speedKnots, knots); }
bool CNmeaMWD::GetSpeedMetresPerSecond(double& metresPerSecond) const {
    return GetField(kSpeedMetresPerSecond, m_speedMetresPerSecond, metresPerSecond);
}
