#pragma once
// CNmeaTTMEx: a TTM sentence as a decoder of one radar-tracked target, given
// by range and bearing. Absent fields read 0. The sentence's getters share
// names with the interface's (GetTargetNumber, GetBearing, GetSpeed,
// GetCourse): call them through a CNmeaTTM reference.

#include "driver/channels/DecoderInterfaces.h"
#include "nmea/NmeaTTM.h"
#include "nmea/decoders/BaseDecoder.h"

class CNmeaTTMEx : public CNmeaTTM, public CTerminatedDecoder, public ITargetObsDecoder {
public:
    CNmeaTTMEx() = default;
    ~CNmeaTTMEx() override = default;

    using CNmeaTTM::Decode;
    bool Decode(SYSTEMTIME& time, bool useMessageTime) override;
    // The class library's dump of the sentence stays beside the decoder's.
    using Orv::ObjectRoot::Dump;
    void Dump() override;
    bool Query() override { return false; }
    std::uint8_t GetTerminator() override { return 10; }

    // ITargetObsDecoder.
    int GetCount() override { return 1; }
    int GetTargetNumber(int) override;
    // "ARPA Target <n>\nStatus : <status text>".
    std::string GetDescription(int) override;
    int GetPositionKind(int) override { return 2; }
    // Metres: the distance in kilometres ('K' or no unit letter) or nautical
    // miles ('N'); with any other letter as sent.
    double GetRange(int) override;
    double GetBearing(int) override;
    double GetCoordinateA(int) override { return 0.0; }
    double GetCoordinateB(int) override { return 0.0; }
    double GetCourse(int) override;
    double GetHeading(int channel) override { return GetCourse(channel); }
    // As sent, in the sentence's speed unit.
    double GetSpeed(int) override;
    double GetQualityA(int) override { return 999.0; }
    double GetQualityB(int) override { return 999.0; }
    // The TTM time of day without a date; all zero when the TTM has none.
    SYSTEMTIME GetTime(int) override;
    using CNmeaTTM::GetTime;
    // A reference letter 'R' or none.
    bool IsBearingRelative(int) override;
    bool IsCourseRelative(int) override;
};
