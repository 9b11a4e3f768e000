#pragma once
// Field copies of the header upgrade steps. An old payload may come from the
// command buffer with any length, so every read goes through the entry's
// size: a field that does not lie wholly inside the payload reads as zero.

#include "project/common/FixedText.h"
#include "project/common/LittleEndian.h"
#include "project/header/HdrList.h"
#include "project/header/RecordDictionary.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Orv::Project::HdrUpgrade {

inline void Copy(const sHdrEntry& old, std::size_t from, std::uint8_t* out, std::size_t to, std::size_t length) {
    if (const std::uint8_t* p = old.PayloadAt(from, length)) std::memcpy(out + to, p, length);
}

template <typename T>
inline T Read(const sHdrEntry& e, std::size_t offset) {
    const std::uint8_t* p = e.PayloadAt(offset, sizeof(T));
    return p ? LoadLE<T>(p) : T{};
}

template <typename T>
inline void Put(std::uint8_t* out, std::size_t offset, T value) {
    StoreLE<T>(out + offset, value);
}

// At most `keep` characters of the old text field into a zero-filled new
// field; the old text ends at its NUL, its field or the payload.
inline void Text(const sHdrEntry& old, std::size_t from, std::size_t oldField, std::uint8_t* out, std::size_t to,
                 std::size_t keep) {
    if (from >= static_cast<std::size_t>(old.size)) return;
    const std::size_t avail = std::min(oldField, static_cast<std::size_t>(old.size) - from);
    const std::string_view text = BoundedText(old.data.get() + from, avail);
    std::memcpy(out + to, text.data(), std::min(text.size(), keep));
}

// A height reference block initialised into the new payload at `at`.
inline void InitBlock(std::uint8_t* out, std::size_t at, std::int32_t firstWord, std::int32_t code, double v1,
                      double v2) {
    sHeightReference block;
    InitHeightReference(block, firstWord, code, v1, v2);
    std::memcpy(out + at, &block, sizeof block);
}

// Appends one successor per record of the old type, in list order, then
// removes every record of the old type; nothing when there is none.
// Returns the number converted.
template <typename Build>
int ConvertRecords(CHdrList& list, std::int32_t oldType, std::int32_t newType, std::int32_t newSize,
                   bool carryEventOffset, Build&& build) {
    const std::size_t count = list.GetCount();
    int converted = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const sHdrEntry& old = *list.GetAt(i);
        if (old.type != oldType) continue;
        std::vector<std::uint8_t> out(static_cast<std::size_t>(newSize), 0);
        build(old, out.data());
        list.AddRecord(newType, newSize, out.data(), carryEventOffset ? old.eventOffset : -1);
        ++converted;
    }
    if (converted > 0) list.RemoveRecordsByKey(oldType, 0);
    return converted;
}

// True when any record of the type is tied to a logged event.
inline bool AnyEventOffset(const CHdrList& list, std::int32_t type) {
    for (std::size_t i = 0; i < list.GetCount(); ++i)
        if (list.GetAt(i)->type == type && list.GetAt(i)->eventOffset != -1) return true;
    return false;
}

// Sets the state word +0 of the first `limit` records of the type (all for
// a negative limit) that are not tied to an event.
inline void MarkStateWords(CHdrList& list, std::int32_t type, std::int32_t state, int limit = -1) {
    for (std::size_t i = 0; i < list.GetCount() && limit != 0; ++i) {
        sHdrEntry& e = *list.GetAt(i);
        if (e.type != type) continue;
        if (limit > 0) --limit;
        if (e.eventOffset == -1)
            if (std::uint8_t* p = e.PayloadAt(0, 4)) StoreLE<std::int32_t>(p, state);
    }
}

}  // namespace Orv::Project::HdrUpgrade
