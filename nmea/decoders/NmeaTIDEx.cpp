/*
 * Answers the channel queries by calling the sentence's getters afresh each time, while this
 * Decode parses nothing: it stores the caller's time and marks the object decoded.
 */
#include "nmea/decoders/NmeaTIDEx.h"

#include "foundation/system/SystemInfo.h"

bool CNmeaTIDEx::Decode(SYSTEMTIME& time, bool)
{
    m_time = time;
    m_decoded = true;
    return true;
}

void CNmeaTIDEx::Dump() { TraceMessage("CNmeaTIDEx::Dump\n"); }

std::string CNmeaTIDEx::GetName(int channel)
{
    // A getter that leaves its argument alone leaves this 0, and channel 2 is then named "0BAT".
    std::int32_t station = 0;
    GetStationNumber(station);
    const char* suffix = channel == 1 ? "CH2" : channel == 2 ? "BAT" : "CH1";
    return std::to_string(station) + suffix;
}

double CNmeaTIDEx::GetValue(int channel)
{
    double value = 0.0;
    if (channel == 1) {
        GetAirPressure(value);
    } else if (channel == 2) {
        GetSupplyVoltage(value);
    } else {
        GetWaterLevel(value);
    }
    return value;
}

double CNmeaTIDEx::GetStdDev(int)
{
    std::int32_t status = 0;
    GetStatus(status);
    return status == 0 ? 1.0 : status == 1 ? -1.0 : 0.0;
}
