/*
 * Decodes the ADN status sentences: one class only finds the message code, the others read the
 * values. CNmeaADNMessage::Decode does the common work of checking the checksum, splitting the
 * fields, storing the device name and comparing the message code, then passes the remaining fields
 * to the ParseFields of the concrete class. Values are stored with a presence bit, which the
 * getters hand to GetField. The device name must be stored before ParseFields runs, since the
 * heartbeat chooses its layout by it.
 */
#include "nmea/NmeaADN.h"

#include <cstring>

#include "nmea/NmeaFieldList.h"
#include "nmea/NmeaScan.h"

ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaADN, CNmeaBase)
ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaADNMessage, CNmeaBase)
ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaADNBatteryStatus, CNmeaADNMessage)
ORV_NMEA_IMPLEMENT_RUNTIME_CLASS(CNmeaADNHeartBeat, CNmeaADNMessage)

namespace Scan = Orv::Nmea::Scan;

namespace {

// The C library's decimal conversions: the leading number, 0 when none.
std::int32_t AtoI(const std::string& text) {
    const char* p = text.data();
    std::int32_t value = 0;
    return Scan::Int(p, p + text.size(), value) ? value : 0;
}

double AtoF(const std::string& text) {
    const char* p = text.data();
    double value = 0.0;
    return Scan::Double(p, p + text.size(), value) ? value : 0.0;
}

// These two bits fill the gaps that ItemBit leaves after items 8 and 11, so no item may use them.
constexpr std::uint32_t kFixClass8 = 0x100;
constexpr std::uint32_t kFixClass11 = 0x1000;

}  // namespace

// ---- identification -----------------------------------------------------------

std::int32_t CNmeaADN::MessageCode(std::string_view text) {
    if (text == "BATT") return NMEA_ADN_BATT;
    if (text == "HB") return NMEA_ADN_HB;
    return NMEA_ADN_NONE;
}

int CNmeaADN::Decode(CNmea0183& sentence) {
    ClearFlags();
    m_messageCode = NMEA_ADN_NONE;
    CNmeaFieldCursor f(sentence);
    // First must succeed before Next can move on to the message code in field 2. On failure the
    // code stays at NMEA_ADN_NONE.
    if (f.First() <= 0 || f.Next() <= 0) return 0;
    m_messageCode = MessageCode(f.Text());
    return m_messageCode != NMEA_ADN_NONE ? 1 : 0;
}

// ---- message base -------------------------------------------------------------

void CNmeaADNMessage::ClearFlags() {
    CNmeaBase::ClearFlags();
    // The error is kept apart from the base flag word and needs its own reset, or one bad sentence
    // would mark the next.
    m_error = false;
}

int CNmeaADNMessage::Decode(CNmea0183& sentence) {
    // Clears flags, not values: numbers from an earlier sentence stay in the members, and only the
    // presence bits tell which belong to this one.
    ClearFlags();
    if (!sentence.IsChecksumValid()) {
        m_error = true;
        return 0;
    }
    std::vector<std::string> fields;
    if (!Orv::Nmea::SplitFieldList(sentence.GetSentence(), fields)) return 0;
    if (fields.size() >= 2) {
        m_deviceName = fields[0];
        // A battery object expects 1, so a heartbeat sentence, code 2, sets the error and its
        // values are not parsed.
        m_error = CNmeaADN::MessageCode(fields[1]) != m_expectedMessage;
        // After this, index 0 is the first value for ParseFields.
        fields.erase(fields.begin(), fields.begin() + 2);
    } else {
        m_error = true;
    }
    if (!m_error) m_error = !ParseFields(fields);
    return m_error ? 0 : 1;
}

// ---- battery ------------------------------------------------------------------------

bool CNmeaADNBatteryStatus::ParseFields(const std::vector<std::string>& fields) {
    if (fields.size() < static_cast<std::size_t>(kValueCount)) return false;
    for (int i = 0; i < kValueCount; ++i) {
        const std::string& text = fields[static_cast<std::size_t>(i)];
        // An empty value keeps its position: with "10,,30" at the front, values 1 and 3 set bits
        // 0x1 and 0x4, and 0x2 stays clear. Text without a number is stored as 0 and counts as
        // present.
        if (text.empty()) continue;
        m_values[i] = AtoI(text);
        SetField(kFirstValue << i);
    }
    return true;
}

bool CNmeaADNBatteryStatus::GetValue(int n, std::int32_t& value) const {
    if (n < 1 || n > kValueCount) return false;
    return GetField(kFirstValue << (n - 1), m_values[n - 1], value);
}

// ---- heartbeat ----------------------------------------------------------------------

namespace {

enum ItemType { kInt, kDouble, kFix, kFixOrMode };

// The rows must stay in item order, because ParseFields deals out the fields by walking them.
struct Item {
    int number;
    const char* devices;  // the device kinds that send it
    ItemType type;
};

// In reading order.
constexpr Item kItems[] = {
    {1, "O", kInt},      {2, "ADXO", kInt},    {3, "ADX", kInt},     {4, "ADXO", kInt},
    {5, "XO", kDouble},  {6, "DXO", kDouble},  {7, "DXO", kInt},     {8, "O", kFix},
    {9, "DXO", kDouble}, {10, "DXO", kDouble}, {11, "DXO", kFixOrMode},
    {12, "DXO", kInt},   {13, "DXO", kInt},    {14, "DXO", kInt},    {15, "O", kDouble},
    {16, "O", kDouble},
};

}  // namespace

char CNmeaADNHeartBeat::DeviceKind(std::string_view deviceName) {
    if (deviceName == "ADQ2") return 'A';
    if (deviceName == "DUO") return 'D';
    if (deviceName == "XR") return 'X';
    return 'O';
}

std::int32_t CNmeaADNHeartBeat::FixClass(std::int32_t fixValue) {
    if (fixValue == 1) return 1;
    if (fixValue >= 2 && fixValue <= 4) return 2;
    if (fixValue >= 5 && fixValue <= 7) return 5;
    if (fixValue >= 8 && fixValue <= 10) return 4;
    if (fixValue == 11) return 6;
    return 0;
}

std::uint32_t CNmeaADNHeartBeat::ItemBit(int item) {
    static constexpr std::uint32_t kBits[kItemCount + 1] = {
        0, 0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80, 0x200, 0x400, 0x800, 0x2000, 0x4000, 0x8000, 0x10000, 0x20000,
    };
    // Slot 0 is unused so that item numbers index directly. The sequence skips 0x100 and 0x1000,
    // which mark the fix classes.
    return item >= 1 && item <= kItemCount ? kBits[item] : 0;
}

bool CNmeaADNHeartBeat::ParseFields(const std::vector<std::string>& fields) {
    // Three is the number of items that the shortest layout, "ADQ2", reads: 2, 3 and 4.
    if (fields.size() < 3) return false;
    const char kind = DeviceKind(m_deviceName);
    std::size_t next = 0;
    for (const Item& item : kItems) {
        if (std::strchr(item.devices, kind) == nullptr) continue;
        // Counts only the items this device sends, and advances even for an empty field so that
        // later items keep their place. Field 3 is item 5 for "XR" but item 6 for "DUO".
        const std::size_t at = next++;
        if (at >= fields.size() || fields[at].empty()) continue;
        const std::string& text = fields[at];
        const int i = item.number - 1;
        switch (item.type) {
            case kInt: m_ints[i] = AtoI(text); break;
            case kDouble: m_doubles[i] = AtoF(text); break;
            case kFix:
            case kFixOrMode:
                // Kind 'O' sends a number, stored as sent along with its class: 9 is kept as 9
                // with class 4. The others send a letter, so 'R' is stored as 4 and no class bit
                // is set.
                if (kind == 'O') {
                    m_ints[i] = AtoI(text);
                    if (item.number == 8) {
                        m_fixClass8 = FixClass(m_ints[i]);
                        SetField(kFixClass8);
                    } else {
                        m_fixClass11 = FixClass(m_ints[i]);
                        SetField(kFixClass11);
                    }
                } else {
                    m_ints[i] = CNmea0183::ModeFromChar(text[0]);
                }
                break;
        }
        SetField(ItemBit(item.number));
    }
    return true;
}

bool CNmeaADNHeartBeat::IsIntItem(int item) const {
    for (const Item& it : kItems) {
        // The fix rows count as int items because their values also go into m_ints.
        if (it.number == item) return it.type != kDouble;
    }
    return false;
}

bool CNmeaADNHeartBeat::GetIntItem(int item, std::int32_t& value) const {
    if (!IsIntItem(item)) return false;
    return GetField(ItemBit(item), m_ints[item - 1], value);
}

bool CNmeaADNHeartBeat::GetDoubleItem(int item, double& value) const {
    // Needs its own range test, since IsIntItem answers false for a number outside the table as
    // well as for a double item.
    if (item < 1 || item > kItemCount || IsIntItem(item)) return false;
    return GetField(ItemBit(item), m_doubles[item - 1], value);
}

bool CNmeaADNHeartBeat::GetFixClass(int item, std::int32_t& fixClass) const {
    if (item == 8) return GetField(kFixClass8, m_fixClass8, fixClass);
    if (item == 11) return GetField(kFixClass11, m_fixClass11, fixClass);
    return false;
}
