/*
 * Turns the fixed-width text fields of a definition into bounded strings and keys, and keeps one
 * block per ChannelBlock alive across registrations. Ensure remembers its block by number and
 * buffer name, so that a later call finds it again instead of adding another.
 */
#include "driver/channels/InputChannel.h"

#include "driver/ipc/IpcBuffer.h"
#include "project/definitions/ObsDef.h"

#include <cstring>

namespace Orv::Channels {

namespace {

// N comes from the array type, so a field filled to its last byte without a NUL yields exactly N
// characters.
template <std::size_t N>
std::string BoundedText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

}  // namespace

std::string SlotId1(const sObsDef& definition) { return BoundedText(definition.slotId1); }
std::string SlotId2(const sObsDef& definition) { return BoundedText(definition.slotId2); }
std::string DefinitionKey(const sObsDef& definition) { return SlotId1(definition) + SlotId2(definition); }
std::string DefinitionSystemName(const sObsDef& definition) { return BoundedText(definition.tag); }

bool IsHeldExclusively(const CIpcBuffer& buffer) { return buffer.IsWriter() && buffer.IsLocked(); }

int ChannelBlock::Ensure(CIpcBuffer& buffer, std::int32_t type, std::uint64_t byteSize, std::uint64_t recordSize,
                         bool ring) {
    Orv::MultiIPCBuffer& blocks = buffer.Buffer();
    if (number_ > 0 && bufferName_ == buffer.GetName()) {
        const int index = number_ - 1;
        if (index < blocks.GetBlockCount() && blocks.GetBlockType(index) == type && blocks.IsRingBlock(index) == ring) {
            if (blocks.GetBlockSize(index) != byteSize) blocks.ResizeBlock(index, byteSize, false);
            if (blocks.GetRecordSize(index) != recordSize)
                blocks.SetRecordSize(index, static_cast<std::uint32_t>(recordSize));
            return number_;
        }
    }
    const int index = ring ? blocks.AddRingBlock(type, byteSize, recordSize) : blocks.AddBlock(type, byteSize, recordSize);
    // Set only once the add has returned, so an exception leaves the former number and name in
    // place. Index 0 becomes number 1, which keeps 0 free for "no block".
    number_ = index + 1;
    bufferName_ = buffer.GetName();
    return number_;
}

BufferUnlocker::~BufferUnlocker() { buffer_.Unlock(); }

}  // namespace Orv::Channels
