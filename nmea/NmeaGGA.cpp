/*
 * Decodes a position fix into members guarded by one flag each, and serves them through getters,
 * one of which derives a height from two fields. Flags are cleared before the checksum test, so a
 * rejected sentence also withdraws the previous fix. Decode does not weigh the quality value: a
 * position may be readable whatever quality says, and judging it is the caller's task.
 */
#include "nmea/NmeaGGA.h"

ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaGGA, CNmeaBase)

int CNmeaGGA::Decode(CNmea0183& sentence) {
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    f.First();
    if (f.ReadTime(m_hours, m_minutes, m_seconds)) SetField(kTime);
    f.Next();
    if (f.ReadLatitude(m_latitude)) SetField(kLatitude);
    f.Skip();
    if (f.ReadLongitude(m_longitude)) SetField(kLongitude);
    f.Skip();
    if (f.ReadInt(m_quality)) SetField(kQuality);
    f.Next();
    if (f.ReadInt(m_satellites)) SetField(kSatellites);
    f.Next();
    if (f.ReadDouble(m_hdop)) SetField(kHdop);
    f.Next();
    if (f.ReadValueWithRequiredUnit(m_altitude, 'M')) SetField(kAltitude);
    f.Skip();
    if (f.ReadValueWithRequiredUnit(m_geoidSeparation, 'M')) SetField(kGeoidSeparation);
    f.Skip();
    if (f.ReadDouble(m_differentialAge)) SetField(kDifferentialAge);
    f.Next();
    if (f.ReadInt(m_stationId)) SetField(kStationId);
    return 1;
}

// One flag covers all three parts, and the outputs stay untouched on false.
bool CNmeaGGA::GetTime(std::int32_t& hours, std::int32_t& minutes, double& seconds) const {
    if (!HasField(kTime)) return false;
    hours = m_hours;
    minutes = m_minutes;
    seconds = m_seconds;
    return true;
}

bool CNmeaGGA::GetLatitude(double& degrees) const { return GetField(kLatitude, m_latitude, degrees); }
bool CNmeaGGA::GetLongitude(double& degrees) const { return GetField(kLongitude, m_longitude, degrees); }
bool CNmeaGGA::GetQuality(std::int32_t& quality) const { return GetField(kQuality, m_quality, quality); }
bool CNmeaGGA::GetSatellites(std::int32_t& satellites) const { return GetField(kSatellites, m_satellites, satellites); }
bool CNmeaGGA::GetHdop(double& hdop) const { return GetField(kHdop, m_hdop, hdop); }
bool CNmeaGGA::GetAltitude(double& metres) const { return GetField(kAltitude, m_altitude, metres); }
bool CNmeaGGA::GetGeoidSeparation(double& metres) const { return GetField(kGeoidSeparation, m_geoidSeparation, metres); }
bool CNmeaGGA::GetDifferentialAge(double& age) const { return GetField(kDifferentialAge, m_differentialAge, age); }
bool CNmeaGGA::GetStationId(std::int32_t& station) const { return GetField(kStationId, m_stationId, station); }

// An altitude of 100.0 with a separation of -30.5 gives 69.5. Without a separation the result is
// still true but is the plain altitude, so a caller who needs to tell the two apart must also ask
// GetGeoidSeparation.
bool CNmeaGGA::GetEllipsoidHeight(double& metres) const {
    if (!HasField(kAltitude)) return false;
    metres = m_altitude;
    if (HasField(kGeoidSeparation)) metres += m_geoidSeparation;
    return true;
}
