#include "platform/KillOnCloseJob.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Spawn.h"

namespace Orv::Platform {
namespace {

constexpr int kChannelFd = 3;
constexpr int kOwnerFd = 4;
constexpr int kMaxProcesses = 1024;
constexpr char kStored = 1;
constexpr char kRefused = 0;

// The guard's table; it lives in the guard's own copy of this memory.
int g_assigned[kMaxProcesses];
int g_assignedCount = 0;

bool Ended(int pidfd) {
    pollfd p{pidfd, POLLIN, 0};
    return poll(&p, 1, 0) == 1;
}

// One message is one pidfd. Returns false when the channel has closed.
bool ReceiveAssignments() {
    for (;;) {
        char byte = 0;
        iovec io{&byte, 1};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
        msghdr message{};
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t n = recvmsg(kChannelFd, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        if (n == 0) return false;
        if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        int pidfd = -1;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) std::memcpy(&pidfd, CMSG_DATA(c), sizeof pidfd);
        if (pidfd < 0) continue;
        // Make room from processes that have ended.
        if (g_assignedCount == kMaxProcesses) {
            int kept = 0;
            for (int i = 0; i < g_assignedCount; ++i) {
                if (Ended(g_assigned[i]))
                    close(g_assigned[i]);
                else
                    g_assigned[kept++] = g_assigned[i];
            }
            g_assignedCount = kept;
        }
        char answer = kRefused;
        if (g_assignedCount < kMaxProcesses) {
            g_assigned[g_assignedCount++] = pidfd;
            answer = kStored;
        } else {
            close(pidfd);
        }
        while (send(kChannelFd, &answer, 1, MSG_NOSIGNAL) < 0 && errno == EINTR) {
        }
    }
}

// Runs in the forked guard: system calls only, no allocation (the fork was
// taken from a process with threads).
[[noreturn]] void GuardMain(int channel, int owner) {
    setsid();  // no terminal signals
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s) sigaction(s, &plain, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);

    // Keep only the channel and the owner's pidfd; nothing else of the owner
    // (a pipe held open here would keep a reader from its end of file).
    const int c = fcntl(channel, F_DUPFD, 64);
    const int o = fcntl(owner, F_DUPFD, 64);
    if (c < 0 || o < 0 || dup2(c, kChannelFd) < 0 || dup2(o, kOwnerFd) < 0) _exit(1);
    syscall(SYS_close_range, kOwnerFd + 1, ~0U, 0);
    const int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
    if (null > 2) close(null);

    for (;;) {
        pollfd watched[2] = {{kChannelFd, POLLIN, 0}, {kOwnerFd, POLLIN, 0}};
        if (poll(watched, 2, -1) < 0 && errno != EINTR) break;
        // Assignments sent before the owner ended still count.
        const bool open = ReceiveAssignments();
        if (!open || (watched[0].revents & (POLLHUP | POLLERR)) != 0 || (watched[1].revents & POLLIN) != 0) break;
    }
    ReceiveAssignments();
    for (int i = 0; i < g_assignedCount; ++i) syscall(SYS_pidfd_send_signal, g_assigned[i], SIGKILL, nullptr, 0);
    _exit(0);
}

}  // namespace

KillOnCloseJob::KillOnCloseJob(int channel, pid_t guard) noexcept : channel_(channel), guard_(guard), owner_(getpid()) {}

std::unique_ptr<KillOnCloseJob> KillOnCloseJob::Create() {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return nullptr;
    const int owner = OpenProcessHandle(getpid());
    if (owner < 0) {
        close(ends[0]);
        close(ends[1]);
        return nullptr;
    }
    const pid_t guard = fork();
    if (guard == 0) GuardMain(ends[1], owner);
    close(ends[1]);
    close(owner);
    if (guard < 0) {
        close(ends[0]);
        return nullptr;
    }
    return std::unique_ptr<KillOnCloseJob>(new KillOnCloseJob(ends[0], guard));
}

KillOnCloseJob::~KillOnCloseJob() {
    if (owner_ != getpid()) {
        close(channel_);  // a forked child's copy: the guard is not its child
        return;
    }
    close(channel_);
    ReapWhenEnded(guard_);
}

bool KillOnCloseJob::Assign(int pidfd) {
    if (owner_ != getpid() || pidfd < 0 || fcntl(pidfd, F_GETFD) < 0) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    char byte = 0;
    iovec io{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &pidfd, sizeof pidfd);
    ssize_t n;
    while ((n = sendmsg(channel_, &message, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    if (n != 1) return false;
    char answer = kRefused;
    while ((n = recv(channel_, &answer, 1, 0)) < 0 && errno == EINTR) {
    }
    return n == 1 && answer == kStored;
}

}  // namespace Orv::Platform
