/*
 * Keeps the system records of a project and answers look-ups by walking them from the head, so the
 * first match wins when ids, names or keys repeat. Header records are tied to a system through a
 * table of payload offsets, with the key look-ups as the second step for types that carry device
 * keys. Comparing and copying setting groups share one set of mask bits. Reading from the project
 * file picks the newest block present, brings its records to the current layout, upgrades their
 * codes and appends them; writing stamps the current version so that this upgrade is not repeated.
 */
#include "project/definitions/SysDefList.h"

#include "foundation/records/DefinitionRecordUpgrades.h"
#include "project/common/FixedText.h"
#include "project/common/LittleEndian.h"
#include "project/definitions/DefListTransfer.h"
#include "project/definitions/SysCodeUpgrades.h"
#include "project/file/BlockFile.h"
#include "project/header/HdrList.h"

#include <algorithm>
#include <cstring>

using Orv::Project::BinaryFile;
using Orv::Project::FieldText;
using Orv::Project::LoadLE;
using Orv::Project::SetFieldText;

namespace {

constexpr std::int32_t kSystemBlockOld512 = 27;  // "System Definitions (old)"
constexpr std::int32_t kSystemBlockOld148 = 2;   // its older form

bool OfTypes(const sSysDef& r, std::initializer_list<std::int32_t> types) {
    return std::find(types.begin(), types.end(), r.systemType) != types.end();
}

}  // namespace

// ---- construction and copying ----

CSysDefList::CSysDefList(const CSysDefList* other) {
    if (other) AppendCopies(*other);
}

void CSysDefList::Assign(const CSysDefList* other) {
    if (!other || other == this) return;
    // The own records are deleted here, so pointers from earlier look-ups become invalid;
    // CopyContents is the way to keep them.
    Replace(CopiesOf(*other));
}

void CSysDefList::CopyContents(const CSysDefList& other) {
    if (&other == this) return;
    const std::size_t want = other.GetCount();
    // Going from five records to three deletes the first two; the old third to fifth move to
    // positions 0 to 2 and keep their addresses while their contents are overwritten below.
    if (records_.size() > want) records_.erase(records_.begin(), records_.begin() + (records_.size() - want));
    while (records_.size() < want) records_.push_back(std::make_unique<sSysDef>());
    // Both lists have the same length by now, so the index is valid in each. The whole record is
    // copied, id included, so a kept pointer may now show a different system.
    for (std::size_t i = 0; i < want; ++i) *records_[i] = *other.GetAt(i);
}

// ---- look-ups ----

sSysDef* CSysDefList::FindById(std::int32_t id) const {
    if (id <= 0) return nullptr;
    for (const auto& r : records_) {
        if (r->systemId == id) return r.get();
    }
    return nullptr;
}

std::int32_t CSysDefList::TypeOf(std::int32_t id) const {
    const sSysDef* r = FindById(id);
    return r ? r->systemType : 0;
}

sSysDef* CSysDefList::FindByType(std::int32_t type) const {
    if (type <= 0) return nullptr;
    for (const auto& r : records_) {
        if (r->systemType == type) return r.get();
    }
    return nullptr;
}

bool CSysDefList::HasType(std::int32_t type) const {
    // Without the lower limit of FindByType, type 0 matches a record whose type is still zero;
    // IdOfType behaves the same way.
    return std::any_of(records_.begin(), records_.end(), [type](const auto& r) { return r->systemType == type; });
}

std::int32_t CSysDefList::IdOfType(std::int32_t type) const {
    for (const auto& r : records_) {
        if (r->systemType == type) return r->systemId;
    }
    return -1;
}

std::int32_t CSysDefList::IdOfName(std::string_view name) const {
    for (const auto& r : records_) {
        if (FieldText(r->name) == name) return r->systemId;
    }
    return -1;
}

namespace {

sSysDef* FindTypeWithKey(const CDefRecordList<sSysDef>& list, std::int32_t type, std::int32_t key) {
    // Without this test, key 0 would match a record of the type whose first device key is still
    // zero.
    if (key <= 0) return nullptr;
    for (std::size_t i = 0; i < list.GetCount(); ++i) {
        sSysDef* r = list.GetAt(i);
        if (r->systemType == type && r->deviceKey1 == key) return r;
    }
    return nullptr;
}

}  // namespace

sSysDef* CSysDefList::FindOffsetSystemOf(std::int32_t key) const { return FindTypeWithKey(*this, kSysTypeOffset, key); }

sSysDef* CSysDefList::FindComputedAttitudeOf(std::int32_t key) const {
    return FindTypeWithKey(*this, kSysTypeComputedAttitude, key);
}

sSysDef* CSysDefList::FindComputedHeightOf(std::int32_t key) const {
    return FindTypeWithKey(*this, kSysTypeComputedHeight, key);
}

bool CSysDefList::HasSatelliteNavigation() const { return HasType(kSysTypeSatelliteNavigation); }

std::int32_t CSysDefList::ExistingIdOfTypes(std::initializer_list<std::int32_t> types, std::int32_t id) const {
    if (id <= 0) return -1;
    for (const auto& r : records_) {
        // Id and type are tested together, so a record with the same id but another type does not
        // end the search, as it would after a FindById.
        if (r->systemId == id && OfTypes(*r, types)) return id;
    }
    return -1;
}

std::int32_t CSysDefList::ExistingId(std::int32_t id) const { return FindById(id) ? id : -1; }

std::int32_t CSysDefList::IdByKeys(std::initializer_list<std::int32_t> types, std::int32_t key1,
                                   std::int32_t key2) const {
    for (const auto& r : records_) {
        // Keys are compared as they are, with no lower limit: zero keys match a record whose keys
        // are zero. The two-key form ignores deviceKey3.
        if (OfTypes(*r, types) && r->deviceKey1 == key1 && r->deviceKey2 == key2) return r->systemId;
    }
    return -1;
}

std::int32_t CSysDefList::IdByKeys(std::initializer_list<std::int32_t> types, std::int32_t key1, std::int32_t key2,
                                   std::int32_t key3) const {
    for (const auto& r : records_) {
        if (OfTypes(*r, types) && r->deviceKey1 == key1 && r->deviceKey2 == key2 && r->deviceKey3 == key3)
            return r->systemId;
    }
    return -1;
}

void CSysDefList::RenumberDeviceKey(std::int32_t from, std::int32_t to) {
    for (auto& r : records_) {
        // The second and third keys stay, so the three-key look-up behind header record types 73,
        // 205 and 258 finds these systems under the new first key.
        if (r->systemType == kSysTypePositionNavigation && r->deviceKey1 == from) r->deviceKey1 = to;
    }
}

std::int32_t CSysDefList::SystemIdOfRecord(const sHdrEntry* record) const {
    if (!record) return -1;
    // The payload's int32 at `offset`; a payload too short for it has no
    // system.
    bool shortPayload = false;
    // A short payload yields 0 here, which could also be a real value, so the shared flag tells
    // the two apart. The helpers below must test it after their last read and before using what
    // they read.
    auto at = [&](std::size_t offset) {
        const std::uint8_t* p = record->PayloadAt(offset, 4);
        if (!p) shortPayload = true;
        return p ? LoadLE<std::int32_t>(p) : 0;
    };
    auto read = [&](std::size_t offset) {
        const std::int32_t v = at(offset);
        return shortPayload ? -1 : v;
    };
    // The two keys lie next to each other: for type 260, with k1 = 4, they are read at offsets 4
    // and 8.
    auto byKeys2 = [&](std::initializer_list<std::int32_t> types, std::size_t k1) {
        const std::int32_t a = at(k1), b = at(k1 + 4);
        return shortPayload ? -1 : IdByKeys(types, a, b);
    };
    // Type 258 passes 8, so its keys come from offsets 8, 12 and 16.
    auto byKeys3 = [&](std::size_t k1) {
        const std::int32_t a = at(k1), b = at(k1 + 4), c = at(k1 + 8);
        return shortPayload ? -1 : IdByKeys({kSysTypePositionNavigation}, a, b, c);
    };
    switch (record->type) {
        // The types that go through `read` alone return the payload's id as found, without
        // checking that the list holds such a system. The argument is the offset of the id within
        // the payload.
        case 65: return read(44);
        case 69: case 77: case 126: case 138: case 140: case 141: case 143: case 147: case 155: case 157:
        case 171: case 173: case 177: case 185: case 187: case 189: case 200: case 207: case 248: case 253:
        case 256:
            return read(0);
        case 70: case 217: case 244: case 245: return read(8);
        case 78: return read(12);
        case 174: case 208: case 209: case 210: case 212: case 220: case 221: case 225: case 231: case 238:
        case 240: case 241: case 243: case 249: case 251: case 254: case 257: case 265: case 266:
            return read(4);
        case 73: case 205: return byKeys3(0);
        case 258: return byKeys3(8);
        case 128: case 195: case 202: return byKeys2({kSysTypeUsbl}, 0);
        case 260: return byKeys2({kSysTypeUsbl}, 4);
        case 226: return byKeys2({kSysTypePitchRollHeave}, 4);
        case 219: return byKeys2({kSysTypeSinglebeam, kSysTypeMagnetometer}, 4);
        case 234: return byKeys2({kSysTypeSinglebeam}, 4);
        case 262: {
            // Unlike the plain reads, this id counts only when a system of the required type
            // carries it; type 273 follows the same pattern.
            const std::int32_t id = read(4);
            return shortPayload ? -1 : ExistingIdOfTypes({kSysTypeAdcp}, id);
        }
        case 273: {
            const std::int32_t id = read(4);
            return shortPayload ? -1 : ExistingIdOfTypes({kSysTypeForwardLookingSonar}, id);
        }
        default: return -1;
    }
}

// ---- change detection and copying ----

int CSysDefList::ChangeMask(const sSysDef& a, const sSysDef& b) {
    // A mask of 0 does not mean equal records: text1, text2, useSlotIds and option1, among others,
    // are not compared.
    int mask = 0;
    if (a.systemType != b.systemType || a.systemId != b.systemId || a.deviceKey1 != b.deviceKey1 ||
        a.deviceKey2 != b.deviceKey2 || a.deviceKey3 != b.deviceKey3)
        mask |= kSysChangeIdentity;
    if (a.driverCode != b.driverCode) mask |= kSysChangeDriver;
    // Setting 5 has its own bit and also counts in the group below, so a change in it alone gives
    // 0x4 + 0x8 = 0xC.
    if (a.setting5 != b.setting5) mask |= kSysChangeSetting5;
    // Setting 4 counts only when both sides have it set: 5 against 6 raises the bit, 5 against -1
    // does not.
    if (a.setting1 != b.setting1 || a.setting2 != b.setting2 || a.setting3 != b.setting3 ||
        a.setting5 != b.setting5 || (a.setting4 != b.setting4 && a.setting4 != -1 && b.setting4 != -1))
        mask |= kSysChangeSettings;
    if (a.option2 != b.option2 || a.option3 != b.option3) mask |= kSysChangeOptions;
    if (a.value2 != b.value2) mask |= kSysChangeValue2;
    if (!(a.value1 == b.value1)) mask |= kSysChangeValue1;  // NaN always differs
    if (FieldText(a.name) != FieldText(b.name)) mask |= kSysChangeName;
    if (a.enabled != b.enabled) mask |= kSysChangeEnabled;
    if (a.flag != b.flag) mask |= kSysChangeFlag;
    return mask;
}

void CSysDefList::CopyByMask(sSysDef& target, const sSysDef& source, int mask) {
    if (mask & kSysChangeIdentity) {
        target.systemId = source.systemId;
        target.deviceKey1 = source.deviceKey1;
        target.deviceKey2 = source.deviceKey2;
        target.deviceKey3 = source.deviceKey3;
        target.systemType = source.systemType;
    }
    if (mask & kSysChangeDriver) target.driverCode = source.driverCode;
    // Lets a caller copy setting 5 without the other four; with the settings bit also set it is
    // simply copied twice.
    if (mask & kSysChangeSetting5) target.setting5 = source.setting5;
    if (mask & kSysChangeFlag) target.flag = source.flag;
    if (mask & kSysChangeSettings) {
        target.setting1 = source.setting1;
        target.setting2 = source.setting2;
        target.setting3 = source.setting3;
        // There is no exception for -1 here: an unset value in the source replaces a set one in
        // the target.
        target.setting4 = source.setting4;
        target.setting5 = source.setting5;
    }
    if (mask & kSysChangeValue2) target.value2 = source.value2;
    if (mask & kSysChangeValue1) target.value1 = source.value1;
    if (mask & kSysChangeName) {
        // The source's name need not be terminated; the copy always is.
        const std::string_view name = FieldText(source.name);
        SetFieldText(target.name, name);
    }
    if (mask & kSysChangeOptions) {
        target.option2 = source.option2;
        target.option3 = source.option3;
    }
    if (mask & kSysChangeEnabled) target.enabled = source.enabled;
}

int CSysDefList::Compare(const CSysDefList& other) const {
    return Orv::Project::DefTransfer::CompareRecords(*this, other, [](const sSysDef& s) { return s.systemId; });
}

// ---- command buffer ----

bool CSysDefList::ReadFromIpc(const ICommandBuffer& buffer, int block) {
    return Orv::Project::DefTransfer::ReadRecordsFromIpc(buffer, block, *this, "System definitions");
}

bool CSysDefList::WriteToIpc(ICommandBuffer& buffer, int block) {
    // The empty callback changes nothing in a record, whereas WriteToFile sets size and version
    // itself.
    return Orv::Project::DefTransfer::WriteRecordsToIpc(buffer, block, *this, [](sSysDef&) {});
}

// ---- project block file ----

bool CSysDefList::WriteToFile(BinaryFile& file) {
    const std::uint64_t start = BlockFile::BeginBlock(file);
    for (auto& r : records_) {
        // These are the list's own records, so the stamp also stays in memory. Version 2 makes
        // UpgradeSysDefCode skip the record when the file is read again.
        r->recordSize = kSysDefRecordSize;
        r->version = kSysDefVersion;
        r->subVersion = 0;
        file.Write(r.get(), sizeof(sSysDef));
    }
    // The length is known only after the last record is written, so the block is closed here with
    // the distance from its start.
    BlockFile::EndBlock(file, start, file.GetPosition() - start, BlockFile::kSystemDefinitions);
    return true;
}

bool CSysDefList::ReadFromFile(BinaryFile& file) {
    bool complete = true;
    std::int32_t block = BlockFile::kSystemDefinitions;
    bool found = BlockFile::FindBlock(file, block);
    // The assignment inside the call leaves `block` at the number found, which selects the record
    // size and the converter below.
    if (!found) found = BlockFile::FindBlock(file, block = kSystemBlockOld512);
    if (!found) found = BlockFile::FindBlock(file, block = kSystemBlockOld148);
    std::uint8_t raw[8];
    if (found && file.Read(raw, 8) == 8) {
        const std::size_t recordSize = block == BlockFile::kSystemDefinitions ? sizeof(sSysDef)
                                       : block == kSystemBlockOld512       ? kSystemRecordSize512
                                                                           : kSystemRecordSize148;
        // The length is taken as unsigned, so a negative stored value puts the end far ahead
        // rather than behind the current position; the loop then stops at the first short read.
        const std::uint64_t end = file.GetPosition() + static_cast<std::uint32_t>(LoadLE<std::int32_t>(raw + 4));
        // A length of 1552 holds two current records. With 1000, one record is appended, the
        // remaining 224 bytes are too few for another, and the result is false.
        while (file.GetPosition() < end) {
            // A record must lie whole inside the block.
            if (end - file.GetPosition() < recordSize) {
                complete = false;
                break;
            }
            sSysDef record{};
            std::size_t got = 0;
            if (block == BlockFile::kSystemDefinitions) {
                got = file.Read(&record, sizeof record);
            } else if (block == kSystemBlockOld512) {
                // Zeroed because the conversion runs before the byte count is checked, and a short
                // read fills only part of the buffer.
                std::uint8_t old[kSystemRecordSize512]{};
                std::uint8_t current[kSystemRecordSize];
                got = file.Read(old, sizeof old);
                ConvertSystemRecord512(old, current);
                std::memcpy(&record, current, sizeof record);
            } else {
                std::uint8_t old[kSystemRecordSize148]{};
                std::uint8_t current[kSystemRecordSize];
                got = file.Read(old, sizeof old);
                ConvertSystemRecord148(old, current);
                std::memcpy(&record, current, sizeof record);
            }
            // Drops a partly read record, already converted or not, before it can reach the list;
            // records appended earlier stay.
            if (got != recordSize) {
                complete = false;
                break;
            }
            // Has to precede AddTail, because it changes this local record and not the one in the
            // list.
            UpgradeSysDefCode(&record);
            AddTail(record);
        }
    }
    // Covers the whole list, so records that were there before the call are renumbered too, even
    // after an incomplete read.
    RenumberSysDefCodes(*this);
    return complete;
}
