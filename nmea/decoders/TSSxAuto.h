#pragma once
// CTSSxAuto: one line of a motion sensor relayed by a sonar, recognised by
// itself as a TSS1 string (motion), a heading string (heading and motion) or
// an HDT sentence (heading). Motion is offered through IVruObsDecoder, the
// heading through INavObsDecoder; each has at most one channel and ignores
// the channel index.

#include "driver/channels/DecoderInterfaces.h"
#include "nmea/decoders/BaseDecoder.h"

#include <string>

namespace Orv::Nmea::Detail {

// IVruObsDecoder and INavObsDecoder share GetCount and IsValid but answer
// them differently; these layers give each interface its own overrider.
class VruObsPart : public IVruObsDecoder {
public:
    int GetCount() final { return VruIsValid() ? 1 : 0; }
    bool IsValid(int) final { return VruIsValid(); }

protected:
    virtual bool VruIsValid() const = 0;
};

class NavObsPart : public INavObsDecoder {
public:
    int GetCount() final { return NavIsValid() ? 1 : 0; }
    bool IsValid(int) final { return NavIsValid(); }

protected:
    virtual bool NavIsValid() const = 0;
};

}  // namespace Orv::Nmea::Detail

class CTSSxAuto : public CTerminatedDecoder, public Orv::Nmea::Detail::VruObsPart, public Orv::Nmea::Detail::NavObsPart {
public:
    enum TssFormat : int { None = 0, Tss1 = 1, HeadingString = 2, Hdt = 3 };

    CTSSxAuto() = default;

    void Reset() override;
    void Dump() override {}
    bool Decode(SYSTEMTIME& time, bool useMessageTime) override;
    bool Query() override { return false; }
    std::uint8_t GetTerminator() override { return 10; }

    int GetFormat() const { return m_format; }

    // Both interfaces.
    std::string GetName(int) override { return {}; }
    SYSTEMTIME GetTime(int) override { return m_time; }

    // IVruObsDecoder.
    bool HasRoll(int) override { return m_decoded; }
    double GetRoll(int) override { return m_roll; }
    double GetRollStdDev(int) override { return m_firstStatus; }
    bool HasPitch(int) override { return m_decoded; }
    double GetPitch(int) override { return m_pitch; }
    double GetPitchStdDev(int) override { return m_firstStatus; }
    bool HasHeave(int) override { return m_decoded; }
    double GetHeave(int) override { return m_heave; }
    double GetHeaveStdDev(int) override { return m_firstStatus; }

    // INavObsDecoder.
    double GetValue(int) override { return m_heading; }
    double GetStdDev(int) override { return m_secondStatus; }

private:
    bool VruIsValid() const override { return m_decoded && (m_format == Tss1 || m_format == HeadingString); }
    bool NavIsValid() const override { return m_decoded && (m_format == HeadingString || m_format == Hdt); }

    int AutoDetectFormat(const std::string& line);

    int m_format = None;
    double m_heading = 0.0;
    double m_heave = 0.0;
    int m_firstStatus = 0;
    double m_roll = 0.0;
    double m_pitch = 0.0;
    int m_secondStatus = 0;
};
