/*
 * Converts one transducer measurement in both directions: Decode fills the members and their bits
 * from a sentence, and Format builds a sentence from the members.
 */
#include "nmea/NmeaXDR.h"

#include "foundation/text/StringUtils.h"

ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaXDR, CNmeaBase)

int CNmeaXDR::Decode(CNmea0183& sentence) {
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    f.First();
    if (f.ReadChar(m_type)) SetField(kType);
    f.Next();
    if (f.ReadDouble(m_value)) SetField(kValue);
    f.Next();
    if (f.ReadChar(m_unit)) {
        SetField(kUnit);
    } else if (f.Exists() && f.Length() == 0) {
        m_unit = 0;
        SetField(kUnit);
    }
    f.Next();
    if (f.Present()) {
        m_name = f.Text();
        SetField(kName);
    }
    return 1;
}

std::string CNmeaXDR::Format(const std::string& talker) const {
    // Type 'C', value 19.5, unit 'C' and name "TEMP" with talker "II" give
    // "$IIXDR,C,19.50,C,TEMP". Two decimals are kept, so 1.23456 comes back from a round trip as
    // 1.23.
    std::string text = Orv::printf_to_string("$%sXDR,%s,%.2f,%s,%s", talker.c_str(), CharField(m_type).c_str(),
                                             m_value, CharField(m_unit).c_str(), m_name.c_str());
    // Comes last because the checksum has to cover the finished text.
    CNmea0183::AppendChecksum(text);
    return text;
}

bool CNmeaXDR::GetType(char& type) const { return GetField(kType, m_type, type); }
bool CNmeaXDR::GetValue(double& value) const { return GetField(kValue, m_value, value); }
bool CNmeaXDR::GetUnit(char& unit) const { return GetField(kUnit, m_unit, unit); }
bool CNmeaXDR::GetName(std::string& name) const { return GetField(kName, m_name, name); }
