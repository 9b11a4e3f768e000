/*
 * Checks how CHisList keeps a history of actions in twenty slots, where the setters, Assign and
 * ReadFromFile file an entry under the index equal to its action and the used count follows the
 * filled slots. The first tests work on a list in memory; the later ones build block files, read
 * them and compare slots and count. ReadFromFile answers with the number of the block it took, 35
 * or 8, or 0 when there is neither. The setters ignore an unusable action, while operator[]
 * throws, so a caller sees a bad index in only one of the two ways.
 */
#include "project/file/HisList.h"

#include "project/file/BlockFile.h"
#include "tests/project/file/HistoryFixtures.h"

#include <gtest/gtest.h>

#include <stdexcept>

using Orv::Project::MemoryFile;

namespace {

// Compares raw bytes, so a slot counts as unused only when the whole record is zero. Text left
// behind an early NUL would fail it, which means clearing must wipe the record and not just its
// action.
bool Unused(const sHisEntry& e) {
    static const sHisEntry zero{};
    return std::memcmp(&e, &zero, sizeof e) == 0;
}

TEST(HisList, SetAndClearKeepTheUsedCount) {
    CHisList list;
    // Usable actions run from 1 to 19. Action 0 is refused although slot 0 exists, and -1 and 20
    // are ignored without an exception.
    for (int action : {0, 20, -1}) list.SetEntry(action, 1, nullptr, true);
    for (int k = 0; k < CHisList::kEntryCount; ++k) EXPECT_TRUE(Unused(list[k])) << k;

    const SYSTEMTIME t1 = Time(1, 2, 3, 4), t2 = Time(5, 6, 7, 8);
    list.SetEntry(5, 7, &t1, false);
    EXPECT_EQ(list.GetUsedCount(), 1);
    EXPECT_EQ(list[5].version, 1);
    EXPECT_EQ(list[5].action, 5);
    EXPECT_EQ(list[5].TagId, 7);
    EXPECT_TRUE(SameTime(list[5].startTime, t1));
    EXPECT_EQ(list[5].endTime.wYear, 0);  // only the start was given

    // Slot 5 is already in use, so the count stays at 1. The tag is replaced and the new time
    // becomes the end, 05:06:07.008, while the start stays 01:02:03.004.
    list.SetEntry(5, 8, &t2, true);
    EXPECT_EQ(list.GetUsedCount(), 1);
    EXPECT_EQ(list[5].TagId, 8);
    EXPECT_TRUE(SameTime(list[5].startTime, t1));
    EXPECT_TRUE(SameTime(list[5].endTime, t2));

    // A null time means the current time, and start and end get the same value even with false as
    // the last argument. The exact reading can't be known, so one before and one after bracket it.
    const SYSTEMTIME before = Orv::Platform::GetSystemTime();
    list.SetEntry(19, 1, nullptr, false);
    const SYSTEMTIME after = Orv::Platform::GetSystemTime();
    EXPECT_EQ(list.GetUsedCount(), 2);
    EXPECT_TRUE(TimeBetween(before, list[19].startTime, after));
    EXPECT_TRUE(SameTime(list[19].startTime, list[19].endTime));

    list.ClearEntry(5);
    EXPECT_EQ(list.GetUsedCount(), 1);
    EXPECT_TRUE(Unused(list[5]));
    // Clearing an empty slot or an index past the end must not lower the count a second time: slot
    // 19 is still used, so it stays 1.
    list.ClearEntry(5);
    list.ClearEntry(20);
    EXPECT_EQ(list.GetUsedCount(), 1);
    list.Reset();
    EXPECT_EQ(list.GetUsedCount(), 0);
    EXPECT_TRUE(Unused(list[19]));
}

TEST(HisList, UserAndCommentAreCutTo259Characters) {
    CHisList list;
    // Without a user, or with an action past 19, the call takes up no slot, even though a comment
    // is given.
    list.SetUserComment(3, nullptr, "comment");
    list.SetUserComment(20, "user", "comment");
    EXPECT_EQ(list.GetUsedCount(), 0);

    const std::string longText(300, 'u');
    list.SetUserComment(3, longText.c_str(), "first");
    EXPECT_EQ(list.GetUsedCount(), 1);
    EXPECT_EQ(list[3].version, 1);
    EXPECT_EQ(list[3].action, 3);
    // The std::string is built up to the first NUL, so a length of 259 proves both the cut from
    // 300 and the terminator behind it.
    EXPECT_EQ(std::string(list[3].user), std::string(259, 'u'));
    EXPECT_STREQ(list[3].comment, "first");

    list.SetUserComment(3, "me", nullptr);  // no comment: the stored one stays
    EXPECT_EQ(list.GetUsedCount(), 1);
    EXPECT_STREQ(list[3].user, "me");
    EXPECT_STREQ(list[3].comment, "first");
    list.SetUserComment(3, "me", std::string(400, 'c').c_str());
    EXPECT_EQ(std::string(list[3].comment), std::string(259, 'c'));
}

TEST(HisList, IndexesOutsideTheListThrow) {
    CHisList list;
    // operator[] has a const and a non-const overload; both must check the range 0 to 19.
    const CHisList& constant = list;
    EXPECT_NO_THROW((void)list[0]);
    EXPECT_NO_THROW((void)constant[19]);
    for (int k : {-1, 20, 1000}) {
        EXPECT_THROW((void)list[k], std::invalid_argument) << k;
        EXPECT_THROW((void)constant[k], std::invalid_argument) << k;
    }
}

TEST(HisList, AssignStoresByActionAndCountsEachSlotOnce) {
    CHisList other;
    other.SetEntry(3, 30, nullptr, true);
    // Writing through operator[] bypasses the setters, so a slot can hold an action that differs
    // from its index.
    other[4] = Entry(1, 9, 90, Time(1, 0, 0, 0), Time(2, 0, 0, 0), "a", "at index 4");  // filed under action 9
    other[9] = Entry(1, 9, 91, Time(3, 0, 0, 0), Time(4, 0, 0, 0), "b", "at index 9");
    other[7] = Entry(1, 25, 1, Time(1, 0, 0, 0), Time(1, 0, 0, 0), "", "no action");

    CHisList list;
    list.SetEntry(12, 1, nullptr, true);
    // The old content goes first, so entry 12 disappears. Slot 3 is filed under 3, slot 4 under 9,
    // slot 7 is dropped for its action 25, and slot 9 replaces what slot 4 left under 9. The
    // result is the 20 slots walked, not the 2 entries kept.
    EXPECT_EQ(list.Assign(&other), CHisList::kEntryCount);
    EXPECT_EQ(list.GetUsedCount(), 2);  // actions 3 and 9
    EXPECT_TRUE(Unused(list[12]));
    EXPECT_EQ(list[3].TagId, 30);
    EXPECT_EQ(list[9].TagId, 91);        // the later one of the action
    EXPECT_TRUE(Unused(list[7]));

    // A null source leaves the two entries in place, so the caller has to look at the 0 returned.
    EXPECT_EQ(list.Assign(nullptr), 0);
    EXPECT_EQ(list.GetUsedCount(), 2);
    const CHisList none(nullptr);
    EXPECT_EQ(none.GetUsedCount(), 0);
    const CHisList copy(&other);
    EXPECT_EQ(copy.GetUsedCount(), 2);
}

TEST(HisList, Block35IsReadByActionSkippingEntryZero) {
    const SYSTEMTIME t = Time(10, 0, 0, 0);
    // Entry 0 holds a stale count and even an action: it is never an entry.
    sHisEntry zero = Entry(1, 3, 99, t, t, "", "");
    // Index 5 goes to slot 5. Indexes 7 and 12 both carry action 12, so the later one wins with
    // tag 120. Actions 0 and 20 lie outside 1 to 19 and are dropped.
    const auto payload = HistoryPayload({{0, zero},
                                         {5, Entry(1, 5, 50, t, t, "u5", "c5")},
                                         {7, Entry(1, 12, 70, t, t, "early", "")},
                                         {12, Entry(1, 12, 120, t, t, "late", "")},
                                         {13, Entry(1, 0, 1, t, t, "", "")},
                                         {14, Entry(1, 20, 1, t, t, "", "")}});
    MemoryFile file(BlockFileBuilder().Block(33, 12).Block(35, payload).Bytes());
    CHisList list;
    ASSERT_EQ(list.ReadFromFile(file), 35);
    EXPECT_EQ(list.GetUsedCount(), 2);  // 5 and 12, the action stored twice counted once
    EXPECT_TRUE(Unused(list[3]));
    EXPECT_EQ(list[5].TagId, 50);
    EXPECT_STREQ(list[5].user, "u5");
    EXPECT_EQ(list[12].TagId, 120);
    EXPECT_STREQ(list[12].user, "late");

    // Only records that lie whole inside the block are read.
    auto cut = HistoryPayload({{1, Entry(1, 1, 10, t, t, "", "")}, {3, Entry(1, 3, 30, t, t, "", "")}}, 4);
    // Entry 3 starts at 3 * 564 = 1692 and the block now ends at 1792, so only its first 100 bytes
    // are there.
    cut.resize(3 * sizeof(sHisEntry) + 100);
    MemoryFile shortBlock(BlockFileBuilder().Block(35, cut).Block(40, 8).Bytes());
    ASSERT_EQ(list.ReadFromFile(shortBlock), 35);
    // The count of 1 also shows that a read replaces the list: entries 5 and 12 of the first file
    // are gone.
    EXPECT_EQ(list.GetUsedCount(), 1);
    EXPECT_EQ(list[1].TagId, 10);
    EXPECT_TRUE(Unused(list[3]));
}

TEST(HisList, Block8IsConverted) {
    const SYSTEMTIME t1 = Time(8, 1, 2, 3), t2 = Time(9, 4, 5, 6);
    const std::string fullText(76, 'x');  // fills its field without a NUL
    // Four records of 104 bytes and 50 bytes over. Action 25 is dropped, the second record for
    // action 3 replaces the first, and the rest is too short to be read, which leaves slots 3 and
    // 4.
    const auto payload = Concat({OldHistoryRecord(3, t1, 31, "first"), OldHistoryRecord(25, t1, 1, "no action"),
                                 OldHistoryRecord(4, t2, 41, fullText), OldHistoryRecord(3, t2, 32, "again"),
                                 std::vector<std::uint8_t>(50, 0x77)});  // a partial record
    MemoryFile file(BlockFileBuilder().Block(33, 4).Block(8, payload).Bytes());
    CHisList list;
    ASSERT_EQ(list.ReadFromFile(file), 8);
    EXPECT_EQ(list.GetUsedCount(), 2);
    const sHisEntry& a = list[3];
    // Converted entries have version 0, where the setters store 1. The old record has a single
    // time, which fills both start and end, and no user.
    EXPECT_EQ(a.version, 0);
    EXPECT_EQ(a.action, 3);
    EXPECT_EQ(a.TagId, 32);
    EXPECT_STREQ(a.comment, "again");
    EXPECT_STREQ(a.user, "");
    EXPECT_TRUE(SameTime(a.startTime, t2));
    EXPECT_TRUE(SameTime(a.endTime, t2));
    // The copy must stop after 76 bytes; without that bound the text would run on into the next
    // record.
    EXPECT_EQ(std::string(list[4].comment), fullText);
}

TEST(HisList, FilesWithoutHistoryAndRoundTrip) {
    CHisList list;
    list.SetEntry(2, 1, nullptr, true);
    MemoryFile none(BlockFileBuilder().Block(33, 4).Bytes());
    // Finding no history still empties the list, so entry 2 set above must not survive.
    EXPECT_EQ(list.ReadFromFile(none), 0);
    EXPECT_EQ(list.GetUsedCount(), 0);
    EXPECT_TRUE(Unused(list[2]));

    // Block 35 is preferred to block 8 wherever it stands.
    const SYSTEMTIME t = Time(1, 1, 1, 1);
    MemoryFile both(BlockFileBuilder()
                        .Block(8, OldHistoryRecord(6, t, 1, "old"))
                        .Block(35, HistoryPayload({{7, Entry(1, 7, 2, t, t, "", "")}}))
                        .Bytes());
    EXPECT_EQ(list.ReadFromFile(both), 35);
    EXPECT_TRUE(Unused(list[6]));

    list.SetUserComment(11, "who", "what");
    MemoryFile written;
    std::int32_t one = 1;
    // A block file begins with a four-byte count. WriteToFile adds only the block header and
    // payload, so the count has to be there first.
    written.Write(&one, 4);
    EXPECT_EQ(list.WriteToFile(written), 35);
    EXPECT_EQ(written.GetLength(), 4u + 8u + CHisList::kBlockSize);
    CHisList back;
    ASSERT_EQ(back.ReadFromFile(written), 35);
    EXPECT_EQ(back.GetUsedCount(), 2);
    // Slot 0 is left out because reading skips it, so it need not come back the same.
    for (int k = 1; k < CHisList::kEntryCount; ++k)
        EXPECT_EQ(std::memcmp(&back[k], &list[k], sizeof(sHisEntry)), 0) << k;
}

}  // namespace
