/*
 * Reads the QUAL sentence, whose layout depends on the talker, into one common set of members. A
 * proprietary sentence carries A, B, C and D in fields 2 to 5, and a GQ sentence carries D, E, A,
 * B, C, F and G in fields 1 to 7. The getters need not know the layout, since the presence bits
 * show which values the last sentence held. Any other talker with a good checksum answers 1 with
 * no bit set.
 */
#include "nmea/NmeaQUAL.h"

ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaQUAL, CNmeaBase)

namespace {
constexpr std::int32_t kTalkerGQ = 41;
}

int CNmeaQUAL::Decode(CNmea0183& sentence) {
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    if (sentence.GetTalkerId() == NMEA_TALKER_PROPRIETARY) {
        f.First();
        // Passes over field 1, which holds no value in this layout.
        f.Next();
        if (f.ReadDouble(m_valueA)) SetField(kValueA);
        f.Next();
        if (f.ReadDouble(m_valueB)) SetField(kValueB);
        f.Next();
        if (f.ReadDouble(m_valueC)) SetField(kValueC);
        // D is the text after the comma that closes field 4. When field 4 is
        // the last field no comma closes it, and what follows is the checksum
        // or the end of the text: then there is no D.
        f.Next();
        if (f.ReadInt(m_valueD)) SetField(kValueD);
    } else if (sentence.GetTalkerId() == kTalkerGQ) {
        f.First();
        // Here field 1 is itself a value, so it is read before the first Next.
        if (f.ReadInt(m_valueD)) SetField(kValueD);
        f.Next();
        if (f.ReadDouble(m_valueE)) SetField(kValueE);
        f.Next();
        if (f.ReadDouble(m_valueA)) SetField(kValueA);
        f.Next();
        if (f.ReadDouble(m_valueB)) SetField(kValueB);
        f.Next();
        if (f.ReadDouble(m_valueC)) SetField(kValueC);
        f.Next();
        if (f.ReadInt(m_valueF)) SetField(kValueF);
        f.Next();
        if (f.ReadDouble(m_valueG)) SetField(kValueG);
    }
    return 1;
}

bool CNmeaQUAL::GetValueA(double& value) const { return GetField(kValueA, m_valueA, value); }
bool CNmeaQUAL::GetValueB(double& value) const { return GetField(kValueB, m_valueB, value); }
bool CNmeaQUAL::GetValueC(double& value) const { return GetField(kValueC, m_valueC, value); }
bool CNmeaQUAL::GetValueD(std::int32_t& value) const { return GetField(kValueD, m_valueD, value); }
bool CNmeaQUAL::GetValueE(double& value) const { return GetField(kValueE, m_valueE, value); }
// E, F and G come only from GQ sentences; after a proprietary one their bits are clear and these
// getters give false.
bool CNmeaQUAL::GetValueF(std::int32_t& value) const { return GetField(kValueF, m_valueF, value); }
bool CNmeaQUAL::GetValueG(double& value) const { return GetField(kValueG, m_valueG, value); }
