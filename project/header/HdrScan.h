#pragma once
// Scans of the header list shared by the look-up sources: the first record
// of a type that matches, reading key fields only inside the payload.

#include "project/common/LittleEndian.h"
#include "project/header/HdrList.h"
#include "project/header/RecordDictionary.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

namespace Orv::Project::HdrScan {

// Look-ups hand out payloads whose layout callers read field by field, so a
// record shorter than its type's size (possible from the host) is passed by.
inline bool Whole(const sHdrEntry& e) { return e.size >= GetRecordSize(e.type); }

inline std::optional<std::int32_t> IntAt(const sHdrEntry& e, std::size_t offset) {
    const std::uint8_t* p = e.PayloadAt(offset, 4);
    if (!p) return std::nullopt;
    return LoadLE<std::int32_t>(p);
}

inline std::optional<float> FloatAt(const sHdrEntry& e, std::size_t offset) {
    const std::uint8_t* p = e.PayloadAt(offset, 4);
    if (!p) return std::nullopt;
    return LoadLE<float>(p);
}

inline bool KeyIs(const sHdrEntry& e, std::size_t offset, std::int32_t want) { return IntAt(e, offset) == want; }
inline bool KeyIsOrAny(const sHdrEntry& e, std::size_t offset, std::int32_t want) {
    return want == -1 || KeyIs(e, offset, want);
}

template <typename Match>
inline sHdrEntry* FirstEntry(const CHdrList& list, std::int32_t type, Match&& match) {
    for (std::size_t i = 0; i < list.GetCount(); ++i) {
        sHdrEntry* e = list.GetAt(i);
        if (e->type == type && Whole(*e) && match(*e)) return e;
    }
    return nullptr;
}

inline sHdrEntry* FirstOfType(const CHdrList& list, std::int32_t type) {
    return FirstEntry(list, type, [](const sHdrEntry&) { return true; });
}

inline std::uint8_t* PayloadOf(const sHdrEntry* e) { return e ? e->data.get() : nullptr; }

inline std::uint8_t* PayloadAndEventOffset(const sHdrEntry* e, std::int32_t* eventOffset) {
    if (e && eventOffset) *eventOffset = e->eventOffset;
    return PayloadOf(e);
}

// Copies the 576-byte height reference block at `offset` of the record;
// zeros and false when there is no record or the block is not inside it.
inline bool CopyHeightReference(const sHdrEntry* e, std::size_t offset, sHeightReference* out) {
    const std::uint8_t* block = e ? e->PayloadAt(offset, sizeof(sHeightReference)) : nullptr;
    if (out) {
        if (block) std::memcpy(static_cast<void*>(out), block, sizeof(sHeightReference));
        else std::memset(static_cast<void*>(out), 0, sizeof(sHeightReference));
    }
    return block != nullptr;
}

}  // namespace Orv::Project::HdrScan
