#include "devices/forssea_vloc/VLocParser.h"

#include "foundation/geometry/AngleNumberHelpers.h"
#include "foundation/logging/ILogger.h"
#include "foundation/logging/LogText.h"
#include "foundation/text/StringUtils.h"
#include "foundation/time/OrvTimeConversions.h"
#include "io/DataChunk.h"

#include <boost/tokenizer.hpp>

#include <climits>
#include <cstdint>
#include <exception>
#include <vector>

namespace Orv::Decode::Forssea::VLOC {

namespace {

constexpr int kError = 4;

constexpr const char* kPlainHeader = "$VLOC";
constexpr const char* kAbsoluteHeader = "$VLOC_ABS";

// The suffixes of the navigation channels after the target id.
constexpr const char* kNavSuffixes[CVLocParser::kNavChannels] = {"SDX",    "SDY",   "SDZ", "SDPITCH",
                                                                   "SDROLL", "SDYAW", "YAW"};

// Device text in an error message, which goes into the log as it stands.
std::string Quoted(const std::string& token) { return "'" + Orv::Logging::EscapeDeviceBytes(token) + "'"; }

// Decimal numbers: leading white space skipped, the longest number read, what
// follows it ignored (a checksum or line end after the last token). Nothing
// read, a hexadecimal form, "inf", "nan" or a value out of range fails, so
// that no such value reaches the host.
double ToDouble(const std::string& token, std::size_t index) {
    double value = 0.0;
    bool outOfRange = false;
    if (Orv::read_decimal(token.data(), token.data() + token.size(), value, true, &outOfRange)) return value;
    if (outOfRange) throw ParseError("Token " + std::to_string(index) + " is out of range: " + Quoted(token));
    throw ParseError("Token " + std::to_string(index) + " is not a number: " + Quoted(token));
}

// A roll, pitch or yaw: beyond a full turn either way it cannot be true.
double ToAngle(const std::string& token, std::size_t index) {
    const double value = ToDouble(token, index);
    if (!IsPossibleAngle(value))
        throw ParseError("Token " + std::to_string(index) + " is no angle within +-" +
                         std::to_string(static_cast<int>(kDeviceAngleLimitDeg)) + " degrees: " + Quoted(token));
    return value;
}

std::int32_t ToInt(const std::string& token, std::size_t index) {
    std::int64_t value = 0;
    bool outOfRange = false;
    if (!Orv::read_decimal_integer(token.data(), token.data() + token.size(), value, &outOfRange)) {
        if (!outOfRange) throw ParseError("Token " + std::to_string(index) + " is not an integer: " + Quoted(token));
        value = INT64_MAX;
    }
    if (value < INT32_MIN || value > INT32_MAX)
        throw ParseError("Token " + std::to_string(index) + " is out of range: " + Quoted(token));
    return static_cast<std::int32_t>(value);
}

bool AllDigits(const std::string& text, std::size_t from, std::size_t to) {
    if (to > text.size() || from >= to) return false;
    for (std::size_t i = from; i < to; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

int TwoDigits(const std::string& text, std::size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); }

// Tokens 1 to 4 as the date-time text that CORVTime reads, once their forms
// and ranges are checked: the date library converts its fields through
// 16-bit numbers and must never see a field it cannot hold.
std::string DateTimeText(const std::vector<std::string>& t) {
    const std::string& time = t[1];
    const std::string& month = t[2];
    const std::string& day = t[3];
    const std::string& year = t[4];
    const bool fraction = time.size() > 6 && time[6] == '.';
    const bool forms = year.size() == 4 && AllDigits(year, 0, 4) && month.size() == 2 && AllDigits(month, 0, 2) &&
                       day.size() == 2 && AllDigits(day, 0, 2) && AllDigits(time, 0, 6) &&
                       (time.size() == 6 || (fraction && (time.size() == 7 || AllDigits(time, 7, time.size()))));
    if (!forms || TwoDigits(month, 0) < 1 || TwoDigits(month, 0) > 12 || TwoDigits(day, 0) < 1 ||
        TwoDigits(day, 0) > 31 || TwoDigits(time, 0) > 23 || TwoDigits(time, 2) > 59 || TwoDigits(time, 4) > 59)
        throw ParseError("Invalid date or time: " + Quoted(year) + " " + Quoted(month) + " " + Quoted(day) + " " +
                         Quoted(time));
    return year + month + day + "T" + time;
}

}  // namespace

CVLocParser::CVLocParser(Orv::Logging::ILogger* logger) : logger_(logger) {}

std::string CVLocParser::Name() const { return fix_ ? std::to_string(fix_->targetId) : std::string(); }

VLocFix CVLocParser::ParseSentence(const std::string& text) {
    using Separator = boost::escaped_list_separator<char>;
    const boost::tokenizer<Separator> tokenizer(text, Separator('\\', ',', '"'));
    // The tokenizer's own errors (a bad escape, a text ending in the escape
    // character) are std::exceptions and pass through.
    const std::vector<std::string> t(tokenizer.begin(), tokenizer.end());
    if (t.empty()) throw ParseError("Can't split input string: " + Orv::Logging::EscapeDeviceBytes(text));

    VLocFix fix;
    if (t[0] == kAbsoluteHeader)
        fix.absolute = true;
    else if (t[0] != kPlainHeader)
        throw ParseError("Invalid header: " + Orv::Logging::EscapeDeviceBytes(t[0]));
    if (t.size() != (fix.absolute ? kAbsoluteTokens : kPlainTokens))
        throw ParseError("Invalid number of tokens found in input string: " + Orv::Logging::EscapeDeviceBytes(text));

    // Year, month, day, 'T', time of day: 20240517T123456.789.
    fix.time = CORVTime(DateTimeText(t));
    fix.targetId = ToInt(t[5], 5);
    fix.x = ToDouble(t[6], 6);
    fix.y = ToDouble(t[7], 7);
    fix.z = ToDouble(t[8], 8);
    fix.roll = ToAngle(t[9], 9);
    fix.pitch = ToAngle(t[10], 10);
    fix.yaw = ToAngle(t[11], 11);
    std::size_t next = 12;
    if (fix.absolute) {
        fix.absRoll = ToAngle(t[12], 12);
        fix.absPitch = ToAngle(t[13], 13);
        fix.absYaw = ToAngle(t[14], 14);
        next = 15;
    }
    fix.sdX = ToDouble(t[next], next);
    fix.sdY = ToDouble(t[next + 1], next + 1);
    fix.sdZ = ToDouble(t[next + 2], next + 2);
    fix.sdRoll = ToDouble(t[next + 3], next + 3);
    fix.sdPitch = ToDouble(t[next + 4], next + 4);
    fix.sdYaw = ToDouble(t[next + 5], next + 5);
    return fix;
}

bool CVLocParser::Parse(const Orv::IO::CDataChunk& chunk, bool useMessageTime) {
    const std::string text(chunk.bytes.begin(), chunk.bytes.end());
    try {
        VLocFix fix = ParseSentence(text);
        fixTime_ = CORVTimeToSystemTime(useMessageTime ? fix.time : chunk.time);
        fix_ = fix;
        return true;
    } catch (const std::exception& e) {
        fix_.reset();
        fixTime_ = SYSTEMTIME{};
        // Counted by the kind of error (its text before the device's own):
        // a stream of bad sentences gives a line at 1, 10, 100 ... of a kind.
        const std::string message = std::string("Failed to parse data: ") + e.what();
        const std::string line = repeats_.Next(message.substr(0, message.find(':', 22)), message);
        if (logger_ && !line.empty()) logger_->Log(kError, line);
        return false;
    }
}

// ---- navigation view

int CVLocParser::NavigationView::GetCount() {
    if (!p_.fix_) return 0;
    return p_.fix_->absolute ? kNavChannels : kNavChannels - 1;
}

std::string CVLocParser::NavigationView::GetName(int channel) {
    if (channel < 0 || channel >= kNavChannels) return {};
    return p_.Name() + kNavSuffixes[channel];
}

double CVLocParser::NavigationView::GetValue(int channel) {
    if (!p_.fix_) return 0.0;
    const VLocFix& f = *p_.fix_;
    switch (channel) {
    case 0: return f.sdX;
    case 1: return f.sdY;
    case 2: return f.sdZ;
    case 3: return f.sdPitch;
    case 4: return f.sdRoll;
    case 5: return f.sdYaw;
    case 6: return f.absYaw;
    default: return 0.0;
    }
}

double CVLocParser::NavigationView::GetStdDev(int channel) {
    return p_.fix_ && channel == 6 ? p_.fix_->sdYaw : 0.0;
}

bool CVLocParser::NavigationView::IsValid(int channel) {
    if (!p_.fix_ || channel < 0 || channel >= kNavChannels) return false;
    return channel < 6 || p_.fix_->absolute;
}

}  // namespace Orv::Decode::Forssea::VLOC
