/*
 * Keeps one slot per action in memory and moves the whole table to and from the project file as a
 * raw image. Reading looks for the current block, then the older one, and puts each record with a
 * valid action into the slot of that action, whatever its place in the file. Store, Fill and
 * ClearEntry keep the count in entry 0 in step with the slots. AddHistoryEntry runs the full
 * round: open, read, set one entry, write the table back in place or as a new last block, and
 * raise the block count only after that block is written.
 */
#include "project/file/HisList.h"

#include "platform/resources/ProductResources.h"
#include "project/common/FixedText.h"
#include "project/common/LittleEndian.h"
#include "project/common/ProjectLog.h"
#include "project/file/BlockFile.h"
#include "project/file/ProjectFileAccess.h"

#include <cstring>
#include <stdexcept>

using Orv::Project::BinaryFile;
using Orv::Project::LoadLE;
using Orv::Project::StoreLE;

namespace {

constexpr std::int32_t kOldHistoryBlock = 8;
constexpr unsigned kResHistoryNotUpdated = 42820;

// Block 8 record: action, time, tag number, text.
constexpr std::size_t kOldRecordSize = 104;
constexpr std::size_t kOldTime = 4;
constexpr std::size_t kOldTag = 20;
constexpr std::size_t kOldText = 24;
// The time takes bytes 4 to 19 and the text bytes 24 to 99; the last four bytes of the record are
// not read.
constexpr std::size_t kOldTextField = 76;

bool IsAction(int action) { return action >= CHisList::kFirstAction && action <= CHisList::kLastAction; }

// The old record has a single time, which serves as both start and end, and no user, which stays
// empty. The action is taken over unchecked; ReadFromFile tests it before storing.
sHisEntry ConvertOldRecord(const std::uint8_t* old) {
    sHisEntry e{};
    e.version = 0;
    e.action = LoadLE<std::int32_t>(old);
    std::memcpy(&e.startTime, old + kOldTime, sizeof e.startTime);
    e.endTime = e.startTime;
    e.TagId = LoadLE<std::int32_t>(old + kOldTag);
    Orv::Project::SetFieldText(e.comment, Orv::Project::BoundedText(old + kOldText, kOldTextField));
    return e;
}

}  // namespace

CHisList::CHisList(const CHisList* other) {
    Reset();
    Assign(other);
}

// The action is used as the index without a test, so callers must have passed it through IsAction.
// Storing action 5 twice leaves the count at 1 and keeps the second record.
void CHisList::Store(const sHisEntry& entry) {
    sHisEntry& slot = entries_[static_cast<std::size_t>(entry.action)];
    // A later record of an action replaces the earlier one: the slot counts once.
    if (slot.action == 0) ++entries_[0].TagId;
    slot = entry;
}

// Going through Store rebuilds the count from the entries copied instead of trusting the other's
// entry 0. The result is 20 however few entries are in use.
int CHisList::Assign(const CHisList* other) {
    if (!other) return 0;
    Reset();
    for (const sHisEntry& e : other->entries_) {
        if (IsAction(e.action)) Store(e);
    }
    return kEntryCount;
}

// Zeroing marks each slot unused (action 0) and also sets the count, which lives in entry 0, back
// to 0.
void CHisList::Reset() { entries_.fill(sHisEntry{}); }

// Claims the slot for a caller that has checked the action. Fields other than version and action
// survive, so setting an end time later keeps the start time, user and comment already there.
sHisEntry& CHisList::Fill(int action) {
    sHisEntry& e = entries_[static_cast<std::size_t>(action)];
    if (e.action == 0) ++entries_[0].TagId;
    e.version = 1;
    e.action = action;
    return e;
}

void CHisList::SetEntry(int action, std::int32_t tagId, const SYSTEMTIME* time, bool isEnd) {
    if (!IsAction(action)) return;
    sHisEntry& e = Fill(action);
    e.TagId = tagId;
    if (time) {
        (isEnd ? e.endTime : e.startTime) = *time;
    } else {
        e.startTime = e.endTime = Orv::Platform::GetSystemTime();
    }
}

void CHisList::SetUserComment(int action, const char* user, const char* comment) {
    if (!user || !IsAction(action)) return;
    sHisEntry& e = Fill(action);
    Orv::Project::SetFieldText(e.user, user);
    if (comment) Orv::Project::SetFieldText(e.comment, comment);
}

// Only a used slot lowers the count, so clearing the same action twice takes off one, not two.
void CHisList::ClearEntry(int action) {
    if (!IsAction(action)) return;
    sHisEntry& e = entries_[static_cast<std::size_t>(action)];
    if (e.action > 0) --entries_[0].TagId;
    e = sHisEntry{};
}

sHisEntry& CHisList::operator[](int k) {
    if (k < 0 || k >= kEntryCount) throw std::invalid_argument("CHisList: entry index out of range");
    return entries_[static_cast<std::size_t>(k)];
}

const sHisEntry& CHisList::operator[](int k) const { return const_cast<CHisList&>(*this)[k]; }

int CHisList::ReadFromFile(BinaryFile& file) {
    Reset();
    std::int32_t id = BlockFile::kHistoryInformation;
    if (!BlockFile::FindBlock(file, id)) {
        id = kOldHistoryBlock;
        if (!BlockFile::FindBlock(file, id)) return 0;
    }
    sBlockHeader header;
    if (file.Read(&header, sizeof header) != sizeof header) return id;
    // The size is taken as unsigned: a negative one gives a far end, and the loop then stops at
    // the first short read.
    const std::uint64_t end = file.GetPosition() + static_cast<std::uint32_t>(header.size);
    const std::size_t recordSize = id == kOldHistoryBlock ? kOldRecordSize : sizeof(sHisEntry);
    // The first test keeps the unsigned subtraction from wrapping once the position has reached
    // the end. An old block of 250 bytes yields two records of 104; the remaining 42 bytes are
    // ignored.
    for (int k = 0; file.GetPosition() < end && end - file.GetPosition() >= recordSize; ++k) {
        sHisEntry e{};
        if (id == kOldHistoryBlock) {
            std::uint8_t old[kOldRecordSize];
            if (file.Read(old, sizeof old) != sizeof old) break;
            e = ConvertOldRecord(old);
        } else if (file.Read(&e, sizeof e) != sizeof e) {
            break;
        }
        // Entry 0 of block 35 is the count, not an action.
        const bool countEntry = id == BlockFile::kHistoryInformation && k == 0;
        if (!countEntry && IsAction(e.action)) Store(e);
    }
    return id;
}

int CHisList::WriteToFile(BinaryFile& file) const {
    const std::uint64_t start = BlockFile::BeginBlock(file);
    file.Write(entries_.data(), kBlockSize);
    BlockFile::EndBlock(file, start, kBlockSize, BlockFile::kHistoryInformation);
    return BlockFile::kHistoryInformation;
}

// ---- stamping a project file ----

namespace {

// Sets the id of the first block of `id` to 0, keeping its size.
void RetireFirstBlock(BinaryFile& file, std::int32_t id) {
    // FindBlock leaves the file at the block's header; reading moves past it, hence the seek back
    // before the changed header is written over the old one.
    if (!BlockFile::FindBlock(file, id)) return;
    const std::uint64_t at = file.GetPosition();
    sBlockHeader header;
    if (file.Read(&header, sizeof header) != sizeof header) return;
    file.Seek(static_cast<std::int64_t>(at), BinaryFile::SeekFrom::Begin);
    header.id = BlockFile::kUnusedBlock;
    file.Write(&header, sizeof header);
}

// True when the first block 35 is one the list can overwrite in place.
bool HistoryBlockFits(BinaryFile& file) {
    if (!BlockFile::FindBlock(file, BlockFile::kHistoryInformation)) return false;
    const std::uint64_t at = file.GetPosition();
    sBlockHeader header;
    const bool fits = file.Read(&header, sizeof header) == sizeof header &&
                      static_cast<std::uint32_t>(header.size) == CHisList::kBlockSize;
    // Back to the header, because an in-place WriteToFile starts at the current position.
    file.Seek(static_cast<std::int64_t>(at), BinaryFile::SeekFrom::Begin);
    return fits;
}

}  // namespace

bool AddHistoryEntry(const std::string& path, int action, std::int32_t tagId) {
    // A file whose attributes cannot be read (a missing one) fails to open
    // below, which reports why.
    Orv::Project::ReadOnlyLift writable(path);
    // Declared after the lift and therefore destroyed before it, on early returns too.
    const auto file = Orv::Project::OpenDenyingWriters(path);
    if (!file) return false;
    auto failed = [&path] {
        Orv::Project::LogError(Orv::Platform::FormatResourceString(kResHistoryNotUpdated, path));
        return false;
    };
    try {
        const std::int32_t count = BlockFile::GetBlockCount(*file);
        CHisList list;
        const int id = list.ReadFromFile(*file);
        list.SetEntry(action, tagId, nullptr, true);

        // A block 35 of another size would overrun the blocks behind it:
        // retired like block 8 and written anew.
        const bool inPlace = id == BlockFile::kHistoryInformation && HistoryBlockFits(*file);
        if (!inPlace) {
            if (id != 0) RetireFirstBlock(*file, id);
            // A negative count has no end of the counted blocks to append at.
            if (!BlockFile::SeekPastCountedBlocks(*file)) return failed();
            // Cuts off whatever lies behind the counted blocks, so that the new block directly
            // follows them.
            file->SetLength(file->GetPosition());
        }
        // Relies on the position left by the steps above: the header of the existing block, or the
        // new end of the file.
        list.WriteToFile(*file);
        list.Reset();
        if (!inPlace) {
            std::uint8_t raw[4];
            // A retired block still counts, so a new one always adds one: 12 blocks with an old
            // block 8 among them become 13. The addition is unsigned because signed overflow would
            // be undefined.
            StoreLE(raw, static_cast<std::int32_t>(static_cast<std::uint32_t>(count) + 1u));
            file->SeekToBegin();
            file->Write(raw, sizeof raw);
        }
        file->Close();
    } catch (const Orv::Project::FileError& error) {
        Orv::Project::ReportFileError(error);  // the cause
        return failed();
    }
    return true;
}
