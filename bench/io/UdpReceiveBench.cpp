// Receive path of the UDP server provider against a plain recvmmsg loop, on
// loopback, in the same run. A sender thread keeps a small window of
// datagrams in flight so that the default socket buffer never overflows;
// should one be lost all the same, the sender resynchronises after a pause.

#include "foundation/time/OrvTime.h"
#include "io/DataChunk.h"
#include "io/ITimeProvider.h"
#include "io/UdpIOProvider.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

class FixedTime : public Orv::IO::ITimeProvider {
public:
    void GetTime(CORVTime& time) override { time = CORVTime(MjdTime{60000, 0, 1.0}); }
};

sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

uint16_t FreeUdpPort()
{
    std::mt19937 random(static_cast<unsigned>(std::random_device{}()));
    std::uniform_int_distribution<int> pick(20000, 31000);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const auto port = static_cast<uint16_t>(pick(random));
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        const sockaddr_in a = Loopback(port);
        const bool free = ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        if (free)
            return port;
    }
    throw std::runtime_error("no free port");
}

class Sender {
public:
    Sender(uint16_t port, std::size_t size, const std::atomic<uint64_t>& received)
        : m_received(received), m_fd(::socket(AF_INET, SOCK_DGRAM, 0)), m_bytes(size, 0x5A),
          m_window(std::max<std::size_t>(2, 150000 / (size + 1000)))
    {
        const sockaddr_in to = Loopback(port);
        ::connect(m_fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        m_thread = std::thread([this] { Run(); });
    }
    ~Sender()
    {
        m_done = true;
        m_thread.join();
        ::close(m_fd);
    }

private:
    void Run()
    {
        uint64_t sent = 0;
        auto lastProgress = std::chrono::steady_clock::now();
        uint64_t lastReceived = 0;
        while (!m_done) {
            const uint64_t received = m_received.load(std::memory_order_relaxed);
            if (received != lastReceived) {
                lastReceived = received;
                lastProgress = std::chrono::steady_clock::now();
            }
            if (sent - std::min(sent, received) < m_window) {
                if (::send(m_fd, m_bytes.data(), m_bytes.size(), 0) > 0)
                    ++sent;
            } else if (std::chrono::steady_clock::now() - lastProgress > std::chrono::milliseconds(20)) {
                sent = received;  // lost in the kernel: start the window afresh
                lastProgress = std::chrono::steady_clock::now();
            } else {
                std::this_thread::yield();
            }
        }
    }

    const std::atomic<uint64_t>& m_received;
    int m_fd;
    std::vector<uint8_t> m_bytes;
    std::size_t m_window;
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

constexpr uint64_t kBatch = 32;

void BM_UdpServerProvider(benchmark::State& state)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    FixedTime time;
    const uint16_t port = FreeUdpPort();
    Orv::IO::Provider::Network::CUdpServerIOProvider server("bench", &time, nullptr, port, "127.0.0.1", 65536);
    std::atomic<uint64_t> received{0};
    auto subscription = server.SubscribeToDataReceivedEvent(
        [&](const Orv::IO::Provider::Event::DataReceived& e, Orv::IO::Provider::IIOProvider&) {
            benchmark::DoNotOptimize(e.GetData()->bytes.data());
            received.fetch_add(1, std::memory_order_relaxed);
        });
    Sender sender(port, size, received);
    for (auto _ : state) {
        const uint64_t target = received.load() + kBatch;
        while (received.load() < target)
            server.ProcessEvents();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBatch));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBatch * size));
}

void BM_PlainRecvmmsg(benchmark::State& state)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    const uint16_t port = FreeUdpPort();
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in a = Loopback(port);
    ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    constexpr unsigned kVectors = 16;
    std::vector<std::vector<uint8_t>> buffers(kVectors, std::vector<uint8_t>(65536));
    std::vector<iovec> iov(kVectors);
    std::vector<mmsghdr> messages(kVectors);
    std::atomic<uint64_t> received{0};
    Sender sender(port, size, received);
    for (auto _ : state) {
        const uint64_t target = received.load() + kBatch;
        while (received.load() < target) {
            for (unsigned i = 0; i < kVectors; ++i) {
                iov[i] = {buffers[i].data(), buffers[i].size()};
                messages[i] = {};
                messages[i].msg_hdr.msg_iov = &iov[i];
                messages[i].msg_hdr.msg_iovlen = 1;
            }
            timespec timeout{0, 50'000'000};
            const int n = ::recvmmsg(fd, messages.data(), kVectors, MSG_WAITFORONE, &timeout);
            if (n > 0) {
                benchmark::DoNotOptimize(buffers[0].data());
                received.fetch_add(static_cast<uint64_t>(n), std::memory_order_relaxed);
            }
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBatch));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBatch * size));
    ::close(fd);
}

}  // namespace

BENCHMARK(BM_UdpServerProvider)->Arg(1024)->Arg(8192)->Arg(65000)->UseRealTime();
BENCHMARK(BM_PlainRecvmmsg)->Arg(1024)->Arg(8192)->Arg(65000)->UseRealTime();
