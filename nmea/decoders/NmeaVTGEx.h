#pragma once
// CNmeaVTGEx: a VTG sentence as a navigation decoder of two channels, "COG"
// (course over ground, degrees true) and "SOG" (speed over ground, knots).
// Both are valid whether or not the sentence carried them; an absent value
// reads 0.0. Decode with a CNmea0183 decodes the sentence; the decoder's
// Decode only stamps the time.

#include "driver/channels/DecoderInterfaces.h"
#include "nmea/NmeaVTG.h"
#include "nmea/decoders/BaseDecoder.h"

class CNmeaVTGEx : public CNmeaVTG, public CTerminatedDecoder, public INavObsDecoder {
public:
    CNmeaVTGEx() = default;
    ~CNmeaVTGEx() override = default;

    using CNmeaVTG::Decode;
    bool Decode(SYSTEMTIME& time, bool useMessageTime) override;
    // The class library's dump of the sentence stays beside the decoder's.
    using Orv::ObjectRoot::Dump;
    void Dump() override;
    bool Query() override { return false; }
    std::uint8_t GetTerminator() override { return 10; }

    // INavObsDecoder.
    int GetCount() override { return 2; }
    std::string GetName(int channel) override;
    double GetValue(int channel) override;
    double GetStdDev(int) override { return 0.0; }
    SYSTEMTIME GetTime(int) override { return m_time; }
    bool IsValid(int) override { return true; }
};
