/*
 * Rewrites outdated driver codes in place from two fixed tables and supplies a default logger
 * record for lists that have none. The first conversion works on a single record and depends on
 * its version; the renumbering covers a whole list whatever the versions.
 * CSysDefList::ReadFromFile runs the first on a record before appending it and the second once
 * after reading. The logger functions are independent of both.
 */
#include "project/definitions/SysCodeUpgrades.h"

#include "project/common/FixedText.h"
#include "project/definitions/SysDefList.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <set>

namespace {

struct CodeUpgrade {
    std::int32_t oldCode;
    std::int32_t newCode;
    std::int32_t newType;  // 0: the type stays
};

// Each old code in its four-digit and six-digit form.
constexpr CodeUpgrade kCodeUpgrades[] = {
    {1010, 310001, 31}, {100010, 310001, 31},
    {1054, 310002, 31}, {100054, 310002, 31},
    {1055, 300001, 30}, {100055, 300001, 30},
    {1056, 300002, 30}, {100056, 300002, 30},
    {1057, 300003, 30}, {100057, 300003, 30},
    {1058, 300004, 30}, {100058, 300004, 30},
    {1064, 310003, 31}, {100064, 310003, 31},
    {1066, 310004, 31}, {100066, 310004, 31},
    {1069, 310005, 31}, {100069, 310005, 31},
    {1070, 310006, 31}, {100070, 310006, 31}, {100083, 310006, 31},
    {1071, 310007, 31}, {100071, 310007, 31},
    {100072, 312001, 0},
    {1073, 310008, 31}, {100073, 310008, 31},
    {1081, 310009, 31}, {100081, 310009, 31},
    {1082, 310010, 31}, {100082, 310010, 31},
    {1084, 310011, 31}, {100084, 310011, 31},
    {1085, 310012, 31}, {100085, 310012, 31},
    {1086, 310013, 31}, {100086, 310013, 31},
    {1087, 310014, 31}, {100087, 310014, 31},
    {1088, 310015, 31}, {100088, 310015, 31},
    {1089, 300005, 30}, {100089, 300005, 30},
    {1090, 310016, 31}, {100090, 310016, 31},
    {1091, 310017, 31}, {100091, 310017, 31},
    {1092, 310018, 31}, {100092, 310018, 31},
    {1093, 310019, 31}, {100093, 310019, 31},
    {1094, 310020, 31}, {100094, 310020, 31},
    {1096, 300007, 30}, {100096, 300007, 30},
    {1097, 310022, 31}, {100097, 310022, 31},
};

struct CodeRenumbering {
    std::int32_t retired;
    std::int32_t successor;
};

constexpr CodeRenumbering kRetiredCodes[] = {
    {200188, 200057}, {180083, 180076}, {120245, 120231}, {50203, 50185}, {30181, 30169},
};

}  // namespace

bool UpgradeSysDefCode(sSysDef* record) {
    if (!record) return false;
    // The version is not raised here, so a version 0 record must pass through once only. Code 1083
    // has no table entry and becomes 100083, which a second call would find in the table and turn
    // into 310006.
    if (record->version >= 1) return true;
    for (const CodeUpgrade& u : kCodeUpgrades) {
        if (record->driverCode != u.oldCode) continue;
        record->driverCode = u.newCode;
        if (u.newType != 0) record->systemType = u.newType;
        break;
    }
    if (record->driverCode < 10000) {
        // TTNN becomes TT00NN. Done in 64 bits: a negative code from a
        // damaged record must not overflow; one whose result does not fit
        // stays as it is.
        const std::int64_t code = record->driverCode;
        // Code 1512 gives 1512 + 15 * 9900 = 150012, and codes from 0 to 99 stay unchanged. The
        // largest input, 9999, gives 990099, so no upper limit needs testing.
        const std::int64_t upgraded = code + (code / 100) * 9900;
        if (upgraded >= std::numeric_limits<std::int32_t>::min()) record->driverCode = static_cast<std::int32_t>(upgraded);
    }
    return false;
}

bool RenumberSysDefCodes(CSysDefList& list) {
    bool changed = false;
    for (sSysDef& r : list) {
        for (const CodeRenumbering& c : kRetiredCodes) {
            if (r.driverCode == c.retired) {
                r.driverCode = c.successor;
                changed = true;
                break;
            }
        }
    }
    return changed;
}

sSysDef MakeDefaultLoggerSystem(std::int32_t systemId) {
    // Zeroes the fields not set below, device keys and settings included. The current version set
    // next keeps UpgradeSysDefCode from touching the record.
    sSysDef r{};
    r.recordSize = kSysDefRecordSize;
    r.version = kSysDefVersion;
    r.subVersion = 0;
    r.systemType = kSysTypeOutput;
    r.driverCode = kAsciiLoggerDriverCode;
    r.value1 = 1.0f;
    r.systemId = systemId;
    Orv::Project::SetFieldText(r.name, "ASCII Logger");
    r.enabled = 1;
    return r;
}

void AddDefaultLoggerSystem(CSysDefList& list, std::int32_t& newId) {
    // Starting at 0 leaves negative ids out of the count: ids 3 and 7 give 8, while an empty list
    // gives 1.
    std::int32_t largest = 0;
    for (const sSysDef& r : list) {
        if (r.driverCode == kAsciiLoggerDriverCode) return;
        largest = std::max(largest, r.systemId);
    }
    std::int32_t id = 0;
    if (largest < std::numeric_limits<std::int32_t>::max()) {
        id = largest + 1;
    } else {
        // The largest id is taken: the smallest id no record holds instead
        // of an overflow.
        std::set<std::int32_t> taken;
        for (const sSysDef& r : list) taken.insert(r.systemId);
        // Ends at the first gap: with 1, 2 and the largest id taken, the result is 3.
        id = 1;
        while (taken.count(id)) ++id;
    }
    list.AddTail(MakeDefaultLoggerSystem(id));
    newId = id;
}
