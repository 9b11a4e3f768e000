/*
 * Keeps anchor records in memory and moves them to and from the project block file and a command
 * buffer. Current records are stored as their memory image, so the struct layout is the file
 * format. Reading accepts the older block too and brings its records to the current layout before
 * they join the list, so the rest of the code sees one record form.
 */
#include "project/file/AnchorDefList.h"

#include "project/common/FixedText.h"
#include "project/common/LittleEndian.h"
#include "project/definitions/DefListTransfer.h"
#include "project/file/BlockFile.h"

#include <algorithm>
#include <cstring>

using Orv::Project::BinaryFile;
using Orv::Project::LoadLE;

namespace {

constexpr std::int32_t kOldAnchorBlock = 29;
constexpr std::int32_t kAnchorBlock = 39;

// Block 29 record: name, id, a dropped word, eight words, an alignment gap,
// six doubles.
constexpr std::size_t kOldRecordSize = 168;
constexpr std::size_t kOldNameField = 76;
constexpr std::size_t kOldId = 76;
constexpr std::size_t kOldWords = 84;
constexpr std::size_t kOldValues = 120;

sAnchorDef ConvertOldRecord(const std::uint8_t* old) {
    // Starting from zero matters: the old record has no reference fields, so HasReferences is
    // false for a converted anchor. The doubles move from offset 120 to 116 because the current
    // layout has no alignment gap.
    sAnchorDef a{};
    Orv::Project::SetFieldText(a.name, Orv::Project::BoundedText(old, kOldNameField));
    a.anchorId = LoadLE<std::int32_t>(old + kOldId);
    std::memcpy(a.words, old + kOldWords, sizeof a.words);
    std::memcpy(a.values, old + kOldValues, sizeof a.values);
    return a;
}

}  // namespace

bool sAnchorDef::HasReferences(const sAnchorDef* record) {
    if (!record) return false;
    auto positive = [](std::int32_t v) { return v > 0; };
    return std::any_of(std::begin(record->references1), std::end(record->references1), positive) ||
           std::any_of(std::begin(record->references2), std::end(record->references2), positive);
}

CAnchorDefList::CAnchorDefList(const CAnchorDefList* other) {
    if (other) AppendCopies(*other);
}

void CAnchorDefList::Assign(const CAnchorDefList* other) {
    if (other && other != this) *this = *other;
}

bool CAnchorDefList::operator==(const CAnchorDefList& other) const {
    return std::equal(begin(), end(), other.begin(), other.end(), [](const sAnchorDef& a, const sAnchorDef& b) {
        // Bytes behind the end of a name and the carried fields count as well, so two records that
        // read the same can still differ.
        return std::memcmp(&a, &b, sizeof(sAnchorDef)) == 0;
    });
}

sAnchorDef* CAnchorDefList::FindById(std::int32_t id) const {
    // The pointer returned below is the list's own record, so changes made through it change the
    // list, even a const one.
    if (id <= 0) return nullptr;
    for (const auto& r : records_) {
        if (r->anchorId == id) return r.get();
    }
    return nullptr;
}

bool CAnchorDefList::WriteToFile(BinaryFile& file) {
    const std::uint64_t start = BlockFile::BeginBlock(file);
    for (const auto& r : records_) file.Write(r.get(), sizeof(sAnchorDef));
    // The size comes from the distance written: two records give 568, an empty list 0. The block
    // count at the start of the file is not updated here.
    BlockFile::EndBlock(file, start, file.GetPosition() - start, kAnchorBlock);
    return true;
}

bool CAnchorDefList::ReadFromFile(BinaryFile& file) {
    sBlockHeader header;
    if (file.Read(&header, sizeof header) != sizeof header) return false;
    if (header.id != kAnchorBlock && header.id != kOldAnchorBlock) return false;
    const bool old = header.id == kOldAnchorBlock;
    const std::size_t recordSize = old ? kOldRecordSize : sizeof(sAnchorDef);
    const std::uint64_t end = file.GetPosition() + static_cast<std::uint32_t>(header.size);
    // The first test keeps the unsigned subtraction from wrapping. A block 39 of 600 bytes yields
    // two records; the 32 bytes left over stay unread, and the position stays in front of them.
    while (file.GetPosition() < end && end - file.GetPosition() >= recordSize) {
        sAnchorDef record{};
        if (old) {
            std::uint8_t raw[kOldRecordSize];
            if (file.Read(raw, sizeof raw) != sizeof raw) break;
            record = ConvertOldRecord(raw);
        } else if (file.Read(&record, sizeof record) != sizeof record) {
            break;
        }
        AddTail(record);
    }
    return true;
}

bool CAnchorDefList::WriteToIpc(ICommandBuffer& buffer, int block) {
    return Orv::Project::DefTransfer::WriteRecordsToIpc(buffer, block, *this, [](sAnchorDef&) {});
}

bool CAnchorDefList::ReadFromIpc(const ICommandBuffer& buffer, int block) {
    return Orv::Project::DefTransfer::ReadRecordsFromIpc(buffer, block, *this, "Anchor definitions");
}
