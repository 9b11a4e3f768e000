/*
 * Stores a heading and two signed corrections, each with its own bit, and adds them up only when a
 * derived heading is asked for. GetTrueHeading builds on GetMagneticHeading, which needs just the
 * heading bit, so a correction that was not sent counts as zero.
 */
#include "nmea/NmeaHDG.h"

ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaHDG, CNmeaBase)

namespace {

// "%lf,%1c" with any letter: westerly values are negative.
bool ReadSignedByDirection(const CNmeaFieldCursor& f, double& degrees) {
    double value = 0.0;
    char direction = 0;
    if (!f.ReadValueWithUnit(value, direction)) return false;
    // "3.5,W" gives -3.5; a failed read returns earlier and leaves degrees as it was.
    degrees = (direction == 'W' || direction == 'w') ? -value : value;
    return true;
}

}  // namespace

int CNmeaHDG::Decode(CNmea0183& sentence) {
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    f.First();
    if (f.ReadAngleDegrees(m_heading)) SetField(kHeading);
    f.Next();
    if (ReadSignedByDirection(f, m_deviation)) SetField(kDeviation);
    f.Skip();
    if (ReadSignedByDirection(f, m_variation)) SetField(kVariation);
    return 1;
}

bool CNmeaHDG::GetHeading(double& degrees) const { return GetField(kHeading, m_heading, degrees); }
bool CNmeaHDG::GetDeviation(double& degrees) const { return GetField(kDeviation, m_deviation, degrees); }
bool CNmeaHDG::GetVariation(double& degrees) const { return GetField(kVariation, m_variation, degrees); }

bool CNmeaHDG::GetMagneticHeading(double& degrees) const {
    if (!HasField(kHeading)) return false;
    degrees = m_heading;
    if (HasField(kDeviation)) degrees += m_deviation;
    return true;
}

bool CNmeaHDG::GetTrueHeading(double& degrees) const {
    if (!GetMagneticHeading(degrees)) return false;
    // Heading 100, deviation 2 W and variation 5 E give 100 - 2 + 5 = 103.
    if (HasField(kVariation)) degrees += m_variation;
    return true;
}
