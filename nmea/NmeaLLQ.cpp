/*
 * Reads time, date, grid position and quality figures, each guarded by its own bit. Decode answers
 * 1 whatever it could read, so callers learn what arrived from the getters alone. Coordinates are
 * followed by unit fields, which the cursor skips. The position quality is stored as a double and
 * narrowed to float only on request.
 */
#include "nmea/NmeaLLQ.h"

#include <cmath>
#include <limits>

#include "nmea/NmeaScan.h"

ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaLLQ, CNmeaBase)

namespace Scan = Orv::Nmea::Scan;

int CNmeaLLQ::Decode(CNmea0183& sentence) {
    ClearFlags();
    CNmeaFieldCursor f(sentence);
    const char* end = f.TextEnd();
    f.First();
    if (f.ReadTime(m_time, 1)) SetField(kTime);
    f.Next();
    if (f.Present()) {
        const char* p = f.FieldBegin();
        std::int32_t a = 0, b = 0, c = 0;
        // The digits run together, so the width of two does the splitting: "031524" gives 3, 15
        // and 24. The members are set only once all three are read.
        if (Scan::Int(p, end, a, 2) && Scan::Int(p, end, b, 2) && Scan::Int(p, end, c, 2)) {
            m_date1 = a;
            m_date2 = c;
            m_date3 = b;
            SetField(kDate);
        }
    }
    f.Next();
    if (f.ReadDouble(m_easting)) SetField(kEasting);
    f.Skip();
    // The length is tested first, so a short field such as "123.4" never reaches m_northing, while
    // "1234.5" is read.
    if (f.Length() > 5 && f.ReadDouble(m_northing)) SetField(kNorthing);
    f.Skip();
    if (f.Present()) {
        const char* p = f.FieldBegin();
        if (Scan::Int(p, end, m_gpsQuality, 1)) SetField(kGpsQuality);
    }
    f.Next();
    if (f.ReadInt(m_satellites)) SetField(kSatellites);
    f.Next();
    if (f.ReadDouble(m_positionQuality)) SetField(kPositionQuality);
    f.Next();
    if (f.ReadDouble(m_height)) SetField(kHeight);
    return 1;
}

bool CNmeaLLQ::GetTime(std::int32_t& hours, std::int32_t& minutes, std::int32_t& seconds,
                       std::int32_t& milliseconds) const {
    return GetTimeField(kTime, m_time, hours, minutes, seconds, milliseconds);
}

bool CNmeaLLQ::GetDate(std::int32_t& third, std::int32_t& first, std::int32_t& second) const {
    if (!HasField(kDate)) return false;
    // For "031524" this answers third 24, first 3, second 15; the member numbers do not follow the
    // field's order.
    third = m_date2;
    first = m_date1;
    second = m_date3;
    return true;
}

bool CNmeaLLQ::GetEasting(double& easting) const { return GetField(kEasting, m_easting, easting); }
bool CNmeaLLQ::GetNorthing(double& northing) const { return GetField(kNorthing, m_northing, northing); }
bool CNmeaLLQ::GetGpsQuality(std::int32_t& quality) const { return GetField(kGpsQuality, m_gpsQuality, quality); }
bool CNmeaLLQ::GetSatellites(std::int32_t& satellites) const { return GetField(kSatellites, m_satellites, satellites); }

bool CNmeaLLQ::GetPositionQuality(float& quality) const {
    if (!HasField(kPositionQuality)) return false;
    // Beyond the float range is infinity (a narrowing out of range is undefined).
    const double q = m_positionQuality;
    // 1e39 becomes infinity and -1e39 negative infinity, as the largest float is about 3.4e38.
    if (std::fabs(q) > std::numeric_limits<float>::max()) {
        quality = q > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    } else {
        quality = static_cast<float>(q);
    }
    return true;
}

bool CNmeaLLQ::GetHeight(double& height) const { return GetField(kHeight, m_height, height); }
