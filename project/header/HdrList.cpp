/*
 * Keeps header records in list order, each a type number with a byte payload owned by its entry,
 * and moves them between the project block file, the command buffer and sub-lists of equal-sized
 * elements. Records read from a file or a buffer go in through Append, which also copies the time
 * offset and the survey unit factor into cached members. Code that adds a record before its
 * payload is filled bypasses Append to keep zeros out of those members. The readers add to what is
 * already held, and a failed read keeps the records added before the failure.
 */
#include "project/header/HdrList.h"

#include "platform/resources/ProductResources.h"
#include "project/common/FixedText.h"
#include "project/common/LittleEndian.h"
#include "project/common/ProjectLog.h"
#include "project/file/BlockFile.h"
#include "project/header/RecordDictionary.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

using Orv::Project::BinaryFile;
using Orv::Project::LoadLE;
using Orv::Project::StoreLE;

namespace {

constexpr unsigned kResMissingHeaderBlock = 42347;
constexpr unsigned kResBadHeaderRecord = 42348;

constexpr std::int32_t kTypeDredgingKeyed = 210;
constexpr std::int32_t kTypeBlob = 269;
constexpr std::int32_t kTypeBlobData = 270;

// Allocates at least one byte, zeroed, so a record without payload still has a non-null data
// pointer. FindRecord depends on this: its null means that there is no such record.
std::unique_ptr<std::uint8_t[]> NewPayload(std::int32_t size) {
    const std::size_t n = size > 0 ? static_cast<std::size_t>(size) : 1;
    return std::unique_ptr<std::uint8_t[]>(new std::uint8_t[n]());
}

bool ReadExact(BinaryFile& file, void* buffer, std::size_t count) { return file.Read(buffer, count) == count; }

bool ReadInt32(BinaryFile& file, std::int32_t& value) {
    std::uint8_t raw[4];
    if (!ReadExact(file, raw, 4)) return false;
    value = LoadLE<std::int32_t>(raw);
    return true;
}

void WriteInt32(BinaryFile& file, std::int32_t value) {
    std::uint8_t raw[4];
    StoreLE(raw, value);
    file.Write(raw, 4);
}

}  // namespace

// ---- sHdrEntry ----

sHdrEntry::sHdrEntry(std::int32_t type_, std::int32_t size_)
    : data(NewPayload(size_)), type(type_), size(size_ > 0 ? size_ : 0) {}

// The constructor allocates a separate payload of the same size, so changes to the copy do not
// reach the original.
std::unique_ptr<sHdrEntry> sHdrEntry::Clone() const {
    auto copy = std::make_unique<sHdrEntry>(type, size);
    if (size > 0) std::memcpy(copy->data.get(), data.get(), static_cast<std::size_t>(size));
    copy->eventOffset = eventOffset;
    copy->oldLink = oldLink;
    copy->filePosition = filePosition;
    copy->flag = flag;
    std::memcpy(copy->padding, padding, sizeof padding);
    return copy;
}

const std::uint8_t* sHdrEntry::PayloadAt(std::size_t offset, std::size_t length) const {
    const auto n = static_cast<std::size_t>(size);
    // Comparing with n - offset avoids the sum offset + length, which could wrap around. In a
    // 48-byte payload, offset 40 with length 8 just fits, while length 9 gives null.
    if (offset > n || length > n - offset) return nullptr;
    return data.get() + offset;
}

std::uint8_t* sHdrEntry::PayloadAt(std::size_t offset, std::size_t length) {
    // Reuses the bounds check of the const overload; the cast is sound because the entry itself is
    // not const here.
    return const_cast<std::uint8_t*>(std::as_const(*this).PayloadAt(offset, length));
}

std::string_view sHdrEntry::TextAt(std::size_t offset) const {
    const auto n = static_cast<std::size_t>(size);
    // An offset at or past the end gives an empty text. Otherwise the text may use the rest of the
    // payload, and the view stays valid only as long as that payload does.
    if (offset >= n) return {};
    return Orv::Project::BoundedText(data.get() + offset, n - offset);
}

// Grows the payload and never shrinks it: the old bytes are kept and the added ones are zero.
// Growing replaces the buffer, so pointers and views taken from it before are no longer valid.
void sHdrEntry::EnsureSize(std::int32_t length) {
    if (length <= size) return;
    auto grown = NewPayload(length);
    if (size > 0) std::memcpy(grown.get(), data.get(), static_cast<std::size_t>(size));
    data = std::move(grown);
    size = length;
}

// ---- CHdrList: ownership ----

CHdrList::CHdrList(const CHdrList& other) { AppendCopiesOf(other); }

CHdrList& CHdrList::operator=(const CHdrList& other) {
    // Without this test, assigning a list to itself would delete the entries before they are
    // copied.
    if (this != &other) {
        RemoveAll();
        AppendCopiesOf(other);
    }
    return *this;
}

void CHdrList::AppendCopiesOf(const CHdrList& other) {
    for (const auto& e : other.entries_) Append(e->Clone());
}

void CHdrList::RemoveAll() { entries_.clear(); }

// The caches are refreshed from the stored entry because the parameter is empty after the move.
// The returned pointer survives later growth of the list, since the vector moves only the owning
// pointers and not the entries.
sHdrEntry* CHdrList::Append(std::unique_ptr<sHdrEntry> entry) {
    entries_.push_back(std::move(entry));
    RefreshCaches(*entries_.back());
    return entries_.back().get();
}

void CHdrList::RefreshCaches(const sHdrEntry& entry) {
    // A payload too short for the value (possible from the host) leaves the cache alone.
    if (entry.type == kHdrTypeUtcToGps) {
        // The record handled last wins: with several records of this type, the cache holds the
        // value of the one added or replaced most recently.
        if (const std::uint8_t* p = entry.PayloadAt(0, 4)) utcToGpsSeconds_ = LoadLE<float>(p);
    } else if (entry.type == kHdrTypeSurveyUnit) {
        // The factor is a double in bytes 40 to 47, so the payload must have at least 48 bytes.
        if (const std::uint8_t* p = entry.PayloadAt(40, 8)) unitToMetres_ = LoadLE<double>(p);
    }
}

// ---- counting and finding ----

int CHdrList::CountRecords(std::int32_t type) const {
    return static_cast<int>(
        std::count_if(entries_.begin(), entries_.end(), [type](const auto& e) { return e->type == type; }));
}

int CHdrList::CountRecordsOfTwoTypes(std::int32_t a, std::int32_t b, int* na, int* nb) const {
    int ca = 0, cb = 0;
    for (const auto& e : entries_) {
        if (e->type == a) ++ca;
        // Two separate tests and no else: if a and b are the same type, a record counts for both,
        // and three such records give a sum of 6.
        if (e->type == b) ++cb;
    }
    if (na) *na = ca;
    if (nb) *nb = cb;
    return ca + cb;
}

int CHdrList::CountRecordsOfThreeTypes(std::int32_t a, std::int32_t b, std::int32_t c, int* na, int* nb,
                                       int* nc) const {
    int ca = 0, cb = 0, cc = 0;
    for (const auto& e : entries_) {
        if (e->type == a) ++ca;
        if (e->type == b) ++cb;
        if (e->type == c) ++cc;
    }
    // The single counts are optional outputs; a null pointer skips one without changing the sum.
    if (na) *na = ca;
    if (nb) *nb = cb;
    if (nc) *nc = cc;
    return ca + cb + cc;
}

sHdrEntry* CHdrList::FindEntry(std::int32_t type, int n) const {
    // n counts from 1 among the records of this type, not among the whole list.
    if (n < 1) return nullptr;
    for (const auto& e : entries_) {
        // n goes down only on a matching type, because the right side of && is skipped otherwise.
        // For n = 2 the first match leaves 1 and the second reaches 0 and is returned.
        if (e->type == type && --n == 0) return e.get();
    }
    return nullptr;
}

// The list keeps ownership of the payload. The pointer is valid until the record is removed or
// EnsureSize replaces its buffer.
std::uint8_t* CHdrList::FindRecord(std::int32_t type, int n) const {
    sHdrEntry* e = FindEntry(type, n);
    return e ? e->data.get() : nullptr;
}

std::uint8_t* CHdrList::FindRecordEx(std::int32_t type, int n, std::int32_t* eventOffset) const {
    sHdrEntry* e = FindEntry(type, n);
    if (!e) return nullptr;
    // Written only when the record exists; otherwise the caller's variable keeps its value.
    if (eventOffset) *eventOffset = e->eventOffset;
    return e->data.get();
}

// ---- editing ----

std::uint8_t* CHdrList::AddRecord(std::int32_t type, std::int32_t size, const void* data,
                                  std::int32_t eventOffset) {
    if (size < 0) return nullptr;
    auto entry = std::make_unique<sHdrEntry>(type, size);
    entry->eventOffset = eventOffset;
    if (!data) {
        // The caller fills the payload afterwards: a zero payload must not
        // become the cached survey unit factor or time offset.
        entries_.push_back(std::move(entry));
        return entries_.back()->data.get();
    }
    // The payload is filled before Append, which reads the cached values from it.
    if (size > 0) std::memcpy(entry->data.get(), data, static_cast<std::size_t>(size));
    return Append(std::move(entry))->data.get();
}

int CHdrList::RemoveRecord(std::int32_t type, int n) {
    if (n < 1) return 0;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if ((*it)->type == type && --n == 0) {
            // Erasing invalidates the iterator, so the loop has to end here.
            entries_.erase(it);
            return 1;
        }
    }
    return 0;
}

// Type 210 holds its key at +4, types 269 and 270 at +0. For other types the key is ignored and
// every record of the type goes. Returns the number removed.
int CHdrList::RemoveRecordsByKey(std::int32_t type, std::int32_t key) {
    auto matches = [type, key](const std::unique_ptr<sHdrEntry>& e) {
        if (e->type != type) return false;
        std::size_t keyOffset = 0;
        if (type == kTypeDredgingKeyed) keyOffset = 4;
        else if (type != kTypeBlob && type != kTypeBlobData) return true;
        // A record too short to hold a key does not match and stays in the list.
        const std::uint8_t* p = e->PayloadAt(keyOffset, 4);
        return p && LoadLE<std::int32_t>(p) == key;
    };
    const auto before = entries_.size();
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), matches), entries_.end());
    return static_cast<int>(before - entries_.size());
}

// First brings the number of records of the type to the number of elements, then overwrites them
// in order. Records that stay keep their place in the list and their event offset. With 5 records
// and 3 elements the first two records are removed; with 1 record and 3 elements two are added at
// the end of the list.
int CHdrList::ReplaceRecords(const CHdrSubList& subList, std::int32_t type, std::int32_t size) {
    if (size < 0) return 0;
    const int n = CountRecords(type);
    const int m = static_cast<int>(subList.GetCount());
    for (int i = n; i > m; --i) {
        if (!RemoveRecord(type, 1)) return 0;
    }
    for (int i = n; i < m; ++i) {
        auto entry = std::make_unique<sHdrEntry>(type, size);
        // Added without Append because the payload is still zero; the loop below refreshes the
        // caches once the bytes are in.
        entries_.push_back(std::move(entry));
    }
    for (int k = 1; k <= m; ++k) {
        sHdrEntry* entry = FindEntry(type, k);
        if (!entry) return 0;
        // A record already longer than size keeps its length, and its bytes from size onward are
        // not touched.
        entry->EnsureSize(size);
        const auto& element = subList.GetAt(static_cast<std::size_t>(k - 1));
        const std::size_t want = static_cast<std::size_t>(size);
        const std::size_t copy = std::min(want, element.size());
        if (copy) std::memcpy(entry->data.get(), element.data(), copy);
        // An element shorter than size is filled up with zeros, so no bytes of the earlier payload
        // remain in that range.
        if (want > copy) std::memset(entry->data.get() + copy, 0, want - copy);
        RefreshCaches(*entry);
    }
    return 1;
}

int CHdrList::ReplaceRecordsOfEitherType(const CHdrSubList& subList, std::int32_t typeA, std::int32_t typeB,
                                         std::int32_t size) {
    // The list's own content picks the type: a single record of typeB is enough to choose it, and
    // records of typeA are then left alone.
    return ReplaceRecords(subList, CountRecords(typeB) > 0 ? typeB : typeA, size);
}

// ---- project block file ----

int CHdrList::ReadFromFile(BinaryFile& file, int reportFlag, int upgradeMode) {
    // Each failure after this point returns through here: it gives 0 and writes a warning only if
    // the caller asked for reports.
    auto fail = [&](unsigned resource) {
        if (reportFlag) Orv::Project::LogWarning(Orv::Platform::FormatResourceString(resource, file.GetFilePath()));
        return 0;
    };

    // This lookup has to come before those for the header block, because the read below starts at
    // the position the last successful FindBlock leaves.
    const bool hasEvents = BlockFile::FindBlock(file, BlockFile::kObservationEvents);
    const bool current = BlockFile::FindBlock(file, BlockFile::kHeaderDefinitions);
    if (!current && !BlockFile::FindBlock(file, BlockFile::kHeaderDefinitionsOld)) return fail(kResMissingHeaderBlock);

    std::uint8_t raw[8];
    if (!ReadExact(file, raw, 8)) return fail(kResBadHeaderRecord);
    // Going through uint32 keeps a size of 2 GiB or more positive; widening the int32 directly
    // would extend its sign.
    const std::uint64_t blockSize = static_cast<std::uint32_t>(LoadLE<std::int32_t>(raw + 4));
    const std::uint64_t start = file.GetPosition();
    const std::uint64_t blockEnd = start + blockSize;
    // A payload must lie inside its block and inside the file.
    auto payloadFits = [&](std::uint64_t n) {
        const std::uint64_t position = file.GetPosition();
        const std::uint64_t end = std::min(blockEnd, file.GetLength());
        return position <= end && n <= end - position;
    };

    // Goes on while at least four bytes of the block remain. A rest of one to three bytes is
    // ignored and is no error.
    while (file.GetPosition() - start + 4 <= blockSize) {
        std::int32_t type = 0;
        std::int32_t size = 0;
        std::uint8_t flag = 0;
        if (current) {
            // The current layout stores size, flag and type in 9 bytes before the payload. The old
            // layout has only the type, so its payload size must come from GetRecordSize.
            std::uint8_t head[9];
            if (!ReadExact(file, head, sizeof head)) return fail(kResBadHeaderRecord);
            size = LoadLE<std::int32_t>(head);
            flag = head[4];
            type = LoadLE<std::int32_t>(head + 5);
            const std::int32_t expected = GetRecordSize(type);
            // An expected size of 0 lets a record of that type through with the size it states,
            // while a known type must match exactly. The old layout has no stated size to fall
            // back on and fails on 0.
            if ((expected != 0 && size != expected) || size < 0) return fail(kResBadHeaderRecord);
        } else {
            if (!ReadInt32(file, type)) return fail(kResBadHeaderRecord);
            size = GetRecordSize(type);
            if (size == 0) return fail(kResBadHeaderRecord);
        }
        // Tested before the allocation, so a wrong size cannot request more memory than the block
        // and the file could fill. A negative size becomes a huge unsigned number and fails here
        // too.
        if (!payloadFits(static_cast<std::uint64_t>(size))) return fail(kResBadHeaderRecord);

        auto entry = std::make_unique<sHdrEntry>(type, size);
        entry->flag = flag;
        if (size > 0 && !ReadExact(file, entry->data.get(), static_cast<std::size_t>(size)))
            return fail(kResBadHeaderRecord);
        // The position just behind the payload, which is where the event offset is stored;
        // WriteToFile records the same place.
        entry->filePosition = static_cast<std::uint32_t>(file.GetPosition());
        std::int32_t value = -1;
        // A file that ends right after the payload still gives a valid record, with -1 as its
        // offset.
        entry->eventOffset = ReadInt32(file, value) ? value : -1;
        if (!current) entry->oldLink = ReadInt32(file, value) ? value : -1;
        Append(std::move(entry));
    }

    // Without an events block the stored offsets have nothing to point to, so they are set to -1
    // for the whole list.
    if (!hasEvents) {
        for (auto& e : entries_) e->eventOffset = -1;
    }
    if (upgradeMode != 0) UpgradeRecords(upgradeMode, hasEvents);
    return 1;
}

// A record takes 9 bytes of head, its payload and 4 bytes of event offset: 61 bytes for a 48-byte
// payload. The block size is known only at the end and is handed to EndBlock.
int CHdrList::WriteToFile(BinaryFile& file, int mode) {
    const std::uint64_t start = BlockFile::BeginBlock(file);
    for (auto& e : entries_) {
        std::uint8_t head[9];
        StoreLE(head, e->size);
        head[4] = e->flag;
        StoreLE(head + 5, e->type);
        file.Write(head, sizeof head);
        if (e->size > 0) file.Write(e->data.get(), static_cast<std::size_t>(e->size));
        e->filePosition = static_cast<std::uint32_t>(file.GetPosition());
        // Changes the entry in memory as well, so after a write in mode 1 the list itself no
        // longer holds event offsets.
        if (mode == 1) e->eventOffset = -1;
        WriteInt32(file, e->eventOffset);
    }
    BlockFile::EndBlock(file, start, file.GetPosition() - start, BlockFile::kHeaderDefinitions);
    return 1;
}

// ---- command buffer ----

int CHdrList::ReadFromIpc(const ICommandBuffer& buffer, int block) {
    // Blocks are numbered from 1 for callers, while the buffer's block queries take an index from
    // 0.
    const int index = block - 1;
    const std::int32_t count = buffer.GetRecordCount(index);
    if (count == 0) return 1;
    const std::string where = "Header definitions in command-buffer block " + std::to_string(block);
    if (count < 0) {
        Orv::Project::LogWarning(where + ": record count " + std::to_string(count) + " refused");
        return 0;
    }
    const std::uint64_t byteSize = buffer.GetBlockByteSize(index);
    const std::uint8_t* data = buffer.GetBlockData(index);
    if (!data) {
        Orv::Project::LogWarning(where + ": the block holds no data");
        return 0;
    }
    std::uint64_t at = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        // at never passes byteSize, because each step below is checked first; the unsigned
        // difference therefore cannot wrap.
        if (byteSize - at < kHdrEntryImageSize) {
            Orv::Project::LogWarning(where + ": entry " + std::to_string(i + 1) + " of " + std::to_string(count) +
                                     " lies past the end of the block");
            return 0;
        }
        const std::uint8_t* image = data + at;
        const auto size = LoadLE<std::int32_t>(image + 8);
        // The sign is tested before the cast. The payload may use what remains of the block after
        // this entry's image, and filling it exactly is allowed.
        if (size < 0 || static_cast<std::uint64_t>(size) > byteSize - at - kHdrEntryImageSize) {
            Orv::Project::LogWarning(where + ": entry " + std::to_string(i + 1) + " claims a payload of " +
                                     std::to_string(size) + " bytes, which does not fit the block");
            return 0;
        }
        auto entry = std::make_unique<sHdrEntry>(LoadLE<std::int32_t>(image + 4), size);
        entry->eventOffset = LoadLE<std::int32_t>(image + 12);
        entry->oldLink = LoadLE<std::int32_t>(image + 16);
        entry->filePosition = LoadLE<std::uint32_t>(image + 20);
        entry->flag = image[24];
        std::memcpy(entry->padding, image + 25, 3);
        if (size > 0) std::memcpy(entry->data.get(), image + kHdrEntryImageSize, static_cast<std::size_t>(size));
        Append(std::move(entry));
        at += kHdrEntryImageSize + static_cast<std::uint64_t>(size);
    }
    return 1;
}

int CHdrList::WriteToIpc(ICommandBuffer& buffer, int block) {
    const int index = block - 1;
    std::uint64_t total = 0;
    // Adds up images and payloads first, so the block is resized once. The loop that writes must
    // advance by the same amounts.
    for (const auto& e : entries_) total += kHdrEntryImageSize + static_cast<std::uint64_t>(e->size);
    if (entries_.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return 0;
    buffer.ResizeBlock(index, total, true);
    // Fetched after the resize, which may have moved the block. An empty list needs no data, so
    // null is accepted when the total is 0.
    std::uint8_t* data = buffer.GetBlockData(index);
    if (buffer.GetBlockByteSize(index) < total || (total > 0 && !data)) {
        Orv::Project::LogWarning("Header definitions: command-buffer block " + std::to_string(block) +
                                 " could not take " + std::to_string(total) + " bytes");
        return 0;
    }
    std::uint64_t at = 0;
    for (const auto& e : entries_) {
        std::uint8_t* image = data + at;
        // ReadFromIpc does not read these four bytes; zero gives them a defined content.
        StoreLE<std::uint32_t>(image, 0);
        StoreLE(image + 4, e->type);
        StoreLE(image + 8, e->size);
        StoreLE(image + 12, e->eventOffset);
        StoreLE(image + 16, e->oldLink);
        StoreLE(image + 20, e->filePosition);
        image[24] = e->flag;
        std::memcpy(image + 25, e->padding, 3);
        if (e->size > 0) std::memcpy(image + kHdrEntryImageSize, e->data.get(), static_cast<std::size_t>(e->size));
        at += kHdrEntryImageSize + static_cast<std::uint64_t>(e->size);
    }
    // Set after the entries are written, and not reached when the block could not take them.
    buffer.SetRecordCount(index, static_cast<std::int32_t>(entries_.size()));
    return 1;
}

// ---- CHdrSubList ----

namespace {

// Gives each element the same size, whatever the payload has: 48 bytes become 60 with 12 zeros at
// the end, or 40 with the last 8 cut off.
std::vector<std::uint8_t> ElementOf(const std::uint8_t* payload, std::size_t payloadSize, std::size_t elementSize) {
    std::vector<std::uint8_t> element(elementSize, 0);
    const std::size_t copy = std::min(payloadSize, elementSize);
    if (copy) std::memcpy(element.data(), payload, copy);
    return element;
}

}  // namespace

CHdrSubList::CHdrSubList(const CHdrSubList& other, std::size_t elementSize) {
    for (const auto& e : other.elements_) elements_.push_back(ElementOf(e.data(), e.size(), elementSize));
}

CHdrSubList::CHdrSubList(std::int32_t type, const CHdrList& list, std::size_t elementSize) {
    Fill(type, list, elementSize);
}

CHdrSubList::CHdrSubList(std::int32_t typeA, std::int32_t typeB, const CHdrList& list, std::size_t elementSize) {
    FillTwoTypes(typeA, typeB, list, elementSize);
}

void CHdrSubList::Fill(std::int32_t type, const CHdrList& list, std::size_t elementSize) {
    // Passing the type twice adds no duplicates, since each entry is tested once and copied once.
    FillTwoTypes(type, type, list, elementSize);
}

void CHdrSubList::FillTwoTypes(std::int32_t typeA, std::int32_t typeB, const CHdrList& list,
                               std::size_t elementSize) {
    // Earlier elements are dropped, unlike in ReadFromIpc, which adds to them.
    elements_.clear();
    for (std::size_t i = 0; i < list.GetCount(); ++i) {
        const sHdrEntry* e = list.GetAt(i);
        if (e->type != typeA && e->type != typeB) continue;
        elements_.push_back(ElementOf(e->data.get(), static_cast<std::size_t>(e->size), elementSize));
    }
}

// Stops at the first record the buffer does not take. The count is set in either case to the
// number written, so a reader finds only complete records.
int CHdrSubList::WriteToIpc(ICommandBuffer& buffer, int block) const {
    std::int32_t written = 0;
    int result = 1;
    for (const auto& e : elements_) {
        // WriteRecord takes the block and record numbers from 1, SetRecordCount below the index
        // from 0.
        if (written == std::numeric_limits<std::int32_t>::max() ||
            !buffer.WriteRecord(block, written + 1, e.data(), e.size())) {
            result = 0;
            break;
        }
        ++written;
    }
    buffer.SetRecordCount(block - 1, written);
    return result;
}

int CHdrSubList::ReadFromIpc(const ICommandBuffer& buffer, int block) {
    const int index = block - 1;
    const std::int32_t count = buffer.GetRecordCount(index);
    if (count == 0) return 1;
    const std::uint32_t recordSize = buffer.GetRecordSize(index);
    // A record size of 0 is refused before it is used as the divisor below.
    if (count < 0 || recordSize == 0) return 0;
    const std::uint64_t fit = buffer.GetBlockByteSize(index) / recordSize;
    // Limits the count to the whole records the block holds: 1000 bytes with records of 100 and a
    // count of 12 give 10. Those 10 are read and kept, and the result is 0 because the numbers
    // differ.
    const std::int32_t n = static_cast<std::uint64_t>(count) > fit ? static_cast<std::int32_t>(fit) : count;
    for (std::int32_t i = 1; i <= n; ++i) {
        std::vector<std::uint8_t> element(recordSize, 0);
        if (!buffer.ReadRecord(block, i, element.data(), element.size())) return 0;
        elements_.push_back(std::move(element));
    }
    return n == count ? 1 : 0;
}
