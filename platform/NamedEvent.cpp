#include "platform/NamedEvent.h"

#include "platform/detail/Futex.h"

#include <atomic>
#include <new>

namespace Orv::Platform {

// word: bit 0 is the signalled state, the bits above count the sets, so that a
// waiter can tell that a set happened while it slept even if a reset followed.
struct NamedEvent::State {
    std::atomic<std::uint32_t> word;
    std::atomic<std::uint32_t> waiters;
};

namespace {

constexpr std::uint32_t kSignalled = 1;
constexpr std::size_t kMaxEvents = 64;

void InitState(void* payload, std::size_t, const void*) { new (payload) NamedEvent::State{}; }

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
    // Paired with the waiter's increment of `waiters` before it reads the word.
    if (s->waiters.load() != 0) detail::FutexWakeAll(s->word);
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

std::uint32_t WaitForMultipleEvents(std::span<const NamedEvent* const> events, std::uint32_t timeoutMs) noexcept {
    const std::size_t n = events.size();
    if (n == 0 || n > kMaxEvents) return WAIT_FAILED;
    NamedEvent::State* states[kMaxEvents];
    std::atomic<std::uint32_t>* words[kMaxEvents];
    std::uint32_t seen[kMaxEvents];
    for (std::size_t i = 0; i < n; ++i) {
        states[i] = events[i] ? events[i]->state() : nullptr;
        if (!states[i]) return WAIT_FAILED;
        words[i] = &states[i]->word;
    }
    const auto firstSignalled = [&](bool sinceSeen) -> std::size_t {
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t now = words[i]->load();
            if (sinceSeen ? SignalledSince(now, seen[i]) : (now & kSignalled) != 0) return i;
        }
        return n;
    };
    for (std::size_t i = 0; i < n; ++i) seen[i] = words[i]->load();
    if (const std::size_t i = firstSignalled(false); i < n) return WAIT_OBJECT_0 + static_cast<std::uint32_t>(i);
    if (timeoutMs == 0) return WAIT_TIMEOUT;

    const auto deadline = detail::Deadline::AfterMilliseconds(timeoutMs);
    for (std::size_t i = 0; i < n; ++i) states[i]->waiters.fetch_add(1);
    std::uint32_t result = WAIT_TIMEOUT;
    bool vectored = true;
    for (;;) {
        std::uint32_t now[kMaxEvents];
        for (std::size_t i = 0; i < n; ++i) now[i] = words[i]->load();
        if (const std::size_t i = firstSignalled(true); i < n) {
            result = WAIT_OBJECT_0 + static_cast<std::uint32_t>(i);
            break;
        }
        if (deadline.HasPassed()) break;
        if (vectored && detail::FutexWaitAny(words, now, n, deadline) == detail::FutexResult::Unsupported)
            vectored = false;
        if (!vectored) {
            // Kernels without vectored waits: sleep on the first word, and look
            // at the others at least every millisecond.
            detail::FutexWait(*words[0], now[0], deadline.CappedAt(1));
        }
    }
    for (std::size_t i = 0; i < n; ++i) states[i]->waiters.fetch_sub(1);
    return result;
}

}  // namespace Orv::Platform
