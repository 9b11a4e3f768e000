/*
 * Takes two numbers and a free text from one sentence, each with its own presence bit; joining the
 * texts of a multi-part message is left to the caller.
 */
#include "nmea/NmeaTXT.h"

ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaTXT, CNmeaBase)

int CNmeaTXT::Decode(CNmea0183& sentence) {
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    f.First();
    if (f.ReadInt(m_messageCount)) SetField(kMessageCount);
    f.Next();
    if (f.ReadInt(m_messageNumber)) SetField(kMessageNumber);
    f.Next();
    // Without a text field the member keeps its old string, but the bit stays clear after
    // ClearFlags, and the bit is what counts.
    if (f.Present()) {
        m_messageText = f.Text();
        SetField(kMessageText);
    }
    return 1;
}

bool CNmeaTXT::GetMessageCount(std::int32_t& count) const { return GetField(kMessageCount, m_messageCount, count); }
bool CNmeaTXT::GetMessageNumber(std::int32_t& number) const {
    return GetField(kMessageNumber, m_messageNumber, number);
}
bool CNmeaTXT::GetMessageText(std::string& text) const { return GetField(kMessageText, m_messageText, text); }
