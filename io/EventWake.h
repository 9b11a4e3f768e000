#pragma once
// Lets the driver thread sleep through quiet spells instead of polling its
// providers every few milliseconds. Every batch of events an io thread
// queues counts as activity; while the driver thread has armed the wake, the
// first batch after that also calls the wake function, once.
//
//   EventWake::SetWake(&WakeDriver, this);      // once, on the driver thread
//   const auto seen = EventWake::Activity();    // after a pass has drained
//   EventWake::Arm();
//   if (EventWake::Activity() == seen) WaitLong();  // woken by WakeDriver
//   EventWake::Disarm();
//
// Process-wide: a driver process has one driver thread.

#include <cstdint>

namespace Orv::IO::EventWake {

using WakeFunction = void (*)(void* context);

// Null clears it; a wake running on an io thread has returned when this returns.
void SetWake(WakeFunction wake, void* context);
// Clears the wake when it is still the one of this context.
void ClearWake(void* context);
void Arm();
void Disarm();
// How many batches of events the providers have queued so far.
std::uint64_t Activity();
// Called by the providers after each batch they queued.
void Notify();

// The driver thread calls Collect before each pass reads its providers: an
// io thread that holds datagrams back between passes (the UDP loop) then
// queues what has arrived, and Collect returns once it has, or after two
// milliseconds at most. Without such a thread it returns at once.
void Collect();
// Set once, by that io thread's loop.
void SetCollect(void (*collect)());

}  // namespace Orv::IO::EventWake
