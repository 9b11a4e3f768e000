/*
 * Decodes a sonar datagram into beams, a ping header and navigation channels, and its optional
 * text section of stamped sensor lines into position, time, motion and heading. DecodePing is the
 * entry: it makes all its checks first, so a refused datagram changes only the rejection reason
 * and the refused-angle text. It then fills the ping time, beams and channels and, when a status
 * flag is set, the sensor state. Four view classes refer back to the decoder and answer the
 * observation interfaces from that shared state, so they show what the last accepted datagram left
 * there.
 */
#include "devices/imagenex_d1p/DatagramD1P.h"

#include "foundation/geometry/AngleNumberHelpers.h"
#include "foundation/time/OrvTimeConversions.h"
#include "nmea/Nmea0183.h"
#include "nmea/NmeaScan.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Orv::Devices::ImagenexD1P {

namespace {

// The order is that of the values array in DecodePing. Sound velocity and altitude each appear
// under two names; the last entry is the heading, which comes from the sensor section instead.
constexpr const char* kChannelNames[kNavigationChannels] = {"SV",       "ALT",      "STATUS1", "STATUS2",
                                                            "SOUNDVELO", "ALTITUDE", "MODE",    "EXTHDG"};
constexpr int kHeadingChannel = 7;
constexpr std::size_t kMaxZdaText = 256;

// Section counts at these bytes of the external section header.
constexpr std::size_t kCountPositionLines = 30;
constexpr std::size_t kCountMotionLines = 32;
constexpr std::size_t kCountHeadingLines = 34;
constexpr std::size_t kCountFurtherLines = 36;

// Motion columns of the line's sentence: heave, roll, pitch, five each.
constexpr std::size_t kHeaveColumn = 8;
constexpr std::size_t kRollColumn = 14;
constexpr std::size_t kPitchColumn = 20;
constexpr std::size_t kMotionFieldWidth = 5;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A leading decimal number of the piece (digits only; none give 0).
int LeadingDigits(std::string_view piece) {
    int value = 0;
    for (const char c : piece) {
        if (!IsDigit(c)) break;
        value = value * 10 + (c - '0');
    }
    return value;
}

// An all-zero date is the mark of a time that could not be read, as ParseTimeTextSystem returns
// it.
bool HasDate(const SYSTEMTIME& t) { return t.wYear != 0 || t.wMonth != 0 || t.wDay != 0; }

CORVTime ToOrvTime(const SYSTEMTIME& t) { return CORVTime(SystemTimeToMjdTime(t)); }

// The stamp's date with a sentence's time of day, placed on the day nearest
// the stamp. Milliseconds of 1000 carry into the second. All zero when the
// stamp has no date or the time of day is out of range.
SYSTEMTIME TimeOfDayOnStamp(const SYSTEMTIME& stamp, int hour, int minute, int second, int milliseconds) {
    if (!HasDate(stamp) || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        milliseconds < 0 || milliseconds > 1000)
        return SYSTEMTIME{};
    // Starting at midnight and adding seconds lets 1000 milliseconds run on into the next second,
    // minute or day without a special case.
    CORVTime t(stamp.wYear, stamp.wMonth, stamp.wDay, 0, 0, 0.0);
    if (!t.IsValid()) return SYSTEMTIME{};
    t += hour * 3600.0 + minute * 60.0 + second + milliseconds * 0.001;
    SYSTEMTIME result = CORVTimeToSystemTime(t);
    // With a stamp just after midnight, 00:00:01, and a sentence time of 23:59:59, the sum lies
    // almost a day ahead; this step moves it to the day before.
    ResolveSystemTimeDay(result, stamp);
    return result;
}

// Milliseconds, rounded, of the decimal digits after a '.' (the text that
// follows the whole seconds); 1000 when they round up to a whole second.
int MillisecondsOfFraction(std::string_view text) {
    if (text.empty() || text.front() != '.') return 0;
    int tenThousandths = 0;
    std::size_t digits = 0;
    for (std::size_t i = 1; i < text.size() && IsDigit(text[i]); ++i) {
        // Digits past the fourth are passed over without effect, so a long fraction cannot
        // overflow the integer.
        if (digits < 4) {
            tenThousandths = tenThousandths * 10 + (text[i] - '0');
            ++digits;
        }
    }
    for (; digits < 4; ++digits) tenThousandths *= 10;
    // ".12" is padded to 1200 and gives 120; ".9996" gives 10001 / 10 = 1000, which the caller
    // adds as a whole second.
    return (tenThousandths + 5) / 10;
}

// The pieces between commas, empty ones kept, nothing trimmed.
std::vector<std::string_view> SplitFields(std::string_view text) {
    // The pieces are views into the caller's text, which must outlive them. An empty text still
    // gives one empty piece, and the last piece of a sentence keeps its checksum and carriage
    // return.
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) {
            fields.push_back(text.substr(start));
            return fields;
        }
        fields.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
}

// A field the scan refuses counts as 0, which the caller cannot tell from a real 0. The heading
// and the roll and pitch checks therefore call the scan themselves. Text after the number is not
// looked at.
double ReadDouble(std::string_view field) {
    const char* p = field.data();
    double value = 0.0;
    if (!Orv::Nmea::Scan::Double(p, field.data() + field.size(), value)) return 0.0;
    return value;
}

int ReadInt(std::string_view field) {
    const char* p = field.data();
    std::int32_t value = 0;
    if (!Orv::Nmea::Scan::Int(p, field.data() + field.size(), value)) return 0;
    return value;
}

// Identifies an NMEA sentence of any talker; 0 for none, for a bad frame or
// for a checksum that is present and wrong. The line keeps its carriage
// return, which is not part of the sentence's checksum.
std::int32_t SentenceId(std::string_view sentence, CNmea0183& nmea) {
    if (sentence.empty() || sentence.front() != '$') return 0;
    while (!sentence.empty() && (sentence.back() == '\r' || sentence.back() == '\n')) sentence.remove_suffix(1);
    // The line end is put back as exactly one CR LF, so the length comparison below has a known
    // size to compare with, whatever ended the line before.
    std::string framed(sentence);
    framed += "\r\n";
    const std::int32_t id = nmea.SetSentence(framed);
    if (id == 0 || !nmea.IsChecksumValid()) return 0;
    // Only a sentence without a second '$' (SetSentence cuts to the last one).
    if (static_cast<std::size_t>(nmea.GetLength()) != framed.size()) return 0;
    return id;
}

// Degrees from ddmm.mmmm (or dddmm.mmmm): the characters before the last
// two ahead of the '.' are degrees, the rest minutes. False when there is
// no '.' or fewer than two characters before it.
bool ReadAngle(std::string_view field, double& degrees) {
    // "5130.5000" has its '.' at index 4: "51" gives the degrees and "30.5000" the minutes, so the
    // result is 51 + 30.5 / 60 = 51.50833. With "30.5" the degrees part is empty and counts as 0.
    const std::size_t q = field.find('.');
    if (q == std::string_view::npos || q < 2) return false;
    const std::string_view whole = field.substr(0, q - 2);
    int d = 0;
    if (!whole.empty()) d = ReadInt(whole);
    degrees = d + ReadDouble(field.substr(q - 2)) / 60.0;
    return true;
}

// Splits a sensor line into its stamp and sentence; false when no sentence
// is left.
bool SplitSensorLine(std::string_view line, SYSTEMTIME& stamp, std::string_view& sentence) {
    if (line.size() < kTimeTextSize) return false;
    const std::string text(line.substr(0, kTimeTextSize));
    // An unreadable stamp does not fail the line but comes out all zero. Position and ZDA
    // sentences are then refused by TimeOfDayOnStamp; motion and heading take the stamp as it is.
    stamp = ParseTimeTextSystem(text.c_str());
    sentence = line.substr(kTimeTextSize);
    return !sentence.empty();
}

}  // namespace

// Assembled byte by byte, so neither the alignment of p nor the host's byte order matters: the
// bytes 0x34 0x12 give 0x1234. The caller makes sure that the bytes exist.
std::uint16_t ReadU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t ReadU32(const std::uint8_t* p) {
    // Each byte is widened to 32 unsigned bits before its shift; as a plain int, a top byte of
    // 0x80 or more would be shifted into the sign bit.
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}
std::int32_t ReadI32(const std::uint8_t* p) { return static_cast<std::int32_t>(ReadU32(p)); }
float ReadF32(const std::uint8_t* p) {
    const std::uint32_t bits = ReadU32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Reads fixed columns and looks for no terminator, so `text` must have kTimeTextSize readable
// characters. "070320241530451234" gives day 7, month 3, year 2024, 15:30:45, 123 milliseconds and
// 4 tenths of a millisecond. A piece without leading digits gives 0; the ranges are left to
// ParseTimeText.
TimeTextParts ReadTimeTextParts(const char* text) {
    const std::string_view t(text, kTimeTextSize);
    TimeTextParts parts;
    parts.day = LeadingDigits(t.substr(0, 2));
    parts.month = LeadingDigits(t.substr(2, 2));
    parts.year = LeadingDigits(t.substr(4, 4));
    parts.hour = LeadingDigits(t.substr(8, 2));
    parts.minute = LeadingDigits(t.substr(10, 2));
    parts.second = LeadingDigits(t.substr(12, 2));
    parts.milliseconds = LeadingDigits(t.substr(14, 3));
    parts.tenths = LeadingDigits(t.substr(17, 1));
    return parts;
}

CORVTime ParseTimeText(const char* text) {
    const TimeTextParts p = ReadTimeTextParts(text);
    // A blank text reads as zeros and fails on the year. Hour, minute and second need no lower
    // bound, since LeadingDigits accepts no sign. A day is compared with 31 whatever the month.
    if (p.year < 1 || p.month < 1 || p.month > 12 || p.day < 1 || p.day > 31 || p.hour > 23 || p.minute > 59 ||
        p.second > 59)
        return CORVTime();
    return CORVTime(p.year, p.month, p.day, p.hour, p.minute, p.second + p.milliseconds * 0.001 + p.tenths * 0.0001);
}

SYSTEMTIME ParseTimeTextSystem(const char* text) {
    const CORVTime t = ParseTimeText(text);
    return t.IsValid() ? CORVTimeToSystemTime(t) : SYSTEMTIME{};
}

const char* RejectionText(Rejection reason) {
    switch (reason) {
    case Rejection::None: return "decoded";
    case Rejection::TooShort: return "shorter than its header";
    case Rejection::HeadIndex: return "byte 3 does not name this head";
    case Rejection::NoBeams: return "nBeamCount is 0";
    case Rejection::NoProfile: return "the profile data length is 0";
    case Rejection::ProfileOffset: return "the profile data starts before byte 1024";
    case Rejection::ProfileOutside: return "the profile data lies outside the datagram";
    case Rejection::BeamsOutside: return "the beam records do not fit inside the profile data";
    case Rejection::TooManyBeams: return "more beams than the multibeam block holds";
    }
    // Reached only by a value outside the listed reasons. Without a default label, a compiler can
    // warn when a new reason has no text here.
    return "unknown";
}

// ---- the decoder views ---------------------------------------------------------------------

class CDatagramD1P::NavView final : public INavObsDecoder {
public:
    explicit NavView(CDatagramD1P& d) : d_(d) {}
    // Each accepted datagram sets channel 0 valid, so that channel stands for "something has been
    // decoded". The count then includes the heading even when there is none; IsValid tells.
    int GetCount() override { return d_.channels_[0].valid ? kNavigationChannels : 0; }
    std::string GetName(int i) override { return InRange(i) ? kChannelNames[i] : std::string(); }
    double GetValue(int i) override { return InRange(i) ? d_.channels_[static_cast<std::size_t>(i)].value : 0.0; }
    double GetStdDev(int) override { return 0.0; }
    SYSTEMTIME GetTime(int i) override {
        // The heading has a line stamp of its own, used only when message times are in use; the
        // other channels share the ping's time.
        return i == kHeadingChannel && d_.useMessageTime ? d_.sensors_.headingTime : d_.pingTime_;
    }
    bool IsValid(int i) override { return InRange(i) && d_.channels_[static_cast<std::size_t>(i)].valid; }

private:
    static bool InRange(int i) { return i >= 0 && i < kNavigationChannels; }
    CDatagramD1P& d_;
};

// Offers the last GGA position as a single entry. The index is ignored because the count is at
// most 1, and quantities that are not decoded here answer with a constant, so a 0.0 deviation
// means "not known" and not "exact".
class CDatagramD1P::PosView final : public IPosObsDecoder {
public:
    explicit PosView(CDatagramD1P& d) : d_(d) {}
    int GetCount() override { return d_.sensors_.hasPosition ? 1 : 0; }
    bool IsValid(int) override { return d_.sensors_.hasPosition; }
    std::string GetName(int) override { return "POS"; }
    bool HasGeographic(int) override { return true; }
    double GetLatitude(int) override { return d_.sensors_.latitude; }
    double GetLongitude(int) override { return d_.sensors_.longitude; }
    double GetHeight(int) override { return d_.sensors_.height; }
    bool HasGrid(int) override { return false; }
    double GetEasting(int) override { return 0.0; }
    double GetNorthing(int) override { return 0.0; }
    bool HasCoordinate3(int) override { return false; }
    double GetCoordinate3X(int) override { return 0.0; }
    double GetCoordinate3Y(int) override { return 0.0; }
    double GetCoordinate3Z(int) override { return 0.0; }
    int GetQuality(int) override { return d_.sensors_.fixQuality; }
    double Get3dStdDev(int) override { return 0.0; }
    double GetAgeOfCorrections(int) override { return 0.0; }
    double GetLatitudeStdDev(int) override { return 0.0; }
    double GetLongitudeStdDev(int) override { return 0.0; }
    double GetHeightStdDev(int) override { return 0.0; }
    double GetSemiMajor(int) override { return 0.0; }
    double GetSemiMinor(int) override { return 0.0; }
    double GetOrientation(int) override { return 0.0; }
    int GetSatelliteCount(int) override { return d_.sensors_.satellites; }
    int GetSatelliteId(int, int) override { return 0; }
    int GetDopType(int, int) override { return -1; }
    double GetDopValue(int, int) override { return 0.0; }
    int GetReferenceStationId(int, int) override { return 0; }
    SYSTEMTIME GetTime(int) override { return d_.useMessageTime ? d_.sensors_.positionTime : d_.pingTime_; }
    SYSTEMTIME GetFixTime(int) override { return d_.fixTime_; }

private:
    CDatagramD1P& d_;
};

// Heave, roll and pitch are stored together or not at all by ReadMotionLine, so the Has methods
// can answer true and hasMotion alone decides whether there is an entry.
class CDatagramD1P::VruView final : public IVruObsDecoder {
public:
    explicit VruView(CDatagramD1P& d) : d_(d) {}
    int GetCount() override { return d_.sensors_.hasMotion ? 1 : 0; }
    std::string GetName(int) override { return {}; }
    bool HasRoll(int) override { return true; }
    double GetRoll(int) override { return d_.sensors_.roll; }
    double GetRollStdDev(int) override { return 0.0; }
    bool HasPitch(int) override { return true; }
    double GetPitch(int) override { return d_.sensors_.pitch; }
    double GetPitchStdDev(int) override { return 0.0; }
    bool HasHeave(int) override { return true; }
    double GetHeave(int) override { return d_.sensors_.heave; }
    double GetHeaveStdDev(int) override { return 0.0; }
    SYSTEMTIME GetTime(int) override { return d_.useMessageTime ? d_.sensors_.motionTime : d_.pingTime_; }
    bool IsValid(int) override { return d_.sensors_.hasMotion; }

private:
    CDatagramD1P& d_;
};

// Offers the last ZDA time and its sentence. The count stays 1 even before a ZDA has been read, so
// a reader has to ask IsValid.
class CDatagramD1P::TimetagView final : public ITimetagDecoder {
public:
    explicit TimetagView(CDatagramD1P& d) : d_(d) {}
    virtual ~TimetagView() = default;
    int GetCount() override { return 1; }
    std::string GetName(int) override { return {}; }
    bool IsValid(int) override { return d_.sensors_.hasZda; }
    SYSTEMTIME GetTime() override { return d_.sensors_.zdaTime; }
    std::string GetText() override { return d_.sensors_.zdaText; }

private:
    CDatagramD1P& d_;
};

// The views only store the reference here and read nothing through it, so the members they use
// need not be ready yet. They keep this object's address and are tied to it for life.
CDatagramD1P::CDatagramD1P()
    : nav_(std::make_unique<NavView>(*this)),
      pos_(std::make_unique<PosView>(*this)),
      vru_(std::make_unique<VruView>(*this)),
      timetag_(std::make_unique<TimetagView>(*this)) {}

// Defined below the view classes, because a unique_ptr can delete a view only where its class is
// complete.
CDatagramD1P::~CDatagramD1P() = default;

INavObsDecoder& CDatagramD1P::Navigation() { return *nav_; }
IPosObsDecoder& CDatagramD1P::Position() { return *pos_; }
IVruObsDecoder& CDatagramD1P::Motion() { return *vru_; }
ITimetagDecoder& CDatagramD1P::Timetag() { return *timetag_; }

// The line's stamp minus the time the ZDA names, so it is positive when the line was stamped
// later. A missing time gives 0.0, the same as no delay; the validity of the timetag tells the two
// apart.
double CDatagramD1P::GetTimetagDelay() const {
    const CORVTime stamp = ToOrvTime(sensors_.zdaStamp);
    const CORVTime zda = ToOrvTime(sensors_.zdaTime);
    if (!stamp.IsValid() || !zda.IsValid() || stamp.GetDay() == 0 || zda.GetDay() == 0) return 0.0;
    return stamp - zda;
}

// ---- DecodePing ----------------------------------------------------------------------------

bool CDatagramD1P::DecodePing(const std::uint8_t* d, std::size_t n, const SYSTEMTIME& receiveTime,
                              CDrvInputMultibeamX::PingEntry& ping, int head) {
    rejection_ = Rejection::None;
    // Cleared on each call, so a text found here afterwards comes from this datagram even when no
    // sensor section is read.
    sensors_.refusedAngle.clear();
    auto reject = [this](Rejection reason) {
        rejection_ = reason;
        return false;
    };
    // The fixed header fields are read without a further size check, so this test has to stay
    // ahead of them.
    if (!d || n < Field::kHeaderSize) return reject(Rejection::TooShort);
    if (d[Field::kSonarType] != head) return reject(Rejection::HeadIndex);
    const std::uint16_t beamCount = ReadU16(d + Field::kBeamCount);
    const std::uint32_t profileOffset = ReadU32(d + Field::kProfile);
    const std::uint32_t profileLength = ReadU32(d + Field::kProfile + 4);
    if (beamCount == 0) return reject(Rejection::NoBeams);
    if (profileLength == 0) return reject(Rejection::NoProfile);
    if (profileOffset < kMinProfileOffset) return reject(Rejection::ProfileOffset);
    // Compared without wrapping: length not above n, offset not above n - length.
    if (profileLength > n || profileOffset > n - profileLength) return reject(Rejection::ProfileOutside);
    // With the profile data known to lie inside the datagram, this places each beam record inside
    // it too; the beam loop relies on that and checks no bounds. The product is formed in size_t.
    if (std::size_t{beamCount} * kBeamRecordSize > profileLength) return reject(Rejection::BeamsOutside);
    if (beamCount > maxBeams_) return reject(Rejection::TooManyBeams);

    // The first change to decoded state, placed after the last refusal so that the views keep the
    // previous ping when a datagram is refused.
    pingTime_ = useMessageTime ? ParseTimeTextSystem(reinterpret_cast<const char*>(d + Field::kTimeText)) : receiveTime;

    const float soundVelo = ReadF32(d + Field::kSoundVelo);
    // Zero, negative and NaN velocities fail the comparison and take the default, so the division
    // in the beam loop has a positive divisor.
    const double c = soundVelo > 0.0f ? static_cast<double>(soundVelo) : kDefaultSoundVelocity;

    if (beams_.size() != beamCount) beams_.resize(beamCount);
    // Holds the angle of the current beam and grows by one increment at the end of each turn:
    // start -60, tilt 5 and increment 0.5 give -55, -54.5, -54 and so on.
    float angle = ReadF32(d + Field::kStartAngle) + ReadF32(d + Field::kTiltAngle);
    const float increment = ReadF32(d + Field::kAngleIncrement);
    for (std::size_t i = 0; i < beamCount; ++i) {
        const std::uint8_t* r = d + profileOffset + kBeamRecordSize * i;
        MultibeamBeam& e = beams_[i];
        // The vector is reused from ping to ping, so each entry is reset before it is filled and
        // nothing of an earlier beam stays behind.
        e = MultibeamBeam{};
        e.v0 = 0.0;
        e.v8 = ReadF32(r) / c;
        e.v16 = 0.0;
        e.v24 = angle;
        e.v32 = static_cast<double>(ReadU32(r + 4));
        e.v40 = r[8];
        e.v41 = r[9];
        e.v44 = static_cast<std::int32_t>(i + 1);
        angle += increment;
    }

    const std::uint8_t status1 = d[Field::kStatusBytes];
    const std::uint8_t status2 = d[Field::kStatusBytes + 1];
    const float rate = ReadF32(d + Field::kRepetitionRate);
    MultibeamPingHeader& h = ping.header;
    h.time = pingTime_;
    h.pingFlags = useMessageTime ? 2 : 0;
    h.beamCount = beamCount;
    h.pingNumber = ReadI32(d + Field::kPingNumber);
    h.soundVelocity = c;
    // A rate of 4 gives 0.25; a rate of 0 stays 0 instead of becoming infinite.
    h.valueFloat1 = rate != 0.0f ? 1.0f / rate : 0.0f;
    // The first status byte is the low one: 5 and 1 give 5 + 256 = 261.
    h.statusWord = status1 + 256 * status2;
    h.frequency = ReadF32(d + Field::kFrequency);
    ping.beams = beams_;

    const float altitude = ReadF32(d + Field::kAltitude);
    // Also clears the heading channel, which the loop below does not reach; it becomes valid again
    // only through the sensor state further down.
    channels_.fill(Channel{});
    // The sound velocity goes out as received, while the header and beams use the value with the
    // default applied.
    const double values[kHeadingChannel] = {soundVelo, altitude, static_cast<double>(status1), static_cast<double>(status2),
                                            soundVelo, altitude, static_cast<double>(d[Field::kUpDownMode])};
    for (int i = 0; i < kHeadingChannel; ++i) channels_[static_cast<std::size_t>(i)] = {values[i], true};

    // Has to come before the heading channel is set, since it is what reads the heading from the
    // datagram.
    if ((status1 & kExternalSectionFlag) == kExternalSectionFlag) DecodeExternalSensors(d, n);
    if (sensors_.hasHeading) channels_[kHeadingChannel] = {sensors_.heading, true};
    return true;
}

// ---- the external sensor section -----------------------------------------------------------

void CDatagramD1P::DecodeExternalSensors(const std::uint8_t* d, std::size_t n) {
    // Starting empty means that a sentence absent from this section leaves its flag false instead
    // of keeping an older value. The same holds when the section is refused below.
    sensors_ = SensorState{};
    const std::uint32_t offset = ReadU32(d + Field::kExternalSensors);
    const std::uint32_t length = ReadU32(d + Field::kExternalSensors + 4);
    // The minimum length covers the four counts and keeps the subtraction for the text length from
    // wrapping. The offset is compared as for the profile data, without a sum that could overflow.
    if (length < kSensorHeaderSize || length > n || offset > n - length) return;
    const std::uint8_t* section = d + offset;
    const std::size_t a = ReadU16(section + kCountPositionLines);
    const std::size_t b = ReadU16(section + kCountMotionLines);
    const std::size_t c = ReadU16(section + kCountHeadingLines);
    const std::size_t extra = ReadU16(section + kCountFurtherLines);

    const char* text = reinterpret_cast<const char*>(section + kSensorHeaderSize);
    // The text ends at its first zero byte or at the end of the section, so it needs no
    // terminator.
    const std::size_t textLength = strnlen(text, length - kSensorHeaderSize);
    const std::string_view all(text, textLength);
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t lf = all.find('\n', start);
        if (lf == std::string_view::npos) {
            // What follows the last line feed counts as a line even when empty: "A\nB" gives two
            // lines and "A\nB\n" three.
            lines.push_back(all.substr(start));
            break;
        }
        lines.push_back(all.substr(start, lf - start));
        start = lf + 1;
    }
    if (lines.size() != a + b + c + extra) return;

    SYSTEMTIME stamp{};
    std::string_view sentence;
    // Every line of this group is read, because GGA and ZDA sentences share it; a later sentence
    // of a kind replaces the earlier one.
    for (std::size_t i = 0; i < a; ++i)
        if (SplitSensorLine(lines[i], stamp, sentence)) ReadPositionLine(stamp, sentence);
    // Only the newest motion line is used. Without the test for 0, the index would name a position
    // line or wrap below zero.
    if (b != 0 && SplitSensorLine(lines[a + b - 1], stamp, sentence)) ReadMotionLine(stamp, sentence);
    for (std::size_t i = a + b; i < a + b + c; ++i)
        if (SplitSensorLine(lines[i], stamp, sentence)) ReadHeadingLine(stamp, sentence);
}

void CDatagramD1P::ReadPositionLine(const SYSTEMTIME& stamp, std::string_view sentence) {
    CNmea0183 nmea(true);
    const std::int32_t id = SentenceId(sentence, nmea);
    if (id == NMEA_SENTENCE_GGA) {
        const std::vector<std::string_view> f = SplitFields(sentence);
        // Ten characters are hhmmss.sss, so the three digits from index 7 are milliseconds:
        // "123519.250" gives 12, 35, 19 and 250. With two decimals, ".25" would be read as 25
        // milliseconds.
        if (f.size() <= 13 || f[1].size() != 10) return;
        double latitude = 0.0, longitude = 0.0;
        if (!ReadAngle(f[2], latitude) || !ReadAngle(f[4], longitude)) return;
        const SYSTEMTIME time = TimeOfDayOnStamp(stamp, LeadingDigits(f[1].substr(0, 2)), LeadingDigits(f[1].substr(2, 2)),
                                                 LeadingDigits(f[1].substr(4, 2)), LeadingDigits(f[1].substr(7)));
        // Year 0 is how TimeOfDayOnStamp reports failure. Nothing has been stored yet, so an
        // earlier good GGA of the section stays whole.
        if (time.wYear == 0) return;
        sensors_.positionTime = time;
        sensors_.latitude = f[3] == "S" ? -latitude : latitude;
        sensors_.longitude = f[5] == "W" ? -longitude : longitude;
        sensors_.fixQuality = ReadInt(f[6]);
        sensors_.satellites = ReadInt(f[7]);
        // Altitude above mean sea level plus geoid separation gives the height above the
        // ellipsoid: 545.4 + 46.9 = 592.3.
        sensors_.height = ReadDouble(f[9]) + ReadDouble(f[11]);
        sensors_.ggaStamp = stamp;
        sensors_.hasPosition = true;
    } else if (id == NMEA_SENTENCE_ZDA) {
        const std::vector<std::string_view> f = SplitFields(sentence);
        if (f.size() <= 5) return;
        // "%02d%02d%lf": hours, minutes and seconds, the milliseconds from
        // the seconds' own decimal digits.
        const char* p = f[1].data();
        const char* end = f[1].data() + f[1].size();
        std::int32_t hour = 0, minute = 0;
        double seconds = 0.0;
        // The width of 2 stops each scan after its digits and leaves p at the next part, so
        // "123519.25" splits into 12, 35 and "19.25".
        if (!Orv::Nmea::Scan::Int(p, end, hour, 2) || !Orv::Nmea::Scan::Int(p, end, minute, 2)) return;
        const char* secondsText = p;
        if (!Orv::Nmea::Scan::Double(p, end, seconds) || seconds < 0.0) return;
        std::string_view rest(secondsText, static_cast<std::size_t>(end - secondsText));
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        // The scanned double only proves that the seconds are a number; the value used is taken
        // from the digits. "45.9996" gives 45 and 1000 milliseconds, which become 46.000.
        const int whole = LeadingDigits(rest);
        std::size_t digits = 0;
        while (digits < rest.size() && IsDigit(rest[digits])) ++digits;
        const SYSTEMTIME time =
            TimeOfDayOnStamp(stamp, hour, minute, whole, MillisecondsOfFraction(rest.substr(digits)));
        if (time.wYear == 0) return;
        sensors_.zdaTime = time;
        // Text, stamp and flag are set together, so a timetag marked valid has its sentence, of
        // fewer than 256 characters.
        if (sentence.size() < kMaxZdaText) {
            sensors_.zdaText.assign(sentence);
            sensors_.zdaStamp = stamp;
            sensors_.hasZda = true;
        }
    }
}

void CDatagramD1P::ReadMotionLine(const SYSTEMTIME& stamp, std::string_view sentence) {
    // Columns are fixed positions, not comma fields. The pitch ends last, before character 25, so
    // this one test covers all three fields.
    if (sentence.size() < kPitchColumn + kMotionFieldWidth) return;
    // Values are in hundredths: "-0123" gives -1.23.
    auto field = [&](std::size_t column) { return ReadInt(sentence.substr(column, kMotionFieldWidth)) * 0.01; };
    // Roll and pitch in hundredths of a degree: five characters reach 999.99,
    // more than any attitude can be.
    for (const auto& [name, column] : {std::pair{"roll", kRollColumn}, std::pair{"pitch", kPitchColumn}}) {
        const std::string_view text = sentence.substr(column, kMotionFieldWidth);
        const char* p = text.data();
        std::int32_t hundredths = 0;
        // Both angles are checked before anything is stored, so a refused one leaves no motion
        // with only some of its values new. The refused text is kept, for example "roll 99999",
        // for the caller to report.
        if (!Orv::Nmea::Scan::Int(p, text.data() + text.size(), hundredths) || !IsPossibleAngle(hundredths * 0.01)) {
            sensors_.refusedAngle = std::string(name) + " " + std::string(text);
            return;
        }
    }
    sensors_.heave = field(kHeaveColumn);
    sensors_.roll = field(kRollColumn);
    sensors_.pitch = field(kPitchColumn);
    // No time is read from the sentence itself, so the stamp of the line serves as the time of the
    // motion.
    sensors_.motionTime = stamp;
    sensors_.motionStamp = stamp;
    sensors_.hasMotion = true;
}

void CDatagramD1P::ReadHeadingLine(const SYSTEMTIME& stamp, std::string_view sentence) {
    CNmea0183 nmea(true);
    // SentenceId also answers 0 for a bad frame or checksum, so such a line ends here like any
    // other sentence that is not HDT.
    if (SentenceId(sentence, nmea) != NMEA_SENTENCE_HDT) return;
    const std::vector<std::string_view> f = SplitFields(sentence);
    if (f.size() <= 2) return;
    // "1e999", "inf", "0x10" are no heading, never one of 0.
    const char* p = f[1].data();
    double heading = 0.0;
    // A refused heading returns before anything is stored, so one from an earlier line of the
    // section stays in use while refusedAngle names the bad text.
    if (!Orv::Nmea::Scan::Double(p, f[1].data() + f[1].size(), heading) || !IsPossibleAngle(heading)) {
        sensors_.refusedAngle = "heading " + std::string(f[1]);
        return;
    }
    sensors_.heading = heading;
    // HDT carries no time, so the heading is dated by its line's stamp.
    sensors_.headingTime = stamp;
    sensors_.hdtStamp = stamp;
    sensors_.hasHeading = true;
}

}  // namespace Orv::Devices::ImagenexD1P
