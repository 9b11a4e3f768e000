/*
 * Turns S3 messages into the values that the observation interfaces ask for by channel. Time
 * stamps and sentence times are reduced to a time of day and placed on a day with the help of the
 * clock, while the two status translators take the time of their chunk. Relayed sensor data are
 * decoded once, in the constructor, and m_decodedFormat then records which format succeeded. The
 * validity methods rest on that field, whereas many value getters answer without looking at it, so
 * validity has to be asked before a value is used.
 */
#include "devices/wassp_s3/translation/Translators.h"

#include "foundation/geometry/AngleNumberHelpers.h"
#include "foundation/time/OrvTimeConversions.h"
#include "foundation/text/StringUtils.h"
#include "foundation/text/TextFields.h"
#include "nmea/Nmea0183.h"
#include "nmea/NmeaScan.h"

#include <cmath>
#include <limits>
#include <utility>

namespace Orv::Decode::WASSP::S3::Translation {

namespace {

constexpr std::uint64_t kNanosecondsPerDay = 86'400'000'000'000ull;
// Counts the "$PASHR" tag and the text behind '*' too, because ParsePashr splits at both ',' and
// '*'.
constexpr std::size_t kPashrTokenCount = 14;

// Sensor codes whose data are decoded.
bool IsDecodedSensor(std::uint8_t code) { return (code >= 1 && code <= 16) || (code >= 33 && code <= 80); }

// A whole token as a decimal number, with an optional sign ("+1.25" as
// attitude sensors write it) and an optional exponent (as HDT takes it),
// locale-free and finite.
bool ReadNumber(const std::string& token, double& value) { return Orv::read_decimal_text(token, value, true); }

// The same for a heading, roll or pitch: beyond a full turn it cannot be true.
bool ReadAngle(const std::string& token, double& value) { return ReadNumber(token, value) && IsPossibleAngle(value); }

// "%02d%02d%lf" with the fields of a time of day in range.
bool ReadTimeOfDay(const std::string& token, PashrValues& values)
{
    // The reads follow the order of the text, each starting where the last one stopped:
    // "123519.25" gives 12, 35 and 19.25. Text left over after the seconds is not examined.
    const char* p = token.data();
    const char* end = p + token.size();
    std::int32_t hours = 0, minutes = 0;
    double seconds = 0.0;
    if (!Nmea::Scan::Int(p, end, hours, 2) || !Nmea::Scan::Int(p, end, minutes, 2) ||
        !Nmea::Scan::Double(p, end, seconds)) {
        return false;
    }
    // The seconds test is written as a negated range so that NaN, which fails every comparison, is
    // refused as well. A leap second written as 60 is refused too.
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || !(seconds >= 0.0 && seconds < 60.0)) return false;
    const double whole = std::floor(seconds);
    // Rounded to the millisecond; 1000 carries into the second when the time
    // is built from the seconds of day.
    const int ms = static_cast<int>((seconds - whole) * 1000.0 + 0.5);
    // With 19.9996 seconds, whole is 19 and ms is 1000, so the sum gives 20.0 without a separate
    // carry. The result can therefore reach 86400.0, for "235959.9996", which
    // SecondsOfDayToSystemTime counts on into the next day.
    values.secondsOfDay = hours * 3600.0 + minutes * 60.0 + whole + ms * 0.001;
    return true;
}

}  // namespace

Clock DefaultClock() { return &GetUtcNow; }

// Builds a full date and time from a time of day alone. The seconds are first counted from
// midnight of the day of now, then ResolveSystemTimeDay settles the day against now. That matters
// around midnight: 86399 s handled at 00:00:01 would otherwise land almost a day ahead. An invalid
// clock time or a negative or non-finite input gives an all-zero SYSTEMTIME, which callers must
// treat as no time.
SYSTEMTIME SecondsOfDayToSystemTime(double secondsOfDay, const CORVTime& now)
{
    if (!now.IsValid() || !std::isfinite(secondsOfDay) || secondsOfDay < 0.0) return SYSTEMTIME{};
    MjdTime day;
    day.day = now.GetDay();
    // The day has to start at zero seconds, since the time of day is added to it next.
    day.seconds = 0.0;
    CORVTime time(day);
    time += secondsOfDay;
    SYSTEMTIME result = CORVTimeToSystemTime(time);
    ResolveSystemTimeDay(result, CORVTimeToSystemTime(now));
    return result;
}

SYSTEMTIME NanosecondsToSystemTime(std::uint64_t timeStamp, const CORVTime& now)
{
    // The remainder is taken on integers before the conversion, because a double holds whole
    // numbers exactly only up to 2^53, while the nanoseconds of one day fit easily. A stamp of
    // 86401500000000 leaves 1500000000, which is 1.5 s.
    return SecondsOfDayToSystemTime(static_cast<double>(timeStamp % kNanosecondsPerDay) / 1e9, now);
}

// Converts by cutting off the fraction and clamping at both ends, since C++ leaves the cast of an
// out-of-range float undefined. So 3.9 gives 3, -1 gives 0 and 5e9 gives 4294967295.
std::uint32_t TruncateToUnsigned(float value)
{
    if (!(value > 0.0f)) return 0;  // NaN too
    // The limit is 2^32 because a float can hold it exactly; 4294967295 itself would be rounded up
    // to it.
    if (value >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
}

// ---- BATHYRAW --------------------------------------------------------------------------------

RawBathyDataTranslator::RawBathyDataTranslator(const RawBathyData& message, Clock clock)
    : m_message(message), m_clock(std::move(clock))
{
}

// The clock is read at each call, not at construction, so the day is settled when the time is
// asked for.
SYSTEMTIME RawBathyDataTranslator::GetTime(int) { return NanosecondsToSystemTime(m_message.GetTimeStamp(), m_clock()); }

int RawBathyDataTranslator::GetPingValueInt1(int)
{
    return static_cast<int>(TruncateToUnsigned(m_message.GetFirstPingValue()));
}

// Fills the outputs from one beam record. A negative or unknown beam leaves all of them untouched,
// so the caller has to preset them to tell that case apart.
void RawBathyDataTranslator::GetBeam(int, int beam, std::int32_t& v44, double& v0, double& v8, double& v16,
                                     double& v24, double& v32, std::uint8_t& v40)
{
    if (beam < 0) return;
    const auto record = m_message.GetBeam(static_cast<std::size_t>(beam));
    if (!record) return;
    // The record's index is shifted by one: index 0 is passed on as 1.
    v44 = static_cast<std::int32_t>(record->GetBeamIndex() + 1u);
    v0 = 0.0;
    // Half of the two-way value is the one-way value: 0.030 becomes 0.015.
    v8 = record->GetTwoWayValue() * 0.5;
    v16 = 0.0;
    v24 = record->GetValueU();
    v32 = record->GetValueV();
    v40 = record->GetBeamByte();
}

// ---- SIDEDATA --------------------------------------------------------------------------------

Sidescan::Sidescan(const SidescanData& message, Clock clock) : m_message(message), m_clock(std::move(clock)) {}

SYSTEMTIME Sidescan::GetTime(int) { return NanosecondsToSystemTime(m_message.GetTimeStamp(), m_clock()); }

// Writes count entries, so the buffer must have room for that many. A bad channel, a null buffer
// or a count of zero or less leaves it unchanged.
void Sidescan::GetSamples(int channel, std::uint16_t* samples, int count)
{
    if (channel < 0 || samples == nullptr || count <= 0) return;
    const auto line = m_message.GetChannel(static_cast<std::size_t>(channel));
    if (!line) return;
    for (int k = 0; k < count; ++k) {
        // The subtraction wraps modulo 65536 once cut to 16 bits, which amounts to flipping the
        // top bit: 0 gives 32768, 1 gives 32769 and 32768 gives 0.
        samples[k] = static_cast<std::uint16_t>(line->GetSample(static_cast<std::size_t>(k)) - 32768u);
    }
}

// ---- PPSSTATS --------------------------------------------------------------------------------

TimeTagTranslator::TimeTagTranslator(const PpsStatus& message, Clock clock)
    : m_message(message), m_clock(std::move(clock))
{
}

// The message's own stamp dates the tag, not the PPS stamp; GetText writes out both as raw
// numbers.
SYSTEMTIME TimeTagTranslator::GetTime() { return NanosecondsToSystemTime(m_message.GetMessageTimeStamp(), m_clock()); }

std::string TimeTagTranslator::GetText()
{
    return "PPSSTATS message. PPS timestamp: " + std::to_string(m_message.GetPpsTimeStamp()) +
           ". Time timestamp: " + std::to_string(m_message.GetMessageTimeStamp()) +
           ". PPS status " + std::to_string(static_cast<std::int32_t>(m_message.GetPpsStatus()));
}

std::string MiscellaneousPpsStatusTranslator::GetName(int channel)
{
    // The order has to match the cases of GetValue, since a channel number selects both. The array
    // access relies on IsValid refusing everything outside 0 to 4.
    static const char* const names[] = {"PPS_FREQ", "PPS_JITTER", "PPS_STATUS", "PULSE_TIME", "MSG_TIME"};
    return IsValid(channel) ? names[channel] : std::string();
}

double MiscellaneousPpsStatusTranslator::GetValue(int channel)
{
    switch (channel) {
    case 0: return m_message.GetPpsFrequency();
    case 1: return m_message.GetPpsJitter();
    case 2: return m_message.GetPpsStatus();
    // A stamp above 2^53 loses its last digits in a double, so this channel and the next suit
    // display and comparison better than exact arithmetic.
    case 3: return static_cast<double>(m_message.GetPpsTimeStamp());
    case 4: return static_cast<double>(m_message.GetMessageTimeStamp());
    default: return 0.0;
    }
}

// The time comes from the chunk that carried the message, which is why this translator takes no
// clock.
SYSTEMTIME MiscellaneousPpsStatusTranslator::GetTime(int) { return CORVTimeToSystemTime(m_message.GetChunk()->time); }

// ---- SONASTAT --------------------------------------------------------------------------------

std::string MiscellaneousSonarStatusTranslator::GetName(int channel)
{
    // Entry and case number must stay in step with GetValue below: channel 5 is "SOUND_VELO" here
    // and the sound velocity there. A new channel needs both, and IsValid must admit it.
    static const char* const names[] = {"TD_TEMP",    "PING_RATE", "CNTR_FREQ",  "BANDWIDTH", "PING_STATE",
                                        "SOUND_VELO", "TIDE",      "LINK_SPEED", "SYS_TEMP"};
    return IsValid(channel) ? names[channel] : std::string();
}

double MiscellaneousSonarStatusTranslator::GetValue(int channel)
{
    switch (channel) {
    case 0: return m_message.GetTransducerTemperature();
    case 1: return m_message.GetPingRate();
    case 2: return m_message.GetCentreFrequency();
    case 3: return m_message.GetBandwidth();
    case 4: return m_message.GetPingState();
    case 5: return m_message.GetSoundVelocity();
    case 6: return m_message.GetTide();
    case 7: return m_message.GetLinkSpeed();
    case 8: return m_message.GetSystemTemperature();
    default: return 0.0;
    }
}

SYSTEMTIME MiscellaneousSonarStatusTranslator::GetTime(int) { return CORVTimeToSystemTime(m_message.GetChunk()->time); }

// ---- PASHR -----------------------------------------------------------------------------------

bool ParsePashr(const std::string& text, PashrTokens& tokens)
{
    // Cleared first so that a failed checksum leaves no tokens of an earlier sentence. After the
    // call there are either all 14 tokens or none, and Decode relies on this when it indexes them.
    tokens.clear();
    CNmea0183 sentence(true);
    sentence.SetSentence(text);
    if (!sentence.IsChecksumValid()) return false;
    tokens = Orv::split_any_of(text, ",*");
    // The count and the tag are both required, because ReadPashr takes its fields by fixed
    // position.
    if (tokens.size() == kPashrTokenCount && tokens[0] == "$PASHR") return true;
    tokens.clear();
    return false;
}

bool ReadPashr(const PashrTokens& tokens, PashrValues& values)
{
    // Starts from defaults, but a refusal further down can leave the fields before it filled in.
    // The values may be used only when true is returned.
    values = PashrValues{};
    // The size test comes first and protects every token index used below.
    if (tokens.size() < kPashrTokenCount || !ReadTimeOfDay(tokens[1], values)) return false;
    // Time, heading, roll, pitch and heave are required: one unreadable field refuses the whole
    // sentence.
    if (!ReadAngle(tokens[2], values.heading) || !ReadAngle(tokens[4], values.roll) ||
        !ReadAngle(tokens[5], values.pitch) || !ReadNumber(tokens[6], values.heave)) {
        return false;
    }
    values.trueHeading = tokens[3] == "T";
    // The accuracies are optional. One that cannot be read becomes 0 and does not cost the
    // sentence its motion and heading.
    if (!ReadNumber(tokens[7], values.rollAccuracy)) values.rollAccuracy = 0.0;
    if (!ReadNumber(tokens[8], values.pitchAccuracy)) values.pitchAccuracy = 0.0;
    if (!ReadNumber(tokens[9], values.headingAccuracy)) values.headingAccuracy = 0.0;
    return true;
}

// ---- RAW_SENS --------------------------------------------------------------------------------

RawSensorDataTranslator::RawSensorDataTranslator(const RawSensorData& message, Clock clock)
    : m_message(message), m_clock(std::move(clock))
{
    // The format is recorded only after a full success. For an undecoded sensor code or a refused
    // sentence m_decodedFormat keeps its initial value, and the sensor code is tested first so
    // that such data are not parsed at all.
    if (IsDecodedSensor(m_message.GetSensorCode()) && Decode()) m_decodedFormat = m_message.GetDataFormat();
}

bool RawSensorDataTranslator::Decode()
{
    const std::vector<std::uint8_t>& data = m_message.GetData();
    switch (m_message.GetDataFormat()) {
    case RawSensorData::kFormatGga: return DecodeSentence(NMEA_SENTENCE_GGA);
    case RawSensorData::kFormatHdt: return DecodeSentence(NMEA_SENTENCE_HDT);
    case RawSensorData::kFormatPashr: {
        const std::string text(data.begin(), data.end());
        if (!ParsePashr(text, m_pashr)) return false;
        // When reading fails, the loop below goes over the angles again, in the order ReadPashr
        // takes them, to name the first bad one. A roll field "abc" gives "PASHR roll 'abc'". A
        // sentence refused for its time or heave alone leaves m_refusedAngle empty, so nothing is
        // reported for it.
        if (ReadPashr(m_pashr, m_pashrValues)) return true;
        const std::pair<std::size_t, const char*> angles[] = {{2, "heading"}, {4, "roll"}, {5, "pitch"}};
        for (const auto& [token, name] : angles) {
            double value = 0.0;
            if (!ReadAngle(m_pashr[token], value)) {
                m_refusedAngle = std::string("PASHR ") + name + " '" + m_pashr[token] + "'";
                break;
            }
        }
        return false;
    }
    case RawSensorData::kFormatTss: {
        m_tss.Reset();
        // AppendData takes an int, so the size is capped at the largest int before the cast to
        // keep it from turning negative.
        const std::size_t size = std::min<std::size_t>(data.size(), std::numeric_limits<int>::max());
        m_tss.AppendData(data.data(), static_cast<int>(size));
        // No reference time is handed over; the times of the TSS channels come from the message
        // stamp through MessageTime.
        SYSTEMTIME none{};
        return m_tss.Decode(none, true);
    }
    default: return false;
    }
}

bool RawSensorDataTranslator::DecodeSentence(int sentenceId)
{
    const std::vector<std::uint8_t>& data = m_message.GetData();
    CNmea0183 sentence(true);
    sentence.SetSentence(reinterpret_cast<const char*>(data.data()), data.size());
    // The sentence must be of the kind its message announces: a sound GGA inside an HDT message is
    // refused.
    if (!sentence.IsChecksumValid() || sentence.GetSentenceId() != sentenceId) return false;
    if (sentenceId == NMEA_SENTENCE_HDT) {
        // A heading field that holds no number (empty, NaN, an infinity) is
        // no heading, not one of 0.
        double heading = 0.0;
        // A sentence that the decoder itself turns down is dropped without a report. Only one that
        // decodes but yields no heading goes on to set m_refusedAngle.
        if (m_hdt.Decode(sentence) != 1) return false;
        if (m_hdt.GetHeading(heading)) return true;
        const std::string text(data.begin(), data.end());
        const std::size_t comma = text.find(',');
        // Without the npos test, comma + 1 would wrap to 0 and the search would start at the front
        // of the text.
        const std::size_t next = comma == std::string::npos ? std::string::npos : text.find(',', comma + 1);
        // Quotes the text between the first two commas: "$GPHDT,abc,T" gives "HDT heading 'abc'".
        // If there is no second comma, the quotes stay empty.
        m_refusedAngle = "HDT heading '" + (next == std::string::npos ? std::string() : text.substr(comma + 1, next - comma - 1)) + "'";
        return false;
    }
    m_gga.Reset();
    m_gga.Decode(sentence);
    SYSTEMTIME none{};
    if (!m_gga.Decode(none, true)) return false;
    // A GGA without a latitude or a longitude carries no position.
    if (!m_gga.IsValid(0)) return false;
    // A time of day that no clock shows cannot stamp the position.
    const SYSTEMTIME t = Gga().GetTime(0);
    // Upper limits are enough because the SYSTEMTIME fields are unsigned. PosTime later computes
    // the seconds of day from these same fields and depends on this check.
    return t.wHour <= 23 && t.wMinute <= 59 && t.wSecond <= 59 && t.wMilliseconds <= 999;
}

SYSTEMTIME RawSensorDataTranslator::MessageTime()
{
    // Used for TSS and HDT data, whose observations are dated by the stamp of the message that
    // relayed them.
    return NanosecondsToSystemTime(m_message.GetTimeStamp(), m_clock());
}

SYSTEMTIME RawSensorDataTranslator::PashrTime()
{
    // A refused sentence may have left a time in m_pashrValues, so the format is tested before
    // that time is used.
    if (m_decodedFormat != RawSensorData::kFormatPashr) return SYSTEMTIME{};
    return SecondsOfDayToSystemTime(m_pashrValues.secondsOfDay, m_clock());
}

// Motion.
std::string RawSensorDataTranslator::VruName(int channel)
{
    // The motion channels are fixed: 0 is TSS and 1 is PASHR, whatever the message holds. As one
    // message has one decoded format, at most one of them is valid at a time.
    return channel == 0 ? "TSS1" : channel == 1 ? "PASHR" : std::string();
}

// Channel 1 answers true even when no PASHR was decoded: it says what the channel can supply, and
// VruIsValid says whether it does.
bool RawSensorDataTranslator::HasRoll(int channel) { return channel == 0 ? TssMotion().HasRoll(0) : channel == 1; }
bool RawSensorDataTranslator::HasPitch(int channel) { return channel == 0 ? TssMotion().HasPitch(0) : channel == 1; }
bool RawSensorDataTranslator::HasHeave(int channel) { return channel == 0 ? TssMotion().HasHeave(0) : channel == 1; }

double RawSensorDataTranslator::GetRoll(int channel)
{
    return channel == 0 ? TssMotion().GetRoll(0) : channel == 1 ? m_pashrValues.roll : 0.0;
}

double RawSensorDataTranslator::GetRollStdDev(int channel)
{
    // For PASHR a 0 can also mean that the accuracy field was unreadable.
    return channel == 0 ? TssMotion().GetRollStdDev(0) : channel == 1 ? m_pashrValues.rollAccuracy : 0.0;
}

double RawSensorDataTranslator::GetPitch(int channel)
{
    return channel == 0 ? TssMotion().GetPitch(0) : channel == 1 ? m_pashrValues.pitch : 0.0;
}

double RawSensorDataTranslator::GetPitchStdDev(int channel)
{
    return channel == 0 ? TssMotion().GetPitchStdDev(0) : channel == 1 ? m_pashrValues.pitchAccuracy : 0.0;
}

double RawSensorDataTranslator::GetHeave(int channel)
{
    return channel == 0 ? TssMotion().GetHeave(0) : channel == 1 ? m_pashrValues.heave : 0.0;
}

double RawSensorDataTranslator::GetHeaveStdDev(int channel)
{
    // ReadPashr takes no accuracy for heave, so channel 1 gives 0 like an unknown channel.
    return channel == 0 ? TssMotion().GetHeaveStdDev(0) : 0.0;
}

SYSTEMTIME RawSensorDataTranslator::VruTime(int channel)
{
    return channel == 0 ? MessageTime() : channel == 1 ? PashrTime() : SYSTEMTIME{};
}

bool RawSensorDataTranslator::VruIsValid(int channel)
{
    // TSS needs two conditions, the decoded format and the motion decoder's own verdict. For PASHR
    // the format is enough, since ReadPashr requires roll, pitch and heave.
    if (channel == 0) return m_decodedFormat == RawSensorData::kFormatTss && TssMotion().IsValid(0);
    return channel == 1 && m_decodedFormat == RawSensorData::kFormatPashr;
}

// Navigation.
std::string RawSensorDataTranslator::NavName(int channel)
{
    // Numbered separately from the motion channels: 0 and 1 agree with them, and HDT is added as
    // 2.
    return channel == 0 ? "TSS1" : channel == 1 ? "PASHR" : channel == 2 ? "HDT" : std::string();
}

double RawSensorDataTranslator::GetValue(int channel)
{
    // Preset to 0 as the answer of channel 2 when there is no heading to fetch.
    double heading = 0.0;
    switch (channel) {
    case 0: return TssHeading().GetValue(0);
    case 1: return m_pashrValues.heading;
    case 2: m_hdt.GetHeading(heading); return heading;
    default: return 0.0;
    }
}

double RawSensorDataTranslator::GetStdDev(int channel)
{
    double heading = 0.0;
    switch (channel) {
    case 0: return TssHeading().GetStdDev(0);
    // The sign carries the kind of heading: an accuracy of 0.5 is returned as 0.5 when the
    // sentence marks the heading with "T" and as -0.5 otherwise. An accuracy of 0 cannot show the
    // difference, because -0.0 compares equal to 0.0.
    case 1: return m_pashrValues.trueHeading ? m_pashrValues.headingAccuracy : -m_pashrValues.headingAccuracy;
    // No accuracy is read from an HDT sentence, so a fixed 1.0 stands for a present heading and
    // 0.0 for none.
    case 2: return m_hdt.GetHeading(heading) ? 1.0 : 0.0;
    default: return 0.0;
    }
}

SYSTEMTIME RawSensorDataTranslator::NavTime(int channel)
{
    return channel == 0 || channel == 2 ? MessageTime() : channel == 1 ? PashrTime() : SYSTEMTIME{};
}

bool RawSensorDataTranslator::NavIsValid(int channel)
{
    switch (channel) {
    case 0: return m_decodedFormat == RawSensorData::kFormatTss && TssHeading().IsValid(0);
    case 1: return m_decodedFormat == RawSensorData::kFormatPashr;
    // The format alone decides, because DecodeSentence accepts an HDT only after GetHeading has
    // succeeded.
    case 2: return m_decodedFormat == RawSensorData::kFormatHdt;
    default: return false;
    }
}

// Position.
bool RawSensorDataTranslator::PosIsValid(int channel)
{
    return channel == 0 && m_decodedFormat == RawSensorData::kFormatGga && Gga().IsValid(0);
}

SYSTEMTIME RawSensorDataTranslator::PosTime(int channel)
{
    // Tested before the decoder is asked, so other formats give an all-zero time, not midnight of
    // the current day.
    if (channel != 0 || m_decodedFormat != RawSensorData::kFormatGga) return SYSTEMTIME{};
    const SYSTEMTIME t = Gga().GetTime(0);
    // Only the time of day is taken from the decoder; the day is found with the clock.
    // 12:35:19.250 gives 45319.25 s.
    return SecondsOfDayToSystemTime(t.wHour * 3600.0 + t.wMinute * 60.0 + t.wSecond + t.wMilliseconds * 0.001,
                                    m_clock());
}

// The position getters from here on forward channel 0 to channel 0 of the GGA decoder and return
// false, 0 or an empty time for other channels. They do not test the decoded format, so PosIsValid
// has to be asked first.
bool RawSensorDataTranslator::HasGeographic(int channel) { return channel == 0 && Gga().HasGeographic(0); }
double RawSensorDataTranslator::GetLatitude(int channel) { return channel == 0 ? Gga().GetLatitude(0) : 0.0; }
double RawSensorDataTranslator::GetLongitude(int channel) { return channel == 0 ? Gga().GetLongitude(0) : 0.0; }
double RawSensorDataTranslator::GetHeight(int channel) { return channel == 0 ? Gga().GetHeight(0) : 0.0; }
bool RawSensorDataTranslator::HasGrid(int channel) { return channel == 0 && Gga().HasGrid(0); }
double RawSensorDataTranslator::GetEasting(int channel) { return channel == 0 ? Gga().GetEasting(0) : 0.0; }
double RawSensorDataTranslator::GetNorthing(int channel) { return channel == 0 ? Gga().GetNorthing(0) : 0.0; }
bool RawSensorDataTranslator::HasCoordinate3(int channel) { return channel == 0 && Gga().HasCoordinate3(0); }
double RawSensorDataTranslator::GetCoordinate3X(int channel) { return channel == 0 ? Gga().GetCoordinate3X(0) : 0.0; }
double RawSensorDataTranslator::GetCoordinate3Y(int channel) { return channel == 0 ? Gga().GetCoordinate3Y(0) : 0.0; }
double RawSensorDataTranslator::GetCoordinate3Z(int channel) { return channel == 0 ? Gga().GetCoordinate3Z(0) : 0.0; }
int RawSensorDataTranslator::GetQuality(int channel) { return channel == 0 ? Gga().GetQuality(0) : 0; }
double RawSensorDataTranslator::Get3dStdDev(int channel) { return channel == 0 ? Gga().Get3dStdDev(0) : 0.0; }

double RawSensorDataTranslator::GetAgeOfCorrections(int channel)
{
    return channel == 0 ? Gga().GetAgeOfCorrections(0) : 0.0;
}

double RawSensorDataTranslator::GetLatitudeStdDev(int channel)
{
    return channel == 0 ? Gga().GetLatitudeStdDev(0) : 0.0;
}

double RawSensorDataTranslator::GetLongitudeStdDev(int channel)
{
    return channel == 0 ? Gga().GetLongitudeStdDev(0) : 0.0;
}

double RawSensorDataTranslator::GetHeightStdDev(int channel) { return channel == 0 ? Gga().GetHeightStdDev(0) : 0.0; }
double RawSensorDataTranslator::GetSemiMajor(int channel) { return channel == 0 ? Gga().GetSemiMajor(0) : 0.0; }
double RawSensorDataTranslator::GetSemiMinor(int channel) { return channel == 0 ? Gga().GetSemiMinor(0) : 0.0; }
double RawSensorDataTranslator::GetOrientation(int channel) { return channel == 0 ? Gga().GetOrientation(0) : 0.0; }
int RawSensorDataTranslator::GetSatelliteCount(int channel) { return channel == 0 ? Gga().GetSatelliteCount(0) : 0; }

int RawSensorDataTranslator::GetSatelliteId(int channel, int k)
{
    // k is handed on as it is; its range is left to the GGA decoder, as in the other getters that
    // take a k.
    return channel == 0 ? Gga().GetSatelliteId(0, k) : 0;
}
int RawSensorDataTranslator::GetDopType(int channel, int k) { return channel == 0 ? Gga().GetDopType(0, k) : 0; }
double RawSensorDataTranslator::GetDopValue(int channel, int k) { return channel == 0 ? Gga().GetDopValue(0, k) : 0.0; }

int RawSensorDataTranslator::GetReferenceStationId(int channel, int k)
{
    return channel == 0 ? Gga().GetReferenceStationId(0, k) : 0;
}

SYSTEMTIME RawSensorDataTranslator::GetFixTime(int channel)
{
    // Returns the decoder's own time unchanged. Unlike PosTime, it is not placed on a day with the
    // clock.
    return channel == 0 ? Gga().GetFixTime(0) : SYSTEMTIME{};
}

}  // namespace Orv::Decode::WASSP::S3::Translation
