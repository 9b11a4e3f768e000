/*
 * Walks and edits a file made of an int32 block count followed by blocks, each an 8-byte header
 * (id, payload size) and its payload. There is no index, so finding a block means following
 * headers from the start, and every function shares the one file position. Writing a block is a
 * pair of calls, BeginBlock and EndBlock, around the payload. Blocks are removed by changing their
 * id in place, which leaves the offsets of the others as they were; the count is brought up to
 * date separately by RecountBlocks.
 */
#include "project/file/BlockFile.h"

#include "project/common/LittleEndian.h"

#include <array>
#include <functional>

namespace BlockFile {
namespace {

using Orv::Project::LoadLE;
using Orv::Project::StoreLE;
using SeekFrom = File::SeekFrom;

constexpr std::size_t kCopyChunk = 64 * 1024;

// Reads an int32; false (value 0) on a short read.
bool ReadInt32(File& file, std::int32_t& value) {
    std::uint8_t raw[4];
    // Cleared before the read, so a file shorter than 4 bytes counts as holding no blocks.
    value = 0;
    if (file.Read(raw, 4) != 4) return false;
    value = LoadLE<std::int32_t>(raw);
    return true;
}

void WriteInt32(File& file, std::int32_t value) {
    std::uint8_t raw[4];
    StoreLE(raw, value);
    file.Write(raw, 4);
}

bool ReadHeader(File& file, sBlockHeader& header) {
    std::uint8_t raw[8];
    if (file.Read(raw, 8) != 8) return false;
    header.id = LoadLE<std::int32_t>(raw);
    header.size = LoadLE<std::int32_t>(raw + 4);
    return true;
}

void WriteHeader(File& file, const sBlockHeader& header) {
    std::uint8_t raw[8];
    StoreLE(raw, header.id);
    StoreLE(raw + 4, header.size);
    file.Write(raw, 8);
}

// Sizes are stored signed but meant as unsigned, so a stored -1 is a payload of 4294967295 bytes
// and a skip never goes backwards.
std::uint32_t PayloadBytes(const sBlockHeader& header) { return static_cast<std::uint32_t>(header.size); }

void SkipPayload(File& file, const sBlockHeader& header) {
    // The seek may land past the end of the file without an error; a walk notices it when the next
    // header cannot be read whole.
    file.Seek(static_cast<std::int64_t>(PayloadBytes(header)), SeekFrom::Current);
}

std::int32_t ReadCountAtStart(File& file) {
    file.SeekToBegin();
    std::int32_t count = 0;
    ReadInt32(file, count);
    return count;
}

// Copies `count` bytes from the source position to the destination (or to
// `out` when it is given) in bounded chunks. The caller has checked that the
// source holds them.
void CopyPayload(File& source, std::uint64_t count, File* destination, std::vector<std::uint8_t>* out) {
    // The buffer is never larger than one chunk: 150000 bytes pass in rounds of 65536, 65536 and
    // 18928.
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(count < kCopyChunk ? count : kCopyChunk));
    while (count > 0) {
        const std::size_t want = static_cast<std::size_t>(count < kCopyChunk ? count : kCopyChunk);
        const std::size_t got = source.Read(chunk.data(), want);
        // A source that ends early would otherwise keep the loop running, as the count would no
        // longer fall.
        if (got == 0) break;
        if (destination) destination->Write(chunk.data(), got);
        if (out) out->insert(out->end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
        count -= got;
    }
}

void AppendHeader(std::vector<std::uint8_t>& bytes, const sBlockHeader& header) {
    std::uint8_t raw[8];
    StoreLE(raw, header.id);
    StoreLE(raw + 4, header.size);
    bytes.insert(bytes.end(), raw, raw + 8);
}

// The retire walk: follows the headers to the end of the file (not the
// count), rewriting the id of every header the predicate selects.
void RetireWhere(File& file, const std::function<bool(std::int32_t)>& retire) {
    if (file.GetLength() <= 4) return;
    const std::uint64_t saved = file.GetPosition();
    if (ReadCountAtStart(file) > 0) {
        sBlockHeader header;
        for (;;) {
            const std::uint64_t at = file.GetPosition();
            if (!ReadHeader(file, header)) break;
            if (retire(header.id)) {
                // The size is written back unchanged, so the chain still leads over the retired
                // block. After the write the position is behind the header, just as after
                // ReadHeader, and the skip below fits both cases.
                file.Seek(static_cast<std::int64_t>(at), SeekFrom::Begin);
                WriteHeader(file, sBlockHeader{kUnusedBlock, header.size});
            }
            SkipPayload(file, header);
        }
    }
    // The caller's position is restored, so retiring can be done in the middle of other work on
    // the file.
    file.Seek(static_cast<std::int64_t>(saved), SeekFrom::Begin);
}

}  // namespace

bool FindBlock(File& file, std::int32_t id) {
    const std::int32_t count = ReadCountAtStart(file);
    if (count > kMaxBlockCount) return false;
    sBlockHeader header;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint64_t at = file.GetPosition();
        if (!ReadHeader(file, header)) break;
        // Skipping before the comparison has the next header ready if the id differs. On a match
        // the position goes back to the header, not the payload, since callers such as CopyBlock
        // and ReadFromFile read the header themselves. The first block of the id wins.
        SkipPayload(file, header);
        if (header.id == id) {
            file.Seek(static_cast<std::int64_t>(at), SeekFrom::Begin);
            return true;
        }
    }
    file.SeekToBegin();
    return false;
}

bool SkipPastBlock(File& file, std::int32_t id) {
    if (!FindBlock(file, id)) return false;
    return SkipBlock(file);
}

std::uint64_t BeginBlock(File& file) {
    // Holds the place of the header until the payload size is known. The returned position is the
    // payload start that EndBlock needs.
    WriteHeader(file, sBlockHeader{});
    return file.GetPosition();
}

void EndBlock(File& file, std::uint64_t payloadStart, std::uint64_t size, std::int32_t id) {
    // Steps back over the header. With a payload start of 12 and a size of 284, the header goes to
    // offset 4 and the final seek leaves the position at 296, ready for the next block.
    file.Seek(static_cast<std::int64_t>(payloadStart - 8), SeekFrom::Begin);
    WriteHeader(file, sBlockHeader{id, static_cast<std::int32_t>(static_cast<std::uint32_t>(size))});
    file.Seek(static_cast<std::int64_t>(size), SeekFrom::Current);
}

bool ReadFirstHeader(File& file, sBlockHeader& header) {
    if (ReadCountAtStart(file) <= 0) return false;
    return ReadHeader(file, header);
}

bool ReadNextHeader(File& file, sBlockHeader& header) {
    // The header passed in must be the one read last, with the position still at the start of its
    // payload; reading payload bytes in between would make the skip too long.
    SkipPayload(file, header);
    return ReadHeader(file, header);
}

bool SkipBlock(File& file) {
    sBlockHeader header;
    if (!ReadHeader(file, header)) return false;
    SkipPayload(file, header);
    return true;
}

bool SeekPastCountedBlocks(File& file) {
    const std::int32_t count = ReadCountAtStart(file);
    // Only a negative count is refused; a count of 0 leaves the position at the first place for a
    // block.
    if (count < 0) return false;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint64_t at = file.GetPosition();
        if (!SkipBlock(file)) {
            // The chain ends before the count: stop where it ends.
            file.Seek(static_cast<std::int64_t>(at), SeekFrom::Begin);
            break;
        }
    }
    return true;
}

std::int32_t GetBlockCount(File& file) { return ReadCountAtStart(file); }

bool ReadBlocksAfterEvents(File& file, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    const std::int32_t count = ReadCountAtStart(file);
    bool metEvents = false;
    sBlockHeader header;
    for (std::int32_t i = 0; i < count; ++i) {
        if (!ReadHeader(file, header)) break;
        // Blocks up to and including the first event block are passed over. Later ones are copied
        // with their headers, even if they carry the same id.
        if (!metEvents) {
            SkipPayload(file, header);
            if (header.id == kObservationEvents) metEvents = true;
            continue;
        }
        const std::uint32_t size = PayloadBytes(header);
        // A block cut off by the end of the file is left out whole, so the collected bytes hold
        // complete blocks only.
        if (size > file.Remaining()) break;
        AppendHeader(bytes, header);
        CopyPayload(file, size, nullptr, &bytes);
    }
    // True tells that an event block was found; the bytes can still be empty when nothing follows
    // it.
    return metEvents;
}

bool CopyBlock(File& file, File* destination, std::int32_t id) {
    if (!destination || !FindBlock(file, id)) return false;
    sBlockHeader header;
    if (!ReadHeader(file, header)) return false;
    const std::uint32_t size = PayloadBytes(header);
    // Checked before the destination is touched, so a cut-off block does not leave a header
    // without its payload there.
    if (size > file.Remaining()) return false;
    WriteHeader(*destination, header);
    CopyPayload(file, size, destination, nullptr);
    return true;
}

void RetireAllButEventBlocks(File& file) {
    RetireWhere(file, [](std::int32_t id) { return id != kObservationEvents && id != kObservationEvents2; });
}

void RetireBlocks(File& file, std::int32_t id) {
    RetireWhere(file, [id](std::int32_t blockId) { return blockId == id; });
}

void RecountBlocks(File& file) {
    if (file.GetLength() < 4) return;
    const std::uint64_t saved = file.GetPosition();
    std::int32_t count = 0;
    sBlockHeader header;
    // A stored count of 0 or less ends the walk at once and 0 is written. Otherwise the old count
    // plays no part: headers are followed to the end of the file, retired blocks included.
    if (ReadFirstHeader(file, header)) {
        count = 1;
        while (ReadNextHeader(file, header)) {
            if (count == INT32_MAX) break;
            ++count;
        }
    }
    file.SeekToBegin();
    WriteInt32(file, count);
    file.Seek(static_cast<std::int64_t>(saved), SeekFrom::Begin);
}

std::int32_t GetVersionInformation(File& file) {
    if (!FindBlock(file, kVersionInformation)) return 0;
    sBlockHeader header;
    // A payload under 4 bytes is refused, since the read would run on into the next block. The
    // result 0 therefore stands for no usable version.
    if (!ReadHeader(file, header) || PayloadBytes(header) < 4) return 0;
    std::int32_t version = 0;
    return ReadInt32(file, version) ? version : 0;
}

std::string BlockTypeName(std::int32_t id) {
    // The position in the table is the block id, so entries must stay in order. Raising the array
    // size without adding a text would leave a null pointer, from which no string may be built.
    // Several ids share a text, so it cannot be turned back into an id.
    static constexpr std::array<const char*, 46> kNames{
        "Unused block type",                // 0
        "Header Definitions (old)",         // 1
        "System Definitions (old)",         // 2
        "Adjustment Definitions (old)",     // 3
        "Observation Definitions (old)",    // 4
        "Object Definitions",               // 5
        "Node Definitions (old)",           // 6
        "Observation Events",               // 7
        "History Information (old)",        // 8
        "Fix Definition",                   // 9
        "Adjustment Definitions",           // 10
        "Observation Definitions",          // 11
        "Node Definitions",                 // 12
        "Fix Events",                       // 13
        "Adjustment Events",                // 14
        "Observation Events",               // 15
        "Node Events",                      // 16
        "Filter Definitions (old)",         // 17
        "Filter Definitions (old)",         // 18
        "Observation Filter Definitions",   // 19
        "Position Filter Definitions (old)",  // 20
        "Echosounder Adjustment id (old)",  // 21
        "Echosounder Definitions (old)",    // 22
        "Echosounder Definitions",          // 23
        "Height Definitions (old)",         // 24
        "Height Definitions (old)",         // 25
        "Version Information",              // 26
        "System Definitions (old)",         // 27
        "Height Definitions (old)",         // 28
        "Anchor Definitions (old)",         // 29
        "Height Definitions (old)",         // 30
        "Height Definitions",               // 31
        "Position Filter Definitions",      // 32
        "Header Definitions",               // 33
        "Adjustment Definitions",           // 34
        "History Information",              // 35
        "Snippet Definitions",              // 36
        "Observation Definitions (old)",    // 37
        "Node Definitions",                 // 38
        "Anchor Definitions",               // 39
        "Observation Definitions",          // 40
        "ADCP Definitions",                 // 41
        "Monitor Definitions",              // 42
        "System Definitions",               // 43
        "Tide Definitions",                 // 44
        "FLS Definitions",                  // 45
    };
    // The negative test must come before the cast to an index, which would turn -1 into a huge
    // number.
    if (id < 0 || id >= static_cast<std::int32_t>(kNames.size())) return "Unknown block type";
    return kNames[static_cast<std::size_t>(id)];
}

}  // namespace BlockFile
