/*
 * Decodes a target's number, position, name, time and two characters, each with its own presence
 * bit. A failed checksum leaves the bits cleared and the members as they were. The name lives in a
 * fixed buffer that Decode refills and GetName copies out.
 */
#include "nmea/NmeaTLL.h"

#include <algorithm>
#include <cstring>

ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaTLL, CNmeaBase)

int CNmeaTLL::Decode(CNmea0183& sentence) {
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    f.First();
    if (f.ReadInt(m_targetNumber)) SetField(kTargetNumber);
    f.Next();
    if (f.ReadLatitude(m_latitude)) SetField(kLatitude);
    f.Skip();
    if (f.ReadLongitude(m_longitude)) SetField(kLongitude);
    f.Skip();
    // Done even when the name field is empty, so a shorter or missing name leaves no tail of an
    // earlier one.
    std::memset(m_name, 0, sizeof m_name);
    if (f.Present()) {
        const auto name = f.Text();
        // Copies at most 15 characters; the sixteenth byte keeps the zero from the memset and ends
        // the string.
        std::memcpy(m_name, name.data(), std::min<std::size_t>(name.size(), kNameSize - 1));
        SetField(kName);
    }
    f.Next();
    if (f.ReadTime(m_hours, m_minutes, m_seconds)) SetField(kTime);
    f.Next();
    if (f.ReadChar(m_status)) SetField(kStatus);
    f.Next();
    if (f.ReadChar(m_reference)) SetField(kReference);
    return 1;
}

bool CNmeaTLL::GetTargetNumber(std::int32_t& number) const { return GetField(kTargetNumber, m_targetNumber, number); }
bool CNmeaTLL::GetLatitude(double& degrees) const { return GetField(kLatitude, m_latitude, degrees); }
bool CNmeaTLL::GetLongitude(double& degrees) const { return GetField(kLongitude, m_longitude, degrees); }

// Taking the array by reference fixes its size at compile time, so the copy below cannot overrun
// the caller's buffer.
bool CNmeaTLL::GetName(char (&name)[kNameSize]) const {
    if (!HasField(kName)) return false;
    std::memcpy(name, m_name, sizeof m_name);
    return true;
}

// On false the three arguments are not written.
bool CNmeaTLL::GetTime(std::int32_t& hours, std::int32_t& minutes, double& seconds) const {
    if (!HasField(kTime)) return false;
    hours = m_hours;
    minutes = m_minutes;
    seconds = m_seconds;
    return true;
}

bool CNmeaTLL::GetStatus(char& status) const { return GetField(kStatus, m_status, status); }
bool CNmeaTLL::GetReference(char& reference) const { return GetField(kReference, m_reference, reference); }
