#pragma once
// What the input channels share. An input channel turns what a decoder offers
// (driver/channels/DecoderInterfaces.h) into observation records in the
// driver's output buffer, the shared-memory buffer the host reads.
//
// How a channel plugs in. A channel class (CDrvInputNavObs, CDrvInputPosObs,
// CDrvInputMultibeamX ...) is a base of the driver class and offers its
// handler three operations:
//
//   1. Registration, OnCmdInit(definitions, CIpcBuffer* output, ...): picks
//      the observation definitions of its types, builds its pending records
//      (keyed by DefinitionKey, or as the channel says) and gets its blocks
//      through one ChannelBlock per block, under the output buffer's lock.
//      Returns true when the channel owns at least one block; the handler
//      keeps that result and the driver's update step publishes only
//      channels that answered true. Handlers register on every
//      CMD_SETTINGS: ChannelBlock adds a block the first time and hands the
//      same block back on every later registration (on the same buffer), so
//      the buffer does not grow and the host never finds a stale copy.
//   2. Update(decoder, ...): copies the decoder's current values into the
//      pending records; true (or the names filled) when one changed.
//   3. Publication, UpdateIpcBlock(output, blockTime, ...): the caller holds
//      the output buffer's exclusive lock; check it with IsHeldExclusively
//      and write nothing without it. Write the records, set the block's
//      record count, stamp the block with the block time (the pass system
//      time) and, for the fixed-record channels, raise the caller's latest
//      time with RaiseLatestTime.
//
// Everything a channel reads from a definition record came from the host:
// take texts through the bounded helpers below.

#include "platform/SystemTime.h"

#include <cstdint>
#include <string>

class CIpcBuffer;
struct sObsDef;

namespace Orv::Channels {

// Slot id 1 and slot id 2 of a definition, each up to its NUL within its
// 11 bytes.
std::string SlotId1(const sObsDef& definition);
std::string SlotId2(const sObsDef& definition);
// The channel key: slot id 1 followed by slot id 2.
std::string DefinitionKey(const sObsDef& definition);
// The system name that follows the slot ids (the NUL-terminated text at
// byte 190), bounded by its field.
std::string DefinitionSystemName(const sObsDef& definition);

// True while this process holds the buffer's exclusive lock.
bool IsHeldExclusively(const CIpcBuffer& buffer);

namespace Detail {
// Year, month and day, then hour, minute, second and millisecond, each
// field in 16 bits: two keys that order as the fields do one after the
// other. The day of the week takes no part.
inline std::uint64_t DateKey(const SYSTEMTIME& t) {
    return static_cast<std::uint64_t>(t.wYear) << 32 | static_cast<std::uint64_t>(t.wMonth) << 16 | t.wDay;
}
inline std::uint64_t TimeOfDayKey(const SYSTEMTIME& t) {
    return static_cast<std::uint64_t>(t.wHour) << 48 | static_cast<std::uint64_t>(t.wMinute) << 32 |
           static_cast<std::uint64_t>(t.wSecond) << 16 | t.wMilliseconds;
}
}  // namespace Detail

// -1, 0 or 1 as a is earlier than, equal to or later than b (field by field,
// from the year to the millisecond; the day of the week is not compared).
// Inline: every record a channel publishes raises a latest time.
inline int CompareSystemTime(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    const std::uint64_t da = Detail::DateKey(a), db = Detail::DateKey(b);
    if (da != db) return da < db ? -1 : 1;
    const std::uint64_t ta = Detail::TimeOfDayKey(a), tb = Detail::TimeOfDayKey(b);
    if (ta != tb) return ta < tb ? -1 : 1;
    return 0;
}

// `latest` becomes `time` when that is later; an invalid time (year 0)
// raises nothing.
inline void RaiseLatestTime(SYSTEMTIME& latest, const SYSTEMTIME& time) {
    if (time.wYear != 0 && CompareSystemTime(latest, time) < 0) latest = time;
}

// Releases the output buffer's lock taken by a registration, also when
// adding a block throws.
class BufferUnlocker {
public:
    explicit BufferUnlocker(CIpcBuffer& buffer) : buffer_(buffer) {}
    ~BufferUnlocker();
    BufferUnlocker(const BufferUnlocker&) = delete;
    BufferUnlocker& operator=(const BufferUnlocker&) = delete;

private:
    CIpcBuffer& buffer_;
};

// One block of a channel in the output buffer, added once and reused.
class ChannelBlock {
public:
    // The block's number (from 1); 0 while there is none.
    int Number() const { return number_; }
    int Index() const { return number_ - 1; }
    explicit operator bool() const { return number_ > 0; }

    // Under the buffer's exclusive lock: the channel's block of this type.
    // The first call adds it (a ring block when `ring`); a later call on the
    // same buffer finds the same block and reuses it, resizing it when the
    // sizes changed. A block that is no longer there (another buffer, a
    // different block at that number) is added anew. Returns the number; the
    // buffer's exceptions (a failed resize) pass through.
    int Ensure(CIpcBuffer& buffer, std::int32_t type, std::uint64_t byteSize, std::uint64_t recordSize,
               bool ring);
    // Forgets the block (it stays in the buffer).
    void Forget() {
        number_ = 0;
        bufferName_.clear();
    }

private:
    int number_ = 0;
    std::string bufferName_;
};

}  // namespace Orv::Channels
