/*
 * Decodes a survey fix whose header comes in two shapes. FieldSearchStart picks where the cursor
 * begins, after which both shapes share one field walk in Decode. The date and the height are
 * packed texts, so they are scanned by hand into locals and stored only when the whole pattern
 * matches.
 */
#include "nmea/NmeaGGK.h"

#include "nmea/NmeaScan.h"

ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaGGK, CNmeaBase)

namespace Scan = Orv::Nmea::Scan;

// In "$PTNL,GGK," a search from 0 would stop at the comma at index 5 and take "GGK" as field 1.
// From 6 it finds the comma at index 9, and the time follows.
int CNmeaGGK::FieldSearchStart(const CNmea0183& sentence) {
    const std::int32_t talker = sentence.GetTalkerId();
    if (talker == NMEA_TALKER_PT) return 6;
    // "$PTNL," is a proprietary head to the tokenizer (a 'P' and a comma at
    // index 5), yet it is the same prefix.
    if (talker == NMEA_TALKER_PROPRIETARY && sentence.GetCharAt(1) == 'P' && sentence.GetCharAt(2) == 'T') return 6;
    return 0;
}

int CNmeaGGK::Decode(CNmea0183& sentence) {
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    const char* end = f.TextEnd();
    f.First(FieldSearchStart(sentence));
    if (f.ReadTime(m_time)) SetField(kTime);
    f.Next();
    if (f.Present()) {
        const char* p = f.FieldBegin();
        std::int32_t first = 0, second = 0, year = 0;
        // Three two-digit reads in sequence: "021594" gives 2, 15 and 94, stored as year 1994. The
        // pivot makes 80 into 2080 and 81 into 1981.
        if (Scan::Int(p, end, first, 2) && Scan::Int(p, end, second, 2) && Scan::Int(p, end, year, 2)) {
            m_firstPair = first;
            m_secondPair = second;
            m_year = year <= 80 ? 2000 + year : 1900 + year;
            SetField(kDate);
        }
    }
    f.Next();
    if (f.ReadLatitude(m_latitude)) SetField(kLatitude);
    f.Skip();
    if (f.ReadLongitude(m_longitude)) SetField(kLongitude);
    f.Skip();
    if (f.ReadInt(m_quality)) SetField(kQuality);
    f.Next();
    if (f.ReadInt(m_satellites)) SetField(kSatellites);
    f.Next();
    if (f.ReadDouble(m_dop)) SetField(kDop);
    f.Next();
    if (f.Present()) {
        // "EHT%lf,%1c"
        const char* p = f.FieldBegin();
        double height = 0.0;
        char unit = 0;
        // The pattern runs across a comma into the unit's field, so the scan is bounded by the end
        // of the text, not of the field. Any mismatch leaves kHeight clear.
        if (Scan::Literal(p, end, 'E') && Scan::Literal(p, end, 'H') && Scan::Literal(p, end, 'T') &&
            Scan::Double(p, end, height) && Scan::Literal(p, end, ',') && Scan::Char(p, end, unit) && unit == 'M') {
            m_height = height;
            SetField(kHeight);
        }
    }
    return 1;
}

bool CNmeaGGK::GetTime(std::int32_t& hours, std::int32_t& minutes, double& seconds) const {
    return GetTimeField(kTime, m_time, hours, minutes, seconds);
}

// Swaps the pairs: "021594" comes back as day 15, month 2.
bool CNmeaGGK::GetDate(std::int32_t& day, std::int32_t& month, std::int32_t& year) const {
    if (!HasField(kDate)) return false;
    day = m_secondPair;
    month = m_firstPair;
    year = m_year;
    return true;
}

bool CNmeaGGK::GetLatitude(double& degrees) const { return GetField(kLatitude, m_latitude, degrees); }
bool CNmeaGGK::GetLongitude(double& degrees) const { return GetField(kLongitude, m_longitude, degrees); }
bool CNmeaGGK::GetQuality(std::int32_t& quality) const { return GetField(kQuality, m_quality, quality); }
bool CNmeaGGK::GetSatellites(std::int32_t& satellites) const { return GetField(kSatellites, m_satellites, satellites); }
bool CNmeaGGK::GetDop(double& dop) const { return GetField(kDop, m_dop, dop); }
bool CNmeaGGK::GetHeight(double& metres) const { return GetField(kHeight, m_height, metres); }
