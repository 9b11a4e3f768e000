/*
 * Turns $PADX sentences into message objects and back. CNmeaADX finds the command and kind, using
 * one name table for reading and writing. CNmeaADXMessage handles the common frame in Decode and
 * Format, and the kinds supply the value part through ParseFields and their own Write methods.
 * Field bits link the two sides: a parser sets the bit of what it read, and the getters and
 * several writers ask for it. A set m_error stops the writers until the next Decode clears it. The
 * command must be in place before Decode or Format, because both branch on it.
 */
#include "nmea/NmeaADX.h"

#include <iterator>

#include "foundation/text/StringUtils.h"
#include "nmea/NmeaFieldList.h"
#include "nmea/NmeaScan.h"

ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaADX, CNmeaBase)
ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaADXMessage, CNmeaBase)
ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaADXPower, CNmeaADXMessage)
ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaADXUnitID, CNmeaADXMessage)
ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaADXAPN, CNmeaADXMessage)
ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaADXFirmware, CNmeaADXMessage)
ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaADXLinQup, CNmeaADXMessage)
ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaADXDataServer, CNmeaADXMessage)
ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaADXModemStatus, CNmeaADXMessage)
ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaADXBatteryStatus, CNmeaADXMessage)

namespace {

// The index is the kind code, so the order must follow NmeaAdxKind: "BSTAT" stands at index 8, as
// NMEA_ADX_BSTAT does. A new kind needs its name at the matching place.
constexpr const char* kKindNames[] = {"", "PWR", "UID", "APN", "FWV", "LNK", "DAT", "MST", "BSTAT"};
// Counts slot 0 as well, so it is 9 and the valid codes are 1 to 8.
constexpr std::int32_t kKindCount = static_cast<std::int32_t>(std::size(kKindNames));

// The C library's decimal conversion: the leading number, 0 when none.
std::int32_t AtoI(const std::string& text) {
    const char* p = text.data();
    std::int32_t value = 0;
    return Orv::Nmea::Scan::Int(p, p + text.size(), value) ? value : 0;
}

}  // namespace

// ---- identification -----------------------------------------------------------

const char* CNmeaADX::KindName(std::int32_t kind) {
    return kind > 0 && kind < kKindCount ? kKindNames[kind] : "";
}

bool CNmeaADX::ParseCommandAndKind(std::string_view text, std::int32_t& command, std::int32_t& kind) {
    // A text this short leaves both outputs as they were. From two characters on the answer is
    // true even for unknown parts: "rbstat" gives command 3 and kind 8, while "XPWR" gives command
    // 0 and kind 1.
    if (text.size() < 2) return false;
    switch (text[0]) {
        case 'G': case 'g': command = NMEA_ADX_GET; break;
        case 'S': case 's': command = NMEA_ADX_SET; break;
        case 'R': case 'r': command = NMEA_ADX_REPORT; break;
        default: command = NMEA_ADX_COMMAND_NONE; break;
    }
    const std::string name(text.substr(1));
    kind = NMEA_ADX_NONE;
    // Starts at 1 because slot 0 stands for no kind.
    for (std::int32_t k = 1; k < kKindCount; ++k) {
        if (Orv::strings_equal(name, kKindNames[k], true)) {
            kind = k;
            break;
        }
    }
    return true;
}

std::string CNmeaADX::CommandAndKindText(std::int32_t command, std::int32_t kind) {
    std::string text;
    if (command == NMEA_ADX_GET) text = "G";
    if (command == NMEA_ADX_SET) text = "S";
    if (command == NMEA_ADX_REPORT) text = "R";
    return text + KindName(kind);
}

int CNmeaADX::Decode(CNmea0183& sentence) {
    ClearFlags();
    // Reset before any return, so a failed decode cannot leave the codes of the sentence before.
    m_kind = NMEA_ADX_NONE;
    m_command = NMEA_ADX_COMMAND_NONE;
    CNmeaFieldCursor f(sentence);
    if (f.First() <= 0 || f.Next() <= 0) return 0;
    std::int32_t command = 0, kind = 0;
    if (!ParseCommandAndKind(f.Text(), command, kind)) return 0;
    m_command = command;
    m_kind = kind;
    return 1;
}

// ---- message base -------------------------------------------------------------

int CNmeaADXMessage::Decode(CNmea0183& sentence) {
    // Clears only the field bits. The stored values stay, and so do the station and the response
    // until the sentence replaces them.
    ClearFlags();
    // A new sentence starts without the error of the last one: an object
    // decoded again must not refuse a good message for an earlier bad one.
    m_error = false;
    if (!sentence.IsChecksumValid()) {
        m_error = true;
        return 0;
    }
    std::vector<std::string> fields;
    // This return leaves m_error clear, unlike the other failures here.
    if (!Orv::Nmea::SplitFieldList(sentence.GetSentence(), fields)) return 0;
    // The list starts at the station, with the command text second, so fewer than two entries
    // cannot hold the head.
    if (fields.size() < 2) {
        m_error = true;
    } else {
        if (Orv::strings_equal(fields[0], "DS", true)) {
            m_station = 0;
        } else if (Orv::strings_equal(fields[0], "MPU", true)) {
            m_station = 1;
        } else {
            m_error = true;
        }
        // The command text is dropped without being compared with m_command. The size test above
        // ensures that there are two entries to erase.
        fields.erase(fields.begin(), fields.begin() + 2);
    }
    if (m_reportWithStatus && m_command == NMEA_ADX_REPORT) {
        // The status and the response text must be two separate entries. With "O,1,0,done" left,
        // the status is O, the text is "done" and ParseFields gets "1,0".
        if (fields.size() < 2) {
            m_error = true;
        } else if (!ParseResponse(fields.front(), fields.back())) {
            m_error = true;
        } else {
            fields.pop_back();
            fields.erase(fields.begin());
        }
    }
    // The kind's parser runs only on a sentence with no error so far, and its own refusal becomes
    // the error flag.
    if (!m_error) m_error = !ParseFields(fields);
    return m_error ? 0 : 1;
}

bool CNmeaADXMessage::ParseResponse(const std::string& status, const std::string& text) {
    if (status.empty()) return false;
    switch (status[0]) {
        case 'E': case 'e': m_responseStatus = 'E'; break;
        case 'O': case 'o': m_responseStatus = 'O'; break;
        case 'R': case 'r': m_responseStatus = 'R'; break;
        default: break;
    }
    m_responseText = text;
    return true;
}

// Stores the status as given, without the change to upper case that ParseResponse makes for its
// three letters.
void CNmeaADXMessage::SetResponse(char status, std::string_view text) {
    m_responseStatus = status;
    m_responseText = text;
}

bool CNmeaADXMessage::WriteGet(std::string& text) const {
    if (m_error) return false;
    text.clear();
    return true;
}

bool CNmeaADXMessage::WriteSet(std::string& text) const { return false; }

bool CNmeaADXMessage::WriteReport(std::string& text) const {
    std::string set;
    // A report carries the same values as a set, so a kind whose WriteSet fails has no report
    // either. With status O, set text "1,0" and response "ok" the result is "O,1,0,ok".
    if (!WriteSet(set)) return false;
    if (m_reportWithStatus) {
        // A status never set is an empty field, not a NUL byte.
        text = CharField(m_responseStatus) + "," + set + "," + m_responseText;
    } else {
        text = set;
    }
    return true;
}

std::string CNmeaADXMessage::Format() const {
    std::string values;
    bool written = false;
    switch (m_command) {
        case NMEA_ADX_GET: written = WriteGet(values); break;
        // A set or report with no value text is dropped, while a get may go out with its head
        // alone, as in "$PADX,DS,GPWR".
        case NMEA_ADX_SET: written = WriteSet(values) && !values.empty(); break;
        case NMEA_ADX_REPORT: written = WriteReport(values) && !values.empty(); break;
        default: break;
    }
    if (!written) return std::string();
    // Any station code but 0 is written as "MPU". For station 1, a set and unit id 7, the text
    // before the checksum is "$PADX,MPU,SUID,7".
    std::string text = Orv::printf_to_string("$PADX,%s,%s", m_station != 0 ? "MPU" : "DS",
                                             CNmeaADX::CommandAndKindText(m_command, m_kind).c_str());
    if (!values.empty()) text += "," + values;
    // Comes last because the checksum must cover the values too.
    CNmea0183::AppendChecksum(text);
    return text;
}

bool CNmeaADXMessage::BelowNeeds(const std::vector<std::string>& fields, std::size_t needs, bool& done) const {
    // The caller returns the result only when done is set; a false result with done clear means
    // that the fields can be indexed up to needs - 1.
    done = fields.size() < needs;
    return done && m_command == NMEA_ADX_GET;
}

// ---- kinds ------------------------------------------------------------------------

bool CNmeaADXPower::WriteSet(std::string& text) const {
    // Both values must be present, since the text has no form for a missing one.
    if (m_error || !HasField(kFirstOn) || !HasField(kSecondOn)) return false;
    text = Orv::printf_to_string("%d,%d", m_firstOn ? 1 : 0, m_secondOn ? 1 : 0);
    return true;
}

bool CNmeaADXPower::ParseFields(const std::vector<std::string>& fields) {
    bool done = false;
    const bool result = BelowNeeds(fields, 2, done);
    if (done) return result;
    // Any non-empty text other than "0" counts as on. An empty field leaves its bit clear, so the
    // getter reports it as absent.
    if (!fields[0].empty()) SetFirstOn(fields[0] != "0");
    if (!fields[1].empty()) SetSecondOn(fields[1] != "0");
    return true;
}

bool CNmeaADXUnitID::WriteSet(std::string& text) const {
    if (m_error) return false;
    // No field bit is asked for: the stored id is written as it stands, 0 in a new object.
    text = Orv::printf_to_string("%d", m_unitId);
    return true;
}

bool CNmeaADXUnitID::ParseFields(const std::vector<std::string>& fields) {
    bool done = false;
    const bool result = BelowNeeds(fields, 1, done);
    if (done) return result;
    // A non-empty field with no leading number stores 0 and still sets the bit, because AtoI does
    // not report the failure.
    if (!fields[0].empty()) SetUnitId(AtoI(fields[0]));
    return true;
}

bool CNmeaADXAPN::WriteGet(std::string& text) const {
    if (m_error) return false;
    text = Orv::printf_to_string("%d", m_index);
    return true;
}

bool CNmeaADXAPN::WriteSet(std::string& text) const {
    // Only the index is required. A text without its bit becomes an empty field, so the commas
    // keep their places: index 2 with first text "net" gives "2,net,,".
    if (m_error || !HasField(kIndex)) return false;
    const std::string empty;
    text = Orv::printf_to_string("%d,%s,%s,%s", m_index, (HasField(kFirstText) ? m_firstText : empty).c_str(),
                                 (HasField(kSecondText) ? m_secondText : empty).c_str(),
                                 (HasField(kThirdText) ? m_thirdText : empty).c_str());
    return true;
}

bool CNmeaADXAPN::ParseFields(const std::vector<std::string>& fields) {
    // Handled before BelowNeeds, which would end a get of one field with success and leave the
    // index unread.
    if (m_command == NMEA_ADX_GET) {
        // A get carries the index alone.
        if (fields.empty()) return false;
        if (!fields[0].empty()) SetIndex(AtoI(fields[0]));
        return true;
    }
    bool done = false;
    const bool result = BelowNeeds(fields, 4, done);
    if (done) return result;
    if (!fields[0].empty()) SetIndex(AtoI(fields[0]));
    if (!fields[1].empty()) SetFirstText(fields[1]);
    // Set without an empty test, so an empty second or third text counts as present, unlike an
    // empty first text.
    SetSecondText(fields[2]);
    SetThirdText(fields[3]);
    return true;
}

bool CNmeaADXFirmware::ParseFields(const std::vector<std::string>& fields) {
    bool done = false;
    const bool result = BelowNeeds(fields, 3, done);
    if (done) return result;
    std::string* texts[] = {&m_firstText, &m_secondText, &m_thirdText};
    for (int i = 0; i < 3; ++i) {
        if (fields[i].empty()) continue;
        *texts[i] = fields[i];
        // Relies on the three bits being consecutive and in the order of the array: 0x1, 0x2, 0x4.
        SetField(kFirstText << i);
    }
    return true;
}

bool CNmeaADXLinQup::WriteSet(std::string& text) const {
    if (m_error || !HasField(kText) || !HasField(kValue)) return false;
    text = Orv::printf_to_string("%s,%d", m_text.c_str(), m_value);
    return true;
}

bool CNmeaADXLinQup::ParseFields(const std::vector<std::string>& fields) {
    bool done = false;
    const bool result = BelowNeeds(fields, 2, done);
    if (done) return result;
    if (!fields[0].empty()) SetLinkText(fields[0]);
    if (!fields[1].empty()) SetValue(AtoI(fields[1]));
    return true;
}

bool CNmeaADXDataServer::WriteSet(std::string& text) const {
    // Either the first or the second text is enough. After a full parse both bits are set even for
    // empty texts, so such a message can be written again.
    if (m_error || (!HasField(kFirstText) && !HasField(kSecondText))) return false;
    // Must outlive the four references below, which may bind to it.
    const std::string empty;
    const std::string& first = HasField(kFirstText) ? m_firstText : empty;
    const std::string& second = HasField(kSecondText) ? m_secondText : empty;
    const std::string& third = HasField(kThirdText) ? m_thirdText : empty;
    const std::string& fourth = HasField(kFourthText) ? m_fourthText : empty;
    if (HasField(kValue)) {
        text = Orv::printf_to_string("%s,%d,%s,%s,%s", first.c_str(), m_value, second.c_str(), third.c_str(),
                                     fourth.c_str());
    } else {
        // A missing int leaves its field empty instead of writing 0, so the later texts stay in
        // place: a first text "host" alone gives "host,,,,".
        text = Orv::printf_to_string("%s,,%s,%s,%s", first.c_str(), second.c_str(), third.c_str(), fourth.c_str());
    }
    return true;
}

bool CNmeaADXDataServer::ParseFields(const std::vector<std::string>& fields) {
    bool done = false;
    const bool result = BelowNeeds(fields, 5, done);
    if (done) return result;
    SetFirstText(fields[0]);
    if (!fields[1].empty()) SetValue(AtoI(fields[1]));
    SetSecondText(fields[2]);
    SetThirdText(fields[3]);
    SetFourthText(fields[4]);
    return true;
}

bool CNmeaADXModemStatus::WriteGet(std::string& text) const {
    if (m_error) return false;
    text = Orv::printf_to_string("%d", m_firstValue);
    return true;
}

bool CNmeaADXModemStatus::ParseFields(const std::vector<std::string>& fields) {
    // As with the APN index, a get is read before BelowNeeds, which would accept one field without
    // storing it.
    if (m_command == NMEA_ADX_GET) {
        // A get carries the first int alone.
        if (fields.empty()) return false;
        if (!fields[0].empty()) SetFirstValue(AtoI(fields[0]));
        return true;
    }
    bool done = false;
    const bool result = BelowNeeds(fields, 5, done);
    if (done) return result;
    if (!fields[0].empty()) SetFirstValue(AtoI(fields[0]));
    if (!fields[1].empty()) {
        // Only the exact text "1" is on here; other non-empty text is off but still present.
        m_on = fields[1] == "1";
        SetField(kOn);
    }
    // The two arrays run in parallel with fields[2] to fields[4], so their order must stay the
    // same.
    std::int32_t* ints[] = {&m_signalValue, &m_secondValue, &m_thirdValue};
    const std::uint32_t bits[] = {kSignalValue, kSecondValue, kThirdValue};
    for (int i = 0; i < 3; ++i) {
        if (fields[2 + i].empty()) continue;
        *ints[i] = AtoI(fields[2 + i]);
        SetField(bits[i]);
    }
    return true;
}

bool CNmeaADXModemStatus::GetSignalStrength(std::int32_t& dbm) const {
    if (!HasField(kSignalValue) || m_error) return false;
    // A value of 0 gives -113 and 31 gives -51. Outside that range, such as 99, the answer is
    // still true with dbm 0, so a caller must not take 0 as a measured level.
    dbm = (m_signalValue >= 0 && m_signalValue <= 31) ? 2 * m_signalValue - 113 : 0;
    return true;
}

bool CNmeaADXBatteryStatus::GetValue(int n, std::int32_t& value) const {
    if (n < 1 || n > kValueCount) return false;
    // The number starts at 1 but the array and the shift start at 0: value 6 is m_values[5] with
    // bit 0x20, just below kState.
    return GetField(kFirstValue << (n - 1), m_values[n - 1], value);
}

void CNmeaADXBatteryStatus::SetValue(int n, std::int32_t value) {
    if (n < 1 || n > kValueCount) return;
    m_values[n - 1] = value;
    SetField(kFirstValue << (n - 1));
}

bool CNmeaADXBatteryStatus::WriteSet(std::string& text) const {
    if (m_error) return false;
    std::string out;
    for (int i = 0; i < kValueCount; ++i) {
        if (HasField(kFirstValue << i)) out += Orv::int_to_string(m_values[i]);
        // The comma is added for a missing value too, which keeps the state in the seventh field.
        out += ',';
    }
    if (HasField(kState)) out += m_state == 0 ? "O" : "E";
    // Six characters are the six commas alone, so nothing was present. Value 1 of 12 with state 0
    // gives "12,,,,,,O", which passes.
    if (out.size() <= 6) return false;
    text = out;
    return true;
}

bool CNmeaADXBatteryStatus::ParseFields(const std::vector<std::string>& fields) {
    bool done = false;
    const bool result = BelowNeeds(fields, 7, done);
    if (done) return result;
    for (int i = 0; i < kValueCount; ++i) {
        if (!fields[static_cast<std::size_t>(i)].empty()) SetValue(i + 1, AtoI(fields[static_cast<std::size_t>(i)]));
    }
    // The match is exact, so a lower-case "o" also gives state 1, which WriteSet writes as "E".
    if (!fields[6].empty()) SetState(fields[6] == "O" ? 0 : 1);
    return true;
}
