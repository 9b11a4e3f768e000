#pragma once
// The history of a project: per action (1 to 19) who did it, when it
// started and ended, a comment and a tag number; each action keeps only its
// latest record. Stored as block 35 of the project block file; older files
// carry block 8 with a smaller record, converted on reading.
//
// Entry 0 is no action: its TagId is the number of used entries, kept by
// every operation that fills or clears one.

#include "platform/SystemTime.h"
#include "project/file/BinaryFile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

struct sHisEntry {
    std::int32_t version;   // 1 set through the list; 0 unused or converted from block 8
    std::int32_t action;    // 1..19, the entry's index; 0 unused
    std::int32_t TagId;     // the writer's number; in entry 0 the used-entry count
    SYSTEMTIME startTime;   // UTC
    SYSTEMTIME endTime;     // UTC
    char user[260];
    char comment[260];
};
static_assert(sizeof(sHisEntry) == 564, "history entry is 564 bytes");
static_assert(offsetof(sHisEntry, startTime) == 12 && offsetof(sHisEntry, endTime) == 28);
static_assert(offsetof(sHisEntry, user) == 44 && offsetof(sHisEntry, comment) == 304);

class CHisList {
public:
    static constexpr int kEntryCount = 20;
    static constexpr int kFirstAction = 1;
    static constexpr int kLastAction = 19;
    // Block 35 holds all 20 entries.
    static constexpr std::size_t kBlockSize = kEntryCount * sizeof(sHisEntry);

    CHisList() { Reset(); }
    // The entries of `other` as Assign takes them; cleared without one.
    explicit CHisList(const CHisList* other);

    // Reset, then every entry of `other` whose action is 1 to 19 copied to
    // the index of its action. Returns the other's entry count (0 without one).
    int Assign(const CHisList* other);
    void Reset();

    // Actions outside 1..19 change nothing. With a time, it becomes the end
    // (isEnd) or the start time; without one both times are now (UTC).
    void SetEntry(int action, std::int32_t tagId, const SYSTEMTIME* time, bool isEnd);
    // Nothing without a user text; at most 259 characters of each text; a
    // null comment keeps the stored one.
    void SetUserComment(int action, const char* user, const char* comment);
    void ClearEntry(int action);

    // Entry k, 0 <= k < 20; std::invalid_argument otherwise.
    sHisEntry& operator[](int k);
    const sHisEntry& operator[](int k) const;
    std::int32_t GetUsedCount() const { return entries_[0].TagId; }

    // 35 when block 35 was read, 8 when block 8 was converted, 0 without
    // either (the list stays reset). Reading stops at the first record that
    // does not lie whole inside its block.
    int ReadFromFile(Orv::Project::BinaryFile& file);
    // Block 35 at the current position; returns 35.
    int WriteToFile(Orv::Project::BinaryFile& file) const;

private:
    // Stores an entry at the index of its action, counting the slot once.
    void Store(const sHisEntry& entry);
    sHisEntry& Fill(int action);

    std::array<sHisEntry, kEntryCount> entries_{};
};

// Stamps the action (both times now) into the history of the project file at
// `path`: block 35 is rewritten in place; a file without one gets a new block
// 35 behind its counted blocks (retiring a block 8, or a block 35 of another
// size, first). The file is opened so that nobody else can write it; a
// read-only file is made writable for the while and read-only again. False,
// with an Error in the log, when the file cannot be opened or written.
bool AddHistoryEntry(const std::string& path, int action, std::int32_t tagId);
