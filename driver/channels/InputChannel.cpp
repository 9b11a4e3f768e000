#include "driver/channels/InputChannel.h"

#include "driver/ipc/IpcBuffer.h"
#include "project/definitions/ObsDef.h"

#include <cstring>
#include <tuple>

namespace Orv::Channels {

namespace {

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

int CompareSystemTime(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    const auto key = [](const SYSTEMTIME& t) {
        return std::tie(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
    };
    if (key(a) < key(b)) return -1;
    return key(b) < key(a) ? 1 : 0;
}

void RaiseLatestTime(SYSTEMTIME& latest, const SYSTEMTIME& time) {
    if (time.wYear == 0) return;
    if (CompareSystemTime(latest, time) < 0) latest = time;
}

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
    number_ = index + 1;
    bufferName_ = buffer.GetName();
    return number_;
}

BufferUnlocker::~BufferUnlocker() { buffer_.Unlock(); }

}  // namespace Orv::Channels
