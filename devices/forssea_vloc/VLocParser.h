#pragma once
// CVLocParser: one Forssea VLOC sentence (one UDP datagram) as a USBL target
// fix, offered through three decoder interfaces:
//   IUsblTargetDecoder  the target: X, Y, Z, yaw, roll, pitch and the
//                       position standard deviations, named by the target id
//   IVruObsDecoder      the absolute roll and pitch ("$VLOC_ABS" only)
//   INavObsDecoder      the six standard deviations and the absolute yaw,
//                       channels "<id>SDX", "<id>SDY", "<id>SDZ",
//                       "<id>SDPITCH", "<id>SDROLL", "<id>SDYAW", "<id>YAW"
//
// Sentences (comma-separated, '"' quotes a token, '\' escapes):
//   $VLOC,hhmmss.sss,MM,DD,YYYY,id,x,y,z,roll,pitch,yaw,sdx,sdy,sdz,sdroll,sdpitch,sdyaw
//   $VLOC_ABS,hhmmss.sss,MM,DD,YYYY,id,x,y,z,roll,pitch,yaw,absroll,abspitch,absyaw,
//             sdx,sdy,sdz,sdroll,sdpitch,sdyaw
// Numbers are read from the token's start to the first character that cannot
// belong to them, so a checksum or line end after the last one is ignored.
// A sentence that does not parse empties the fix (logged at Error):
// afterwards no interface offers anything.

#include "driver/channels/DecoderInterfaces.h"
#include "foundation/logging/LogText.h"
#include "foundation/time/OrvTime.h"
#include "platform/SystemTime.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace Orv::Logging {
class ILogger;
}
namespace Orv::IO {
struct CDataChunk;
}

namespace Orv::Decode::Forssea::VLOC {

struct VLocFix {
    CORVTime time;
    std::int32_t targetId = 0;
    double x = 0.0, y = 0.0, z = 0.0;
    double roll = 0.0, pitch = 0.0, yaw = 0.0;
    double absRoll = 0.0, absPitch = 0.0, absYaw = 0.0;  // "$VLOC_ABS" only
    double sdX = 0.0, sdY = 0.0, sdZ = 0.0;
    double sdRoll = 0.0, sdPitch = 0.0, sdYaw = 0.0;
    bool absolute = false;
};

// What ParseSentence throws; its text follows "Failed to parse data: ".
class ParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The three interfaces share operation names (GetCount, GetName, GetTime,
// IsValid) with different answers, which one class cannot override apart:
// the parser offers one view per interface.
class CVLocParser {
public:
    static constexpr std::size_t kPlainTokens = 18;
    static constexpr std::size_t kAbsoluteTokens = 21;
    static constexpr int kNavChannels = 7;

    // logger: not owned, may be null.
    explicit CVLocParser(Orv::Logging::ILogger* logger);
    CVLocParser(const CVLocParser&) = delete;
    CVLocParser& operator=(const CVLocParser&) = delete;

    // Parses the chunk's bytes as one sentence. The fix time is the
    // sentence's own time with useMessageTime, else the chunk's time of
    // arrival. False (no fix, an Error line) when it does not parse: the
    // first error of a kind, then at the 10th, 100th ... with its count.
    // Device text in the line is escaped; a roll, pitch or yaw beyond a full
    // turn is an error like a token that is no number.
    bool Parse(const Orv::IO::CDataChunk& chunk, bool useMessageTime);
    // Throws ParseError, or the date-time library's error of a bad time.
    static VLocFix ParseSentence(const std::string& text);

    void Clear() { fix_.reset(); }
    const std::optional<VLocFix>& Fix() const { return fix_; }
    const SYSTEMTIME& FixTime() const { return fixTime_; }

    IUsblTargetDecoder& Target() { return target_; }
    IVruObsDecoder& Motion() { return motion_; }
    INavObsDecoder& Navigation() { return navigation_; }

private:
    // The target id as decimal text.
    std::string Name() const;

    class TargetView : public IUsblTargetDecoder {
    public:
        explicit TargetView(const CVLocParser& parser) : p_(parser) {}
        int GetCount() override { return 1; }
        std::string GetName(int) override { return p_.Name(); }
        double GetDeltaX(int) override { return p_.fix_ ? p_.fix_->x : 0.0; }
        double GetDeltaY(int) override { return p_.fix_ ? p_.fix_->y : 0.0; }
        double GetDeltaZ(int) override { return p_.fix_ ? p_.fix_->z : 0.0; }
        // Block 39 keeps pitch, roll, yaw and an extra value (0) here.
        double GetTargetQuality(int) override { return 0.0; }
        double GetTargetValue1(int) override { return p_.fix_ ? p_.fix_->yaw : 0.0; }
        double GetTargetValue2(int) override { return p_.fix_ ? p_.fix_->roll : 0.0; }
        double GetTargetValue3(int) override { return p_.fix_ ? p_.fix_->pitch : 0.0; }
        SYSTEMTIME GetTime(int) override { return p_.fixTime_; }
        double GetDeltaXStdDev(int) override { return p_.fix_ ? static_cast<float>(p_.fix_->sdX) : 0.0; }
        double GetDeltaYStdDev(int) override { return p_.fix_ ? static_cast<float>(p_.fix_->sdY) : 0.0; }
        double GetDeltaZStdDev(int) override { return p_.fix_ ? static_cast<float>(p_.fix_->sdZ) : 0.0; }
        bool IsValid(int) override { return p_.fix_.has_value(); }

    private:
        const CVLocParser& p_;
    };

    class MotionView : public IVruObsDecoder {
    public:
        explicit MotionView(const CVLocParser& parser) : p_(parser) {}
        int GetCount() override { return p_.fix_ && p_.fix_->absolute ? 1 : 0; }
        std::string GetName(int) override { return p_.Name(); }
        bool HasRoll(int) override { return true; }
        double GetRoll(int) override { return p_.fix_ ? p_.fix_->absRoll : 0.0; }
        double GetRollStdDev(int) override { return p_.fix_ ? p_.fix_->sdRoll : 0.0; }
        bool HasPitch(int) override { return true; }
        double GetPitch(int) override { return p_.fix_ ? p_.fix_->absPitch : 0.0; }
        double GetPitchStdDev(int) override { return p_.fix_ ? p_.fix_->sdPitch : 0.0; }
        bool HasHeave(int) override { return false; }
        double GetHeave(int) override { return 0.0; }
        double GetHeaveStdDev(int) override { return 0.0; }
        SYSTEMTIME GetTime(int) override { return p_.fixTime_; }
        bool IsValid(int) override { return true; }

    private:
        const CVLocParser& p_;
    };

    class NavigationView : public INavObsDecoder {
    public:
        explicit NavigationView(const CVLocParser& parser) : p_(parser) {}
        int GetCount() override;
        std::string GetName(int channel) override;
        double GetValue(int channel) override;
        // The yaw channel's standard deviation; 0 for the others.
        double GetStdDev(int channel) override;
        SYSTEMTIME GetTime(int) override { return p_.fixTime_; }
        bool IsValid(int channel) override;

    private:
        const CVLocParser& p_;
    };

    std::optional<VLocFix> fix_;
    SYSTEMTIME fixTime_{};
    Orv::Logging::ILogger* logger_;
    Orv::Logging::CRepeatCounter repeats_;
    TargetView target_{*this};
    MotionView motion_{*this};
    NavigationView navigation_{*this};
};

}  // namespace Orv::Decode::Forssea::VLOC
