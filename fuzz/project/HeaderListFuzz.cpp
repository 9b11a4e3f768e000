// Header-list readers on arbitrary bytes: a command-buffer block of entry
// images, a project block file, and the upgrade of a file's header block.
// Every read must stay inside its input, and what was read must survive a
// write and a second read unchanged.
#include "project/definitions/ObsDefList.h"
#include "project/file/BlockFile.h"
#include "project/header/HdrList.h"
#include "project/header/RecordDictionary.h"
#include "tests/project/support/MemoryCommandBuffer.h"

#include <cstdlib>
#include <cstring>

namespace {

// Aborts instead of using assert, so a failed condition still ends the run when NDEBUG is defined.
void Check(bool condition) {
    if (!condition) std::abort();
}

// Passes each entry's type, bytes and size to the record readers and drops the results. Nothing is
// compared here: the call is only there to make a read outside the entry's data show itself.
void Inspect(const CHdrList& list) {
    for (std::size_t i = 0; i < list.GetCount(); ++i) {
        const sHdrEntry& e = *list.GetAt(i);
        const auto size = static_cast<std::size_t>(e.size);
        (void)GetRecordTypeName(e.type, false, e.data.get(), size);
        (void)GetRecordLabel(e.type, e.data.get(), size);
        std::int32_t k1, k2, k3;
        GetRecordKeys(e.type, e.data.get(), size, &k1, &k2, &k3);
    }
    CHdrSubList sub(153, 139, list, 48);
}

// Entries are compared by position, so the same records in another order count as different. The
// counts are compared first, which keeps the index valid for both lists, and the sizes before
// memcmp, which keeps x.size within both buffers.
bool SameEntries(const CHdrList& a, const CHdrList& b) {
    if (a.GetCount() != b.GetCount()) return false;
    for (std::size_t i = 0; i < a.GetCount(); ++i) {
        const sHdrEntry& x = *a.GetAt(i);
        const sHdrEntry& y = *b.GetAt(i);
        if (x.type != y.type || x.size != y.size || x.flag != y.flag ||
            std::memcmp(x.data.get(), y.data.get(), static_cast<std::size_t>(x.size)) != 0)
            return false;
    }
    return true;
}

// The first four bytes become the record count, the next four the record size, and the rest the
// block. Neither number is matched to the bytes present: 20 bytes with count 1000 and record size
// 48 declare 48000 bytes over a block of 12.
void FuzzCommandBuffer(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return;
    std::int32_t count;
    std::uint32_t recordSize;
    // Copied with memcpy because the input pointer has no promised alignment for a 32-bit read.
    std::memcpy(&count, data, 4);
    std::memcpy(&recordSize, data + 4, 4);
    MemoryCommandBuffer buffer;
    buffer.AddBlock(23, 0, recordSize);
    buffer.SetBlockBytes(0, std::vector<std::uint8_t>(data + 8, data + size));
    buffer.SetRecordCount(0, count);

    CHdrList list;
    list.ReadFromIpc(buffer, 1);
    Inspect(list);
    CObsDefList observations;
    observations.ReadFromIpc(buffer, 1);
    CHdrSubList elements;
    elements.ReadFromIpc(buffer, 1);

    MemoryCommandBuffer out;
    out.AddBlock(23, 0, 1);
    // The result of the first read was not checked, so this also requires that a list left by a
    // refused read can still be written.
    Check(list.WriteToIpc(out, 1) == 1);
    CHdrList again;
    Check(again.ReadFromIpc(out, 1) == 1);
    Check(SameEntries(list, again));
}

void FuzzFile(const std::uint8_t* data, std::size_t size) {
    Orv::Project::MemoryFile file(std::vector<std::uint8_t>(data, data + size), "fuzz.orv");
    CHdrList list;
    list.ReadFromFile(file, 1, 1);
    Inspect(list);
    // The list read may have moved the file position, so the search for the next block starts
    // again from the beginning.
    file.SeekToBegin();
    if (BlockFile::FindBlock(file, BlockFile::kObservationDefinitions)) {
        CObsDefList observations;
        observations.ReadFromFile(file);
    }
    std::vector<std::uint8_t> tail;
    BlockFile::ReadBlocksAfterEvents(file, tail);
    Check(tail.size() <= size);
    BlockFile::SeekPastCountedBlocks(file);
    BlockFile::RetireBlocks(file, 35);
    BlockFile::RecountBlocks(file);
    // Retiring and recounting may alter bytes in place but must neither grow nor shrink the file.
    // The list was filled before them, so the round trip below still uses the entries first read.
    Check(file.GetLength() == size);

    Orv::Project::MemoryFile written;
    const std::int32_t one = 1;
    written.Write(&one, 4);
    list.WriteToFile(written, 0);
    CHdrList again;
    Check(again.ReadFromFile(written, 0, 0) == 1);
    for (std::size_t i = 0; i < list.GetCount(); ++i) {
        // Every record read from a file has its dictionary size or none.
        const sHdrEntry& e = *list.GetAt(i);
        Check(GetRecordSize(e.type) == 0 || GetRecordSize(e.type) == e.size);
    }
    Check(SameEntries(list, again));
}

// The whole upgrade sequence over an arbitrary header block (the current
// block 33 or the old block 1) of a file without events.
void FuzzUpgrade(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    std::vector<std::uint8_t> bytes(12);
    // The first input byte only picks the block id, odd for 1 and even for 33, and is not part of
    // the payload. The declared size is exact: 11 input bytes give a size of 10 and a file of 22
    // bytes.
    const std::int32_t head[3] = {1, (data[0] & 1) ? 1 : 33, static_cast<std::int32_t>(size - 1)};
    std::memcpy(bytes.data(), head, sizeof head);
    bytes.insert(bytes.end(), data + 1, data + size);
    Orv::Project::MemoryFile file(std::move(bytes), "fuzz.orv");
    CHdrList list;
    list.ReadFromFile(file, 0, 2);
    Inspect(list);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The value 3 has its low bit set too, so it must be tested before the file case. For example
    // 0x07 goes to the upgrade, 0x05 to the file and 0x06 to the command buffer.
    if ((data[0] & 3) == 3) FuzzUpgrade(data + 1, size - 1);
    else if (data[0] & 1) FuzzFile(data + 1, size - 1);
    else FuzzCommandBuffer(data + 1, size - 1);
    return 0;
}
