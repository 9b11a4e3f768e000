#include "driver/sidescan/SidescanHeaderRecords.h"

#include "driver/logging/KLog.h"
#include "driver/sidescan/SidescanBytes.h"
#include "driver/sidescan/SidescanDevice.h"
#include "project/header/HdrList.h"

namespace Orv::Sidescan {

namespace {

Payload PayloadOf(const sHdrEntry& entry) {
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

Payload FindPayloadByKey(const CHdrList& headers, std::int32_t type, std::size_t keyOffset, std::int32_t key,
                         std::size_t needed) {
    for (std::size_t i = 0; i < headers.GetCount(); ++i) {
        const sHdrEntry* entry = headers.GetAt(i);
        if (entry == nullptr || entry->type != type) continue;
        const Payload p = PayloadOf(*entry);
        if (p.size() < keyOffset + 4) {
            WarnShort(type, p.size(), needed);
            continue;
        }
        if (Bytes::LoadI32LE(p.data() + keyOffset) != key) continue;
        if (p.size() < needed) {
            WarnShort(type, p.size(), needed);
            continue;
        }
        return p;
    }
    return {};
}

Payload FindRecord201(const CHdrList& headers, std::int32_t id) {
    if (id >= 10000) id %= 10000;
    return FindPayloadByKey(headers, kHdrMultibeamReference, 4, id, 8);
}

Payload FindRecord220(const CHdrList& headers, std::int32_t systemId) {
    return FindPayloadByKey(headers, kHdrMultibeamHeader, 4, systemId, kMb220Needed);
}

Payload FindRecord243(const CHdrList& headers, std::int32_t systemId) {
    return FindPayloadByKey(headers, kHdrMultibeamSystem, 4, systemId, 8);
}

}  // namespace Orv::Sidescan
