/*
 * Answers the target queries from the sentence's getters, converting on each call. This Decode
 * parses nothing; it stores the caller's time and sets the decoded flag. GetTime does not return
 * that stored time but builds one from the sentence's own time.
 */
#include "nmea/decoders/NmeaTTMEx.h"

#include "foundation/system/SystemInfo.h"
#include "nmea/decoders/SentenceTime.h"

#include <cstdio>

namespace {

// A reference letter 'R' or none.
template <class Getter>
bool IsRelative(const CNmeaTTM& ttm, Getter getter)
{
    char letter = 0;
    // A getter that returns false settles the answer as relative, so the letter counts only when
    // one was read; 'T' gives false.
    return !(ttm.*getter)(letter) || letter == 'R';
}

}  // namespace

bool CNmeaTTMEx::Decode(SYSTEMTIME& time, bool)
{
    m_time = time;
    m_decoded = true;
    return true;
}

void CNmeaTTMEx::Dump() { TraceMessage("CNmeaTTMEx::Dump\n"); }

int CNmeaTTMEx::GetTargetNumber(int)
{
    std::int32_t number = 0;
    CNmeaTTM::GetTargetNumber(number);
    return number;
}

std::string CNmeaTTMEx::GetDescription(int channel)
{
    std::string status;
    GetStatusText(status);
    char text[96];
    // With precision 0 the number 0 prints as two blanks and 7 as "7 "; a long status text is cut
    // to fit the buffer.
    std::snprintf(text, sizeof text, "ARPA Target %-2.0i\nStatus : %s", GetTargetNumber(channel), status.c_str());
    return text;
}

double CNmeaTTMEx::GetRange(int)
{
    double distance = 0.0;
    CNmeaTTM::GetDistance(distance);
    char unit = 0;
    // A distance of 2.5 gives 2500 with 'K' or no letter, 4630 with 'N' and 2.5 with another
    // letter.
    if (!GetSpeedUnits(unit) || unit == 'K') return distance * 1000.0;
    if (unit == 'N') return distance * 1852.0;
    return distance;
}

double CNmeaTTMEx::GetBearing(int)
{
    double value = 0.0;
    CNmeaTTM::GetBearing(value);
    return value;
}

double CNmeaTTMEx::GetCourse(int)
{
    double value = 0.0;
    CNmeaTTM::GetCourse(value);
    return value;
}

double CNmeaTTMEx::GetSpeed(int)
{
    double value = 0.0;
    CNmeaTTM::GetSpeed(value);
    return value;
}

SYSTEMTIME CNmeaTTMEx::GetTime(int)
{
    SYSTEMTIME time{};
    std::int32_t hours = 0, minutes = 0;
    double seconds = 0.0;
    if (!CNmeaTTM::GetTime(hours, minutes, seconds)) return time;
    time.wHour = static_cast<std::uint16_t>(hours);
    time.wMinute = static_cast<std::uint16_t>(minutes);
    Orv::Nmea::SplitSeconds(seconds, time.wSecond, time.wMilliseconds);
    return time;
}

bool CNmeaTTMEx::IsBearingRelative(int)
{
    return IsRelative(*this, &CNmeaTTM::GetBearingUnits);
}

bool CNmeaTTMEx::IsCourseRelative(int)
{
    return IsRelative(*this, &CNmeaTTM::GetCourseUnits);
}
