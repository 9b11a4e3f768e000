/*
 * Decodes a long status report field by field, keeping a presence bit for nearly each value, and
 * offers getters that convert or combine what was stored. Decode walks the cursor strictly
 * forward, so the calls to Next and Skip define which field each member comes from. Members are
 * not reset between sentences; the bits tell which ones belong to the latest. A few getters bend
 * that rule, such as GetCombinedStatus, which ignores the bits.
 */
#include "nmea/NmeaJavadPPU.h"

#include "nmea/NmeaScan.h"

ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaJavadPPU, CNmeaBase)

namespace Scan = Orv::Nmea::Scan;

namespace {

// "%0<n>d;%02d;%lf,%1c": degrees, minutes and seconds, negated for the
// negative hemisphere in either case.
bool ReadDms(const CNmeaFieldCursor& f, int degreeDigits, char negative, double& out) {
    if (!f.Present()) return false;
    const char* p = f.FieldBegin();
    // The end of the whole text, not of the field: the hemisphere letter lies beyond the comma, in
    // the next field.
    const char* end = f.TextEnd();
    std::int32_t degrees = 0, minutes = 0;
    double seconds = 0.0;
    char letter = 0;
    // Each scan moves p on for the next one, so the order of this chain must follow the text
    // exactly.
    if (!Scan::Int(p, end, degrees, degreeDigits) || !Scan::Literal(p, end, ';') || !Scan::Int(p, end, minutes, 2) ||
        !Scan::Literal(p, end, ';') || !Scan::Double(p, end, seconds) || !Scan::Literal(p, end, ',') ||
        !Scan::Char(p, end, letter)) {
        return false;
    }
    // "48;30;36.0,N" gives 48 + 0.5 + 0.01 = 48.51.
    double value = degrees + minutes / 60.0 + seconds / 3600.0;
    // The sign goes on the finished sum, so that minutes and seconds count the same way as the
    // degrees and a position such as 0;30;0,S still turns negative. The arithmetic on the letter
    // makes 's' from 'S'.
    if (letter == negative || letter == negative - 'A' + 'a') value = -value;
    out = value;
    return true;
}

// Reads an integer with a width limit; an empty field is refused before any scanning.
bool ReadWidth(const CNmeaFieldCursor& f, int width, std::int32_t& out) {
    if (!f.Present()) return false;
    const char* p = f.FieldBegin();
    return Scan::Int(p, f.TextEnd(), out, width);
}

// Milliradians to degrees.
double MilliradiansToDegrees(double value) { return value / 3.141592653589793 * 180.0 * 0.001; }

}  // namespace

// Only a failed checksum answers 0. Any field that cannot be read just goes without its bit, and
// the cursor moves on regardless; making a Next or Skip depend on a successful read would shift
// all later fields.
int CNmeaJavadPPU::Decode(CNmea0183& sentence) {
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    const char* end = f.TextEnd();
    f.First();
    if (ReadWidth(f, 4, m_number)) SetField(kNumber);
    f.Next();
    if (f.ReadSeparatedTime(m_time)) SetField(kTime);
    f.Next();
    if (ReadDms(f, 2, 'S', m_latitude)) SetField(kLatitude);
    // Skip instead of Next, because number and hemisphere letter take up two fields.
    f.Skip();
    if (ReadDms(f, 3, 'W', m_longitude)) SetField(kLongitude);
    f.Skip();
    if (f.ReadDouble(m_value7)) SetField(kValue7);
    f.Next();
    if (f.ReadDouble(m_value8)) SetField(kValue8);
    f.Next();
    if (f.ReadChar(m_mode)) SetField(kMode);
    f.Next();
    if (ReadWidth(f, 2, m_firstSatellites)) SetField(kFirstSatellites);
    f.Next();
    if (ReadWidth(f, 2, m_secondSatellites)) SetField(kSecondSatellites);
    for (int i = 0; i < kSixValues; ++i) {
        f.Next();
        // Fields 12 to 17 take consecutive bits: i = 0 is 0x200 and i = 5 is 0x4000, just below
        // kSecondMode. A seventh value would collide with that bit.
        if (f.ReadDouble(m_values[i])) SetField(kValue12 << i);
    }
    f.Next();
    if (f.ReadChar(m_secondMode)) SetField(kSecondMode);
    f.Next();
    if (f.ReadDouble(m_value19)) SetField(kValue19);
    f.Next();
    if (f.Present()) {
        const char* p = f.FieldBegin();
        // Length alone separates the two forms: "DM" has two characters, while the shortest pair,
        // such as "4:4", has three.
        if (f.Length() < 3) {
            // "%2c": the field's characters and, for one of them, the
            // character that closes it.
            m_twoLetterCode.clear();
            char a = 0, b = 0;
            if (Scan::Char(p, end, a) && Scan::Char(p, end, b)) m_twoLetterCode = {a, b};
        } else {
            std::int32_t first = 0, second = 0;
            // Both numbers are scanned into locals first, so half a pair changes neither status
            // member.
            if (Scan::Int(p, end, first) && Scan::Literal(p, end, ':') && Scan::Int(p, end, second)) {
                m_statusFirst = first;
                m_statusSecond = second;
                SetField(kStatusPair);
            }
        }
    }
    f.Next();
    if (ReadWidth(f, 3, m_int21)) SetField(kInt21);
    f.Next();
    if (f.ReadChar(m_letter22)) SetField(kLetter22);
    f.Next();
    if (ReadWidth(f, 3, m_int23)) SetField(kInt23);
    f.Next();
    if (ReadWidth(f, 3, m_int24)) SetField(kInt24);
    f.Next();
    double angle = 0.0;
    if (f.ReadDouble(angle)) {
        // 1000 milliradians become about 57.296 degrees.
        m_firstAngle = MilliradiansToDegrees(angle);
        SetField(kFirstAngle);
    }
    f.Next();
    if (f.ReadDouble(angle)) {
        m_secondAngle = MilliradiansToDegrees(angle);
        // The test uses the number as sent. A 0 is still stored, but without the bit
        // GetSecondAngle has nothing to report.
        if (angle != 0.0) SetField(kSecondAngle);
    }
    return 1;
}

std::int32_t CNmeaJavadPPU::CombineStatus(std::int32_t first, std::int32_t second) {
    // 9 is tested first because it outranks everything: (4, 9) gives 9. After that (3, 4) gives 3,
    // (4, 2) gives 2 and (4, 4) gives 4.
    if (first == 9 || second == 9) return 9;
    return first != 4 ? first : second;
}

bool CNmeaJavadPPU::GetNumber(std::int32_t& number) const { return GetField(kNumber, m_number, number); }

bool CNmeaJavadPPU::IsSameTime(std::int32_t hours, std::int32_t minutes, double seconds) const {
    return IsSameTimeField(kTime, m_time, hours, minutes, seconds);
}

bool CNmeaJavadPPU::GetTime(std::int32_t& hours, std::int32_t& minutes, double& seconds) const {
    return GetTimeField(kTime, m_time, hours, minutes, seconds);
}

bool CNmeaJavadPPU::GetTime(std::int32_t& hours, std::int32_t& minutes, std::int32_t& seconds,
                            std::int32_t& milliseconds) const {
    return GetTimeField(kTime, m_time, hours, minutes, seconds, milliseconds);
}

bool CNmeaJavadPPU::GetLatitude(double& degrees) const { return GetField(kLatitude, m_latitude, degrees); }
bool CNmeaJavadPPU::GetLongitude(double& degrees) const { return GetField(kLongitude, m_longitude, degrees); }
bool CNmeaJavadPPU::GetValue7(double& value) const { return GetField(kValue7, m_value7, value); }
bool CNmeaJavadPPU::GetValue8(double& value) const { return GetField(kValue8, m_value8, value); }
bool CNmeaJavadPPU::GetModeLetter(char& mode) const { return GetField(kMode, m_mode, mode); }

bool CNmeaJavadPPU::GetModeCode(std::int32_t& code) const {
    if (!HasField(kMode)) return false;
    code = CNmea0183::ModeFromChar(m_mode);
    return true;
}

bool CNmeaJavadPPU::GetFirstSatellites(std::int32_t& count) const {
    return GetField(kFirstSatellites, m_firstSatellites, count);
}

bool CNmeaJavadPPU::GetSecondSatellites(std::int32_t& count) const {
    return GetField(kSecondSatellites, m_secondSatellites, count);
}

bool CNmeaJavadPPU::GetTotalSatellites(std::int32_t& count) const {
    const bool first = HasField(kFirstSatellites), second = HasField(kSecondSatellites);
    // One count is enough: 8 and 7 give 15, 8 alone gives 8.
    if (!first && !second) return false;
    // A count that was not sent adds nothing (its member may be an old one).
    count = (first ? m_firstSatellites : 0) + (second ? m_secondSatellites : 0);
    return true;
}

bool CNmeaJavadPPU::GetValue(int field, double& value) const {
    // This range check protects both the shift and the array index below: field 12 maps to index
    // 0, field 17 to index 5, the last one.
    if (field < 12 || field > 17) return false;
    return GetField(kValue12 << (field - 12), m_values[field - 12], value);
}

bool CNmeaJavadPPU::GetSecondModeLetter(char& mode) const { return GetField(kSecondMode, m_secondMode, mode); }

bool CNmeaJavadPPU::GetSecondModeCode(std::int32_t& code) const {
    if (!HasField(kSecondMode)) return false;
    code = CNmea0183::ModeFromChar(m_secondMode);
    return true;
}

bool CNmeaJavadPPU::GetValue19(double& value) const { return GetField(kValue19, m_value19, value); }

bool CNmeaJavadPPU::GetTwoLetterCodeNumber(std::int32_t& number) const {
    // The code has no bit, so the bit of field 18 decides here. The answer can therefore be true
    // with number 0 when no code was read.
    if (!HasField(kSecondMode)) return false;
    number = m_twoLetterCode == "DM" ? 2 : (m_twoLetterCode == "NM" ? 1 : 0);
    return true;
}

bool CNmeaJavadPPU::GetStatusPair(std::int32_t& first, std::int32_t& second) const {
    if (!HasField(kStatusPair)) return false;
    first = m_statusFirst;
    second = m_statusSecond;
    return true;
}

bool CNmeaJavadPPU::GetStatus(int kind, std::int32_t& status) const {
    // Without a pair, or with an unknown kind, status is left unwritten.
    if (!HasField(kStatusPair)) return false;
    switch (kind) {
        case 0: status = CombineStatus(m_statusFirst, m_statusSecond); return true;
        case 1: status = m_statusFirst; return true;
        case 2: status = m_statusSecond; return true;
        default: return false;
    }
}

bool CNmeaJavadPPU::GetCombinedStatus(std::int32_t& status) const {
    // Written before the test, so the caller gets a status even when the answer is false. It may
    // stem from an earlier sentence, or be the initial 0.
    status = CombineStatus(m_statusFirst, m_statusSecond);
    return m_statusFirst == 4 && m_statusSecond == 4;
}

bool CNmeaJavadPPU::GetInt21(std::int32_t& value) const { return GetField(kInt21, m_int21, value); }
bool CNmeaJavadPPU::GetLetter22(char& letter) const { return GetField(kLetter22, m_letter22, letter); }

bool CNmeaJavadPPU::GetLetter22Code(std::int32_t& code) const {
    // False means the letter was not sent; an unlisted letter answers true with code 0.
    if (!HasField(kLetter22)) return false;
    code = (m_letter22 == 'D' || m_letter22 == 'G') ? 2 : ((m_letter22 == 'R' || m_letter22 == 'U') ? 1 : 0);
    return true;
}

bool CNmeaJavadPPU::GetInt23(std::int32_t& value) const { return GetField(kInt23, m_int23, value); }
bool CNmeaJavadPPU::GetInt24(std::int32_t& value) const { return GetField(kInt24, m_int24, value); }
bool CNmeaJavadPPU::GetFirstAngle(double& degrees) const { return GetField(kFirstAngle, m_firstAngle, degrees); }
bool CNmeaJavadPPU::GetSecondAngle(double& degrees) const { return GetField(kSecondAngle, m_secondAngle, degrees); }
