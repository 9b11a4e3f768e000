/*
 * Answers questions about event records from tables keyed by type number, without a struct for
 * each layout. GetEventType turns a header type and version into an event type, and that number
 * then selects the size, the size formula and the offsets of the time fields. The tables depend on
 * each other: a new event type needs a fixed size, a time offset whose 16 bytes lie inside that
 * size and, if its length varies, a formula in GetEventRecordSize. Types not listed get a neutral
 * answer such as 0 or an invalid time.
 */
#include "project/header/EventRecords.h"

#include "foundation/time/OrvTimeConversions.h"
#include "project/common/LittleEndian.h"
#include "project/header/HdrList.h"

#include <cstring>
#include <limits>

using Orv::Project::LoadLE;
using Orv::Project::StoreLE;

namespace {

// Types whose payload starts with an int32 version. A header type for which GetEventType tests the
// version has to be listed here, or GetEventTypeOfEntry would treat each of its records as version
// 0.
bool IsVersionedType(std::int32_t type) {
    switch (type) {
        case 65: case 68: case 219: case 220: case 221: case 226: case 238: case 240: case 243: case 254:
        case 257: case 258: case 260: case 262: case 265: case 273:
            return true;
        default: return false;
    }
}

// Byte offsets from the start of the event record. The MjdTime takes 16 bytes: an int32 day, four
// bytes of padding and the seconds as a double at +8. The SYSTEMTIME copy takes 16 bytes too.
struct TimeFields {
    int mjd = -1;       // offset of the MjdTime, -1 none
    int systemTime = -1;  // offset of the SYSTEMTIME copy, -1 none
};

TimeFields TimeFieldsOf(std::int32_t type) {
    switch (type) {
        case 83: case 85: case 104: case 150: case 156: case 158: case 175: case 186: case 232: case 239:
        case 255:
            return {8, -1};
        case 148: return {8, 24};
        case 227: case 259: case 261: return {8, 32};
        case 211: case 222: case 223: case 224: case 263: case 274: case 275: return {8, 34};
        case 235: return {8, 42};
        case 94: case 117: case 145: case 172: case 252: return {24, -1};
        case 152: case 216: return {32, -1};
        case 250: return {40, -1};
        case 86: case 87: case 96: case 242: return {48, -1};
        case 102: return {56, -1};
        case 98: return {72, -1};
        case 116: return {104, -1};
        case 165: return {128, -1};
        case 146: return {200, -1};
        case 115: return {240, -1};
        case 178: return {296, -1};
        default: return {};
    }
}

// In five of these types the 16 bytes close the fixed part, as in type 98, where 88 + 16 gives the
// fixed size 104. Type 259 keeps them at 48, in the middle of its 288 bytes.
int SecondaryTimeOffset(std::int32_t type) {
    switch (type) {
        case 98: return 88;
        case 148: return 120;
        case 165: return 144;
        case 227: return 136;
        case 259: return 48;
        case 261: return 112;
        default: return -1;
    }
}

const std::uint8_t* Bytes(const void* p) { return static_cast<const std::uint8_t*>(p); }

// Returns 64 bits so that the size formulas can multiply counts from the record without overflow.
std::int64_t I32(const void* record, int offset) { return LoadLE<std::int32_t>(Bytes(record) + offset); }
std::int64_t U16(const void* record, int offset) { return LoadLE<std::uint16_t>(Bytes(record) + offset); }

std::string Format(const char* text, std::int32_t version, int mode) {
    if (mode == 1) return std::to_string(version) + " (" + text + ")";
    if (mode == -1) return std::string(text) + " (" + std::to_string(version) + ")";
    return text;
}

}  // namespace

// The version matters for only some header types. For 220, version 0 gives 145, version 1 gives
// 223 and version 2 or higher gives 274. The result 0 means that the header type has no event
// type.
std::int32_t GetEventType(std::int32_t headerType, std::int32_t v) {
    switch (headerType) {
        case 34: case 183: case 190: return 85;
        case 219: return v >= 1 ? 222 : 85;
        case 40: case 196: case 218: return 87;
        case 226: return v >= 1 ? 227 : 87;
        case 65: return v == 60 ? 152 : 94;
        case 73: return 98;
        case 205: return 165;
        // Negative versions are a case of their own here: -1 gives 98, 0 gives 165 and 1 gives
        // 259.
        case 258: return v >= 1 ? 259 : (v == 0 ? 165 : 98);
        case 125: return 83;
        case 126: return 104;
        case 215: return 216;
        case 149: return 150;
        case 151: return 232;
        case 241: return 242;
        case 249: return 250;
        case 251: return 252;
        case 128: return 86;
        case 260: return v >= 1 ? 261 : 86;
        case 129: return 96;
        case 131: return 115;
        case 132: return 116;
        case 133: return 117;
        case 134: return 102;
        case 143: return 146;
        case 144: case 191: return 145;
        case 220: return v >= 2 ? 274 : (v == 1 ? 223 : 145);
        case 147: return 148;
        case 155: return 156;
        case 157: return 158;
        case 238: return v >= 1 ? 239 : 158;
        case 170: case 192: return 172;
        case 221: return v >= 2 ? 275 : (v == 1 ? 224 : 172);
        case 173: return 175;
        case 177: return 178;
        case 254: return v >= 1 ? 255 : 178;
        case 185: return 186;
        case 207: return 211;
        case 234: return 235;
        case 262: return 263;
        case 240: case 243: case 257: case 265: case 273: return 239;
        default: return 0;
    }
}

std::int32_t GetEventTypeOfEntry(const sHdrEntry& entry) {
    std::int32_t version = 0;
    if (IsVersionedType(entry.type)) {
        // A payload shorter than four bytes leaves the version at 0, so a type 258 record of that
        // kind counts as 165 and not as 98.
        if (const std::uint8_t* p = entry.PayloadAt(0, 4)) version = LoadLE<std::int32_t>(p);
    }
    return GetEventType(entry.type, version);
}

// Type 219 with version 1 gives "1 (E1475)" in mode 1, "E1475 (1)" in mode -1 and "E1475" in other
// modes.
std::string GetRecordVersionName(std::int32_t type, std::int32_t v, int mode) {
    const char* text = nullptr;
    switch (type) {
        case 65: text = v == 60 ? "E8800" : "E52nn"; break;
        case 207: text = v < 1 ? "Initial" : "Current"; break;
        case 219: text = v < 1 ? "E14n0" : "E1475"; break;
        case 220: text = v >= 2 ? "E8596" : (v == 1 ? "E8575" : "E8500"); break;
        case 221: text = v >= 2 ? "E9196" : (v == 1 ? "E9175" : "E9101"); break;
        case 226: text = v < 1 ? "E17n0" : "E1775"; break;
        case 238: text = v < 1 ? "E9000" : "E9001"; break;
        case 240: case 243: case 273: text = "E9001"; break;
        case 242: text = v < 1 ? "Old" : "Current"; break;
        case 244: text = v < 1 ? "Initial" : "Suffix"; break;
        case 245: text = v < 0 ? "Initial" : "Suffix"; break;
        case 249:
            text = v == 0 ? "K1007_DisableWindowsClockSync"
                          : (v == 1 ? "K1007_EnableWindowsClockSync" : "Unknown Version");
            break;
        case 254: text = v < 1 ? "E8601" : "E8602"; break;
        case 257: case 265: text = v < 1 ? "K9004 E9001" : "K9005 E9001"; break;
        case 258: text = v >= 1 ? "E6282" : (v == 0 ? "E62nn" : "E620n"); break;
        case 260: text = v < 1 ? "E16n0" : "E1682"; break;
        case 262: text = "E9900"; break;
        case 264: text = "Initial"; break;
        // Leaves the function directly, so Format is reached only with a text that has been set.
        default: return std::to_string(v);
    }
    return Format(text, v, mode);
}

// Sets variable to 1 for types whose records can be longer than the fixed size. Both outputs are 0
// for an unknown type, so a fixed size of 0 also tells the caller that the type is not listed.
void GetEventRecordSizeInfo(std::int32_t type, std::int32_t& fixedSize, std::int32_t& variable) {
    fixedSize = 0;
    variable = 0;
    switch (type) {
        case 85: case 104: case 150: case 156: fixedSize = 24; break;
        case 158: case 175: case 186: fixedSize = 32; variable = 1; break;
        case 94: case 117: fixedSize = 40; break;
        case 145: case 172: case 255: fixedSize = 40; variable = 1; break;
        case 152: fixedSize = 48; break;
        case 216: fixedSize = 56; break;
        case 83: case 86: case 87: case 96: fixedSize = 64; break;
        case 102: fixedSize = 72; break;
        case 239: fixedSize = 88; variable = 1; break;
        case 263: fixedSize = 92; variable = 1; break;
        case 252: fixedSize = 96; break;
        case 98: fixedSize = 104; break;
        case 222: case 232: fixedSize = 112; break;
        case 223: case 224: fixedSize = 112; variable = 1; break;
        case 116: fixedSize = 120; break;
        case 261: fixedSize = 128; break;
        case 148: fixedSize = 136; variable = 1; break;
        case 211: case 227: case 242: fixedSize = 152; break;
        case 165: fixedSize = 160; break;
        case 274: case 275: fixedSize = 160; variable = 1; break;
        case 146: case 250: fixedSize = 216; break;
        case 115: fixedSize = 256; break;
        case 259: fixedSize = 288; break;
        case 178: fixedSize = 312; break;
        case 235: fixedSize = 320; variable = 1; break;
        default: break;
    }
}

std::int32_t GetEventRecordFixedSize(std::int32_t type) {
    std::int32_t fixedSize = 0, variable = 0;
    GetEventRecordSizeInfo(type, fixedSize, variable);
    return fixedSize;
}

std::int32_t GetEventRecordSize(std::int32_t type, const void* record) {
    std::int32_t fixedSize = 0, variable = 0;
    GetEventRecordSizeInfo(type, fixedSize, variable);
    // Without a record there are no counts to read, so a variable type also answers with its fixed
    // size.
    if (!variable || !record) return fixedSize;
    // The counts come from the record: computed in 64 bits, and a size the
    // record cannot have (below its fixed part, beyond int32) is no size.
    std::int64_t size = 0;
    switch (type) {
        // The uint16 at +20 counts parts of 32 bytes after a 40-byte head: 3 parts give 3 * 32 +
        // 40 = 136.
        case 145: size = U16(record, 20) * 32 + 40; break;
        // The first count stands for nine 4-byte values each, the second for one: 2 at +80 and 5
        // at +76 give (2 * 9 + 5) * 4 + 136 = 228.
        case 148: size = (I32(record, 80) * 9 + I32(record, 76)) * 4 + 136; break;
        case 158: size = I32(record, 24) + 32; break;
        case 172: size = U16(record, 18) * 24 + 40; break;
        // The length at +28 counts from byte 32, not from the end of the fixed part. For type 223,
        // with a fixed size of 112, a length of 80 gives exactly 112, while 79 gives 111 and is
        // refused below.
        case 175: case 186: case 223: case 224: case 263: case 274: case 275: size = I32(record, 28) + 32; break;
        case 235: case 255: size = I32(record, 32) + 40; break;
        case 239: size = I32(record, 80) + 88; break;
        default: return fixedSize;
    }
    // Also catches negative counts, which pull the sum below the fixed size.
    if (size < fixedSize || size > std::numeric_limits<std::int32_t>::max()) return 0;
    return static_cast<std::int32_t>(size);
}

CORVTime GetEventTime(std::int32_t type, const void* record) {
    const TimeFields f = TimeFieldsOf(type);
    if (f.mjd < 0 || !record) return CORVTime();
    const std::uint8_t* at = Bytes(record) + f.mjd;
    // For type 242 the int32 at +4 tells the layouts apart; 0 is the old one.
    if (type == 242 && LoadLE<std::int32_t>(Bytes(record) + 4) == 0) {
        // The old layout keeps a SYSTEMTIME there.
        return CORVTime(SystemTimeToMjdTime(LoadLE<SYSTEMTIME>(at)));
    }
    MjdTime t;
    t.day = LoadLE<std::int32_t>(at);
    t.padding = 0;
    t.seconds = LoadLE<double>(at + 8);
    return CORVTime(t);
}

// Writes the day, zeroed padding and the seconds, so that no stale bytes remain among the 16. For
// type 227 these are bytes 8 to 23, and the SYSTEMTIME copy fills 32 to 47; both come from the
// same time and stay in step.
void SetEventTime(std::int32_t type, void* record, const CORVTime& time) {
    const TimeFields f = TimeFieldsOf(type);
    if (f.mjd < 0 || !record) return;
    auto* bytes = static_cast<std::uint8_t*>(record);
    MjdTime t;
    time.GetMjdTime(t);
    StoreLE<std::int32_t>(bytes + f.mjd, t.day);
    StoreLE<std::int32_t>(bytes + f.mjd + 4, 0);
    StoreLE<double>(bytes + f.mjd + 8, t.seconds);
    if (f.systemTime >= 0) StoreLE<SYSTEMTIME>(bytes + f.systemTime, CORVTimeToSystemTime(time));
}

// The answer depends on the type alone: a null record of a listed type still gives true, with
// nothing written.
bool ClearEventSecondaryTime(std::int32_t type, void* record) {
    const int offset = SecondaryTimeOffset(type);
    if (offset < 0) return false;
    if (record) std::memset(static_cast<std::uint8_t*>(record) + offset, 0, 16);
    return true;
}
