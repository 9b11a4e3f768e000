#pragma once
// The ADX command family: "$PADX,<station>,<command><kind>,<values>", where
// the station is "DS" (0) or "MPU" (1), the command a letter G (get, 1),
// S (set, 2) or R (report, 3) and the kind one of eight names. The values
// depend on the kind. These classes decode and write messages.
//
// CNmeaADX identifies a sentence: its command and kind codes tell the
// creator which kind class to build, and with which command; a kind object's
// Decode takes its kind and command from its creator, not from the sentence.
//
// Decode splits the fields into a list, reads the station (ignoring case),
// drops the station and command fields and, for a report with status, takes
// the response status and text from the first and the last field left; the
// kind's field parser then reads the rest. Every failure is a false answer
// with the error flag set, except a refused over-long field list.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "nmea/NmeaBase.h"

// Kind codes.
enum NmeaAdxKind : std::int32_t {
    NMEA_ADX_NONE = 0,
    NMEA_ADX_PWR = 1,
    NMEA_ADX_UID = 2,
    NMEA_ADX_APN = 3,
    NMEA_ADX_FWV = 4,
    NMEA_ADX_LNK = 5,
    NMEA_ADX_DAT = 6,
    NMEA_ADX_MST = 7,
    NMEA_ADX_BSTAT = 8,
};

// Command codes.
enum NmeaAdxCommand : std::int32_t {
    NMEA_ADX_COMMAND_NONE = 0,
    NMEA_ADX_GET = 1,
    NMEA_ADX_SET = 2,
    NMEA_ADX_REPORT = 3,
};

// Identification: the command and kind codes of fields 2. No checksum test.
class CNmeaADX : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaADX)
public:
    CNmeaADX() = default;
    ~CNmeaADX() override = default;

    // 0 when field 1 or 2 is empty or field 2 is shorter than two
    // characters (both codes then 0); else 1, with a code 0 for a letter or a
    // name that is not known.
    int Decode(CNmea0183& sentence) override;

    std::int32_t GetKind() const { return m_kind; }
    std::int32_t GetCommand() const { return m_command; }

    // "SPWR" and the like: the first letter the command (either case), the
    // rest the kind name ignoring case. False for a text shorter than two.
    static bool ParseCommandAndKind(std::string_view text, std::int32_t& command, std::int32_t& kind);
    // The inverse: the command letter and the kind name, each left out when
    // its code is not known.
    static std::string CommandAndKindText(std::int32_t command, std::int32_t kind);
    // "PWR" .. "BSTAT"; empty for an unknown code.
    static const char* KindName(std::int32_t kind);

private:
    std::int32_t m_kind = 0;
    std::int32_t m_command = 0;
};

// Base of the eight kinds.
class CNmeaADXMessage : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaADXMessage)
public:
    ~CNmeaADXMessage() override = default;

    int Decode(CNmea0183& sentence) override;

    virtual bool IsError() const { return m_error; }
    // Kept in the message interface; no kind answers true.
    virtual bool IsReserved() const { return false; }
    // The value texts of each command, without the head; false when the
    // object cannot write that message. A kind with no get writer writes no
    // values; a kind with no set writer writes no set or report message.
    virtual bool WriteGet(std::string& text) const;
    virtual bool WriteSet(std::string& text) const;
    // The set text; with report-with-status, "status,set text,response text".
    virtual bool WriteReport(std::string& text) const;
    // Reads the value fields left by Decode.
    virtual bool ParseFields(const std::vector<std::string>& fields) = 0;
    // Fails on an empty status; else the status letter (E, O, R in either
    // case; any other letter keeps the status) and the response text.
    virtual bool ParseResponse(const std::string& status, const std::string& text);

    // The whole message: "$PADX,<station>,<command><kind>[,<values>]" with its
    // checksum and CR LF; empty without a command or when the writer fails
    // (an empty value text only for a get).
    std::string Format() const;

    std::int32_t GetStation() const { return m_station; }
    void SetStation(std::int32_t station) { m_station = station; }
    std::int32_t GetKind() const { return m_kind; }
    std::int32_t GetCommand() const { return m_command; }
    void SetCommand(std::int32_t command) { m_command = command; }
    char GetResponseStatus() const { return m_responseStatus; }
    const std::string& GetResponseText() const { return m_responseText; }
    void SetResponse(char status, std::string_view text);
    // Decode takes a report's first and last field as its response, and the
    // report writer writes them, only when this is set.
    bool GetReportWithStatus() const { return m_reportWithStatus; }
    void SetReportWithStatus(bool on) { m_reportWithStatus = on; }

protected:
    CNmeaADXMessage(std::int32_t kind, std::int32_t command) : m_kind(kind), m_command(command) {}

    // The needs rule of the field parsers: below `needs` fields a get
    // succeeds at once (true, *done set) and a set, a report or no command
    // fails; from `needs` on the fields are read (false, done clear).
    bool BelowNeeds(const std::vector<std::string>& fields, std::size_t needs, bool& done) const;

    std::int32_t m_station = 0;
    std::int32_t m_kind = 0;
    std::int32_t m_command = 0;
    char m_responseStatus = 0;
    std::string m_responseText;
    bool m_error = false;
    bool m_reportWithStatus = false;
};

// PWR: two on/off values.
class CNmeaADXPower : public CNmeaADXMessage {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaADXPower)
public:
    enum : std::uint32_t { kFirstOn = 0x1, kSecondOn = 0x2 };

    explicit CNmeaADXPower(std::int32_t command = NMEA_ADX_COMMAND_NONE) : CNmeaADXMessage(NMEA_ADX_PWR, command) {}

    bool WriteSet(std::string& text) const override;
    bool ParseFields(const std::vector<std::string>& fields) override;

    bool GetFirstOn(bool& on) const { return GetField(kFirstOn, m_firstOn, on); }
    bool GetSecondOn(bool& on) const { return GetField(kSecondOn, m_secondOn, on); }
    void SetFirstOn(bool on) { m_firstOn = on; SetField(kFirstOn); }
    void SetSecondOn(bool on) { m_secondOn = on; SetField(kSecondOn); }

private:
    bool m_firstOn = false;
    bool m_secondOn = false;
};

// UID: the unit id.
class CNmeaADXUnitID : public CNmeaADXMessage {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaADXUnitID)
public:
    enum : std::uint32_t { kUnitId = 0x1 };

    explicit CNmeaADXUnitID(std::int32_t command = NMEA_ADX_COMMAND_NONE) : CNmeaADXMessage(NMEA_ADX_UID, command) {}

    bool WriteSet(std::string& text) const override;
    bool ParseFields(const std::vector<std::string>& fields) override;

    bool GetUnitId(std::int32_t& id) const { return GetField(kUnitId, m_unitId, id); }
    void SetUnitId(std::int32_t id) { m_unitId = id; SetField(kUnitId); }

private:
    std::int32_t m_unitId = 0;
};

// APN: an index and three texts (the last two present even when empty). A
// get carries the index alone.
class CNmeaADXAPN : public CNmeaADXMessage {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaADXAPN)
public:
    enum : std::uint32_t { kIndex = 0x1, kFirstText = 0x2, kSecondText = 0x4, kThirdText = 0x8 };

    explicit CNmeaADXAPN(std::int32_t command = NMEA_ADX_COMMAND_NONE) : CNmeaADXMessage(NMEA_ADX_APN, command) {}

    bool WriteGet(std::string& text) const override;
    bool WriteSet(std::string& text) const override;
    bool ParseFields(const std::vector<std::string>& fields) override;

    bool GetIndex(std::int32_t& index) const { return GetField(kIndex, m_index, index); }
    bool GetFirstText(std::string& text) const { return GetField(kFirstText, m_firstText, text); }
    bool GetSecondText(std::string& text) const { return GetField(kSecondText, m_secondText, text); }
    bool GetThirdText(std::string& text) const { return GetField(kThirdText, m_thirdText, text); }
    void SetIndex(std::int32_t index) { m_index = index; SetField(kIndex); }
    void SetFirstText(std::string_view text) { m_firstText = text; SetField(kFirstText); }
    void SetSecondText(std::string_view text) { m_secondText = text; SetField(kSecondText); }
    void SetThirdText(std::string_view text) { m_thirdText = text; SetField(kThirdText); }

private:
    std::int32_t m_index = 0;
    std::string m_firstText;
    std::string m_secondText;
    std::string m_thirdText;
};

// FWV: three texts. It writes no set text, so no set or report message.
class CNmeaADXFirmware : public CNmeaADXMessage {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaADXFirmware)
public:
    enum : std::uint32_t { kFirstText = 0x1, kSecondText = 0x2, kThirdText = 0x4 };

    explicit CNmeaADXFirmware(std::int32_t command = NMEA_ADX_COMMAND_NONE)
        : CNmeaADXMessage(NMEA_ADX_FWV, command) {}

    bool ParseFields(const std::vector<std::string>& fields) override;

    bool GetFirstText(std::string& text) const { return GetField(kFirstText, m_firstText, text); }
    bool GetSecondText(std::string& text) const { return GetField(kSecondText, m_secondText, text); }
    bool GetThirdText(std::string& text) const { return GetField(kThirdText, m_thirdText, text); }

private:
    std::string m_firstText;
    std::string m_secondText;
    std::string m_thirdText;
};

// LNK: a text and an int.
class CNmeaADXLinQup : public CNmeaADXMessage {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaADXLinQup)
public:
    enum : std::uint32_t { kText = 0x1, kValue = 0x2 };

    explicit CNmeaADXLinQup(std::int32_t command = NMEA_ADX_COMMAND_NONE) : CNmeaADXMessage(NMEA_ADX_LNK, command) {}

    bool WriteSet(std::string& text) const override;
    bool ParseFields(const std::vector<std::string>& fields) override;

    bool GetLinkText(std::string& text) const { return GetField(kText, m_text, text); }
    bool GetValue(std::int32_t& value) const { return GetField(kValue, m_value, value); }
    void SetLinkText(std::string_view text) { m_text = text; SetField(kText); }
    void SetValue(std::int32_t value) { m_value = value; SetField(kValue); }

private:
    std::string m_text;
    std::int32_t m_value = 0;
};

// DAT: a text (field 1, bit 0x2), an int (field 2, bit 0x1) and three texts;
// the texts are present even when empty.
class CNmeaADXDataServer : public CNmeaADXMessage {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaADXDataServer)
public:
    enum : std::uint32_t { kValue = 0x1, kFirstText = 0x2, kSecondText = 0x4, kThirdText = 0x8, kFourthText = 0x10 };

    explicit CNmeaADXDataServer(std::int32_t command = NMEA_ADX_COMMAND_NONE)
        : CNmeaADXMessage(NMEA_ADX_DAT, command) {}

    bool WriteSet(std::string& text) const override;
    bool ParseFields(const std::vector<std::string>& fields) override;

    bool GetFirstText(std::string& text) const { return GetField(kFirstText, m_firstText, text); }
    bool GetValue(std::int32_t& value) const { return GetField(kValue, m_value, value); }
    bool GetSecondText(std::string& text) const { return GetField(kSecondText, m_secondText, text); }
    bool GetThirdText(std::string& text) const { return GetField(kThirdText, m_thirdText, text); }
    bool GetFourthText(std::string& text) const { return GetField(kFourthText, m_fourthText, text); }
    void SetFirstText(std::string_view text) { m_firstText = text; SetField(kFirstText); }
    void SetValue(std::int32_t value) { m_value = value; SetField(kValue); }
    void SetSecondText(std::string_view text) { m_secondText = text; SetField(kSecondText); }
    void SetThirdText(std::string_view text) { m_thirdText = text; SetField(kThirdText); }
    void SetFourthText(std::string_view text) { m_fourthText = text; SetField(kFourthText); }

private:
    std::string m_firstText;
    std::int32_t m_value = 0;
    std::string m_secondText;
    std::string m_thirdText;
    std::string m_fourthText;
};

// MST: an int, an on/off value, the signal value and two ints. A get
// carries the first int alone.
class CNmeaADXModemStatus : public CNmeaADXMessage {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaADXModemStatus)
public:
    enum : std::uint32_t { kFirstValue = 0x1, kOn = 0x2, kSignalValue = 0x4, kSecondValue = 0x8, kThirdValue = 0x10 };

    explicit CNmeaADXModemStatus(std::int32_t command = NMEA_ADX_COMMAND_NONE)
        : CNmeaADXMessage(NMEA_ADX_MST, command) {}

    bool WriteGet(std::string& text) const override;
    bool ParseFields(const std::vector<std::string>& fields) override;

    bool GetFirstValue(std::int32_t& value) const { return GetField(kFirstValue, m_firstValue, value); }
    bool GetOn(bool& on) const { return GetField(kOn, m_on, on); }
    bool GetSignalValue(std::int32_t& value) const { return GetField(kSignalValue, m_signalValue, value); }
    bool GetSecondValue(std::int32_t& value) const { return GetField(kSecondValue, m_secondValue, value); }
    bool GetThirdValue(std::int32_t& value) const { return GetField(kThirdValue, m_thirdValue, value); }
    void SetFirstValue(std::int32_t value) { m_firstValue = value; SetField(kFirstValue); }
    // dBm: a signal value v of 0 to 31 is 2v - 113, any other 0. Needs the
    // signal value and no error.
    bool GetSignalStrength(std::int32_t& dbm) const;

private:
    std::int32_t m_firstValue = 0;
    bool m_on = false;
    std::int32_t m_signalValue = 0;
    std::int32_t m_secondValue = 0;
    std::int32_t m_thirdValue = 0;
};

// BSTAT: six ints and a state (0 for "O", 1 otherwise).
class CNmeaADXBatteryStatus : public CNmeaADXMessage {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaADXBatteryStatus)
public:
    static constexpr int kValueCount = 6;
    enum : std::uint32_t { kFirstValue = 0x1, kState = 0x40 };  // values 1 to 6: 0x1 to 0x20

    explicit CNmeaADXBatteryStatus(std::int32_t command = NMEA_ADX_COMMAND_NONE)
        : CNmeaADXMessage(NMEA_ADX_BSTAT, command) {}

    bool WriteSet(std::string& text) const override;
    bool ParseFields(const std::vector<std::string>& fields) override;

    // Value n, 1 to 6.
    bool GetValue(int n, std::int32_t& value) const;
    bool GetState(std::int32_t& state) const { return GetField(kState, m_state, state); }
    void SetValue(int n, std::int32_t value);
    void SetState(std::int32_t state) { m_state = state; SetField(kState); }

private:
    std::int32_t m_values[kValueCount] = {};
    std::int32_t m_state = 0;
};
