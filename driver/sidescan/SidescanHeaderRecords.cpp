/*
 * Walks the header list entry by entry and hands out spans that point into the entries' own data,
 * so they hold only while those entries live; short records are passed over with a warning.
 */
#include "driver/sidescan/SidescanHeaderRecords.h"

#include "foundation/logging/KLog.h"
#include "driver/sidescan/SidescanBytes.h"
#include "driver/sidescan/SidescanDevice.h"
#include "project/header/HdrList.h"
#include "project/header/RecordDictionary.h"

#include <algorithm>

namespace Orv::Sidescan {

namespace {

Payload PayloadOf(const sHdrEntry& entry) {
    // Catches a negative size before the cast, which would turn -1 into a huge length.
    if (entry.size <= 0 || !entry.data) return {};
    return {entry.data.get(), static_cast<std::size_t>(entry.size)};
}

void WarnShort(std::int32_t type, std::size_t have, std::size_t needed) {
    KLog::Log(KLog::Warning, "Sidescan: header record of type %d has %zu bytes where %zu are needed; skipped", type,
              have, needed);
}

}  // namespace

std::vector<Payload> CollectPayloads(const CHdrList& headers, std::int32_t type, std::size_t needed) {
    std::vector<Payload> out;
    for (std::size_t i = 0; i < headers.GetCount(); ++i) {
        const sHdrEntry* entry = headers.GetAt(i);
        if (entry == nullptr || entry->type != type) continue;
        const Payload p = PayloadOf(*entry);
        if (p.size() < needed) {
            WarnShort(type, p.size(), needed);
            continue;
        }
        out.push_back(p);
    }
    return out;
}

Payload LookedUpPayload(const CHdrList& headers, std::int32_t type, std::int32_t storedKey,
                        const std::uint8_t* found) {
    // A dictionary size of 0 or below becomes 0, so no record counts as short and none is logged.
    const auto whole = static_cast<std::size_t>(std::max<std::int32_t>(GetRecordSize(type), 0));
    for (std::size_t i = 0; i < headers.GetCount(); ++i) {
        const sHdrEntry* entry = headers.GetAt(i);
        if (entry == nullptr || entry->type != type) continue;
        const Payload p = PayloadOf(*entry);
        // Matches by address; without the null test an empty record, whose data() is null, would
        // match a failed look-up.
        if (found != nullptr && p.data() == found) return p;
        if (p.size() >= whole) continue;
        // The key fills bytes 4 to 7, hence the 8.
        if (p.size() >= 8 && Bytes::LoadI32LE(p.data() + 4) != storedKey) continue;
        WarnShort(type, p.size(), whole);
    }
    return {};
}

}  // namespace Orv::Sidescan
