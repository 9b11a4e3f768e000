#pragma once
// CNmeaTIDEx: a TID sentence as a navigation decoder of a tide gauge's three
// channels, named by the station number: "<n>CH1" water level (m), "<n>CH2"
// air pressure (hPa), "<n>BAT" supply voltage (V); an index beyond them
// answers as channel 0. Every channel is valid; an absent value reads 0.0.
// GetStdDev carries the gauge status: 1.0 for status 0 or none, -1.0 for 1
// (a negative value marks the value invalid), 0.0 for any other.

#include "driver/channels/DecoderInterfaces.h"
#include "nmea/NmeaTID.h"
#include "nmea/decoders/BaseDecoder.h"

class CNmeaTIDEx : public CNmeaTID, public CTerminatedDecoder, public INavObsDecoder {
public:
    CNmeaTIDEx() = default;
    ~CNmeaTIDEx() override = default;

    using CNmeaTID::Decode;
    bool Decode(SYSTEMTIME& time, bool useMessageTime) override;
    // The class library's dump of the sentence stays beside the decoder's.
    using Orv::ObjectRoot::Dump;
    void Dump() override;
    bool Query() override { return false; }
    std::uint8_t GetTerminator() override { return 10; }

    // INavObsDecoder.
    int GetCount() override { return 3; }
    std::string GetName(int channel) override;
    double GetValue(int channel) override;
    double GetStdDev(int channel) override;
    SYSTEMTIME GetTime(int) override { return m_time; }
    using CNmeaTID::GetTime;
    bool IsValid(int) override { return true; }
};
