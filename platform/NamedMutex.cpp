/*
 * Lets processes share a recursive lock by name: the pthread mutex lives in the payload of a
 * shared object, and each handle counts the waits it has won. Wait turns pthread results into wait
 * codes and raises the count, Release lowers it, and Close unlocks what is left before it
 * detaches. A move takes the count along with the object, so the emptied handle unlocks nothing.
 */
#include "platform/NamedMutex.h"

#include "platform/detail/Futex.h"

#include <pthread.h>

#include <cerrno>
#include <new>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define ORV_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORV_THREAD_SANITIZER 1
#endif
#endif

#ifdef ORV_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace Orv::Platform {

struct NamedMutex::State {
    pthread_mutex_t mutex;
};

namespace {

// Without the shared attribute other processes could not use the mutex, without the robust one a
// dead owner would block it for good, and without the recursive one an owner's second wait would
// not succeed.
void InitState(void* payload, std::size_t, const void*) {
    auto* s = new (payload) NamedMutex::State{};
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&s->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

}  // namespace

NamedMutex NamedMutex::CreateOrOpen(std::string_view name, bool* created) {
    NamedMutex m;
    m.object_ = detail::SharedObject::Attach(ObjectKind::Mutex, name, sizeof(State),
                                             detail::SharedObject::Mode::CreateOrOpen,
                                             detail::SharedObject::SizeRule::Exact, &InitState, nullptr, created);
    return m;
}

namespace {

// GCC 12's ThreadSanitizer does not intercept pthread_mutex_clocklock; unless
// told of the lock it takes the unlock that follows for a misuse.
int ClockLock(pthread_mutex_t* mutex, const timespec* deadline) {
#ifdef ORV_THREAD_SANITIZER
    __tsan_mutex_pre_lock(mutex, 0);
    const int rc = pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, deadline);
    // EOWNERDEAD counts as success here, since the caller then holds the lock.
    __tsan_mutex_post_lock(mutex, (rc == 0 || rc == EOWNERDEAD) ? 0 : __tsan_mutex_try_lock_failed, 0);
    return rc;
#else
    return pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, deadline);
#endif
}

}  // namespace

NamedMutex NamedMutex::Open(std::string_view name) {
    NamedMutex m;
    m.object_ = detail::SharedObject::Attach(ObjectKind::Mutex, name, sizeof(State),
                                             detail::SharedObject::Mode::OpenExisting,
                                             detail::SharedObject::SizeRule::Exact, nullptr, nullptr, nullptr);
    return m;
}

NamedMutex::NamedMutex(NamedMutex&& other) noexcept
    : object_(std::move(other.object_)), owned_(std::exchange(other.owned_, 0)) {}

NamedMutex& NamedMutex::operator=(NamedMutex&& other) noexcept {
    if (this != &other) {
        // What this handle still owns must be unlocked before its object is replaced, as the count
        // would otherwise refer to another mutex.
        Close();
        object_ = std::move(other.object_);
        owned_ = std::exchange(other.owned_, 0);
    }
    return *this;
}

void NamedMutex::Close() noexcept {
    // A thread that waited twice and released once has owned_ at 1 and unlocks once here. The loop
    // also ends when an unlock fails, as it does on a thread that is not the owner.
    State* s = state();
    while (s && owned_ > 0 && pthread_mutex_unlock(&s->mutex) == 0) --owned_;
    owned_ = 0;
    object_.Close();
}

NamedMutex::State* NamedMutex::state() const noexcept { return static_cast<State*>(object_.Payload()); }

std::uint32_t NamedMutex::Wait(std::uint32_t timeoutMs) noexcept {
    State* s = state();
    if (!s) return WAIT_FAILED;
    int rc;
    if (timeoutMs == 0) {
        rc = pthread_mutex_trylock(&s->mutex);
    } else if (timeoutMs == INFINITE) {
        rc = pthread_mutex_lock(&s->mutex);
    } else {
        rc = pthread_mutex_trylock(&s->mutex);  // no clock read when it is free
        if (rc == EBUSY) {
            const auto deadline = detail::Deadline::AfterMilliseconds(timeoutMs);
            rc = ClockLock(&s->mutex, deadline.Get());
        }
    }
    switch (rc) {
        case 0: ++owned_; return WAIT_OBJECT_0;
        case EOWNERDEAD:
            // Unlocking without this step would leave the mutex unusable, with later locks failing
            // as ENOTRECOVERABLE.
            pthread_mutex_consistent(&s->mutex);
            ++owned_;
            return WAIT_ABANDONED;
        case EBUSY:
        case ETIMEDOUT: return WAIT_TIMEOUT;
        default: return WAIT_FAILED;
    }
}

bool NamedMutex::Release() noexcept {
    State* s = state();
    if (!s || pthread_mutex_unlock(&s->mutex) != 0) return false;
    // The count can already be zero when the lock was not obtained through this handle.
    if (owned_ > 0) --owned_;
    return true;
}

}  // namespace Orv::Platform
