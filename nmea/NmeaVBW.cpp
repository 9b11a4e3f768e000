/*
 * Reads two groups of three fields, water speed in fields 1 to 3 and ground speed in 4 to 6, and
 * marks each field read with its own bit. The getters pass the values on by those bits. The caller
 * chooses this class, since the sentence code is not compared here.
 */
#include "nmea/NmeaVBW.h"

ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaVBW, CNmeaBase)

int CNmeaVBW::Decode(CNmea0183& sentence) {
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    f.First();
    if (f.ReadDouble(m_waterSpeedLongitudinal)) SetField(kWaterSpeedLongitudinal);
    f.Next();
    if (f.ReadDouble(m_waterSpeedTransverse)) SetField(kWaterSpeedTransverse);
    f.Next();
    // The status is stored beside the speeds and does not hold them back: a speed getter can
    // succeed whatever the letter says, so callers must look at the status as well.
    if (f.ReadChar(m_waterSpeedStatus)) SetField(kWaterSpeedStatus);
    f.Next();
    // Read whether or not the water group was filled, so a sentence with ground speeds only still
    // yields them.
    if (f.ReadDouble(m_groundSpeedLongitudinal)) SetField(kGroundSpeedLongitudinal);
    f.Next();
    if (f.ReadDouble(m_groundSpeedTransverse)) SetField(kGroundSpeedTransverse);
    f.Next();
    if (f.ReadChar(m_groundSpeedStatus)) SetField(kGroundSpeedStatus);
    return 1;
}

bool CNmeaVBW::GetWaterSpeedLongitudinal(double& knots) const {
    return GetField(kWaterSpeedLongitudinal, m_waterSpeedLongitudinal, knots);
}
bool CNmeaVBW::GetWaterSpeedTransverse(double& knots) const {
    return GetField(kWaterSpeedTransverse, m_waterSpeedTransverse, knots);
}
bool CNmeaVBW::GetWaterSpeedStatus(char& status) const {
    return GetField(kWaterSpeedStatus, m_waterSpeedStatus, status);
}
bool CNmeaVBW::GetGroundSpeedLongitudinal(double& knots) const {
    return GetField(kGroundSpeedLongitudinal, m_groundSpeedLongitudinal, knots);
}
bool CNmeaVBW::GetGroundSpeedTransverse(double& knots) const {
    return GetField(kGroundSpeedTransverse, m_groundSpeedTransverse, knots);
}
bool CNmeaVBW::GetGroundSpeedStatus(char& status) const {
    return GetField(kGroundSpeedStatus, m_groundSpeedStatus, status);
}
