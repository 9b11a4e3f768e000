/*
 * Reads a heading that must carry the letter 'T', and writes the stored one back out as a
 * sentence.
 */
#include "nmea/NmeaHDT.h"

#include "foundation/text/StringUtils.h"

ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaHDT, CNmeaBase)

int CNmeaHDT::Decode(CNmea0183& sentence) {
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    f.First();
    if (f.ReadAngleWithRequiredUnit(m_heading, 'T')) SetField(kHeading);
    return 1;
}

std::string CNmeaHDT::Format(const std::string& talker) const {
    // Zero padding to five characters turns 7.5 into "007.5"; the checksum comes last because it
    // covers this text.
    std::string text = Orv::printf_to_string("$%sHDT,%05.1f,T", talker.c_str(), m_heading);
    CNmea0183::AppendChecksum(text);
    return text;
}

bool CNmeaHDT::GetHeading(double& degrees) const { return GetField(kHeading, m_heading, degrees); }
