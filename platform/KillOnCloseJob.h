#pragma once
// A job whose processes end when the job is closed, and so when this process
// ends in whatever way (a kill -9 included).
//
// Linux has no job objects. A small guard process, forked when the job is
// made, holds a pidfd of every assigned process. It watches this process (a
// pidfd of it) and the job's channel; when this process has ended or the job
// is closed, it sends SIGKILL to every assigned process that still runs and
// ends itself. Pidfds name their processes for good, so a pid reused in the
// meantime is never hit. Only the assigned processes themselves are ended,
// not processes they started in turn.
//
// A job belongs to the process that made it; after fork() the child's copy
// reaches nothing (Assign fails), as job handles do not survive here.

#include <sys/types.h>

#include <memory>
#include <mutex>

namespace Orv::Platform {

class KillOnCloseJob {
public:
    // Null when the guard cannot be started.
    static std::unique_ptr<KillOnCloseJob> Create();
    // Closing the job ends its processes.
    ~KillOnCloseJob();
    KillOnCloseJob(const KillOnCloseJob&) = delete;
    KillOnCloseJob& operator=(const KillOnCloseJob&) = delete;

    // Adds the process of a pidfd (the caller keeps its descriptor); true once
    // the guard holds it. False for an invalid descriptor, a full job (1024
    // running processes), a guard that has gone, or in a forked child.
    bool Assign(int pidfd);
    pid_t GuardProcessId() const noexcept { return guard_; }

private:
    KillOnCloseJob(int channel, pid_t guard) noexcept;

    std::mutex mutex_;
    int channel_;
    pid_t guard_;
    pid_t owner_;
};

}  // namespace Orv::Platform
