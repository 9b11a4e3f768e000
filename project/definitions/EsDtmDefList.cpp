/*
 * Keeps the echosounder and height definition lists and moves them between memory, the host's
 * command buffer and the project's block file. A file read takes the block header first, which
 * fixes where the payload ends, then adds whole records up to that point; it never empties the
 * list beforehand. The project version picks the stored echosounder layout, and old records are
 * converted one by one. Old height blocks also spread settings over the project's objects, so
 * their reader needs the observation and node lists.
 */
#include "project/definitions/EsDtmDefList.h"

#include "project/common/LittleEndian.h"
#include "project/common/ProjectLog.h"
#include "project/definitions/DefListTransfer.h"
#include "project/definitions/ObjDefList.h"
#include "project/definitions/TideDefinitionConverter.h"
#include "project/file/BlockFile.h"
#include "project/header/HdrList.h"

#include <cstring>
#include <span>
#include <string>
#include <vector>

using Orv::Project::BinaryFile;
using Orv::Project::LoadLE;
using Orv::Project::LogWarning;
using Orv::Project::StoreLE;
namespace Transfer = Orv::Project::DefTransfer;

namespace {

constexpr std::int32_t kHdrTypeEchosounderSetup = 193;

// Reads the block header at the file's position; the payload's end, or
// false when the header is not whole or names another block.
bool ReadBlockHeader(BinaryFile& file, std::int32_t id, std::uint64_t& end) {
    std::uint8_t raw[8];
    if (file.Read(raw, sizeof raw) != sizeof raw || LoadLE<std::int32_t>(raw) != id) return false;
    // The size passes through uint32 so that a value with its top bit set does not count as
    // negative and put the end before the payload.
    end = file.GetPosition() + static_cast<std::uint32_t>(LoadLE<std::int32_t>(raw + 4));
    return true;
}

// Reads `size` bytes when the block still holds them whole; else says so.
bool ReadWholeRecord(BinaryFile& file, std::uint64_t end, void* into, std::size_t size, const char* what) {
    // The subtraction is unsigned, so callers must ensure that the position is still before the
    // end, as their loops do. With 100 bytes left and a 768-byte record, nothing is read and the
    // warning is logged.
    if (end - file.GetPosition() >= size && file.Read(into, size) == size) return true;
    LogWarning(std::string(what) + ": block ends inside a record; reading stops at the last whole record");
    return false;
}

}  // namespace

// ---- echosounder definitions ----

CEsDtmDefList::CEsDtmDefList(const CEsDtmDefList* other) {
    if (other) AppendCopies(*other);
}

void CEsDtmDefList::Assign(const CEsDtmDefList* other) {
    if (other && other != this) *this = *other;
}

// With duplicate ids the first in list order wins; the list keeps ownership of the record
// returned.
sEsDtmDef* CEsDtmDefList::FindById(std::int32_t id) const {
    if (id <= 0) return nullptr;
    for (const auto& r : records_)
        if (r->id == id) return r.get();
    return nullptr;
}

int CEsDtmDefList::Compare(const CEsDtmDefList& other) const {
    return Transfer::CompareRecords(*this, other, [](const sEsDtmDef& r) { return r.id; });
}

void CEsDtmDefList::Validate(const CHdrList& headers) {
    const bool hasSetup = headers.CountRecords(kHdrTypeEchosounderSetup) > 0;
    for (auto& r : records_) {
        if (!hasSetup) r->flags &= ~(1U << 15);
        if (r->component1 >= 256 || r->component2 >= 256 || r->component3 >= 256)
            r->component1 = r->component2 = r->component3 = 0;
        // The negated test also catches NaN, which fails both comparisons. 10000.0 is kept, while
        // 0.0 and 10000.5 become 1.0.
        if (!(r->range1 > 0.0 && r->range1 <= 10000.0)) r->range1 = 1.0;
        if (!(r->range2 > 0.0 && r->range2 <= 1000.0)) r->range2 = 0.5;
    }
}

void CEsDtmDefList::ClearOptions(sEsDtmDef& record, bool keep7, bool keep0, bool keep1) {
    if (!keep7) record.flags &= ~(1U << 7);
    if (!keep0) record.flagsB &= ~1U;
    if (!keep1) record.flagsB &= ~2U;
}

void CEsDtmDefList::ResetLinks(sEsDtmDef& record, bool force) {
    // Without force, links {0, 5, 0, 0} stay as they are and {0, 0, 0, 0} becomes four times -1.
    const bool unset = record.links[0] == 0 && record.links[1] == 0 && record.links[2] == 0 && record.links[3] == 0;
    if (force) record.linkMode = 0;
    if (force || unset)
        for (auto& l : record.links) l = -1;
}

bool CEsDtmDefList::ReadFromIpc(const ICommandBuffer& buffer, int block) {
    return Transfer::ReadRecordsFromIpc(buffer, block, *this, "Echosounder definitions");
}

bool CEsDtmDefList::WriteToIpc(ICommandBuffer& buffer, int block) {
    return Transfer::WriteRecordsToIpc(buffer, block, *this, [](sEsDtmDef&) {});
}

// Patches old-layout offsets, so it has to run before the conversion to the 768-byte form. The
// int32 at +8 may only be 0 or 1 afterwards; a 7, for instance, becomes 1.
void CEsDtmDefList::PrepareOldRecord(std::uint8_t (&old)[kEchosounderOldRecordSize]) {
    if (LoadLE<std::int32_t>(old + 12) > 1000000) StoreLE<std::int32_t>(old + 12, 0);
    old[60] = 0;
    old[426] = 0;
    const std::int32_t kind = LoadLE<std::int32_t>(old + 8);
    if (kind != 0 && kind != 1) StoreLE<std::int32_t>(old + 8, 1);
}

// Each branch writes records of one fixed size, because ReadFromFile knows the record count only
// from the payload size: three old records make 1704 bytes.
bool CEsDtmDefList::WriteToFile(BinaryFile& file, int projectVersion) {
    const std::uint64_t start = BlockFile::BeginBlock(file);
    for (auto& r : records_) {
        if (projectVersion > kLastOldEchosounderProjectVersion) {
            // Stamps the list's own record, so writing also changes memory.
            r->recordSize = static_cast<std::int32_t>(kEchosounderRecordSize);
            file.Write(r.get(), sizeof(sEsDtmDef));
            continue;
        }
        std::uint8_t old[kEchosounderOldRecordSize]{};
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(r.get());
        // The record can be handed over as raw bytes because the packed struct has exactly the 768
        // bytes of the working form. A nonzero result means that it could not be converted.
        if (DefWorkingFormToStored(std::span<const std::uint8_t, kEchosounderRecordSize>(bytes, kEchosounderRecordSize),
                                   old) != 0) {
            // Only version 1 has an old form; keep the block's record count.
            StoreLE<std::int32_t>(old, static_cast<std::int32_t>(kEchosounderOldRecordSize));
            LogWarning("Echosounder definition " + std::to_string(r->id) + " of version " +
                       std::to_string(r->version) + " has no old layout; written as an empty record");
        }
        file.Write(old, sizeof old);
    }
    BlockFile::EndBlock(file, start, file.GetPosition() - start, kEchosounderDefinitionsBlock);
    return true;
}

bool CEsDtmDefList::ReadFromFile(BinaryFile& file, int projectVersion) {
    std::uint64_t end = 0;
    if (!ReadBlockHeader(file, kEchosounderDefinitionsBlock, end)) return false;
    // Must be the same version limit as in WriteToFile: the layout is chosen from the project
    // version alone, and a wrong choice would cut the payload into pieces of the wrong size.
    const bool old = projectVersion <= kLastOldEchosounderProjectVersion;
    while (file.GetPosition() < end) {
        sEsDtmDef record;
        if (!old) {
            if (!ReadWholeRecord(file, end, &record, sizeof record, "Echosounder definitions")) return false;
        } else {
            std::uint8_t raw[kEchosounderOldRecordSize]{};
            for (std::size_t at = 512; at <= 528; at += 4) StoreLE<std::int32_t>(raw + at, -1);
            if (!ReadWholeRecord(file, end, raw, sizeof raw, "Echosounder definitions")) return false;
            PrepareOldRecord(raw);
            DefWorkingFormFromStored(raw, std::span<std::uint8_t, kEchosounderRecordSize>(
                                              reinterpret_cast<std::uint8_t*>(&record), kEchosounderRecordSize));
        }
        AddTail(record);
    }
    return true;
}

// ---- height definitions ----

CHeightDefList::CHeightDefList(const CHeightDefList* other) {
    if (other) AppendCopies(*other);
}

void CHeightDefList::Assign(const CHeightDefList* other) {
    if (other && other != this) *this = *other;
}

sHeightDef* CHeightDefList::FindById(std::int32_t id) const {
    if (id <= 0) return nullptr;
    for (const auto& r : records_)
        if (r->id == id) return r.get();
    return nullptr;
}

int CHeightDefList::Compare(const CHeightDefList& other) const {
    return Transfer::CompareRecords(*this, other, [](const sHeightDef& r) { return r.id; });
}

bool CHeightDefList::ReadFromIpc(const ICommandBuffer& buffer, int block) {
    return Transfer::ReadRecordsFromIpc(buffer, block, *this, "Height definitions");
}

bool CHeightDefList::WriteToIpc(ICommandBuffer& buffer, int block) {
    return Transfer::WriteRecordsToIpc(buffer, block, *this, [](sHeightDef&) {});
}

bool CHeightDefList::WriteToFile(BinaryFile& file) {
    const std::uint64_t start = BlockFile::BeginBlock(file);
    for (auto& r : records_) {
        // Size and version are overwritten in the list's own records, whatever they held before.
        r->recordSize = static_cast<std::int32_t>(sizeof(sHeightDef));
        r->version = 1;
        file.Write(r.get(), sizeof(sHeightDef));
    }
    BlockFile::EndBlock(file, start, file.GetPosition() - start, kHeightDefinitionsBlock);
    return true;
}

bool CHeightDefList::ReadFromFile(BinaryFile& file) {
    std::uint64_t end = 0;
    if (!ReadBlockHeader(file, kHeightDefinitionsBlock, end)) return false;
    while (file.GetPosition() < end) {
        sHeightDef record;
        std::memset(static_cast<void*>(&record), 0, sizeof record);
        if (!ReadWholeRecord(file, end, &record, sizeof record, "Height definitions")) return false;
        AddTail(record);
    }
    return true;
}

namespace {

// 0 marks an id without an old height layout; ReadOldHeightBlock refuses it before touching the
// file.
std::size_t OldHeightRecordSize(std::int32_t blockId) {
    switch (blockId) {
    case 24: return 336;
    case 25: return 400;
    case 28: return 2368;
    case 30: return 3456;
    default: return 0;
    }
}

// The tide definition that block 30 records hold.
LegacyTideDefinition OldHeightTide(const std::uint8_t* old) {
    LegacyTideDefinition tide;
    const bool tideSet = LoadLE<std::int32_t>(old + 324) != 0;
    const std::int32_t source = LoadLE<std::int32_t>(old + 8);
    // The flag at +324 gates the source at +8: with the flag set, source 1 gives -2 and source 2
    // gives 1. A cleared flag or another source gives -1.
    tide.type = tideSet && source == 1 ? -2 : tideSet && source == 2 ? 1 : -1;
    tide.option1 = -1;
    std::memcpy(&tide.option2, old + 32, 4);
    tide.option3 = LoadLE<std::int32_t>(old + 20);
    std::memcpy(tide.sources, old + 336, sizeof tide.sources);
    std::memcpy(tide.paths, old + 352, sizeof tide.paths);
    return tide;
}

}  // namespace

// Each whole old record yields a height definition, but its other settings are kept only when the
// system leads to an object. When two systems lead to the same object, the later record replaces
// the list entries of the earlier one, and for block 30 also the strategy and ref2 to ref4.
bool CHeightDefList::ReadOldHeightBlock(BinaryFile& file, std::int32_t blockId, CObjDefList* objects,
                                        const CObsDefList* observations, const CNodeDefList* nodes,
                                        const CAdjDefList* adjustments, Orv::Tides::CTideSettings* tides) {
    // Tested first, because OldHeightRecordSize gives 0 for block 31 and the call would fail.
    if (blockId == kHeightDefinitionsBlock) return ReadFromFile(file);
    const std::size_t size = OldHeightRecordSize(blockId);
    if (size == 0) return false;
    std::uint64_t end = 0;
    if (!ReadBlockHeader(file, blockId, end)) return false;

    TideDefinitionConverter converter(nodes, observations, adjustments, tides);
    std::vector<std::uint8_t> old(size);
    while (file.GetPosition() < end) {
        if (!ReadWholeRecord(file, end, old.data(), size, "Height definitions (old)")) return false;
        const std::uint8_t* o = old.data();
        const std::int32_t systemId = LoadLE<std::int32_t>(o);
        sHeightDef height;
        height.id = systemId;
        height.value = LoadLE<std::int32_t>(o + 4);
        AddTail(height);

        sObjDef* object = objects ? objects->ObjectOfSystem(systemId, observations, nodes) : nullptr;
        if (!object) continue;
        object->listC[0] = 0;
        object->listC[1] = 0;
        // Fills listC from the front without a gap. With both flags set it holds the values at +24
        // and +16; with only the flag at +320 set, the value at +16 takes slot 0 and slot 1 stays
        // 0.
        int next = 0;
        if (LoadLE<std::int32_t>(o + 328) != 0) object->listC[next++] = LoadLE<std::int32_t>(o + 24);
        if (LoadLE<std::int32_t>(o + 320) != 0) object->listC[next] = LoadLE<std::int32_t>(o + 16);
        // The offsets used below reach +1411, far past the 336 and 400 bytes of block 24 and 25
        // records.
        if (blockId != 30) continue;
        object->heightBlock[0] = converter.Convert(OldHeightTide(o));
        // A nonzero value at +1396 leaves ref1 as the object had it.
        if (LoadLE<std::int32_t>(o + 1396) == 0) object->ref1 = -1;
        object->ref3 = LoadLE<std::int32_t>(o + 1408);
        // The value at +1404 counts only when the flag at +1400 is set.
        object->ref2 = LoadLE<std::int32_t>(o + 1400) == 0 ? 0 : LoadLE<std::int32_t>(o + 1404);
        object->ref4 = LoadLE<std::int32_t>(o + 12);
    }
    return true;
}
