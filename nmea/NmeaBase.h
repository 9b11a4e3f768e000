#pragma once
// CNmeaBase: the base of every sentence class. A class decodes one sentence
// kind from a CNmea0183 into typed members and keeps one presence bit per
// field (or group of fields) in its flag word; a getter answers false, writing
// nothing, while its bit is clear, so a member is only ever read through its
// getter.
//
// Decode(sentence) returns 1 when the sentence was read and 0 when it was
// rejected: it clears the flag word, rejects a bad checksum, then walks the
// fields with NextField. A field that is empty, missing or unreadable leaves
// its bit clear and its member unchanged, and the walk goes on. Decode does
// not check the sentence id: the caller picks the class from it.
//
// CNmeaFieldCursor is that walk: First() is field 1, Next() the field after
// the current one, Skip() the one after that (stepping over a unit or
// hemisphere letter already read with its value). Once a field is missing
// (the sentence ended, or its first '*' did), every further field is missing.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/geometry/AngleNumberHelpers.h"
#include "nmea/Nmea0183.h"
#include "nmea/NmeaRuntimeClass.h"

// A time of day as the receiver sentences keep it (hour, minute, seconds),
// with the two forms of their time accessors and the exact same-time test.
struct CNmeaTimeOfDay {
    std::int32_t hours = 0;
    std::int32_t minutes = 0;
    double seconds = 0.0;

    // Whole seconds = seconds truncated; milliseconds = the rest x 1000,
    // truncated. Seconds beyond the int range (hostile text) saturate.
    void Split(std::int32_t& wholeSeconds, std::int32_t& milliseconds) const;
    bool Equals(std::int32_t h, std::int32_t m, double s) const { return hours == h && minutes == m && seconds == s; }
};

class CNmeaBase : public Orv::Nmea::ObjectRoot {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaBase)
public:
    CNmeaBase() = default;
    ~CNmeaBase() override = default;

    virtual int Decode(CNmea0183& sentence) = 0;
    virtual std::string GetText() const;
    virtual void ClearFlags();

    // The presence bits of the last Decode.
    std::uint32_t GetFieldFlags() const { return m_flags; }

protected:
    bool HasField(std::uint32_t bit) const { return TestFlag(static_cast<int>(m_flags), static_cast<int>(bit)); }
    void SetField(std::uint32_t bit) { SetFlagUInt(m_flags, bit, true); }
    // The getter pattern: false and out untouched while the bit is clear.
    template <class T>
    bool GetField(std::uint32_t bit, const T& member, T& out) const {
        if (!HasField(bit)) return false;
        out = member;
        return true;
    }
    // The time accessors over a time member and its bit.
    bool GetTimeField(std::uint32_t bit, const CNmeaTimeOfDay& t, std::int32_t& hours, std::int32_t& minutes,
                      double& seconds) const;
    bool GetTimeField(std::uint32_t bit, const CNmeaTimeOfDay& t, std::int32_t& hours, std::int32_t& minutes,
                      std::int32_t& wholeSeconds, std::int32_t& milliseconds) const;
    bool IsSameTimeField(std::uint32_t bit, const CNmeaTimeOfDay& t, std::int32_t hours, std::int32_t minutes,
                         double seconds) const {
        return HasField(bit) && t.Equals(hours, minutes, seconds);
    }
    // A character member as the text of a written field: a zero character,
    // never read, is an empty field (a "%c" of it would put a NUL byte inside
    // the sentence).
    static std::string CharField(char c) { return c == 0 ? std::string() : std::string(1, c); }

    std::uint32_t m_flags = 0;
};

class CNmeaFieldCursor {
public:
    explicit CNmeaFieldCursor(const CNmea0183& sentence);

    // Each moves to a field and returns its length (0 or less: empty or missing).
    // First() is field 1; First(from) the first field after the first comma
    // at or after character from.
    int First(int from = 0);
    int Next();
    int Skip();

    int Length() const { return m_length; }
    bool Present() const { return m_length > 0; }

    // Readings of the current field. Each answers false, storing nothing, when
    // the field is empty or missing or its conversions fail. The text is
    // converted from the field's first character on, so a value read together
    // with its letter takes the letter from the following field.

    // "%02d%02d%lf": a field of at least minLength characters.
    bool ReadTime(std::int32_t& hours, std::int32_t& minutes, double& seconds, int minLength = 6) const;
    bool ReadTime(CNmeaTimeOfDay& t, int minLength = 6) const { return ReadTime(t.hours, t.minutes, t.seconds, minLength); }
    // "%02d;%02d;%lf".
    bool ReadSeparatedTime(CNmeaTimeOfDay& t) const;
    // "%02d%lf,%1c" over the field and its hemisphere: negative for 'S'/'s'.
    bool ReadLatitude(double& degrees) const;
    // "%03d%lf,%1c": negative for 'W'/'w'.
    bool ReadLongitude(double& degrees) const;
    // "%lf,%1c": the value and the letter of the field after it.
    bool ReadValueWithUnit(double& value, char& unit) const;
    // The same, accepted only when the letter is exactly `required`.
    bool ReadValueWithRequiredUnit(double& value, char required) const;
    bool ReadDouble(double& value) const;   // "%lf"
    // ReadDouble and ReadValueWithRequiredUnit for a heading, roll, pitch or
    // yaw: a value beyond the possible range (IsPossibleAngle) is refused
    // like unreadable text.
    bool ReadAngleDegrees(double& degrees) const;
    bool ReadAngleWithRequiredUnit(double& degrees, char required) const;
    bool ReadInt(std::int32_t& value) const;  // "%d"
    bool ReadHex(std::uint32_t& value) const; // "%X"
    bool ReadChar(char& value) const;       // "%1c"
    // The field's characters (empty when the field is empty or missing).
    std::string_view Text() const;
    // The field exists, empty or not (the sentence has not ended before it).
    bool Exists() const { return m_start >= 0; }

    // The field's first character and the end of the sentence text.
    const char* FieldBegin() const;
    const char* TextEnd() const { return m_text.data() + m_text.size(); }

private:
    int Move(int index);
    bool ReadAngle(double& degrees, int degreeDigits, char negative) const;

    const CNmea0183& m_sentence;
    const std::string& m_text;
    int m_start = -1;
    int m_end = -1;
    int m_length = 0;
    bool m_ended = false;
};
