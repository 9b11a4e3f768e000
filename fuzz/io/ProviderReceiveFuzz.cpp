// The io providers' receive paths on arbitrary traffic from a real peer: a
// UDP server fed datagrams over loopback (sizes within and beyond the room
// of the chunk each lands in, and on both sides of the receive buffer), a
// TCP server session and a TCP client fed a stream in fragments, and a
// serial provider fed through a pseudo-terminal. The first input byte picks the provider; the
// rest gives fragment lengths and bytes. What arrives is what was sent: every
// datagram that fits the buffer whole and in order (larger ones dropped with
// a line), and each stream byte for byte.
#include "io/SerialIOProvider.h"
#include "io/TcpClientIOProvider.h"
#include "io/TcpServerIOProvider.h"
#include "io/UdpIOProvider.h"
#include "tests/io/EventRecorder.h"
#include "tests/io/IoTestSupport.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Orv::IO::Provider;
using OrvTest::EventRecorder;
using OrvTest::Fd;

constexpr std::size_t kUdpBuffer = 20000;

void Check(bool condition) {
    if (!condition) std::abort();
}

bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EAGAIN) {
            ::usleep(100);
            continue;
        }
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

struct Rig {
    OrvTest::CountingTimeProvider time;
    OrvTest::TestLogger logger;

    std::uint16_t udpPort = 0;
    std::unique_ptr<Network::CUdpServerIOProvider> udp;
    std::unique_ptr<EventRecorder> udpEvents;
    OrvTest::UdpPeer udpPeer;

    std::unique_ptr<Network::CTcpServerIOProvider> tcpServer;
    std::unique_ptr<EventRecorder> tcpServerEvents;
    Fd tcpServerPeer;

    OrvTest::TcpListener listener;
    std::unique_ptr<Network::CTcpClientIOProvider> tcpClient;
    std::unique_ptr<EventRecorder> tcpClientEvents;
    Fd tcpClientPeer;

    Fd ptyMaster;
    Fd ptySlave;
    std::unique_ptr<Serial::CSerialIOProvider> serial;
    std::unique_ptr<EventRecorder> serialEvents;

    Rig() {
        udpPort = OrvTest::PickFreePorts(SOCK_DGRAM, {0});
        udp = std::make_unique<Network::CUdpServerIOProvider>("udp", &time, &logger, udpPort, "127.0.0.1", kUdpBuffer);
        udpEvents = std::make_unique<EventRecorder>(*udp);

        const std::uint16_t tcpPort = OrvTest::PickFreePorts(SOCK_STREAM, {0});
        tcpServer = std::make_unique<Network::CTcpServerIOProvider>("tcp server", &time, &logger, tcpPort,
                                                                    "127.0.0.1", 4096);
        tcpServerEvents = std::make_unique<EventRecorder>(*tcpServer);
        tcpServerPeer = OrvTest::TcpConnect(tcpPort);
        Check(tcpServerPeer.Get() >= 0);
        Check(OrvTest::WaitUntil([&] { return !tcpServerEvents->established.empty(); },
                                 [&] { tcpServerEvents->Pump(); }));

        tcpClient = std::make_unique<Network::CTcpClientIOProvider>("tcp client", &time, &logger, listener.Port(),
                                                                    "127.0.0.1", 4096);
        tcpClientEvents = std::make_unique<EventRecorder>(*tcpClient);
        tcpClientPeer = listener.Accept();
        Check(tcpClientPeer.Get() >= 0);
        Check(OrvTest::WaitUntil([&] { return !tcpClientEvents->established.empty(); },
                                 [&] { tcpClientEvents->Pump(); }));

        int master = -1;
        int slave = -1;
        Check(::openpty(&master, &slave, nullptr, nullptr, nullptr) == 0);
        ptyMaster = Fd(master);
        ptySlave = Fd(slave);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        char name[128] = {};
        Check(::ptsname_r(master, name, sizeof name) == 0);
        serial = std::make_unique<Serial::CSerialIOProvider>("serial", &time, &logger, name, 115200, 8, 0, 0, 4096,
                                                             std::chrono::milliseconds(20));
        serialEvents = std::make_unique<EventRecorder>(*serial);
        Check(OrvTest::WaitUntil([&] { return !serialEvents->established.empty(); }, [&] { serialEvents->Pump(); }));
    }
};

// Fragments of 1 to 25,500 bytes, the input's bytes repeated to the length.
std::vector<std::vector<std::uint8_t>> Fragments(const std::uint8_t* data, std::size_t size, std::size_t largest) {
    std::vector<std::vector<std::uint8_t>> out;
    std::size_t at = 0;
    while (at < size && out.size() < 64) {
        const std::size_t length = std::min<std::size_t>(largest, 1 + data[at] * 100u + (data[at] & 0x0F));
        ++at;
        const std::size_t take = std::min<std::size_t>(size - at, std::min<std::size_t>(length, 64));
        std::vector<std::uint8_t> fragment(length);
        for (std::size_t i = 0; i < length; ++i) fragment[i] = take ? data[at + i % take] : static_cast<std::uint8_t>(i);
        at += take;
        out.push_back(std::move(fragment));
    }
    return out;
}

void Udp(Rig& rig, const std::uint8_t* data, std::size_t size) {
    auto& events = *rig.udpEvents;
    events.data.clear();
    std::vector<std::vector<std::uint8_t>> expected;
    const std::size_t droppedBefore = rig.logger.Count("larger than the receive buffer");
    std::size_t dropped = 0;
    for (auto& datagram : Fragments(data, size, 25500)) {
        Check(rig.udpPeer.SendTo(rig.udpPort, datagram));
        if (datagram.size() <= kUdpBuffer)
            expected.push_back(std::move(datagram));
        else
            ++dropped;
        // A few in flight at most: the kernel must not drop any.
        Check(OrvTest::WaitUntil([&] { return events.data.size() + 4 > expected.size(); }, [&] { events.Pump(); }));
    }
    Check(OrvTest::WaitUntil(
        [&] {
            return events.data.size() >= expected.size() &&
                   rig.logger.Count("larger than the receive buffer") >= droppedBefore + dropped;
        },
        [&] { events.Pump(); }));
    Check(events.data.size() == expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) Check(events.data[i].bytes == expected[i]);
}

void Stream(EventRecorder& events, int fd, const std::uint8_t* data, std::size_t size) {
    events.stream.clear();
    std::vector<std::uint8_t> sent;
    for (const auto& fragment : Fragments(data, size, 4000)) {
        Check(WriteAll(fd, fragment));
        sent.insert(sent.end(), fragment.begin(), fragment.end());
        if (fragment.back() & 1) events.Pump();
    }
    Check(OrvTest::WaitUntil([&] { return events.stream.size() >= sent.size(); }, [&] { events.Pump(); }));
    Check(events.stream == sent);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Rig* rig = new Rig();  // lives as long as the process
    if (size < 1) return 0;
    switch (data[0] % 4) {
        case 0: Udp(*rig, data + 1, size - 1); break;
        case 1: Stream(*rig->tcpServerEvents, rig->tcpServerPeer.Get(), data + 1, size - 1); break;
        case 2: Stream(*rig->tcpClientEvents, rig->tcpClientPeer.Get(), data + 1, size - 1); break;
        default: Stream(*rig->serialEvents, rig->ptyMaster.Get(), data + 1, size - 1); break;
    }
    return 0;
}
