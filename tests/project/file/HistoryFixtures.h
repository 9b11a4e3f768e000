#pragma once
// History entries, blocks 35 and 8, and time checks for the history and
// file-service tests.

#include "platform/SystemTime.h"
#include "project/file/HisList.h"
#include "tests/project/support/BlockFileBuilder.h"

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

inline SYSTEMTIME Time(std::uint16_t hour, std::uint16_t minute, std::uint16_t second, std::uint16_t ms,
                       std::uint16_t day = 14) {
    SYSTEMTIME t;
    t.wYear = 2026;
    t.wMonth = 12;
    t.wDay = day;
    t.wHour = hour;
    t.wMinute = minute;
    t.wSecond = second;
    t.wMilliseconds = ms;
    return t;
}

inline auto TimeKey(const SYSTEMTIME& t) {
    return std::tuple(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
}
inline bool SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b) { return TimeKey(a) == TimeKey(b); }
// Taken between the two readings of the clock.
inline bool TimeBetween(const SYSTEMTIME& before, const SYSTEMTIME& t, const SYSTEMTIME& after) {
    return TimeKey(before) <= TimeKey(t) && TimeKey(t) <= TimeKey(after);
}

inline sHisEntry Entry(std::int32_t version, std::int32_t action, std::int32_t tag, const SYSTEMTIME& start,
                       const SYSTEMTIME& end, const std::string& user, const std::string& comment) {
    sHisEntry e{};
    e.version = version;
    e.action = action;
    e.TagId = tag;
    e.startTime = start;
    e.endTime = end;
    std::strncpy(e.user, user.c_str(), sizeof e.user - 1);
    std::strncpy(e.comment, comment.c_str(), sizeof e.comment - 1);
    return e;
}

// A block-35 payload of `count` entries: those given at their indexes (entry
// 0 as given too; indexes past the count are left out).
inline std::vector<std::uint8_t> HistoryPayload(const std::vector<std::pair<int, sHisEntry>>& entries,
                                                std::size_t count = CHisList::kEntryCount) {
    std::vector<std::uint8_t> payload(count * sizeof(sHisEntry), 0);
    for (const auto& [index, e] : entries)
        if (static_cast<std::size_t>(index) < count) std::memcpy(payload.data() + index * sizeof(sHisEntry), &e, sizeof e);
    return payload;
}

// A block-8 record: action, time, tag number, text (76 bytes, copied as given).
inline std::vector<std::uint8_t> OldHistoryRecord(std::int32_t action, const SYSTEMTIME& time, std::int32_t tag,
                                                  const std::string& text) {
    std::vector<std::uint8_t> r(104, 0);
    PutLE(r, 0, action);
    std::memcpy(r.data() + 4, &time, sizeof time);
    PutLE(r, 20, tag);
    std::memcpy(r.data() + 24, text.data(), std::min<std::size_t>(text.size(), 76));
    return r;
}
