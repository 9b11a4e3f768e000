#pragma once
// Multicast over the loopback interface for the tests that need it.
//
//   TEST(Suite, Name) {
//       if (!OrvTest::RunWithLoopbackMulticast()) return;
//       ... joins a group on 127.0.0.1, sends to it through 127.0.0.1 ...
//   }
//
// Many machines give lo no MULTICAST flag or no route for 224.0.0.0/4. There
// a test running as root runs again, whole, in a network namespace of its own
// (a child: unshare(CLONE_NEWNET), then lo up with multicast, the route and a
// second address, then this test program with the test's filter), and the
// child's result is the test's; everything the test starts (drivers,
// simulators) runs in that namespace. Elsewhere the test skips, or fails
// under CI (MissingFixture.h).
//
// withAdapter: for code that joins groups per network adapter and leaves the
// loopback interface out of its adapter list (the KMALL driver). The test
// then always runs in a namespace of its own (as root), where the veth end
// "orvmc0" also holds 127.0.0.1/32: the code sees one adapter with that
// address, and the kernel, finding lo's own 127.0.0.1 first, joins and sends
// on lo. Nothing is reachable through the veth pair.

#include "tests/support/MissingFixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace OrvTest {

// Set in the child that runs a test in its own namespace.
inline constexpr const char* kMulticastNamespaceVariable = "ORV_TEST_MULTICAST_NETNS";

namespace Detail {

class SocketFd {
public:
    SocketFd() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~SocketFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    SocketFd(const SocketFd&) = delete;
    SocketFd& operator=(const SocketFd&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

inline sockaddr_in V4(const char* address, std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &a.sin_addr);
    return a;
}

inline bool HasNonLoopbackAdapter() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return false;
    bool found = false;
    for (const ifaddrs* it = list; it && !found; it = it->ifa_next)
        found = it->ifa_addr && it->ifa_addr->sa_family == AF_INET && !(it->ifa_flags & IFF_LOOPBACK);
    ::freeifaddrs(list);
    return found;
}

}  // namespace Detail

// True when a datagram sent to a group through 127.0.0.1 reaches a socket
// that joined the group on 127.0.0.1, within a short wait.
inline bool LoopbackCarriesMulticast() {
    const char* group = "239.255.77.1";
    Detail::SocketFd receiver, sender;
    if (receiver.Get() < 0 || sender.Get() < 0) return false;
    sockaddr_in local = Detail::V4(group, 0);
    socklen_t length = sizeof local;
    if (::bind(receiver.Get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        ::getsockname(receiver.Get(), reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return false;
    ip_mreq join{};
    ::inet_pton(AF_INET, group, &join.imr_multiaddr);
    ::inet_pton(AF_INET, "127.0.0.1", &join.imr_interface);
    if (::setsockopt(receiver.Get(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join) != 0) return false;
    const in_addr loopback = join.imr_interface;
    const unsigned char loop = 1, ttl = 0;
    ::setsockopt(sender.Get(), IPPROTO_IP, IP_MULTICAST_IF, &loopback, sizeof loopback);
    ::setsockopt(sender.Get(), IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop);
    ::setsockopt(sender.Get(), IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
    const char probe[] = "probe";
    if (::sendto(sender.Get(), probe, sizeof probe, 0, reinterpret_cast<const sockaddr*>(&local), sizeof local) !=
        static_cast<ssize_t>(sizeof probe))
        return false;
    pollfd p{receiver.Get(), POLLIN, 0};
    return ::poll(&p, 1, 500) == 1;
}

// See the top of the file. True: go on with the test in this process.
// False: the test was run in a namespace of its own, skipped or failed; the
// caller returns.
inline bool RunWithLoopbackMulticast(bool withAdapter = false) {
    const bool inNamespace = std::getenv(kMulticastNamespaceVariable) != nullptr;
    if (inNamespace) {
        if (LoopbackCarriesMulticast() && (!withAdapter || Detail::HasNonLoopbackAdapter())) return true;
        ADD_FAILURE() << "no multicast on lo even in the test's own network namespace";
        return false;
    }
    if (!withAdapter && LoopbackCarriesMulticast()) return true;
    const std::string missing = withAdapter ? "an adapter whose address is lo's needs a network namespace"
                                            : "the loopback interface carries no multicast here";
    if (::geteuid() != 0) {
        SkipOrFailUnderCi(missing + ", and only root can make one");
        return false;
    }

    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::error_code error;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
    std::string script;
    // The veth's address goes first, lo's after it: the kernel then finds
    // 127.0.0.1 on lo.
    if (withAdapter)
        script +=
            "ip link add orvmc0 type veth peer name orvmc1 && ip addr add 127.0.0.1/32 dev orvmc0 &&"
            " ip link set orvmc0 up && ip link set orvmc1 up || exit 97\n";
    // lo also holds 127.0.0.3: name lookups with AI_ADDRCONFIG (the IO
    // factory's) find no IPv4 at all, numeric ones too, while 127.0.0.1 is
    // the only IPv4 address.
    script +=
        "ip link set lo up && ip link set lo multicast on && ip route add 224.0.0.0/4 dev lo &&"
        " ip addr add 127.0.0.3/32 dev lo || exit 97\n";
    script += "exec \"$@\"\n";
    const std::vector<std::string> args = {"/bin/sh", "-c", script, "sh", self,
                                           std::string("--gtest_filter=") + test->test_suite_name() + "." +
                                               test->name()};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back(std::string(kMulticastNamespaceVariable) + "=1");
    // Everything the child needs is prepared before fork: it only calls
    // unshare and exec.
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    const pid_t child = ::fork();
    if (child == 0) {
        if (::unshare(CLONE_NEWNET) != 0) ::_exit(98);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(99);
    }
    if (child < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return false;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (code == 97 || code == 98 || code == 99) {
        SkipOrFailUnderCi(missing + "; no network namespace with multicast on lo could be made (" +
                          (code == 98 ? "unshare refused" : code == 97 ? "the ip commands failed" : "exec failed") +
                          ")");
    } else {
        EXPECT_EQ(code, 0) << "the test failed in its own network namespace (its output is above)";
    }
    return false;
}

}  // namespace OrvTest
