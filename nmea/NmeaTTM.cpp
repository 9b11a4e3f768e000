/*
 * Walks the fifteen fields of a tracked target sentence in order, storing each value that can be
 * read and raising its bit. The getters then answer from the members by those bits, and one of
 * them turns the status letter into a word. Fields are independent: an unreadable one leaves its
 * bit clear and the walk goes on. Values and unit letters are kept as sent, with no conversion
 * between units.
 */
#include "nmea/NmeaTTM.h"

ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaTTM, CNmeaBase)

int CNmeaTTM::Decode(CNmea0183& sentence) {
    // Cleared before both checks, so a refused sentence leaves no bits from the one before it.
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    if (!sentence.IsSentenceType("TTM")) return 0;
    CNmeaFieldCursor f(sentence);
    f.First();
    if (f.ReadInt(m_targetNumber)) SetField(kTargetNumber);
    f.Next();
    if (f.ReadDouble(m_distance)) SetField(kDistance);
    f.Next();
    if (f.ReadDouble(m_bearing)) SetField(kBearing);
    f.Next();
    if (f.ReadChar(m_bearingUnits)) SetField(kBearingUnits);
    f.Next();
    if (f.ReadDouble(m_speed)) SetField(kSpeed);
    f.Next();
    if (f.ReadDouble(m_course)) SetField(kCourse);
    f.Next();
    if (f.ReadChar(m_courseUnits)) SetField(kCourseUnits);
    f.Next();
    if (f.ReadDouble(m_cpaDistance)) SetField(kCpaDistance);
    f.Next();
    if (f.ReadDouble(m_cpaTime)) SetField(kCpaTime);
    f.Next();
    // Field 10 comes long after the figures it qualifies, so nothing can be scaled while reading;
    // a caller needs this letter to interpret the speed and the distances.
    if (f.ReadChar(m_speedUnits)) SetField(kSpeedUnits);
    f.Next();
    // The name is emptied even when the field is absent, so no earlier target's name stays in the
    // member behind a clear bit.
    m_name.clear();
    if (f.Present()) {
        m_name = f.Text();
        SetField(kName);
    }
    f.Next();
    if (f.ReadChar(m_status)) SetField(kStatus);
    f.Next();
    if (f.ReadChar(m_reference)) SetField(kReference);
    f.Next();
    if (f.ReadTime(m_hours, m_minutes, m_seconds)) SetField(kTime);
    f.Next();
    if (f.ReadChar(m_acquisition)) SetField(kAcquisition);
    // 1 means the sentence was accepted, not that it held data: with all its fields empty it still
    // gets here, so callers must check each getter.
    return 1;
}

bool CNmeaTTM::GetTargetNumber(std::int32_t& number) const { return GetField(kTargetNumber, m_targetNumber, number); }
bool CNmeaTTM::GetDistance(double& distance) const { return GetField(kDistance, m_distance, distance); }
bool CNmeaTTM::GetBearing(double& degrees) const { return GetField(kBearing, m_bearing, degrees); }
bool CNmeaTTM::GetBearingUnits(char& units) const { return GetField(kBearingUnits, m_bearingUnits, units); }
bool CNmeaTTM::GetSpeed(double& speed) const { return GetField(kSpeed, m_speed, speed); }
bool CNmeaTTM::GetCourse(double& degrees) const { return GetField(kCourse, m_course, degrees); }
bool CNmeaTTM::GetCourseUnits(char& units) const { return GetField(kCourseUnits, m_courseUnits, units); }
bool CNmeaTTM::GetCpaDistance(double& distance) const { return GetField(kCpaDistance, m_cpaDistance, distance); }
bool CNmeaTTM::GetCpaTime(double& minutes) const { return GetField(kCpaTime, m_cpaTime, minutes); }
bool CNmeaTTM::GetSpeedUnits(char& units) const { return GetField(kSpeedUnits, m_speedUnits, units); }
bool CNmeaTTM::GetName(std::string& name) const { return GetField(kName, m_name, name); }
bool CNmeaTTM::GetStatus(char& status) const { return GetField(kStatus, m_status, status); }

bool CNmeaTTM::GetStatusText(std::string& text) const {
    // A missing status gives false and leaves text alone, while a letter that was sent but is not
    // listed gives true with "Unknown". The match is case-sensitive, so 't' is "Unknown" too.
    if (!HasField(kStatus)) return false;
    switch (m_status) {
        case 'L': text = "Lost"; break;
        case 'Q': text = "Querying"; break;
        case 'T': text = "Tracking"; break;
        default: text = "Unknown"; break;
    }
    return true;
}

bool CNmeaTTM::GetReference(char& reference) const { return GetField(kReference, m_reference, reference); }

bool CNmeaTTM::GetTime(std::int32_t& hours, std::int32_t& minutes, double& seconds) const {
    if (!HasField(kTime)) return false;
    hours = m_hours;
    minutes = m_minutes;
    seconds = m_seconds;
    return true;
}

bool CNmeaTTM::GetAcquisition(char& acquisition) const { return GetField(kAcquisition, m_acquisition, acquisition); }
