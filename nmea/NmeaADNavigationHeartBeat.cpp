/*
 * Decodes two heartbeat sentences, each into one int guarded by a field bit. Both decoders clear
 * the bits, test the checksum, walk a cursor to the value and refuse it above the shared limit.
 */
#include "nmea/NmeaADNavigationHeartBeat.h"

ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaADNavigationADQ1HeartBeat, CNmeaBase)
ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaADNavigationHeartBeat, CNmeaBase)

namespace {
constexpr std::int32_t kMaxValue = 100;
}

int CNmeaADNavigationADQ1HeartBeat::Decode(CNmea0183& sentence) {
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    if (f.First() <= 0) return 0;
    // The test is on the value as now stored: an unreadable field leaves the
    // earlier one, and that decides.
    const bool read = f.ReadInt(m_value);
    if (m_value > kMaxValue) return 0;
    if (read) SetField(kValue);
    return f.Next() > 0 ? 1 : 0;
}

bool CNmeaADNavigationADQ1HeartBeat::GetValue(std::int32_t& value) const { return GetField(kValue, m_value, value); }

int CNmeaADNavigationHeartBeat::Decode(CNmea0183& sentence) {
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    f.First();
    if (f.Text() != "ADQ2") return 0;
    f.Next();
    if (f.Text() != "HB") return 0;
    // The two steps pass field 3 and land on field 4. If either is empty the decode ends here,
    // before m_value is touched, so the limit test below is not reached.
    if (f.Next() <= 0 || f.Next() <= 0) return 0;
    const bool read = f.ReadInt(m_value);
    if (m_value > kMaxValue) return 0;
    if (read) SetField(kValue);
    return f.Next() > 0 ? 1 : 0;
}

bool CNmeaADNavigationHeartBeat::GetValue(std::int32_t& value) const { return GetField(kValue, m_value, value); }
