/*
 * Turns definitions into raw record bytes, stores them as blocks of a BlockDescription, and looks
 * up blocks in an output buffer. The Set functions copy each struct with Bytes and end in
 * SetRecords, which replaces the block's sizes, records and count but leaves its type as it was.
 * The lookups read the buffer directly and take no lock themselves.
 */
#include "tools/host_sim/lib/BlockBuilders.h"

#include "driver/ipc/IpcBuffer.h"
#include "project/common/FixedText.h"
#include "driver/core/DriverRecords.h"
#include "project/definitions/NodeDef.h"
#include "project/definitions/ObsDef.h"
#include "project/definitions/SysDef.h"
#include "project/header/HdrList.h"

#include <cstring>

namespace Orv::HostSim {

// The vector starts with at least 4 bytes so that the id fits, and is cut afterwards: a size of 2
// leaves the id's first two bytes.
std::vector<std::uint8_t> Zeros(std::size_t size, std::int32_t id) {
    std::vector<std::uint8_t> bytes(size < sizeof id ? sizeof id : size, 0);
    std::memcpy(bytes.data(), &id, sizeof id);
    bytes.resize(size);
    return bytes;
}

void SetRecords(BlockDescription& blocks, int number, std::uint32_t recordSize,
                const std::vector<std::vector<std::uint8_t>>& records, EmptyRecords whenEmpty) {
    if (records.empty() && whenEmpty == EmptyRecords::Skip) return;
    BlockSpec& b = blocks.Block(number);
    b.byteSize = recordSize * static_cast<std::uint32_t>(records.size());
    b.recordSize = recordSize;
    // Records of an earlier call go first; otherwise a shorter list would leave old ones behind
    // its end.
    b.records.clear();
    for (std::size_t i = 0; i < records.size(); ++i) b.records[static_cast<int>(i) + 1] = records[i];
    // Set explicitly, so that WriteTo writes this count, even 0, instead of deriving one from the
    // records.
    b.recordCount = static_cast<std::int32_t>(records.size());
}

void SetObservations(BlockDescription& blocks, const std::vector<sObsDef>& definitions) {
    std::vector<std::vector<std::uint8_t>> records;
    records.reserve(definitions.size());
    for (const sObsDef& d : definitions) records.push_back(Bytes(d));
    SetRecords(blocks, Orv::Driver::kBlockObservations, sizeof(sObsDef), records);
}

void SetSingleNode(BlockDescription& blocks, std::int32_t id, std::int32_t number, const std::string& name) {
    // Starts zeroed because Bytes copies the whole struct, and the fields not set here go out as
    // 0.
    sNodeDef node{};
    node.id = id;
    node.number = number;
    Orv::Project::SetFieldText(node.name, name);
    SetRecords(blocks, Orv::Driver::kBlockNodes, sizeof node, {Bytes(node)});
}

sSysDef SystemDefinition(std::int32_t id, const std::string& name) {
    sSysDef system{};
    system.recordSize = sizeof system;
    system.version = 2;
    system.systemId = id;
    system.useSlotIds = 1;
    system.enabled = 1;
    Orv::Project::SetFieldText(system.name, name);
    return system;
}

void SetSystems(BlockDescription& blocks, const std::vector<sSysDef>& systems) {
    std::vector<std::vector<std::uint8_t>> records;
    records.reserve(systems.size());
    for (const sSysDef& s : systems) records.push_back(Bytes(s));
    SetRecords(blocks, Orv::Driver::kBlockSystems, sizeof(sSysDef), records);
}

void AppendHeader(std::vector<std::uint8_t>& out, std::int32_t type, std::int32_t size,
                  std::span<const std::uint8_t> payload) {
    std::uint8_t image[kHdrEntryImageSize] = {};
    // Only type and size are filled in; the other bytes of the image stay 0.
    std::memcpy(image + 4, &type, 4);
    std::memcpy(image + 8, &size, 4);
    out.insert(out.end(), image, image + sizeof image);
    out.insert(out.end(), payload.begin(), payload.end());
}

void AppendHeader(std::vector<std::uint8_t>& out, std::int32_t type, std::span<const std::uint8_t> payload) {
    AppendHeader(out, type, static_cast<std::int32_t>(payload.size()), payload);
}

sObsDef ObsDefinition(std::int32_t id, std::int32_t systemId, std::int32_t type, const std::string& slot,
                      const std::string& tag) {
    sObsDef d{};
    d.id = id;
    d.systemId = systemId;
    d.type = type;
    Orv::Project::SetFieldText(d.slotId1, slot);
    Orv::Project::SetFieldText(d.tag, tag);
    return d;
}

int CountBlocks(const CIpcBuffer& output, std::int32_t type) {
    int n = 0;
    for (int i = 0; i < output.Buffer().GetBlockCount(); ++i) n += output.Buffer().GetBlockType(i) == type;
    return n;
}

int BlockIndex(const CIpcBuffer& output, std::int32_t type) {
    // A result at or past the block count is taken as not found, which BlockNumber turns into 0.
    const int index = output.Buffer().FindBlock(type);
    return index < output.Buffer().GetBlockCount() ? index : -1;
}

}  // namespace Orv::HostSim
