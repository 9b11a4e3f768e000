/*
 * Maps channel 0 to the true course and 1 to the speed in knots, read on each call; another index
 * gives an empty name and 0.0.
 */
#include "nmea/decoders/NmeaVTGEx.h"

#include "foundation/system/SystemInfo.h"

bool CNmeaVTGEx::Decode(SYSTEMTIME& time, bool)
{
    m_time = time;
    m_decoded = true;
    return true;
}

void CNmeaVTGEx::Dump() { TraceMessage("CNmeaVTGEx::Dump\n"); }

std::string CNmeaVTGEx::GetName(int channel)
{
    switch (channel) {
    case 0: return "COG";
    case 1: return "SOG";
    default: return {};
    }
}

double CNmeaVTGEx::GetValue(int channel)
{
    double value = 0.0;
    if (channel == 0) GetCourseTrue(value);
    if (channel == 1) GetSpeedKnots(value);
    return value;
}
