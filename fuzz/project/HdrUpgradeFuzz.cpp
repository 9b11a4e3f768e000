// The header upgrade steps and reference repairs over lists of fuzzed
// records of their old and companion types, with payloads of any length (as
// the command buffer delivers them). Every read must stay inside its
// payload; after the steps no old record is left and every successor has
// its full size.
#include "project/definitions/SysDef.h"
#include "project/definitions/SysDefList.h"
#include "project/header/HdrList.h"
#include "project/header/RecordDictionary.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

constexpr std::int32_t kOldTypes[] = {1, 25, 26, 27, 28, 14, 160, 179, 184, 198, 203, 29, 182, 162,
                                      163, 35, 36, 63, 180, 64, 37, 38, 128};
constexpr std::int32_t kOtherTypes[] = {142, 24, 201, 166, 13, 16, 19, 71, 73, 188, 204, 205, 206, 246, 247, 258, 260};

std::int32_t TypeOf(std::uint8_t pick) {
    constexpr std::size_t nOld = std::size(kOldTypes);
    const std::size_t k = pick % (nOld + std::size(kOtherTypes));
    return k < nOld ? kOldTypes[k] : kOtherTypes[k - nOld];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CHdrList list;
    CSysDefList systems;
    std::size_t at = 0;
    // Each record: type pick, length (255: full), event offset, count of
    // payload bytes given (the rest zero), the bytes.
    while (at + 4 <= size) {
        const std::int32_t type = TypeOf(data[at]);
        const std::int32_t full = GetRecordSize(type);
        // A short length is kept as it is; 255 asks for the type's full size.
        const std::int32_t length = data[at + 1] == 255 ? full : std::min<std::int32_t>(data[at + 1], full);
        const std::int32_t eventOffset = data[at + 2] & 1 ? -1 : data[at + 2];
        const std::size_t given = data[at + 3];
        at += 4;
        std::vector<std::uint8_t> payload(static_cast<std::size_t>(length), 0);
        const std::size_t n = std::min({payload.size(), given, size - at});
        if (n > 0) std::memcpy(payload.data(), data + at, n);
        at += n;
        list.AddRecord(type, length, payload.data(), eventOffset);
        if (type == 258 && length >= 20) {
            sSysDef s{};
            s.systemType = 12;
            std::memcpy(&s.deviceKey1, payload.data() + 8, 12);
            systems.AddTail(s);
        }
    }

    list.UpgradeLineNameRecords();
    list.UpgradeObjectRecords();
    list.UpgradeObjectShapes();
    list.UpgradeTowedObjectRecords();
    list.UpgradeDatumShiftRecords();
    list.UpgradeChartDatumRecords();
    list.UpgradeReferencePointRecords();
    list.UpgradeSquatModelRecords();
    list.UpgradeSoundVelocityRecords();
    list.UpgradeFixedNodeRecords();
    list.UpgradeVariableNodeRecords();
    list.UpgradeUsblSystemRecords();
    list.UpgradeUsblRecords();
    for (const std::int32_t type : kOldTypes) Check(list.CountRecords(type) == 0);

    list.SetDatumShiftDefaults();
    list.AddDatumCompanions();
    list.ConvertLambertRecord();
    list.SyncGnssSystemsWithEllipsoids();
    list.RepairGnssRecordRefs(systems);
    list.RepairGnssPositionRefs(systems);
    list.RepairOldGnssPositionRefs(systems);
    list.RepairFixedNodeRefs();
    for (std::size_t i = 0; i < list.GetCount(); ++i) {
        const sHdrEntry& e = *list.GetAt(i);
        for (const std::int32_t t : {176, 167, 168, 169, 267, 228, 197, 213, 214, 193, 194})
            if (e.type == t) Check(e.size == GetRecordSize(t));
    }
    return 0;
}
