#include "io/EventWake.h"

#include <atomic>
#include <mutex>

namespace Orv::IO::EventWake {
namespace {

std::atomic<std::uint64_t> activity{0};
std::atomic<bool> armed{false};
// Taken only on the way to a wake, once per quiet spell, and to change it.
std::mutex wakeMutex;
WakeFunction wakeFunction = nullptr;
void* wakeContext = nullptr;
std::atomic<void (*)()> collectFunction{nullptr};

}  // namespace

void SetWake(WakeFunction wake, void* context)
{
    std::lock_guard lock(wakeMutex);
    wakeFunction = wake;
    wakeContext = context;
}

void ClearWake(void* context)
{
    std::lock_guard lock(wakeMutex);
    if (wakeContext != context)
        return;
    wakeFunction = nullptr;
    wakeContext = nullptr;
}

void Arm() { armed.store(true); }

void Disarm() { armed.store(false, std::memory_order_relaxed); }

std::uint64_t Activity() { return activity.load(); }

void Notify()
{
    // Both sequentially consistent, as the driver's arm and its read of the
    // activity: either it sees this batch, or this batch sees it armed.
    activity.fetch_add(1);
    if (!armed.load() || !armed.exchange(false))
        return;
    std::lock_guard lock(wakeMutex);
    if (wakeFunction)
        wakeFunction(wakeContext);
}

void Collect()
{
    if (const auto collect = collectFunction.load(std::memory_order_acquire))
        collect();
}

void SetCollect(void (*collect)()) { collectFunction.store(collect, std::memory_order_release); }

}  // namespace Orv::IO::EventWake
