/*
 * Decodes AIS sentences into typed members, one Decode per message type. Each Decode clears the
 * presence bits, lets AcceptAis check the sentence and place the cursor on field 1, then moves the
 * cursor on field by field, converting the text and setting a bit for what it accepts. The getters
 * consult those bits, so they answer for the latest Decode only. Members are not reset between
 * sentences; a clear bit is what hides an old value.
 */
#include "nmea/NmeaAIS.h"

#include "nmea/NmeaScan.h"

ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaAIS0x01, CNmeaBase)
ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaAIS0x09, CNmeaBase)
ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaAIS0x0A, CNmeaBase)
ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaAIS0x0B, CNmeaBase)
ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaAIS0x0C, CNmeaBase)
ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaAIS0x0E, CNmeaBase)

namespace Scan = Orv::Nmea::Scan;

namespace {

// Checksum, then the message type of field 1 against the class's own.
// Leaves the cursor on field 1; false when the sentence is refused.
bool AcceptAis(const CNmea0183& sentence, CNmeaFieldCursor& f, std::int32_t messageType) {
    // The checksum comes first so that no field of a damaged sentence is converted.
    if (!sentence.IsChecksumValid()) return false;
    f.First();
    std::uint32_t type = 0;
    // The comparison counts only after a successful read; otherwise an empty field 1 would compare
    // as type 0 and be refused. The text is hexadecimal, so 0E matches 0x0E, which is 14.
    if (f.ReadHex(type) && static_cast<std::int32_t>(type) != messageType) return false;
    return true;
}

// hex: "%X" into an int32.
bool ReadHex32(const CNmeaFieldCursor& f, std::int32_t& value) {
    std::uint32_t raw = 0;
    if (!f.ReadHex(raw)) return false;
    // FFFFFF9C reads as 4294967196 and becomes -100; this is how a negative value travels in eight
    // digits.
    value = static_cast<std::int32_t>(raw);
    return true;
}

// hex16: the lower 16 bits without sign.
bool ReadHex16(const CNmeaFieldCursor& f, std::uint32_t& value) {
    std::uint32_t raw = 0;
    if (!f.ReadHex(raw)) return false;
    // Drops whatever stands above bit 15: FFFFFFF6 gives FFF6, which is 65526 and not -10. The
    // result lies in 0 to 65535, so callers need no test for negative values.
    value = raw & 0xFFFFu;
    return true;
}

// The length must match as well: twenty '@' are a blank name, nineteen are not, and neither is a
// real name padded at its end.
bool IsFill(std::string_view text, std::size_t count) {
    return text.size() == count && text.find_first_not_of('@') == std::string_view::npos;
}

}  // namespace

// ---- 0x01 -------------------------------------------------------------------

int CNmeaAIS0x01::Decode(CNmea0183& sentence) {
    // Cleared before AcceptAis, so a refused sentence leaves no bit of the previous one set.
    ClearFlags();
    CNmeaFieldCursor f(sentence);
    if (!AcceptAis(sentence, f, 0x01)) return 0;
    std::int32_t v = 0;
    std::uint32_t u = 0;
    // Next runs before every read whether or not the last one succeeded, which keeps the cursor in
    // step with the field numbers when a field is empty.
    f.Next();
    if (ReadHex32(f, m_field2)) SetField(kField2);
    f.Next();
    if (ReadHex32(f, v)) {
        // A signed byte; -128 is "not available".
        if (v >= 128) v -= 256;
        // The lower bound is what drops 80: it reads 128 and becomes -128. FF reads 255 and
        // becomes -1, and FFFFFFFF, already -1, passes unchanged.
        if (v >= -127 && v <= 127) {
            m_rateOfTurn = v;
            SetField(kField3);
        }
    }
    f.Next();
    if (ReadHex32(f, m_field4)) SetField(kField4);
    f.Next();
    if (ReadHex32(f, v)) {
        // From 1/10000 minute to minutes, then to degrees: 1C9C380 is 30000000, so 3000 minutes,
        // so 50 degrees. FE363C80 is the same distance negative and gives -50.
        m_position1 = v / 10000.0 / 60.0;
        SetField(kField5);
    }
    f.Next();
    if (ReadHex32(f, v)) {
        m_position2 = v / 10000.0 / 60.0;
        SetField(kField6);
    }
    f.Next();
    if (ReadHex16(f, u)) {
        // The field counts tenths: 7B is 123 and gives 12.3. Dividing by 10.0 rather than 10 keeps
        // the fraction.
        m_field7 = u / 10.0;
        SetField(kField7);
    }
    f.Next();
    if (ReadHex16(f, u)) {
        m_field8 = u / 10.0;
        SetField(kField8);
    }
    f.Next();
    // u has no sign, so the upper bound is enough. 167 is 359 and is kept; 1FF is 511 and leaves
    // the bit clear.
    if (ReadHex16(f, u) && u < 360) {
        m_trueHeading = u;
        SetField(kField9);
    }
    f.Next();
    // Read into v first, so that a refused value such as 3C, which is 60, never reaches
    // m_timeStamp.
    if (ReadHex32(f, v) && v < 60) {
        m_timeStamp = v;
        SetField(kField10);
    }
    f.Next();
    if (ReadHex32(f, m_field11)) SetField(kField11);
    f.Next();
    if (ReadHex32(f, m_field12)) SetField(kField12);
    f.Next();
    if (ReadHex32(f, m_field13)) SetField(kField13);
    f.Next();
    if (f.ReadChar(m_field14)) SetField(kField14);
    // 1 means the sentence was taken, not that any field was read; the presence bits tell which
    // ones were.
    return 1;
}

bool CNmeaAIS0x01::GetField2(std::int32_t& value) const { return GetField(kField2, m_field2, value); }
bool CNmeaAIS0x01::GetField3(double& value) const {
    // Written out because the member is an int32 and the output a double, while the GetField
    // template takes a single type for both.
    if (!HasField(kField3)) return false;
    value = m_rateOfTurn;
    return true;
}
bool CNmeaAIS0x01::GetField4(std::int32_t& value) const { return GetField(kField4, m_field4, value); }
bool CNmeaAIS0x01::GetField5(double& degrees) const { return GetField(kField5, m_position1, degrees); }
bool CNmeaAIS0x01::GetField6(double& degrees) const { return GetField(kField6, m_position2, degrees); }
bool CNmeaAIS0x01::GetField7(double& value) const { return GetField(kField7, m_field7, value); }
bool CNmeaAIS0x01::GetField8(double& value) const { return GetField(kField8, m_field8, value); }
bool CNmeaAIS0x01::GetField9(double& degrees) const { return GetField(kField9, m_trueHeading, degrees); }
bool CNmeaAIS0x01::GetField10(std::int32_t& second) const { return GetField(kField10, m_timeStamp, second); }
bool CNmeaAIS0x01::GetField11(std::int32_t& value) const { return GetField(kField11, m_field11, value); }
bool CNmeaAIS0x01::GetField12(std::int32_t& value) const { return GetField(kField12, m_field12, value); }
bool CNmeaAIS0x01::GetField13(std::int32_t& value) const { return GetField(kField13, m_field13, value); }
bool CNmeaAIS0x01::GetField14(char& value) const { return GetField(kField14, m_field14, value); }

// ---- 0x09 -------------------------------------------------------------------

int CNmeaAIS0x09::Decode(CNmea0183& sentence) {
    ClearFlags();
    CNmeaFieldCursor f(sentence);
    if (!AcceptAis(sentence, f, 0x09)) return 0;
    f.Next();
    if (ReadHex32(f, m_field2)) SetField(kField2);
    f.Next();
    if (f.ReadChar(m_field3)) SetField(kField3);
    f.Next();
    if (f.Present()) {
        const std::string_view bytes = f.Text();
        // The characters are copied as they stand, with no unpacking of their bits. The copy is
        // needed because Text only looks into the sentence, which may be gone when GetData is
        // called. An empty field skips this and leaves the earlier bytes behind a clear bit.
        m_data.assign(bytes.begin(), bytes.end());
        SetField(kData);
    }
    f.Next();
    if (f.ReadChar(m_field5)) SetField(kField5);
    f.Next();
    // Decimal, unlike field 2: the text 10 gives 10 here and 16 there.
    if (f.ReadInt(m_field6)) SetField(kField6);
    return 1;
}

bool CNmeaAIS0x09::GetField2(std::int32_t& value) const { return GetField(kField2, m_field2, value); }
bool CNmeaAIS0x09::GetField3(char& value) const { return GetField(kField3, m_field3, value); }
bool CNmeaAIS0x09::GetData(CByteArray& data) const { return GetField(kData, m_data, data); }
bool CNmeaAIS0x09::GetField5(char& value) const { return GetField(kField5, m_field5, value); }
bool CNmeaAIS0x09::GetField6(std::int32_t& value) const { return GetField(kField6, m_field6, value); }

// ---- 0x0A -------------------------------------------------------------------

int CNmeaAIS0x0A::Decode(CNmea0183& sentence) {
    ClearFlags();
    CNmeaFieldCursor f(sentence);
    if (!AcceptAis(sentence, f, 0x0A)) return 0;
    // The end of the whole sentence, not of one field. Within the date and the time, only the
    // digit widths given to Scan::Int separate the numbers.
    const char* end = f.TextEnd();
    f.Next();
    if (f.Present()) {
        const char* p = f.FieldBegin();
        std::int32_t year = 0, month = 0, day = 0;
        // All three parts go into locals first, so a date that breaks off or holds a 0 changes no
        // member. The && order matters: each call continues at the p the previous one left.
        if (Scan::Int(p, end, year, 4) && Scan::Int(p, end, month, 2) && Scan::Int(p, end, day, 2) && year != 0 &&
            month != 0 && day != 0) {
            m_year = year;
            m_month = month;
            m_day = day;
            SetField(kDate);
        }
    }
    f.Next();
    if (f.Present()) {
        const char* p = f.FieldBegin();
        std::int32_t hours = 0, minutes = 0, seconds = 0;
        // 134507 splits into 13, 45 and 7. Zero is a proper value here, unlike in the date, so
        // 000000 counts as midnight; one part of 99 is enough to drop the whole time.
        if (Scan::Int(p, end, hours, 2) && Scan::Int(p, end, minutes, 2) && Scan::Int(p, end, seconds, 2) &&
            hours != 99 && minutes != 99 && seconds != 99) {
            m_hours = hours;
            m_minutes = minutes;
            m_seconds = seconds;
            SetField(kTime);
        }
    }
    return 1;
}

bool CNmeaAIS0x0A::GetDateTime(std::int32_t& year, std::int32_t& month, std::int32_t& day, std::int32_t& hours,
                               std::int32_t& minutes, std::int32_t& seconds) const {
    // The date is the gate: a time that arrived without one is not handed out here, although its
    // kTime bit is set.
    if (!HasField(kDate)) return false;
    year = m_year;
    month = m_month;
    day = m_day;
    // Tested only after the date has been written, so false alone does not tell a caller whether
    // the date outputs changed; the kDate bit in GetFieldFlags does.
    if (!HasField(kTime)) return false;
    hours = m_hours;
    minutes = m_minutes;
    seconds = m_seconds;
    return true;
}

// ---- 0x0B -------------------------------------------------------------------

int CNmeaAIS0x0B::Decode(CNmea0183& sentence) {
    ClearFlags();
    CNmeaFieldCursor f(sentence);
    if (!AcceptAis(sentence, f, 0x0B)) return 0;
    std::int32_t v = 0;
    std::uint32_t u = 0;
    f.Next();
    // FE, which is 254, is the highest value kept; FF reads 255 and leaves the bit clear.
    if (ReadHex32(f, v) && v < 255) {
        m_field2 = v;
        SetField(kField2);
    }
    f.Next();
    if (ReadHex32(f, v) && v < 255) {
        m_field3 = v;
        SetField(kField3);
    }
    // The two arrays pair up by index and follow the order of the fields in the sentence; a change
    // to one needs the same change in the other.
    float* const tenths[] = {&m_field4, &m_field5, &m_field6, &m_field7};
    const std::uint32_t bits[] = {kField4, kField5, kField6, kField7};
    for (int n = 0; n < 4; ++n) {
        // Moves on in each pass, so an empty field loses only its own value and does not shift the
        // later ones.
        f.Next();
        // Tenths again: 7B gives 12.3, computed in double and then narrowed to the float member.
        if (ReadHex16(f, u)) {
            *tenths[n] = static_cast<float>(u / 10.0);
            SetField(bits[n]);
        }
    }
    f.Next();
    if (ReadHex32(f, m_field8)) SetField(kField8);
    return 1;
}

bool CNmeaAIS0x0B::GetField2(std::int32_t& value) const { return GetField(kField2, m_field2, value); }
bool CNmeaAIS0x0B::GetField3(std::int32_t& value) const { return GetField(kField3, m_field3, value); }
bool CNmeaAIS0x0B::GetField4(float& value) const { return GetField(kField4, m_field4, value); }
bool CNmeaAIS0x0B::GetField5(float& value) const { return GetField(kField5, m_field5, value); }
bool CNmeaAIS0x0B::GetField6(float& value) const { return GetField(kField6, m_field6, value); }
bool CNmeaAIS0x0B::GetField7(float& value) const { return GetField(kField7, m_field7, value); }
bool CNmeaAIS0x0B::GetField8(std::int32_t& value) const { return GetField(kField8, m_field8, value); }

// ---- 0x0C -------------------------------------------------------------------

int CNmeaAIS0x0C::Decode(CNmea0183& sentence) {
    ClearFlags();
    CNmeaFieldCursor f(sentence);
    if (!AcceptAis(sentence, f, 0x0C)) return 0;
    f.Next();
    // Taken as a character, not a number: an A here stays the letter, while in the fields after it
    // A means 10.
    if (f.ReadChar(m_field2)) SetField(kField2);
    f.Next();
    if (ReadHex32(f, m_field3)) SetField(kField3);
    f.Next();
    if (ReadHex32(f, m_field4)) SetField(kField4);
    f.Next();
    if (ReadHex32(f, m_field5)) SetField(kField5);
    return 1;
}

bool CNmeaAIS0x0C::GetField2(char& value) const { return GetField(kField2, m_field2, value); }
bool CNmeaAIS0x0C::GetField3(std::int32_t& value) const { return GetField(kField3, m_field3, value); }
bool CNmeaAIS0x0C::GetField4(std::int32_t& value) const { return GetField(kField4, m_field4, value); }
bool CNmeaAIS0x0C::GetField5(std::int32_t& value) const { return GetField(kField5, m_field5, value); }

// ---- 0x0E -------------------------------------------------------------------

int CNmeaAIS0x0E::Decode(CNmea0183& sentence) {
    ClearFlags();
    CNmeaFieldCursor f(sentence);
    if (!AcceptAis(sentence, f, 0x0E)) return 0;
    f.Next();
    if (ReadHex32(f, m_field2)) SetField(kField2);
    f.Next();
    if (f.Present()) {
        // Stored before the fill test, so a blank name still replaces the old one, but GetName
        // will not return it.
        m_name = f.Text();
        if (!IsFill(m_name, 20)) SetField(kName);
    }
    f.Next();
    if (f.Present()) {
        m_callSign = f.Text();
        // The same test with the call sign's own length: seven '@' leave the bit clear.
        if (!IsFill(m_callSign, 7)) SetField(kCallSign);
    }
    f.Next();
    if (ReadHex32(f, m_field5)) SetField(kField5);
    f.Next();
    if (ReadHex32(f, m_field6)) SetField(kField6);
    f.Next();
    if (f.ReadChar(m_field7)) SetField(kField7);
    return 1;
}

bool CNmeaAIS0x0E::GetField2(std::int32_t& value) const { return GetField(kField2, m_field2, value); }
// A name shorter than its field comes back with its trailing '@' still on it, since Decode removes
// none.
bool CNmeaAIS0x0E::GetName(std::string& name) const { return GetField(kName, m_name, name); }
bool CNmeaAIS0x0E::GetCallSign(std::string& callSign) const { return GetField(kCallSign, m_callSign, callSign); }
bool CNmeaAIS0x0E::GetField5(std::int32_t& value) const { return GetField(kField5, m_field5, value); }
bool CNmeaAIS0x0E::GetField6(std::int32_t& value) const { return GetField(kField6, m_field6, value); }
bool CNmeaAIS0x0E::GetField7(char& value) const { return GetField(kField7, m_field7, value); }
