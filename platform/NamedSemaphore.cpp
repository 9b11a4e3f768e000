/*
 * Keeps a counting semaphore in shared memory with a list of who holds its units, so that a unit
 * can be given back on a holder's behalf. Wait, Release and ReleaseHeldBy change count and list as
 * one step: under a robust mutex they copy the committed core, edit the copy and switch to it.
 * Waiters sleep outside the mutex on the releases word, which both release methods bump after
 * their commit and before they look for waiters.
 */
#include "platform/NamedSemaphore.h"

#include "platform/detail/Futex.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <new>
#include <system_error>

namespace Orv::Platform {
namespace {

struct Params {
    std::int32_t initial;
    std::int32_t maximum;
};

}  // namespace

// Two cores exist so that one stays whole while the other is edited. In the committed core,
// recorded never exceeds the units that are out (maximum minus count), and the entries of holders
// below recorded run from oldest to newest.
struct NamedSemaphore::State {
    struct Core {
        std::int32_t count;
        std::int32_t recorded;
        std::uint64_t holders[NamedSemaphore::kMaxRecordedHolders];
    };
    pthread_mutex_t mutex;  // robust; guards the cores and `current`
    std::int32_t maximum;
    std::atomic<std::uint32_t> current;  // which core is committed
    Core cores[2];
    std::atomic<std::uint32_t> releases;  // futex word, bumped by every release
    std::atomic<std::uint32_t> waiters;
};

namespace {

using Core = NamedSemaphore::State::Core;

// Value initialisation makes core 0 the committed one with no records, so only its count needs
// setting. The mutex is not recursive: code that holds a Guard must not call a method that takes
// another.
void InitState(void* payload, std::size_t, const void* context) {
    const auto* p = static_cast<const Params*>(context);
    auto* s = new (payload) NamedSemaphore::State{};
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&s->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    s->maximum = p->maximum;
    s->cores[0].count = p->initial;
}

// Holds the state's mutex; a previous holder that died mid-update left only an
// uncommitted core behind, so the committed one is still whole.
class Guard {
public:
    explicit Guard(NamedSemaphore::State& s) : s_(s) {
        if (pthread_mutex_lock(&s_.mutex) == EOWNERDEAD) pthread_mutex_consistent(&s_.mutex);
    }
    ~Guard() { pthread_mutex_unlock(&s_.mutex); }
    const Core& Committed() const { return s_.cores[s_.current.load(std::memory_order_relaxed) & 1]; }
    // A copy of the committed core to change, then Commit() it.
    Core& Draft() {
        const std::uint32_t cur = s_.current.load(std::memory_order_relaxed) & 1;
        s_.cores[cur ^ 1] = s_.cores[cur];
        return s_.cores[cur ^ 1];
    }
    // One store switches cores: with current at 0 the draft is core 1, and a process that dies
    // before the store leaves core 0 in force.
    void Commit() { s_.current.store((s_.current.load(std::memory_order_relaxed) & 1) ^ 1, std::memory_order_release); }

private:
    NamedSemaphore::State& s_;
};

// Closes the gap so that the order of age survives: dropping index 1 of 7, 8, 9 leaves 7, 9.
void DropRecord(Core& c, std::int32_t index) {
    std::copy(c.holders + index + 1, c.holders + c.recorded, c.holders + index);
    --c.recorded;
}

}  // namespace

NamedSemaphore NamedSemaphore::CreateOrOpen(std::string_view name, std::int32_t initialCount,
                                            std::int32_t maximumCount, bool* created) {
    if (maximumCount < 1 || initialCount < 0 || initialCount > maximumCount)
        throw std::system_error(EINVAL, std::generic_category(),
                                "semaphore counts out of range '" + std::string(name) + "'");
    const Params params{initialCount, maximumCount};
    NamedSemaphore sem;
    sem.object_ = detail::SharedObject::Attach(ObjectKind::Semaphore, name, sizeof(State),
                                               detail::SharedObject::Mode::CreateOrOpen,
                                               detail::SharedObject::SizeRule::Exact, &InitState, &params, created);
    return sem;
}

NamedSemaphore NamedSemaphore::Open(std::string_view name) {
    NamedSemaphore sem;
    sem.object_ = detail::SharedObject::Attach(ObjectKind::Semaphore, name, sizeof(State),
                                               detail::SharedObject::Mode::OpenExisting,
                                               detail::SharedObject::SizeRule::Exact, nullptr, nullptr, nullptr);
    return sem;
}

NamedSemaphore::State* NamedSemaphore::state() const noexcept { return static_cast<State*>(object_.Payload()); }

std::uint32_t NamedSemaphore::Wait(std::uint32_t timeoutMs, std::uint64_t holder) noexcept {
    State* s = state();
    if (!s) return WAIT_FAILED;
    detail::Deadline deadline;  // read the clock only once a wait is needed
    bool timed = false;
    bool waiting = false;
    std::uint32_t result = WAIT_TIMEOUT;
    for (;;) {
        std::uint32_t seen;
        {
            Guard g(*s);
            if (g.Committed().count > 0) {
                Core& c = g.Draft();
                --c.count;
                if (holder != 0 && c.recorded < static_cast<std::int32_t>(kMaxRecordedHolders))
                    c.holders[c.recorded++] = holder;
                g.Commit();
                result = WAIT_OBJECT_0;
                break;
            }
            // Read under the mutex, where releases is also bumped: a release after this look
            // changes the word, so the sleep below returns at once instead of missing it.
            seen = s->releases.load();
        }
        if (timeoutMs == 0) break;
        if (!timed) {
            deadline = detail::Deadline::AfterMilliseconds(timeoutMs);
            timed = true;
        } else if (deadline.HasPassed()) {
            break;
        }
        if (!waiting) {
            s->waiters.fetch_add(1);
            waiting = true;
        }
        detail::FutexWait(s->releases, seen, deadline);
    }
    if (waiting) s->waiters.fetch_sub(1);
    return result;
}

bool NamedSemaphore::Release(std::int32_t count, std::int32_t* previousCount, std::uint64_t holder) noexcept {
    State* s = state();
    if (!s || count < 1) return false;
    {
        Guard g(*s);
        const Core& committed = g.Committed();
        if (previousCount) *previousCount = committed.count;
        // Subtracting avoids the overflow that adding count could cause. With maximum 5 and a
        // committed count of 4, releasing 2 compares 4 with 3 and fails as a whole, though
        // previousCount has been written.
        if (committed.count > s->maximum - count) return false;
        Core& c = g.Draft();
        for (std::int32_t unit = 0; unit < count; ++unit) {
            // Each unit first removes the holder's own oldest record. Failing that, the oldest
            // record of all goes, but only if no unrecorded unit is out: with maximum 3 and count
            // 1, two units are held, so two records lose one while a single record stays.
            const std::int32_t held = s->maximum - c.count;
            std::int32_t drop = -1;
            for (std::int32_t i = 0; holder != 0 && i < c.recorded; ++i)
                if (c.holders[i] == holder) {
                    drop = i;
                    break;
                }
            if (drop < 0 && c.recorded > 0 && c.recorded >= held) drop = 0;
            if (drop >= 0) DropRecord(c, drop);
            ++c.count;
        }
        g.Commit();
        s->releases.fetch_add(1);
    }
    if (s->waiters.load() != 0) detail::FutexWakeAll(s->releases);
    return true;
}

// Gives back one unit per call, so a holder recorded twice needs two calls.
bool NamedSemaphore::ReleaseHeldBy(std::uint64_t holder) noexcept {
    State* s = state();
    if (!s || holder == 0) return false;
    {
        Guard g(*s);
        const Core& committed = g.Committed();
        const auto* end = committed.holders + committed.recorded;
        const auto* found = std::find(committed.holders, end, holder);
        if (found == end || committed.count >= s->maximum) return false;
        // An index is kept because found points into the committed core, while the record has to
        // be dropped from the draft.
        const auto index = static_cast<std::int32_t>(found - committed.holders);
        Core& c = g.Draft();
        DropRecord(c, index);
        ++c.count;
        g.Commit();
        s->releases.fetch_add(1);
    }
    if (s->waiters.load() != 0) detail::FutexWakeAll(s->releases);
    return true;
}

std::vector<std::uint64_t> NamedSemaphore::Holders() const {
    State* s = state();
    if (!s) return {};
    Guard g(*s);
    const Core& c = g.Committed();
    // Oldest first, with one entry for each recorded unit, so a holder may appear more than once.
    return {c.holders, c.holders + c.recorded};
}

std::int32_t NamedSemaphore::Count() const noexcept {
    State* s = state();
    if (!s) return 0;
    Guard g(*s);
    return g.Committed().count;
}

std::int32_t NamedSemaphore::Maximum() const noexcept {
    State* s = state();
    // Needs no lock: maximum is written in InitState and not changed afterwards.
    return s ? s->maximum : 0;
}

}  // namespace Orv::Platform
