#pragma once
// Building blocks of a command-buffer description, and finding blocks in a
// driver's output, as the tests, the demos and the host simulator share them.

#include "tools/host_sim/lib/BlockDescription.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

class CIpcBuffer;
struct sObsDef;
struct sSysDef;

namespace Orv::HostSim {

// The bytes of a fixed record, as they are written.
template <typename T>
std::vector<std::uint8_t> Bytes(const T& value) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    return {p, p + sizeof value};
}

// A zero record of `size` bytes (at least 4) whose first int32 is `id`.
std::vector<std::uint8_t> Zeros(std::size_t size, std::int32_t id);

// What SetRecords does with an empty list.
enum class EmptyRecords {
    Write,  // the block gets no records and a count of 0
    Skip,   // the block stays as it was
};

// Fills block `number` with fixed-size records (numbered from 1), its byte
// size and count those of the records.
void SetRecords(BlockDescription& blocks, int number, std::uint32_t recordSize,
                const std::vector<std::vector<std::uint8_t>>& records,
                EmptyRecords whenEmpty = EmptyRecords::Write);

// Appends a header entry: its 28-byte image (type at 4, size at 8), then the
// payload. `size` is what the image claims, which need not be the payload's.
void AppendHeader(std::vector<std::uint8_t>& out, std::int32_t type, std::int32_t size,
                  std::span<const std::uint8_t> payload);
void AppendHeader(std::vector<std::uint8_t>& out, std::int32_t type, std::span<const std::uint8_t> payload);
inline void AppendHeader(std::vector<std::uint8_t>& out, std::int32_t type, std::int32_t size,
                         std::initializer_list<std::uint8_t> payload) {
    AppendHeader(out, type, size, std::span<const std::uint8_t>(payload.begin(), payload.size()));
}
inline void AppendHeader(std::vector<std::uint8_t>& out, std::int32_t type,
                         std::initializer_list<std::uint8_t> payload) {
    AppendHeader(out, type, std::span<const std::uint8_t>(payload.begin(), payload.size()));
}

// An observation definition with its id, system, type, first slot id and
// system tag; everything else zero.
sObsDef ObsDefinition(std::int32_t id, std::int32_t systemId, std::int32_t type, const std::string& slot,
                      const std::string& tag = {});

// The observation block holding these definitions, in their order.
void SetObservations(BlockDescription& blocks, const std::vector<sObsDef>& definitions);
// The node block holding one node.
void SetSingleNode(BlockDescription& blocks, std::int32_t id, std::int32_t number, const std::string& name);
// An enabled system record that names its slots by id.
sSysDef SystemDefinition(std::int32_t id, const std::string& name);
// The system block holding these systems, in their order.
void SetSystems(BlockDescription& blocks, const std::vector<sSysDef>& systems);

// Blocks of an output buffer whose lock is held.
int CountBlocks(const CIpcBuffer& output, std::int32_t type);
// Index (from 0) of the first block of the type, -1 when none.
int BlockIndex(const CIpcBuffer& output, std::int32_t type);
// Number (from 1) of the first block of the type, 0 when none.
inline int BlockNumber(const CIpcBuffer& output, std::int32_t type) { return BlockIndex(output, type) + 1; }

}  // namespace Orv::HostSim
