// The object settings stream: the per-object settings kept apart from the
// object records, in versions 0 to 5; versions 1 to 4 embed a legacy tide
// definition that becomes a tide strategy.

#include "project/common/LittleEndian.h"
#include "project/common/ProjectLog.h"
#include "project/definitions/ObjDefList.h"
#include "project/definitions/TideDefinitionConverter.h"

#include <cstring>
#include <string>
#include <vector>

using Orv::Project::BinaryFile;
using Orv::Project::LoadLE;
using Orv::Project::LogWarning;

namespace {

// Settings travel as fixed-size entries keyed by object id, after a version byte and a record
// count. Writing copies byte ranges straight out of each record. Reading takes one whole entry
// into a buffer, decodes it over a copy of the matching record and then stores that copy back. The
// version alone decides the entry size and the decoding, so EntrySize and ReadEntry have to change
// together.
constexpr std::uint8_t kSettingsVersion = 5;

// The record bytes the version-5 entry carries, in record order: the id,
// listA to ref4, vesselValue to the end.
constexpr struct {
    std::size_t offset;
    // Offsets count from the start of sObjDef, so moving a field there changes the stream. The
    // spans add up to 4 + 176 + 152 = 332 bytes; bytes 12 to 51 and 228 to 231 are left out.
    std::size_t size;
} kSettingsSpans[] = {{8, 4}, {52, 176}, {232, 152}};

// Bytes of an entry after its id.
std::size_t EntrySize(int version) {
    switch (version) {
    case 0: return 12;
    // Version 2 adds two 4-byte fields, vesselIndex and order2, to version 1: 1228 + 8 = 1236.
    case 1: return 1228;
    case 2: return 1236;
    case 3:
    case 4: return 1368;
    // The two spans after the id: 176 + 152.
    case 5: return 328;
    default: return 0;
    }
}

// Reads an entry already known to be whole.
class EntryReader {
public:
    explicit EntryReader(const std::uint8_t* p) : p_(p) {}
    void Skip(std::size_t n) { p_ += n; }
    template <typename T>
    T Next() {
        const T v = LoadLE<T>(p_);
        p_ += sizeof(T);
        return v;
    }
    template <typename T, std::size_t N>
    void Into(T (&a)[N]) {
        std::memcpy(a, p_, sizeof a);
        p_ += sizeof a;
    }
    void Into(void* to, std::size_t n) {
        std::memcpy(to, p_, n);
        p_ += n;
    }

private:
    // Borrowed from the caller's buffer and advanced by each read. There is no end check, so the
    // reads for a version must not add up to more than its entry size.
    const std::uint8_t* p_;
};

// The fields of versions 1 to 4 up to ref3.
void ReadLegacyHead(EntryReader& in, sObjDef& r, LegacyTideDefinition& tide) {
    in.Into(r.listA);
    in.Into(r.listB);
    in.Into(r.listC);
    // Copies the leading part of the struct as one block, so the order and size of its members
    // before computedValue are part of the stream layout.
    in.Into(&tide, offsetof(LegacyTideDefinition, computedValue));
    r.ref1 = in.Next<std::int32_t>();
    r.ref2 = in.Next<std::int32_t>();
    r.ref3 = in.Next<std::int32_t>();
}

// value2 to listE, as versions 3 to 5 hold them.
void ReadVesselFields(EntryReader& in, sObjDef& r) {
    r.value2 = in.Next<double>();
    r.vesselIndex = in.Next<std::int32_t>();
    r.order2 = in.Next<std::int32_t>();
    r.vesselState = in.Next<std::int32_t>();
    r.mode = in.Next<std::int32_t>();
    r.mode2 = in.Next<std::int32_t>();
    in.Into(r.listE);
}

// Returns whether the entry holds a legacy tide definition.
bool ReadEntry(EntryReader& in, int version, sObjDef& r, LegacyTideDefinition& tide) {
    switch (version) {
    // Nothing is taken from the 12 bytes of such an entry; the record stays as it was.
    case 0: return false;
    case 1:
    case 2:
        ReadLegacyHead(in, r, tide);
        in.Skip(12);
        r.value2 = in.Next<double>();
        if (version == 2) {
            r.vesselIndex = in.Next<std::int32_t>();
            r.order2 = in.Next<std::int32_t>();
        }
        return true;
    case 3:
    case 4:
        ReadLegacyHead(in, r, tide);
        in.Skip(12);
        ReadVesselFields(in, r);
        in.Skip(8);
        r.pressureOption = in.Next<std::int32_t>();
        r.atmosphericPressure = in.Next<float>();
        // One byte here but four in version 5, which shifts everything after it.
        r.pressureSwitch = in.Next<std::uint8_t>();
        r.waterDensity = in.Next<float>();
        in.Skip(20);
        // Version 3 entries have the same size, but these three values are taken from version 4
        // only.
        if (version == 4) {
            tide.computedValue = in.Next<float>();
            tide.computedInt1 = in.Next<std::int32_t>();
            tide.computedInt2 = in.Next<std::int32_t>();
        }
        return true;
    case 5:
        in.Into(r.listA);
        in.Into(r.listB);
        in.Into(r.listC);
        in.Into(r.heightBlock);
        r.ref1 = in.Next<std::int32_t>();
        r.ref2 = in.Next<std::int32_t>();
        r.ref3 = in.Next<std::int32_t>();
        // Skipped fields keep the values the target record already has, although WriteSettings
        // stores them.
        in.Skip(12);  // ref4, vesselValue
        ReadVesselFields(in, r);
        in.Skip(8);   // kind, kind2
        r.pressureOption = in.Next<std::int32_t>();
        r.atmosphericPressure = in.Next<float>();
        r.pressureSwitch = in.Next<std::int32_t>();
        r.waterDensity = in.Next<float>();
        in.Skip(20);  // extra
        in.Into(r.tail);
        // heightBlock came from the entry itself, so the caller must not replace its first element
        // with a converted tide.
        return false;
    default: return false;
    }
}

}  // namespace

void CObjDefList::WriteSettings(BinaryFile& file) const {
    // Always written, so reading this stream back needs withVersion set. An empty list gives 5
    // bytes, two records 5 + 2 * 332 = 669.
    file.Write(&kSettingsVersion, 1);
    const auto count = static_cast<std::int32_t>(GetCount());
    file.Write(&count, 4);
    for (const sObjDef& r : *this) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&r);
        for (const auto& s : kSettingsSpans) file.Write(bytes + s.offset, s.size);
    }
}

bool CObjDefList::ReadSettings(BinaryFile& file, const CNodeDefList* nodes, const CObsDefList* observations,
                               const CAdjDefList* adjustments, Orv::Tides::CTideSettings* tides, bool withVersion) {
    std::uint8_t version = 0;
    if (withVersion && file.Read(&version, 1) != 1) {
        LogWarning("Object settings: the stream ends before its version");
        return false;
    }
    // A later writer's entries have a size this reader does not know: reading
    // them as id-only entries would misplace everything after them.
    if (version > kSettingsVersion) {
        LogWarning("Object settings: version " + std::to_string(version) + " not known");
        return false;
    }
    std::uint8_t raw[4];
    if (file.Read(raw, 4) != 4) {
        LogWarning("Object settings: the stream ends before its record count");
        return false;
    }
    const std::int32_t count = LoadLE<std::int32_t>(raw);
    if (count < 0) {
        LogWarning("Object settings: record count " + std::to_string(count) + " refused");
        return false;
    }
    const std::size_t entrySize = 4 + EntrySize(version);
    const std::uint64_t position = file.GetPosition();
    // The comparison keeps the unsigned subtraction from wrapping when the position is at or past
    // the end.
    const std::uint64_t remaining = file.GetLength() > position ? file.GetLength() - position : 0;
    const std::uint64_t whole = remaining / entrySize;
    // Limits the loop to entries that fit. With version 5, a count of 10 and 1000 bytes left, 1000
    // / 332 gives 3: three entries are applied, then the result is false.
    const std::int32_t n = static_cast<std::uint64_t>(count) > whole ? static_cast<std::int32_t>(whole) : count;

    TideDefinitionConverter converter(nodes, observations, adjustments, tides);
    std::vector<std::uint8_t> entry(entrySize);
    for (std::int32_t i = 0; i < n; ++i) {
        if (file.Read(entry.data(), entrySize) != entrySize) break;
        EntryReader in(entry.data());
        const std::int32_t id = in.Next<std::int32_t>();
        sObjDef* target = FindById(id);
        sObjDef scratch{};
        // Starting from the current record preserves every field the entry's version lacks.
        // Without a target the entry is still decoded, into a blank record that is dropped.
        if (target) scratch = *target;
        LegacyTideDefinition tide;
        tide.type = -1;
        tide.option1 = -1;
        // Only the first element changes; the rest of heightBlock stays as the target had it.
        if (ReadEntry(in, version, scratch, tide)) scratch.heightBlock[0] = converter.Convert(tide);
        if (target) *target = scratch;
    }
    if (n < count) {
        LogWarning("Object settings: " + std::to_string(count) + " entries claimed, " + std::to_string(n) +
                   " whole entries read");
        return false;
    }
    return true;
}
