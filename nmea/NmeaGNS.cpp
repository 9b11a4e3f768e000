/*
 * Decodes a fix that carries one mode character per satellite system and can reduce those modes to
 * a single best one. Decode converts the mode and navigational status characters to numbers as it
 * stores them, so the getters return codes rather than letters. GetCombinedMode works only from
 * the stored slots, which is why Decode rewrites all of them whenever the indicator is present.
 */
#include "nmea/NmeaGNS.h"

ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaGNS, CNmeaBase)

int CNmeaGNS::Decode(CNmea0183& sentence) {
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
    if (f.Present()) {
        const char* c = f.FieldBegin();
        // Caps the copy at the slots available: "AAND" fills three and its fourth character is
        // ignored, while "A" fills slot 0 only.
        const int count = f.Length() < kModeSlots ? f.Length() : kModeSlots;
        // Slots the indicator does not reach become 'N': a satellite system
        // that has dropped out must not keep its mode of an earlier sentence.
        for (int i = 0; i < kModeSlots; ++i) m_modes[i] = i < count ? CNmea0183::ModeFromChar(c[i]) : 0;
        SetField(kMode);
    }
    f.Next();
    if (f.ReadInt(m_satellites)) SetField(kSatellites);
    f.Next();
    if (f.ReadDouble(m_hdop)) SetField(kHdop);
    f.Next();
    // Altitude and separation have no unit fields here, so Next is enough.
    if (f.ReadDouble(m_altitude)) SetField(kAltitude);
    f.Next();
    if (f.ReadDouble(m_geoidSeparation)) SetField(kGeoidSeparation);
    f.Next();
    if (f.ReadDouble(m_differentialAge)) SetField(kDifferentialAge);
    f.Next();
    if (f.ReadInt(m_stationId)) SetField(kStationId);
    f.Next();
    // Read into a local because the member holds the converted code, not the character.
    char status = 0;
    if (f.ReadChar(status)) {
        m_navStatus = CNmea0183::NavStatusFromChar(status);
        SetField(kNavStatus);
    }
    return 1;
}

bool CNmeaGNS::GetTime(std::int32_t& hours, std::int32_t& minutes, double& seconds) const {
    if (!HasField(kTime)) return false;
    hours = m_hours;
    minutes = m_minutes;
    seconds = m_seconds;
    return true;
}

bool CNmeaGNS::GetLatitude(double& degrees) const { return GetField(kLatitude, m_latitude, degrees); }
bool CNmeaGNS::GetLongitude(double& degrees) const { return GetField(kLongitude, m_longitude, degrees); }

// The range test must come first, as the array is indexed before GetField can look at the flag.
bool CNmeaGNS::GetMode(int slot, std::int32_t& quality) const {
    if (slot < 0 || slot >= kModeSlots) return false;
    return GetField(kMode, m_modes[slot], quality);
}

// Finds the best of three in two comparisons: the better of slots 0 and 1 meets slot 2. Without a
// mode field, quality is left untouched, unlike the -1 written when no slot is valid.
bool CNmeaGNS::GetCombinedMode(std::int32_t& quality) const {
    if (!HasField(kMode)) return false;
    const std::int32_t s0 = m_modes[0], s1 = m_modes[1], s2 = m_modes[2];
    switch (CNmea0183::CompareModes(s0, s1)) {
        case 1:  // slot 0 better than slot 1
            quality = CNmea0183::CompareModes(s0, s2) == 1 ? s0 : s2;
            return true;
        case 2:  // slot 1 better than slot 0
            // A tie also lands on s2, which is harmless as both rank equal.
            quality = CNmea0183::CompareModes(s1, s2) == 1 ? s1 : s2;
            return true;
        case 0:  // equal and valid
            quality = CNmea0183::CompareModes(s0, s2) == 2 ? s2 : s0;
            return true;
        default:  // neither valid
            // With slots 0 and 1 both invalid, s0 serves only as a losing opponent that shows
            // whether slot 2 is valid.
            if (CNmea0183::CompareModes(s0, s2) == 2) {
                quality = s2;
                return true;
            }
            quality = -1;
            return false;
    }
}

bool CNmeaGNS::GetSatellites(std::int32_t& satellites) const { return GetField(kSatellites, m_satellites, satellites); }
bool CNmeaGNS::GetHdop(double& hdop) const { return GetField(kHdop, m_hdop, hdop); }
bool CNmeaGNS::GetAltitude(double& metres) const { return GetField(kAltitude, m_altitude, metres); }
bool CNmeaGNS::GetGeoidSeparation(double& metres) const { return GetField(kGeoidSeparation, m_geoidSeparation, metres); }
bool CNmeaGNS::GetDifferentialAge(double& age) const { return GetField(kDifferentialAge, m_differentialAge, age); }
bool CNmeaGNS::GetStationId(std::int32_t& station) const { return GetField(kStationId, m_stationId, station); }
bool CNmeaGNS::GetNavStatus(std::int32_t& status) const { return GetField(kNavStatus, m_navStatus, status); }
