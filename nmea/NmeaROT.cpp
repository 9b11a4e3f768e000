/*
 * Reads a rate and a status character behind a checksum test, and formats them back from the
 * members.
 */
#include "nmea/NmeaROT.h"

#include "foundation/text/StringUtils.h"

ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaROT, CNmeaBase)

int CNmeaROT::Decode(CNmea0183& sentence) {
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    f.First();
    if (f.ReadDouble(m_rate)) SetField(kRate);
    f.Next();
    if (f.ReadChar(m_status)) SetField(kStatus);
    return 1;
}

std::string CNmeaROT::Format(const std::string& talker, bool withSign) const {
    // A rate of 3.5 is written "003.5", or "+03.5" with the sign; -3.5 is "-03.5" either way.
    // CharField supplies a string because %c would emit a zero byte for an unread status.
    std::string text = Orv::printf_to_string(withSign ? "$%sROT,%+05.1f,%s" : "$%sROT,%05.1f,%s", talker.c_str(),
                                             m_rate, CharField(m_status).c_str());
    CNmea0183::AppendChecksum(text);
    return text;
}

bool CNmeaROT::GetRate(double& degreesPerMinute) const { return GetField(kRate, m_rate, degreesPerMinute); }
bool CNmeaROT::GetStatus(char& status) const { return GetField(kStatus, m_status, status); }
