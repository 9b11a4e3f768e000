#include "platform/NamedEvent.h"

#include "platform/detail/Futex.h"
#include "platform/detail/SharedObject.h"

#include <fcntl.h>
#include <poll.h>

#include <atomic>
#include <cerrno>
#include <new>

namespace Orv::Platform {

// word: bit 0 is the signalled state, the bits above count the sets, so that a
// waiter can tell that a set happened while it slept even if a reset followed.
// waiters: the waits on the event in the low 16 bits, and above them those
// of the waits that sleep on the doorbell (below), which count in both. The
// layout is that of every build: processes of other builds share events.
struct NamedEvent::State {
    std::atomic<std::uint32_t> word;
    std::atomic<std::uint32_t> waiters;
};
static_assert(sizeof(NamedEvent::State) == 8, "the events' layout is shared with other builds");

namespace {

constexpr std::uint32_t kSignalled = 1;
constexpr std::uint32_t kDoorbellWaiter = 1u << 16;
constexpr std::size_t kMaxEvents = 64;

void InitState(void* payload, std::size_t, const void*) { new (payload) NamedEvent::State{}; }

// Kernels before 5.16 cannot sleep on several futex words at once. A wait on
// several events sleeps there on the one word of this doorbell, shared by
// every process, which each set of an event with such a waiter rings: a
// wake-up per set instead of a look at the events every millisecond.
struct Doorbell {
    std::atomic<std::uint32_t> rings;
    std::atomic<std::uint32_t> unused;
};
constexpr const char* kDoorbellName = "orv_event_doorbell";

void InitDoorbell(void* payload, std::size_t, const void*) { new (payload) Doorbell{}; }

detail::SharedObject AttachDoorbell() noexcept {
    try {
        return detail::SharedObject::Attach(ObjectKind::Event, kDoorbellName, sizeof(Doorbell),
                                            detail::SharedObject::Mode::CreateOrOpen,
                                            detail::SharedObject::SizeRule::Exact, &InitDoorbell, nullptr, nullptr);
    } catch (...) {
        return {};
    }
}

// Attached on first use and held until the process ends (closed by the
// static's destructor, so the last process to go removes it); null when it
// cannot be had (the waits then look at their events every millisecond).
Doorbell* TheDoorbell() noexcept {
    static detail::SharedObject object = AttachDoorbell();
    return object.IsOpen() ? static_cast<Doorbell*>(object.Payload()) : nullptr;
}

// True when the word shows a set since `seen` was read (or the event is set).
bool SignalledSince(std::uint32_t now, std::uint32_t seen) noexcept {
    return (now & kSignalled) != 0 || (now >> 1) != (seen >> 1);
}

}  // namespace

NamedEvent NamedEvent::CreateOrOpen(std::string_view name, bool* created) {
    NamedEvent ev;
    ev.object_ = detail::SharedObject::Attach(ObjectKind::Event, name, sizeof(State),
                                              detail::SharedObject::Mode::CreateOrOpen,
                                              detail::SharedObject::SizeRule::Exact, &InitState, nullptr, created);
    return ev;
}

NamedEvent NamedEvent::Open(std::string_view name) {
    NamedEvent ev;
    ev.object_ = detail::SharedObject::Attach(ObjectKind::Event, name, sizeof(State),
                                              detail::SharedObject::Mode::OpenExisting,
                                              detail::SharedObject::SizeRule::Exact, nullptr, nullptr, nullptr);
    return ev;
}

NamedEvent::State* NamedEvent::state() const noexcept { return static_cast<State*>(object_.Payload()); }

bool NamedEvent::Set() noexcept {
    State* s = state();
    if (!s) return false;
    std::uint32_t w = s->word.load();
    while ((w & kSignalled) == 0) {
        const std::uint32_t next = ((w >> 1) + 1) << 1 | kSignalled;
        if (s->word.compare_exchange_weak(w, next)) break;
    }
    // Paired with the waiter's increment of `waiters` before it reads the
    // word (and, on the doorbell, the rings).
    const std::uint32_t waiters = s->waiters.load();
    if (waiters != 0) detail::FutexWakeAll(s->word);
    if (waiters >= kDoorbellWaiter) {
        if (Doorbell* bell = TheDoorbell()) {
            bell->rings.fetch_add(1);
            detail::FutexWakeAll(bell->rings);
        }
    }
    return true;
}

bool NamedEvent::Reset() noexcept {
    State* s = state();
    if (!s) return false;
    s->word.fetch_and(~kSignalled);
    return true;
}

std::uint32_t NamedEvent::Wait(std::uint32_t timeoutMs) const noexcept {
    State* s = state();
    if (!s) return WAIT_FAILED;
    std::uint32_t seen = s->word.load();
    if (seen & kSignalled) return WAIT_OBJECT_0;
    if (timeoutMs == 0) return WAIT_TIMEOUT;
    const auto deadline = detail::Deadline::AfterMilliseconds(timeoutMs);
    s->waiters.fetch_add(1);
    std::uint32_t result = WAIT_TIMEOUT;
    for (;;) {
        const std::uint32_t now = s->word.load();
        if (SignalledSince(now, seen)) {
            result = WAIT_OBJECT_0;
            break;
        }
        if (deadline.HasPassed()) break;
        detail::FutexWait(s->word, now, deadline);
    }
    s->waiters.fetch_sub(1);
    return result;
}

// The objects of one wait: event states (null for a process) and pidfds.
struct WaitSlots {
    static constexpr std::size_t kMax = kMaxEvents;
    std::size_t count = 0;
    NamedEvent::State* states[kMax];
    int processes[kMax];
    std::uint32_t seen[kMax];

    // False for an invalid event or descriptor.
    bool Add(const WaitHandle& h) noexcept {
        NamedEvent::State* state = h.event ? h.event->state() : nullptr;
        if (h.event ? state == nullptr : fcntl(h.process, F_GETFD) < 0) return false;
        states[count] = state;
        processes[count] = h.event ? -1 : h.process;
        seen[count] = state ? state->word.load() : 0;
        ++count;
        return true;
    }
};

namespace {

// A pidfd polls readable once its process has ended.
bool ProcessEnded(int pidfd) noexcept {
    pollfd p{pidfd, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & (POLLIN | POLLHUP)) != 0;
}

// How long until the deadline, for ppoll; null when infinite.
const timespec* RemainingTime(const detail::Deadline& deadline, timespec& out) noexcept {
    if (deadline.IsInfinite()) return nullptr;
    const timespec now = detail::MonotonicNow();
    const timespec& at = *deadline.Get();
    long long ns = (static_cast<long long>(at.tv_sec) - now.tv_sec) * 1000000000LL + (at.tv_nsec - now.tv_nsec);
    if (ns < 0) ns = 0;
    out.tv_sec = static_cast<time_t>(ns / 1000000000LL);
    out.tv_nsec = static_cast<long>(ns % 1000000000LL);
    return &out;
}

constexpr std::uint32_t kProcessSliceMs = 5;

std::uint32_t WaitOnSlots(WaitSlots& slots, std::uint32_t timeoutMs) noexcept {
    const std::size_t n = slots.count;
    if (n == 0) return WAIT_FAILED;
    std::atomic<std::uint32_t>* words[kMaxEvents];
    pollfd processes[kMaxEvents];
    std::size_t eventCount = 0;
    std::size_t processCount = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (slots.states[i])
            words[eventCount++] = &slots.states[i]->word;
        else
            processes[processCount++] = pollfd{slots.processes[i], POLLIN, 0};
    }
    const auto firstSignalled = [&](bool sinceSeen) -> std::size_t {
        for (std::size_t i = 0; i < n; ++i) {
            if (!slots.states[i]) {
                if (ProcessEnded(slots.processes[i])) return i;
                continue;
            }
            const std::uint32_t now = slots.states[i]->word.load();
            if (sinceSeen ? SignalledSince(now, slots.seen[i]) : (now & kSignalled) != 0) return i;
        }
        return n;
    };
    if (const std::size_t i = firstSignalled(false); i < n) return WAIT_OBJECT_0 + static_cast<std::uint32_t>(i);
    if (timeoutMs == 0) return WAIT_TIMEOUT;

    const auto deadline = detail::Deadline::AfterMilliseconds(timeoutMs);
    bool vectored = eventCount > 1 ? detail::VectoredWaitsSupported() : true;
    Doorbell* const bell = vectored ? nullptr : TheDoorbell();
    for (std::size_t i = 0; i < n; ++i) {
        if (!slots.states[i]) continue;
        slots.states[i]->waiters.fetch_add(bell ? 1 + kDoorbellWaiter : 1);
    }
    std::uint32_t result = WAIT_TIMEOUT;
    for (;;) {
        const std::uint32_t rings = bell ? bell->rings.load() : 0;
        std::uint32_t now[kMaxEvents];
        for (std::size_t i = 0; i < eventCount; ++i) now[i] = words[i]->load();
        if (const std::size_t i = firstSignalled(true); i < n) {
            result = WAIT_OBJECT_0 + static_cast<std::uint32_t>(i);
            break;
        }
        if (deadline.HasPassed()) break;
        if (eventCount == 0) {
            timespec remaining;
            if (ppoll(processes, processCount, RemainingTime(deadline, remaining), nullptr) < 0 && errno != EINTR) {
                result = WAIT_FAILED;
                break;
            }
            continue;
        }
        // Processes have no futex word: look at them between slices.
        const detail::Deadline slice = processCount == 0 ? deadline : deadline.CappedAt(kProcessSliceMs);
        if (eventCount == 1) {
            detail::FutexWait(*words[0], now[0], slice);
        } else if (bell) {
            detail::FutexWait(bell->rings, rings, slice);
        } else if (!vectored ||
                   detail::FutexWaitAny(words, now, eventCount, slice) == detail::FutexResult::Unsupported) {
            // Neither vectored waits nor the doorbell: sleep on the first
            // word, and look at the others at least every millisecond.
            vectored = false;
            detail::FutexWait(*words[0], now[0], slice.CappedAt(1));
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!slots.states[i]) continue;
        slots.states[i]->waiters.fetch_sub(bell ? 1 + kDoorbellWaiter : 1);
    }
    return result;
}

}  // namespace

std::uint32_t WaitForMultipleObjects(std::span<const WaitHandle> objects, std::uint32_t timeoutMs) noexcept {
    if (objects.empty() || objects.size() > kMaxEvents) return WAIT_FAILED;
    WaitSlots slots;
    for (const WaitHandle& h : objects)
        if (!slots.Add(h)) return WAIT_FAILED;
    return WaitOnSlots(slots, timeoutMs);
}

std::uint32_t WaitForMultipleEvents(std::span<const NamedEvent* const> events, std::uint32_t timeoutMs) noexcept {
    if (events.empty() || events.size() > kMaxEvents) return WAIT_FAILED;
    WaitSlots slots;
    for (const NamedEvent* ev : events)
        if (!ev || !slots.Add(WaitHandle::Of(*ev))) return WAIT_FAILED;
    return WaitOnSlots(slots, timeoutMs);
}

}  // namespace Orv::Platform
