// Lock and unlock of the buffers' cross-process reader/writer lock, beside a
// process-shared pthread_rwlock in shared memory and Boost.Interprocess's
// named_sharable_mutex, in one run:
//   .../0  uncontended
//   .../1  while a second process keeps taking the lock shared
// The pthread lock prefers writers, as ours does, so that a writer is not
// starved by the reader and the numbers compare like with like.

#include "driver/ipc/InterProcessRWLock.h"
#include "platform/KernelObjects.h"

#include <benchmark/benchmark.h>
#include <boost/interprocess/sync/named_sharable_mutex.hpp>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

namespace {

// The process id keeps runs going on at the same time from sharing a lock. The name must be built
// before the fork and handed to the child, as Exclusive and Shared do, because getpid() gives
// another value there.
std::string BenchName(const char* what) { return "orvbench_" + std::to_string(getpid()) + "_" + what; }

// The three wrappers share a constructor from a name and the same four methods, which is all that
// BusyReader and the benchmark templates ask of Lock.
class OrvLock {
public:
    explicit OrvLock(const std::string& name) : lock_(name) {}
    void LockExclusive() { lock_.LockExclusive(Orv::Platform::INFINITE); }
    void UnlockExclusive() { lock_.UnlockExclusive(); }
    void LockShared() { lock_.LockShared(Orv::Platform::INFINITE); }
    void UnlockShared() { lock_.UnlockShared(); }

private:
    InterProcessRWLock lock_;
};

class PthreadShmLock {
public:
    explicit PthreadShmLock(const std::string& name) : name_("/" + name) {
        // O_EXCL lets just one caller create the segment; when that fails, the existing one is
        // opened instead. An opener does not wait for the initialisation below, so the first lock
        // must be fully constructed before another process opens the name.
        int fd = shm_open(name_.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        const bool created = fd >= 0;
        if (!created) fd = shm_open(name_.c_str(), O_RDWR, 0600);
        // A new segment has size zero and must be enlarged before use, since touching a mapped
        // page past its end raises SIGBUS. An opener skips this.
        if (fd < 0 || (created && ftruncate(fd, sizeof(pthread_rwlock_t)) != 0))
            throw std::runtime_error("shm " + name_);
        void* p = mmap(nullptr, sizeof(pthread_rwlock_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        // The mapping stays valid without the descriptor.
        close(fd);
        if (p == MAP_FAILED) throw std::runtime_error("mmap " + name_);
        lock_ = static_cast<pthread_rwlock_t*>(p);
        if (created) {
            pthread_rwlockattr_t attr;
            pthread_rwlockattr_init(&attr);
            pthread_rwlockattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
            // With glibc this is the kind that really holds new readers back while a writer waits.
            // In return, a thread must not take the shared lock again while it holds it.
            pthread_rwlockattr_setkind_np(&attr, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
            pthread_rwlock_init(lock_, &attr);
            pthread_rwlockattr_destroy(&attr);
            owner_ = true;
        }
    }
    ~PthreadShmLock() {
        munmap(lock_, sizeof(pthread_rwlock_t));
        // Only the creator removes the name; mappings that other processes still have stay usable.
        if (owner_) shm_unlink(name_.c_str());
    }
    void LockExclusive() { pthread_rwlock_wrlock(lock_); }
    void UnlockExclusive() { pthread_rwlock_unlock(lock_); }
    void LockShared() { pthread_rwlock_rdlock(lock_); }
    void UnlockShared() { pthread_rwlock_unlock(lock_); }

private:
    std::string name_;
    pthread_rwlock_t* lock_ = nullptr;
    bool owner_ = false;
};

class BoostNamedLock {
public:
    explicit BoostNamedLock(const std::string& name)
        : name_(name), mutex_(boost::interprocess::open_or_create, name.c_str()) {}
    ~BoostNamedLock() { boost::interprocess::named_sharable_mutex::remove(name_.c_str()); }
    void LockExclusive() { mutex_.lock(); }
    void UnlockExclusive() { mutex_.unlock(); }
    void LockShared() { mutex_.lock_sharable(); }
    void UnlockShared() { mutex_.unlock_sharable(); }

private:
    std::string name_;
    boost::interprocess::named_sharable_mutex mutex_;
};

// A second process that takes the lock shared over and over, holding it for a
// moment each time, until told to stop.
template <typename Lock>
class BusyReader {
public:
    explicit BusyReader(const std::string& name) {
        void* p = mmap(nullptr, sizeof(Flags), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        // Anonymous shared memory mapped before the fork is seen by both processes, so the flags
        // cross between them. Ordinary members would be separate copies afterwards.
        flags_ = new (p) Flags{};
        pid_ = fork();
        if (pid_ == 0) {
            // If the parent dies without setting stop, SIGALRM ends the child after 600 seconds.
            alarm(600);
            // The child opens the lock by name, as an unrelated process would, instead of using
            // the parent's object.
            Lock lock(name);
            flags_->running = true;
            while (!flags_->stop.load(std::memory_order_relaxed)) {
                lock.LockShared();
                for (int i = 0; i < 100; ++i) benchmark::DoNotOptimize(i);
                lock.UnlockShared();
                for (int i = 0; i < 100; ++i) benchmark::DoNotOptimize(i);
            }
            // Leaves without running destructors or exit handlers, so the child neither removes
            // the Boost lock's name nor flushes output buffers copied from the parent.
            _exit(0);
        }
        while (!flags_->running.load()) usleep(100);
    }
    // The order matters: the child must see stop and be reaped before the parent lets go of the
    // flags.
    ~BusyReader() {
        flags_->stop = true;
        waitpid(pid_, nullptr, 0);
        munmap(flags_, sizeof(Flags));
    }

private:
    struct Flags {
        std::atomic<bool> running{false};
        std::atomic<bool> stop{false};
    };
    pid_t pid_ = -1;
    Flags* flags_ = nullptr;
};

// The reader is declared after the lock and so destroyed first, which ends the second process
// before the lock's name is removed. With argument 0 the pointer stays null and no process is
// started.
template <typename Lock>
void Exclusive(benchmark::State& state) {
    const std::string name = BenchName("x");
    Lock lock(name);
    std::unique_ptr<BusyReader<Lock>> reader;
    if (state.range(0) != 0) reader = std::make_unique<BusyReader<Lock>>(name);
    for (auto _ : state) {
        lock.LockExclusive();
        lock.UnlockExclusive();
    }
}

template <typename Lock>
void Shared(benchmark::State& state) {
    const std::string name = BenchName("s");
    Lock lock(name);
    std::unique_ptr<BusyReader<Lock>> reader;
    if (state.range(0) != 0) reader = std::make_unique<BusyReader<Lock>>(name);
    for (auto _ : state) {
        lock.LockShared();
        lock.UnlockShared();
    }
}

// Wall-clock time is reported because time spent blocked on the other process does not count as
// CPU time.
BENCHMARK(Exclusive<OrvLock>)->Name("InterProcessRWLock/Exclusive")->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(Shared<OrvLock>)->Name("InterProcessRWLock/Shared")->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(Exclusive<PthreadShmLock>)->Name("pthread_rwlock_shm/Exclusive")->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(Shared<PthreadShmLock>)->Name("pthread_rwlock_shm/Shared")->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(Exclusive<BoostNamedLock>)->Name("named_sharable_mutex/Exclusive")->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(Shared<BoostNamedLock>)->Name("named_sharable_mutex/Shared")->Arg(0)->Arg(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
