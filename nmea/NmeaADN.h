#pragma once
// The ADN status family: "$PADN,<device>,<message>,<values>", where the
// device is "ADQ2", "DUO", "XR" or another name and the message "BATT"
// (battery, 1) or "HB" (heartbeat, 2). The values depend on the message and,
// for a heartbeat, on the device.
//
// CNmeaADN identifies a sentence by its message code. A message class
// expects one code: Decode fails, with the error flag set, for a sentence of
// another message, a bad checksum or fields its parser cannot take; a
// refused over-long field list fails without the flag.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "nmea/NmeaBase.h"

enum NmeaAdnMessage : std::int32_t {
    NMEA_ADN_NONE = 0,
    NMEA_ADN_BATT = 1,
    NMEA_ADN_HB = 2,
};

// Identification: the message code of field 2. No checksum test.
class CNmeaADN : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaADN)
public:
    CNmeaADN() = default;
    ~CNmeaADN() override = default;

    // 0 when field 1 or 2 is empty or the message is not known.
    int Decode(CNmea0183& sentence) override;
    std::int32_t GetMessageCode() const { return m_messageCode; }

    // "BATT" 1, "HB" 2, anything else 0 (case-sensitive).
    static std::int32_t MessageCode(std::string_view text);

private:
    std::int32_t m_messageCode = 0;
};

class CNmeaADNMessage : public CNmeaBase {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaADNMessage)
public:
    ~CNmeaADNMessage() override = default;

    int Decode(CNmea0183& sentence) override;
    // The flag word and the error.
    void ClearFlags() override;

    virtual bool IsError() const { return m_error; }
    // Reads the value fields (after the device and message fields).
    virtual bool ParseFields(const std::vector<std::string>& fields) = 0;

    std::int32_t GetExpectedMessage() const { return m_expectedMessage; }
    const std::string& GetDeviceName() const { return m_deviceName; }

protected:
    explicit CNmeaADNMessage(std::int32_t expectedMessage) : m_expectedMessage(expectedMessage) {}

    std::int32_t m_expectedMessage = 0;
    bool m_error = false;
    std::string m_deviceName;
};

// BATT: six ints.
class CNmeaADNBatteryStatus : public CNmeaADNMessage {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaADNBatteryStatus)
public:
    static constexpr int kValueCount = 6;
    enum : std::uint32_t { kFirstValue = 0x1 };  // values 1 to 6: 0x1 to 0x20

    CNmeaADNBatteryStatus() : CNmeaADNMessage(NMEA_ADN_BATT) {}

    bool ParseFields(const std::vector<std::string>& fields) override;
    // Value n, 1 to 6.
    bool GetValue(int n, std::int32_t& value) const;

private:
    std::int32_t m_values[kValueCount] = {};
};

// HB, the heartbeat: up to sixteen items, which of them a device sends
// depending on its name (A "ADQ2", D "DUO", X "XR", O any other), read in
// item order, each from the next field:
//
//   item  1  O        int          0x1
//   item  2  all      int          0x2
//   item  3  A D X    int          0x4
//   item  4  all      int          0x8      (A stops here)
//   item  5  X O      double       0x10
//   item  6  D X O    double       0x20
//   item  7  D X O    int          0x40
//   item  8  O        fix value    0x80, its class 0x100
//   item  9  D X O    double       0x200
//   item 10  D X O    double       0x400
//   item 11  O        fix value    0x800, its class 0x1000
//            D X      mode code of the field's first letter, 0x800
//   item 12  D X O    int          0x2000
//   item 13  D X O    int          0x4000
//   item 14  D X O    int          0x8000   (D and X stop here)
//   item 15  O        double       0x10000
//   item 16  O        double       0x20000
//
// An item is kept only when its field exists and is not empty.
class CNmeaADNHeartBeat : public CNmeaADNMessage {
    ORV_NMEA_DECLARE_RUNTIME_CLASS(CNmeaADNHeartBeat)
public:
    static constexpr int kItemCount = 16;

    CNmeaADNHeartBeat() : CNmeaADNMessage(NMEA_ADN_HB) {}

    bool ParseFields(const std::vector<std::string>& fields) override;

    // 'A', 'D', 'X' or 'O' for a device name.
    static char DeviceKind(std::string_view deviceName);
    // 1 gives 1; 2 to 4 give 2; 5 to 7 give 5; 8 to 10 give 4; 11 gives 6;
    // anything else 0.
    static std::int32_t FixClass(std::int32_t fixValue);
    // The presence bit of an item's value (0 for no item).
    static std::uint32_t ItemBit(int item);

    // An int item (1 to 4, 7, 12 to 14; 8 and 11 as sent: the fix value, or
    // item 11's mode code).
    bool GetIntItem(int item, std::int32_t& value) const;
    // A double item (5, 6, 9, 10, 15, 16).
    bool GetDoubleItem(int item, double& value) const;
    // The fix class of item 8 or 11 (not for item 11's mode code).
    bool GetFixClass(int item, std::int32_t& fixClass) const;

private:
    bool IsIntItem(int item) const;

    std::int32_t m_ints[kItemCount] = {};
    double m_doubles[kItemCount] = {};
    std::int32_t m_fixClass8 = 0;
    std::int32_t m_fixClass11 = 0;
};
