/*
 * Decodes three consecutive fields into angles, marks each successful read with its bit, and has
 * each getter ask for its value by that bit.
 */
#include "nmea/NmeaRDID.h"

ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaRDID, CNmeaBase)

int CNmeaRDID::Decode(CNmea0183& sentence) {
    ClearFlags();
    // Zeroed with the bits, so an earlier sentence's angles do not stay behind.
    m_pitch = m_roll = m_heading = 0.0;
    CNmeaFieldCursor f(sentence);
    f.First();
    if (f.ReadAngleDegrees(m_pitch)) SetField(kPitch);
    f.Next();
    if (f.ReadAngleDegrees(m_roll)) SetField(kRoll);
    f.Next();
    if (f.ReadAngleDegrees(m_heading)) SetField(kHeading);
    // Pitch and heading without roll answer 0x1 | 0x4 = 5.
    return static_cast<int>(GetFieldFlags());
}

bool CNmeaRDID::GetPitch(double& degrees) const { return GetField(kPitch, m_pitch, degrees); }
bool CNmeaRDID::GetRoll(double& degrees) const { return GetField(kRoll, m_roll, degrees); }
bool CNmeaRDID::GetHeading(double& degrees) const { return GetField(kHeading, m_heading, degrees); }
