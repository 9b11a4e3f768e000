/*
 * Supplies what the sentence classes share: guarded time getters and a cursor that walks a
 * sentence and converts the field it stands on. First and Next go through Move, which records
 * where the field starts and ends; the Read methods then scan from that start towards the end of
 * the whole text. Most conversions go into locals and are handed out only once everything has
 * matched.
 */
#include "nmea/NmeaBase.h"

#include <cmath>
#include <limits>

#include "nmea/NmeaScan.h"

ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaBase, Orv::Nmea::ObjectRoot)

namespace Scan = Orv::Nmea::Scan;

std::string CNmeaBase::GetText() const { return std::string(); }

void CNmeaBase::ClearFlags() { m_flags = 0; }

namespace {

// Converting a double outside the int range is undefined in C++, so the limits are tested before
// the cast. NaN needs its own test first, because it fails both comparisons and would reach the
// cast.
std::int32_t TruncateToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

}  // namespace

void CNmeaTimeOfDay::Split(std::int32_t& wholeSeconds, std::int32_t& milliseconds) const {
    const std::int32_t whole = TruncateToInt(seconds);
    wholeSeconds = whole;
    // 12.75 gives 12 and 750. Seconds of 1e12 saturate the whole part, and the large remainder
    // then saturates the milliseconds too.
    milliseconds = TruncateToInt((seconds - whole) * 1000.0);
}

bool CNmeaBase::GetTimeField(std::uint32_t bit, const CNmeaTimeOfDay& t, std::int32_t& hours, std::int32_t& minutes,
                             double& seconds) const {
    if (!HasField(bit)) return false;
    hours = t.hours;
    minutes = t.minutes;
    seconds = t.seconds;
    return true;
}

bool CNmeaBase::GetTimeField(std::uint32_t bit, const CNmeaTimeOfDay& t, std::int32_t& hours, std::int32_t& minutes,
                             std::int32_t& wholeSeconds, std::int32_t& milliseconds) const {
    if (!HasField(bit)) return false;
    hours = t.hours;
    minutes = t.minutes;
    t.Split(wholeSeconds, milliseconds);
    return true;
}

// Both members are references, so the sentence must outlive the cursor and stay unchanged during
// the walk. No field is selected until First is called.
CNmeaFieldCursor::CNmeaFieldCursor(const CNmea0183& sentence)
    : m_sentence(sentence), m_text(sentence.GetSentence()) {}

int CNmeaFieldCursor::Move(int index) {
    // A missing field means the sentence has ended. Searching again from the
    // start of the text would read field 1 as a later field.
    if (m_ended) {
        // With these values Exists and Present answer false and FieldBegin gives the end of the
        // text.
        m_start = m_end = -1;
        m_length = 0;
        return 0;
    }
    m_length = m_sentence.NextField(index, m_start, m_end);
    // A negative start marks a missing field. An empty one has a start and a length of 0, so the
    // walk goes on past it.
    if (m_start < 0) m_ended = true;
    return m_length;
}

int CNmeaFieldCursor::First(int from) {
    // Lifts the end mark, so the same cursor can begin a new walk.
    m_ended = false;
    return Move(from);
}

int CNmeaFieldCursor::Next() { return Move(m_end); }

// One past m_end lies behind the comma that opens the next field, so the search finds the comma
// after it. In 10.5,N,22 it goes from 10.5 to 22.
int CNmeaFieldCursor::Skip() { return Move(m_end < 0 ? -1 : m_end + 1); }

const char* CNmeaFieldCursor::FieldBegin() const {
    // m_start is the position of the comma before the field, hence the + 1.
    return m_start < 0 ? TextEnd() : m_text.data() + m_start + 1;
}

bool CNmeaFieldCursor::ReadTime(std::int32_t& hours, std::int32_t& minutes, double& seconds, int minLength) const {
    // The second test still refuses an empty field when a caller passes a minLength of 0 or less.
    if (m_length < minLength || m_length <= 0) return false;
    const char* p = FieldBegin();
    const char* end = TextEnd();
    std::int32_t h = 0, m = 0;
    double s = 0.0;
    if (!Scan::Int(p, end, h, 2) || !Scan::Int(p, end, m, 2) || !Scan::Double(p, end, s)) return false;
    hours = h;
    minutes = m;
    seconds = s;
    return true;
}

bool CNmeaFieldCursor::ReadSeparatedTime(CNmeaTimeOfDay& t) const {
    if (!Present()) return false;
    const char* p = FieldBegin();
    const char* end = TextEnd();
    std::int32_t h = 0, m = 0;
    double s = 0.0;
    if (!Scan::Int(p, end, h, 2) || !Scan::Literal(p, end, ';') || !Scan::Int(p, end, m, 2) ||
        !Scan::Literal(p, end, ';') || !Scan::Double(p, end, s)) {
        return false;
    }
    t.hours = h;
    t.minutes = m;
    t.seconds = s;
    return true;
}

bool CNmeaFieldCursor::ReadAngle(double& degrees, int degreeDigits, char negative) const {
    if (!Present()) return false;
    const char* p = FieldBegin();
    const char* end = TextEnd();
    std::int32_t whole = 0;
    double minutes = 0.0;
    char letter = 0;
    if (!Scan::Int(p, end, whole, degreeDigits) || !Scan::Double(p, end, minutes) || !Scan::Literal(p, end, ',') ||
        !Scan::Char(p, end, letter)) {
        return false;
    }
    // 4807.038,N splits into 48 and 7.038, giving 48 + 7.038 / 60 = 48.1173.
    double value = whole + minutes / 60.0;
    const char lowerNegative = static_cast<char>(negative - 'A' + 'a');
    // Any other letter leaves the value positive; only a missing letter makes the reading fail.
    if (letter == negative || letter == lowerNegative) value = -value;
    degrees = value;
    return true;
}

bool CNmeaFieldCursor::ReadLatitude(double& degrees) const { return ReadAngle(degrees, 2, 'S'); }

// The digit count decides the split: 01131.0 is 11 degrees 31 minutes with three digits, but would
// be 1 degree 131 minutes with two.
bool CNmeaFieldCursor::ReadLongitude(double& degrees) const { return ReadAngle(degrees, 3, 'W'); }

bool CNmeaFieldCursor::ReadValueWithUnit(double& value, char& unit) const {
    if (!Present()) return false;
    const char* p = FieldBegin();
    const char* end = TextEnd();
    double v = 0.0;
    char letter = 0;
    if (!Scan::Double(p, end, v) || !Scan::Literal(p, end, ',') || !Scan::Char(p, end, letter)) return false;
    value = v;
    unit = letter;
    return true;
}

bool CNmeaFieldCursor::ReadValueWithRequiredUnit(double& value, char required) const {
    double v = 0.0;
    char letter = 0;
    // The comparison is exact, so a lower-case letter does not match an upper-case one.
    if (!ReadValueWithUnit(v, letter) || letter != required) return false;
    value = v;
    return true;
}

bool CNmeaFieldCursor::ReadDouble(double& value) const {
    if (!Present()) return false;
    const char* p = FieldBegin();
    return Scan::Double(p, TextEnd(), value);
}

bool CNmeaFieldCursor::ReadAngleDegrees(double& degrees) const {
    double v = 0.0;
    // The range is tested on a local, so a refused angle leaves the caller's value alone.
    if (!ReadDouble(v) || !IsPossibleAngle(v)) return false;
    degrees = v;
    return true;
}

bool CNmeaFieldCursor::ReadAngleWithRequiredUnit(double& degrees, char required) const {
    double v = 0.0;
    if (!ReadValueWithRequiredUnit(v, required) || !IsPossibleAngle(v)) return false;
    degrees = v;
    return true;
}

bool CNmeaFieldCursor::ReadInt(std::int32_t& value) const {
    if (!Present()) return false;
    const char* p = FieldBegin();
    return Scan::Int(p, TextEnd(), value);
}

bool CNmeaFieldCursor::ReadHex(std::uint32_t& value) const {
    if (!Present()) return false;
    const char* p = FieldBegin();
    return Scan::Hex(p, TextEnd(), value);
}

bool CNmeaFieldCursor::ReadChar(char& value) const {
    if (!Present()) return false;
    const char* p = FieldBegin();
    return Scan::Char(p, TextEnd(), value);
}

std::string_view CNmeaFieldCursor::Text() const {
    if (!Present()) return {};
    // A view into the sentence's own text, so a caller that keeps the characters must copy them.
    return std::string_view(FieldBegin(), static_cast<std::size_t>(m_length));
}
