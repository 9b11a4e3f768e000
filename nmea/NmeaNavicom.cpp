/*
 * Reads the CP, NDR and PSAT device sentences into members that typed getters hand out. Apart from
 * Identify, each decoder drops the presence bits, tests the checksum, then walks the fields in
 * order with a cursor, setting a bit for what it read. The members themselves are not reset, so an
 * old value can sit behind a cleared bit and the getters go by the bit. The CP kind and the NDR
 * "NO" indicator have no such guard and outlive the sentence that set them. Both Format methods
 * write the stored value without looking at the bits.
 */
#include "nmea/NmeaNavicom.h"

#include <cmath>

#include "foundation/text/StringUtils.h"
#include "nmea/NmeaScan.h"

ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaNavicomCP, CNmeaBase)
ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaNavicomCPMMSI, CNmeaBase)
ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaNavicomCPBAT, CNmeaBase)
ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaNavicomCPHTT, CNmeaBase)
ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaNavicomPNDR, CNmeaBase)
ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaNavicomPSAT, CNmeaBase)
ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaNavicomPitchRoll, CNmeaNavicomPSAT)
ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaNavicomDebug, CNmeaNavicomPSAT)

namespace Scan = Orv::Nmea::Scan;

namespace {

// Folds only the ASCII letters A to Z, whatever the locale. The sizes are compared first, which
// also keeps the index inside b: "mmsi" equals "MMSI", while "MMSI1" does not.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

// ---- CP -------------------------------------------------------------------------

int CNmeaNavicomCP::Decode(CNmea0183& sentence) {
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    if (f.First() <= 0) return 0;
    const std::string_view kind = f.Text();
    if (kind == "MMSI") {
        m_kind = kMmsi;
    } else if (kind == "BAT") {
        m_kind = kBattery;
    } else if (kind == "BAT2") {
        m_kind = kBattery2;
    } else if (kind == "HTT") {
        m_kind = kHtt;
    }
    // Unknown text also answers 1, so the result does not say whether the kind comes from this
    // sentence: after "BAT" and then "XYZ", GetKind still gives 1.
    return 1;
}

int CNmeaNavicomCPMMSI::Decode(CNmea0183& sentence) {
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    // An empty field 1 answers 1 here, with no bit set, where the other CP decoders answer 0.
    if (f.First() <= 0) return 1;
    // Compared before Next moves the cursor on, since Text gives the text of the current field.
    const bool mmsi = EqualsIgnoringCase(f.Text(), "MMSI");
    if (f.Next() > 0 && mmsi) {
        const char* p = f.FieldBegin();
        std::int32_t value = 0;
        // The result of the scan is ignored on purpose: value starts at 0 and the bit is set
        // either way, so "AUX,MMSI,abc" makes GetMmsi succeed with 0. Only an empty or missing
        // number leaves the bit clear.
        Scan::Int(p, f.TextEnd(), value);  // as atoi: no number is 0
        m_mmsi = value;
        SetField(kMmsi);
    }
    return 1;
}

// Works without a decoded sentence too: a new object with talker "II" gives "$IIAUX,MMSI,0" before
// the checksum is added.
std::string CNmeaNavicomCPMMSI::Format(const std::string& talker) const {
    std::string text = Orv::printf_to_string("$%sAUX,MMSI,%d", talker.c_str(), m_mmsi);
    CNmea0183::AppendChecksum(text);
    return text;
}

bool CNmeaNavicomCPMMSI::GetMmsi(std::int32_t& mmsi) const { return GetField(kMmsi, m_mmsi, mmsi); }

int CNmeaNavicomCPBAT::Decode(CNmea0183& sentence) {
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    // Field 1 must hold text but is not compared, so "BAT" and "BAT2" are read alike;
    // CNmeaNavicomCP is what tells them apart. An empty value answers 0, while text that is no
    // number answers 1 without the bit.
    if (f.First() <= 0 || f.Next() <= 0) return 0;
    if (f.ReadDouble(m_battery)) SetField(kBattery);
    return 1;
}

bool CNmeaNavicomCPBAT::GetBattery(double& value) const { return GetField(kBattery, m_battery, value); }

int CNmeaNavicomCPHTT::Decode(CNmea0183& sentence) {
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    if (f.First() <= 0) return 0;
    // The result of Next is not tested, so unlike the battery a missing value still answers 1; the
    // bit alone tells whether there is one.
    f.Next();
    if (f.ReadInt(m_htt)) SetField(kHtt);
    return 1;
}

bool CNmeaNavicomCPHTT::GetHtt(std::int32_t& value) const { return GetField(kHtt, m_htt, value); }

// ---- NDR ------------------------------------------------------------------------

int CNmeaNavicomPNDR::Decode(CNmea0183& sentence) {
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    f.First();
    // Field 1 is kept until field 2 shows how to take it: "$PNDR,NO,YES" stores the name "NO",
    // whereas "$PNDR,NO" alone sets the indicator.
    const std::string candidate(f.Text());
    if (f.Next() > 0) {
        if (f.Text() == "YES") {
            m_name = candidate;
            SetField(kName);
        }
    } else if (candidate == "NO") {
        m_no = true;
        SetField(kName);
    }
    return 1;
}

// Uses the last name accepted, even when a later sentence has cleared its bit.
std::string CNmeaNavicomPNDR::Format() const {
    std::string text = Orv::printf_to_string("$PNDR,%s", m_name.c_str());
    CNmea0183::AppendChecksum(text);
    return text;
}

bool CNmeaNavicomPNDR::GetName(std::string& name) const { return GetField(kName, m_name, name); }

// ---- PSAT -----------------------------------------------------------------------

std::int32_t CNmeaNavicomPSAT::Identify(const CNmea0183& sentence) {
    // Lets a caller pick the class before decoding. The decoders of both kinds test the checksum
    // and field 1 again themselves.
    CNmeaFieldCursor f(sentence);
    f.First();
    const std::string_view kind = f.Text();
    if (kind == "HPR") return kPitchRoll;
    if (kind == "VDBG") return kDebug;
    return kUnknown;
}

int CNmeaNavicomPitchRoll::Decode(CNmea0183& sentence) {
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    f.First();
    if (f.Text() != "HPR") return 0;
    // Next is called for each field whether or not the one before could be read, so a bad heading
    // costs only its own bit and pitch and roll stay in their places.
    f.Next();
    if (f.ReadTime(m_hour, m_minute, m_seconds, 1)) SetField(kTime);
    f.Next();
    if (f.ReadAngleDegrees(m_heading)) SetField(kHeading);
    f.Next();
    if (f.ReadAngleDegrees(m_pitch)) SetField(kPitch);
    f.Next();
    if (f.ReadAngleDegrees(m_roll)) SetField(kRoll);
    f.Next();
    // The default is written afresh because m_type may hold the letter of an earlier sentence. The
    // bit is set as well, so GetType succeeds with 'X' for a sentence that ends after the roll.
    if (!f.Present()) {
        m_type = 'X';
        SetField(kType);
    } else if (f.ReadChar(m_type)) {
        SetField(kType);
    }
    return 1;
}

bool CNmeaNavicomPitchRoll::GetTime(std::int32_t& hour, std::int32_t& minute, double& seconds) const {
    // One bit covers all three parts; without it the caller's variables stay untouched.
    if (!HasField(kTime)) return false;
    hour = m_hour;
    minute = m_minute;
    seconds = m_seconds;
    return true;
}

bool CNmeaNavicomPitchRoll::GetHeading(double& degrees) const { return GetField(kHeading, m_heading, degrees); }
bool CNmeaNavicomPitchRoll::GetPitch(double& degrees) const { return GetField(kPitch, m_pitch, degrees); }
bool CNmeaNavicomPitchRoll::GetRoll(double& degrees) const { return GetField(kRoll, m_roll, degrees); }
bool CNmeaNavicomPitchRoll::GetType(char& type) const { return GetField(kType, m_type, type); }

namespace {

// A unit letter field: true when empty or missing or when its first
// character is the required letter.
bool UnitHolds(const CNmeaFieldCursor& f, char required) {
    char letter = 0;
    return !f.Present() || (f.ReadChar(letter) && letter == required);
}

}  // namespace

int CNmeaNavicomDebug::Decode(CNmea0183& sentence) {
    ClearFlags();
    if (!sentence.IsChecksumValid()) return 0;
    CNmeaFieldCursor f(sentence);
    f.First();
    if (f.Text() != "VDBG") return 0;
    f.Next();
    if (f.ReadInt(m_tenths)) SetField(kTime);
    f.Next();
    if (f.ReadDouble(m_field3)) SetField(kField3);
    f.Next();
    if (f.ReadDouble(m_field4)) SetField(kField4);
    f.Next();
    if (f.ReadDouble(m_field5)) SetField(kField5);
    f.Next();
    if (f.ReadChar(m_field6)) SetField(kField6);
    f.Next();
    if (f.ReadInt(m_field7)) SetField(kField7);
    f.Next();
    // Returning 0 here does not undo the bits of fields 2 to 7, so their getters can still succeed
    // after a failed decode.
    if (!UnitHolds(f, 'H')) return 0;
    bool all = true;
    for (std::int32_t& value : m_middle) {
        f.Next();
        // The read stands before "&& all" so that it runs even after an earlier failure; the other
        // way round, the remaining ints would be skipped. A partly read group can mix old and new
        // numbers, which is why the shared bit needs all twelve.
        all = f.ReadInt(value) && all;
    }
    if (all) SetField(kFields9To20);
    f.Next();
    if (!UnitHolds(f, 'W')) return 0;
    f.Next();
    if (f.ReadInt(m_field22)) SetField(kField22);
    f.Next();
    if (f.ReadDouble(m_field23)) SetField(kField23);
    // Starts over, so a gap in fields 9 to 20 does not hold back the bit of fields 24 to 26.
    all = true;
    for (std::int32_t& value : m_fields24To26) {
        f.Next();
        all = f.ReadInt(value) && all;
    }
    if (all) SetField(kFields24To26);
    f.Next();
    if (!UnitHolds(f, 'G')) return 0;
    f.Next();
    if (f.ReadInt(m_field28)) SetField(kField28);
    f.Next();
    if (f.ReadInt(m_field29)) SetField(kField29);
    f.Next();
    if (f.ReadInt(m_field30)) SetField(kField30);
    return 1;
}

bool CNmeaNavicomDebug::GetTimeSeconds(double& seconds) const {
    if (!HasField(kTime)) return false;
    // Not wrapped at midnight, unlike GetTimeOfDay: 905250 tenths give 90525.0 seconds.
    seconds = m_tenths / 10.0;
    return true;
}

bool CNmeaNavicomDebug::GetTimeOfDay(std::int32_t& hour, std::int32_t& minute, double& seconds) const {
    if (!HasField(kTime)) return false;
    // Wraps at 86400 seconds, then splits by remainders. For example, 905250 tenths are 90525 s,
    // which leaves 4125 s: hour 1, then 525 s over make minute 8, and the seconds are 45.
    const double day = std::fmod(m_tenths / 10.0, 86400.0);
    hour = static_cast<std::int32_t>(day / 3600.0);
    minute = static_cast<std::int32_t>(std::fmod(day, 3600.0) / 60.0);
    seconds = std::fmod(day, 60.0);
    return true;
}

bool CNmeaNavicomDebug::GetField3(double& value) const { return GetField(kField3, m_field3, value); }
bool CNmeaNavicomDebug::GetField4(double& value) const { return GetField(kField4, m_field4, value); }
bool CNmeaNavicomDebug::GetField5(double& value) const { return GetField(kField5, m_field5, value); }
bool CNmeaNavicomDebug::GetField6(char& value) const { return GetField(kField6, m_field6, value); }
bool CNmeaNavicomDebug::GetField7(std::int32_t& value) const { return GetField(kField7, m_field7, value); }

bool CNmeaNavicomDebug::GetField9To20(int index, std::int32_t& value) const {
    // Index 0 is field 9 and index 11 is field 20. A bad index gives false just as an absent group
    // does, with value left alone.
    if (!HasField(kFields9To20) || index < 0 || index >= kMiddleCount) return false;
    value = m_middle[index];
    return true;
}

bool CNmeaNavicomDebug::GetField22(std::int32_t& value) const { return GetField(kField22, m_field22, value); }
bool CNmeaNavicomDebug::GetField23(double& value) const { return GetField(kField23, m_field23, value); }

bool CNmeaNavicomDebug::GetFields24To26(std::int32_t& first, std::int32_t& second, std::int32_t& third) const {
    if (!HasField(kFields24To26)) return false;
    first = m_fields24To26[0];
    second = m_fields24To26[1];
    third = m_fields24To26[2];
    return true;
}

bool CNmeaNavicomDebug::GetField28(std::int32_t& value) const { return GetField(kField28, m_field28, value); }
bool CNmeaNavicomDebug::GetField29(std::int32_t& value) const { return GetField(kField29, m_field29, value); }
bool CNmeaNavicomDebug::GetField30(std::int32_t& value) const { return GetField(kField30, m_field30, value); }
