/*
 * Sorts raw device packets into one queue per system and observation type, then appends them to
 * ring blocks in the IPC buffer. OnCmdInit must come first, because packets find a place only
 * among the entries it creates. Update then copies or holds each packet and returns the keys it
 * filled, and UpdateIpcBlock drains the queues of those keys while the caller holds the buffer
 * exclusively. Queues and spare byte buffers are shared by these calls without a lock of their
 * own, so the calls must not overlap. The id tables at the top serve name and category lookups,
 * and the error log uses the names.
 */
#include "driver/channels/RawDataChannel.h"

#include "driver/ipc/IpcBuffer.h"
#include "driver/ipc/IpcBufferErrors.h"
#include "foundation/logging/KLog.h"
#include "project/definitions/ObsDefList.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <unordered_map>

using namespace Orv::Channels;

namespace {

constexpr std::int32_t kObsTypeRawData = 63;
// Not a raw type for IsRawType, so a sidescan definition gets no entry or ring. It only marks the
// raw-data entry of the same system as accepting sidescan packets.
constexpr std::int32_t kObsTypeSidescan = 74;
constexpr std::int32_t kObsTypeWaterColumn = 96;
constexpr std::int32_t kObsTypeSnippets = 98;
constexpr std::int32_t kObsTypeSbpData = 112;
constexpr std::int32_t kObsTypeFlsData = 114;

bool IsRawType(std::int32_t type) {
    return type == kObsTypeRawData || type == kObsTypeWaterColumn || type == kObsTypeSnippets ||
           type == kObsTypeSbpData || type == kObsTypeFlsData;
}

std::string Lookup(const std::unordered_map<int, const char*>& table, int id) {
    const auto it = table.find(id);
    return it == table.end() ? "??" : it->second;
}

const std::unordered_map<int, const char*>& Manufacturers() {
    static const std::unordered_map<int, const char*> table = {
        {0, "Unknown"},   {1, "Reson"},         {2, "Kongsberg"},    {3, "L-3 Communications"},
        {4, "Odom"},      {5, "R2Sonic"},       {6, "ENL"},          {9, "Teledyne Marine"},
        {11, "EdgeTech"}, {16, "Tritech"},      {21, "Innomar"},     {22, "Norbit"},
        {23, "Teledyne RDI"}, {24, "Innovatum"}, {25, "Nortek"},     {26, "Hydro-Tech"},
        {27, "SMD"}};
    return table;
}

const std::unordered_map<int, const char*>& Models() {
    static const std::unordered_map<int, const char*> table = {
        {0, "Unknown"}, {20, "T20"}, {22, "IDH T20-R"}, {30, "F30"}, {50, "T50"}, {52, "IDH T50-R"},
        {122, "EM122"}, {124, "EM124"}, {127, "Workhorse"}, {302, "EM302"}, {304, "EM304"},
        {400, "Hydro-Tech MS400P"}, {401, "Hydro-Tech MS8200"}, {402, "Hydro-Tech MS400U"}, {440, "EA440"},
        {710, "EM710"}, {712, "EM712"}, {900, "BlueView Imaging"}, {1000, "Reson Generic"},
        {1001, "9000 Series"}, {1002, "8000 Series"}, {1003, "7000 Series"}, {1500, "SMARTRAK"},
        {1600, "DVL500"}, {2000, "Kongsberg Generic"}, {2040, "EM2040"}, {2045, "EM2040C"}, {2800, "ARTEMIS"},
        {3000, "EM3000"}, {3020, "EM3002"}, {4000, "Odom Generic"}, {4001, "EchoScan"},
        {4002, "Teledyne Odom MB1"}, {5000, "R2Sonic"}, {7101, "7101"}, {7111, "7111"}, {7125, "7125"},
        {7128, "7128"}, {7150, "7150"}, {8125, "8125H"}, {9001, "WASSP"}, {10000, "SES 2000"},
        {13002, "NORBIT WBMS FLS 400kHz"}, {13003, "NORBIT WBMS Bathy 400kHz"}, {13004, "NORBIT iWBMS"},
        {13005, "NORBIT Bathy 400kHz Compact"}, {13007, "NORBIT WBMS Bathy 200kHz"},
        {13008, "NORBIT Bathy 400kHz"}, {13009, "NORBIT FLS DeepSea 400k"}, {13010, "NORBIT Bathy DeepSea 400k"},
        {13011, "NORBIT Bathy DeepSea 200k"}, {13012, "NORBIT iLIDAR"}, {13016, "NORBIT Bathy STX 400kHz"},
        {13017, "NORBIT Bathy STX 200kHz"}, {13018, "NORBIT iWBMSe"}, {30000, "L3 Generic"},
        {204077, "EM2040M"}, {204080, "EM2040P"}, {7201200, "Gemini Imaging"}};
    return table;
}

// One row serves both RawFormatName and RawFormatCategory, so a new format needs its name and its
// category together. The category numbers are those listed at RawFormatCategory in the header.
struct FormatInfo {
    const char* name;
    int category;
};

const std::unordered_map<int, FormatInfo>& Formats() {
    static const std::unordered_map<int, FormatInfo> table = {
        {0, {"Unknown", 0}}, {2036, {"Gemini SDK v2.0.36", 12}}, {10000, {"8xxx Snippets", 2}},
        {10001, {"7xxx Snippets Old", 2}}, {10002, {"7xxx Bathymetry", 1}}, {10003, {"Echoscan Rho-Theta", 1}},
        {10004, {"7xxx Snippets", 2}}, {10005, {"7xxx Ping Header", 5}}, {10006, {"7004 Old Beam Geometry", 1}},
        {10007, {"7006 Old Bathymetry", 1}}, {10008, {"7008 Old Snippets", 2}}, {10009, {"7018 WCD", 3}},
        {10010, {"7027 Bathymetry", 1}}, {10011, {"7028 Snippets", 2}}, {10012, {"7041 Reduced WCD", 3}},
        {10013, {"7042 Compressed WCD", 3}}, {10014, {"7048 Calibrated WCD", 3}},
        {10015, {"7058 Calibrated Snippets", 2}}, {10100, {"9000-01", 1}}, {10101, {"9000-02", 1}},
        {10102, {"9000-04", 1}}, {10103, {"8000-11", 1}}, {10104, {"8000-12", 1}}, {10105, {"8000-13", 1}},
        {10106, {"8000-14", 1}}, {10107, {"8000-17", 1}}, {10108, {"8000-18", 1}}, {10109, {"8000 Sidescan", 4}},
        {10200, {"SM2000 MPB", 1}}, {10201, {"SM2000 MAB", 1}}, {10202, {"EM Attitude", 6}},
        {10203, {"EM Clock", 5}}, {10204, {"EM Depth", 1}}, {10205, {"EM Rho-Theta old (F)", 1}},
        {10206, {"EM Position (P)", 7}}, {10207, {"EM Rho-Theta (f)", 1}}, {10208, {"EM Seabed Image (S)", 2}},
        {10209, {"EM Rho-Theta (N)", 1}}, {10210, {"EM Seabed Image (Y)", 2}}, {10211, {"EM Water Column (k)", 3}},
        {10212, {"EM Runtime (R)", 5}}, {10213, {"EA440 Sub Bottom Profile", 8}}, {10214, {"KMALL MRZ", 11}},
        {10215, {"KMALL MWC", 3}}, {10300, {"R2Sonic BTH0 Bathymetry", 1}}, {10301, {"R2Sonic SNI0 Snippets", 2}},
        {10302, {"R2Sonic TPX0 Truepix", 4}}, {10303, {"R2Sonic WCD0 Water Column", 3}},
        {10400, {"MB1 TDY Bathymetry", 1}}, {10401, {"MB1 TDY Snippets", 2}}, {10402, {"MB1 TDY Sidescan", 4}},
        {10500, {"ENL WASSP Bathymetry", 1}}, {10501, {"ENL WASSP Water Column", 3}},
        {10600, {"Edgetech Sub Bottom Profiling", 8}}, {10700, {"Innomar SES 2000 Sub Bottom Profiling", 8}},
        {10800, {"Teledyne RDI ADCP PD0", 9}}, {10900, {"Innovatum SMARTRAK Data Output", 10}},
        {11000, {"Nortek DVL500 DF3 Data", 9}}, {11100, {"Hydro-Tech V1.0.5", 1}},
        {46000, {"BlueView SDK v4.6", 12}}, {20210300, {"Solution Message v2021.03.00", 10}}};
    return table;
}

}  // namespace

std::string RawManufacturerName(int id) { return Lookup(Manufacturers(), id); }
std::string RawModelName(int id) { return Lookup(Models(), id); }

std::string RawFormatName(int id) {
    const auto it = Formats().find(id);
    return it == Formats().end() ? "??" : it->second.name;
}

int RawFormatCategory(int format) {
    if (format == 10016) return 4;
    const auto it = Formats().find(format);
    return it == Formats().end() ? 0 : it->second.category;
}

// Gives 0 to 27 without a gap, including ids such as 7 that have no name in the manufacturer
// table.
std::vector<int> RawManufacturerIds() {
    std::vector<int> ids(28);
    for (int i = 0; i < 28; ++i) ids[static_cast<std::size_t>(i)] = i;
    return ids;
}

// The ids are listed in a chosen order, not sorted; for 1, 2 and 4 the generic model leads. A
// manufacturer without a case, such as 9 or 11, gives an empty list even though it has a name.
std::vector<int> RawModelIds(int manufacturer) {
    switch (manufacturer) {
    case 0: return {0};
    case 1: return {1000, 30, 7101, 7111, 7125, 7128, 7150, 8125, 20, 22, 50, 52};
    case 2: return {2000, 122, 124, 302, 304, 710, 712, 3000, 3020, 2040, 2045, 204077, 204080};
    case 3: return {30000};
    case 4: return {4000, 4001, 4002};
    case 5: return {5000};
    case 6: return {9001};
    case 16: return {7201200};
    case 21: return {10000};
    case 22: return {13002, 13003, 13004, 13005, 13007, 13008, 13009, 13010, 13011, 13012, 13016, 13017, 13018};
    case 23: return {127};
    case 24: return {1500};
    case 25: return {1600};
    case 26: return {400, 401, 402};
    case 27: return {2800};
    default: return {};
    }
}

// Does not follow the category: 10009 and 10501 are category 3 in the format table, yet give 0
// here.
int RawWaterColumnKind(int format) {
    if (format == 10211 || format == 10215) return 2;
    return format == 10303 ? 1 : 0;
}

// The first value is 1 for every format listed here, so an all-zero result means the format is not
// among them.
std::array<int, 4> RawBackscatterProperties(int format) {
    switch (format) {
    case 10000: case 10301: case 10401: return {1, 0, 1, 1};
    case 10001: case 10004: case 10008: case 10011: case 10015: return {1, 0, 1, 0};
    case 10208: case 10210: return {1, 1, 0, 0};
    case 10214: case 11100: return {1, 0, 0, 0};
    default: return {0, 0, 0, 0};
    }
}

// --- the channel

const CDrvInputRaw::Entry* CDrvInputRaw::FindEntry(const Key& key) const {
    // The pointer stays valid while the channel lives, since map nodes do not move and entries are
    // never erased. The contents behind it change with the next OnCmdInit, Update or
    // UpdateIpcBlock.
    const auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

// Without a buffer, or when it can't be locked, nothing is registered and existing entries stay as
// they were. A repeated call adds to or refreshes entries and removes none, so the result also
// counts blocks from earlier calls.
bool CDrvInputRaw::OnCmdInit(const CObsDefList& definitions, CIpcBuffer* output, std::uint32_t recordSize,
                             bool skipRawData) {
    if (!output || !output->Lock()) return false;
    for (const sObsDef& d : definitions) {
        if (!IsRawType(d.type) || (skipRawData && d.type == kObsTypeRawData)) continue;
        Entry& entry = entries_[Key(d.systemId, d.type)];
        const bool waterColumn = d.type == kObsTypeWaterColumn;
        const std::int32_t blockType = waterColumn ? kBlockTypeWaterColumn : kBlockTypeRaw;
        // Kept in 64 bits so that the product with the record size can't wrap at 32 bits. With
        // records of 65536 bytes, a raw ring asks for 25 x 65536 = 1638400 bytes and a
        // water-column ring for 655360.
        const std::uint64_t capacity = waterColumn ? kWaterColumnRingCapacity : kRawRingCapacity;
        // An exception is caught for each definition, so one failing block neither stops the
        // remaining definitions nor skips the unlock below. The entry remains; if it has no block,
        // its packets are queued but Publish turns them down.
        try {
            // A later definition of the same pair takes over the same ring.
            entry.block.Ensure(*output, blockType, capacity * recordSize, recordSize, true);
        } catch (const std::exception& e) {
            KLog::Log(KLog::Error, "Raw-data block for observation %d could not be added: %s", d.id, e.what());
        }
        // With several definitions for one pair the last one wins, and its id is what Update
        // writes into the packet headers.
        entry.definition = d;
        entry.slotName = SlotId1(d);
        // Cleared first so that a repeated registration does not keep the flag of an earlier
        // definition list. The search below covers the whole list, so the sidescan definition may
        // stand before or after the raw one.
        entry.hasSidescan = false;
        if (d.type == kObsTypeRawData)
            for (const sObsDef& other : definitions)
                if (other.systemId == d.systemId && other.type == kObsTypeSidescan) entry.hasSidescan = true;
    }
    output->Unlock();
    // Registered only when some entry has a block to publish into.
    for (const auto& [key, entry] : entries_)
        if (entry.block) return true;
    return false;
}

// Entries are tried in key order, by system id and then type, and the first fit wins. An entry
// with an empty slot name accepts any name, so it takes the packet even if a later entry carries
// exactly that name.
CDrvInputRaw::Entry* CDrvInputRaw::FindTarget(const std::string& name, int category) {
    for (auto& [key, entry] : entries_) {
        const std::int32_t type = key.second;
        const bool nameFits = entry.slotName.empty() || entry.slotName == name;
        // A break only leaves the switch, and the search goes on with the next entry. For category
        // 3 with entries (1, 63) and (1, 96), the first does not fit and the second is returned.
        switch (category) {
        case 1:
        case 10:
            if (type == kObsTypeRawData && nameFits) return &entry;
            break;
        case 2:
            if (type == kObsTypeSnippets && nameFits) return &entry;
            break;
        case 3:
            if (type == kObsTypeWaterColumn && nameFits) return &entry;
            break;
        case 8:
            if (type == kObsTypeSbpData && nameFits) return &entry;
            break;
        // Sidescan packets travel in the raw-data ring of the first system that also defines
        // sidescan. The slot name is not compared here, nor for categories 9 and 12.
        case 4:
            if (type == kObsTypeRawData && entry.hasSidescan) return &entry;
            break;
        case 9:
            if (type == kObsTypeRawData) return &entry;
            break;
        case 12:
            if (type == kObsTypeFlsData) return &entry;
            break;
        // The category is the same for every entry, so the search can end at once. This covers 0,
        // 5, 6, 7 and 11, whose packets Update then skips.
        default:
            return nullptr;
        }
    }
    return nullptr;
}

// Works on the queues alone and does not touch the IPC buffer, so it needs no buffer lock. Packets
// that are invalid or have no fitting entry are skipped without a log line.
std::set<CDrvInputRaw::Key> CDrvInputRaw::Update(IRawDataDecoder& decoder) {
    std::set<Key> filled;
    const int count = decoder.GetCount();
    for (int index = 0; index < count; ++index) {
        if (!decoder.IsValid(index)) continue;
        Entry* entry = FindTarget(decoder.GetName(index), decoder.GetCategory(index));
        if (!entry) continue;
        Packet packet;
        // A recycled buffer keeps its capacity, so the assign below need not allocate when the new
        // packet fits into it.
        if (!spareBytes_.empty()) {
            packet.bytes = std::move(spareBytes_.back());
            spareBytes_.pop_back();
        }
        // The header starts zeroed, so the ping number and both values stay 0 when the decoder has
        // none; the flags tell that apart from a real 0.
        RawRecordHeader& h = packet.header;
        h.obsId = entry->definition.id;
        h.manufacturerId = decoder.GetManufacturerId(index);
        h.deviceId = decoder.GetDeviceId(index);
        h.packetType = decoder.GetPacketType(index);
        // Bits are added to this base. A big-endian packet with a ping number and nothing else
        // gives 0x07 | 0x80 | 0x08 = 0x8F.
        h.flags = kRawFlagsAlways;
        if (decoder.IsBigEndian()) h.flags |= kRawFlagBigEndian;
        if (decoder.IsPartial(index)) h.flags |= kRawFlagPartial;
        if (decoder.HasPingNumber()) {
            h.pingNumber = decoder.GetPingNumber(index);
            h.flags |= kRawFlagPingNumber;
        }
        if (decoder.HasValue1()) {
            h.value1 = decoder.GetValue1(index);
            h.flags |= kRawFlagValue1;
        }
        if (decoder.HasValue2()) {
            h.value2 = decoder.GetValue2(index);
            h.flags |= kRawFlagValue2;
        }
        h.time = decoder.GetTime(index);
        const int size = decoder.GetDataSize(index);
        const std::uint8_t* data = decoder.GetData(index);
        // A recycled buffer still holds the bytes of an earlier packet. They must go, as the
        // assign below does not run when there is no data or the decoder names an owner.
        packet.bytes.clear();
        h.dataSize = 0;
        // Without data the packet is still queued and becomes a record of the header alone, with
        // data size 0.
        if (size > 0 && data) {
            // Holding the owner keeps the data alive until the packet leaves the queue. Without an
            // owner the decoder's pointer is not kept, so the bytes are copied now.
            packet.owner = decoder.GetDataOwner(index);
            if (packet.owner) packet.ownerData = data;
            else packet.bytes.assign(data, data + size);
            h.dataSize = size;
        }

        // More than the ring holds would overwrite each other there anyway.
        const std::size_t capacity =
            entry->definition.type == kObsTypeWaterColumn ? kWaterColumnRingCapacity : kRawRingCapacity;
        // The oldest packet gives way: if 26 raw packets arrive before a publication, the first is
        // lost and 25 remain.
        if (entry->pending.size() >= capacity) entry->pending.pop_front();
        entry->pending.push_back(std::move(packet));
        // Several packets for one entry yield a single key, which is enough because UpdateIpcBlock
        // empties the whole queue of a key.
        filled.insert(Key(entry->definition.systemId, entry->definition.type));
    }
    return filled;
}

// Without the exclusive lock it returns before touching a queue, so the packets wait for a later
// call. Queues whose keys are not passed also keep their packets, and unknown keys are ignored.
bool CDrvInputRaw::UpdateIpcBlock(CIpcBuffer& output, const SYSTEMTIME& blockTime, const std::set<Key>& keys) {
    if (!IsHeldExclusively(output)) return false;
    bool published = false;
    for (const Key& key : keys) {
        const auto it = entries_.find(key);
        if (it == entries_.end()) continue;
        Entry& entry = it->second;
        // Each packet leaves the queue whether or not it could be published. A failed one is not
        // tried again, so it can't block those behind it.
        while (!entry.pending.empty()) {
            if (Publish(output, entry, entry.pending.front(), blockTime)) published = true;
            std::vector<std::uint8_t>& bytes = entry.pending.front().bytes;
            // The buffer has to be moved out before pop_front destroys the packet. The two limits
            // cap the idle memory at 4 buffers of 4 MiB, 16 MiB in all; larger or surplus buffers
            // are freed with their packet.
            if (spareBytes_.size() < kSpareBuffers && bytes.capacity() <= kSpareBufferBytes)
                spareBytes_.push_back(std::move(bytes));
            entry.pending.pop_front();
        }
    }
    return published;
}

// Exceptions end here as a log line and false, so one bad packet does not stop the caller's loop
// over the rest.
bool CDrvInputRaw::Publish(CIpcBuffer& output, Entry& entry, const Packet& packet, const SYSTEMTIME& blockTime) {
    if (!entry.block) return false;
    const RawRecordHeader& h = packet.header;
    try {
        // Header and packet bytes are passed as two pieces, which spares joining them in a
        // temporary buffer first. A packet of 1000 bytes brings 104 + 1000 = 1104 bytes to the
        // ring.
        output.Buffer().AddRingRecord(entry.block.Index(), &h, sizeof h, packet.Data(),
                                      static_cast<std::size_t>(h.dataSize));
        // Reached only once the record has been added; if adding throws, the block keeps its
        // previous time.
        output.SetBlockTime(entry.block.Number(), blockTime);
    } catch (const Orv::IpcBuffer::AddError& e) {
        KLog::LogAlways(KLog::Error,
                        "Failed to put raw data on IPC buffer. ObsID: %d, Manufacturer ID: %s, Device ID %s, "
                        "Packet Type %s. Error message %s",
                        h.obsId, RawManufacturerName(h.manufacturerId).c_str(), RawModelName(h.deviceId).c_str(),
                        RawFormatName(h.packetType).c_str(), e.what());
        return false;
    } catch (const std::exception& e) {
        KLog::Log(KLog::Error, "Raw-data block %d could not be written: %s", entry.block.Number(), e.what());
        return false;
    }
    return true;
}
