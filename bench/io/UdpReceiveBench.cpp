// Receive path of the UDP server provider against a plain recvmmsg loop, on
// loopback, in the same run, at 1 KiB, 8 KiB and 65 KB datagrams.
//
// The provider is taken as the driver takes it: its io thread receives, and
// the consumer hands over what was queued once per pass of the driver's
// command loop (5 ms), so the two threads do not fight over the queue. The
// plain loop reads the socket itself. Both sockets get the same large
// receive buffer, and the sender keeps a window of datagrams in flight that
// the buffer holds several passes of; should one be lost all the same, the
// sender starts its window afresh after a pause (counted as lost).
//
// Run pinned, e.g. taskset -c 6,7 orv_bench_io --benchmark_filter=Udp|Recvmmsg

#include "foundation/time/OrvTime.h"
#include "io/DataChunk.h"
#include "io/ITimeProvider.h"
#include "io/UdpIOProvider.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <ctime>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The driver's pass: CDrvFreeBase::kDefaultWaitTimeoutMs.
constexpr auto kPass = std::chrono::milliseconds(5);
// Datagrams in flight: more than a pass's worth at the plain loop's rate
// (the sender hears of the provider's datagrams once a pass: at 65 KB a
// window of 40 MB held the provider to 126,000 a second), yet inside the
// receive buffer both sockets ask for (which the kernel doubles for its
// bookkeeping) by what a datagram costs it on loopback, about its size and
// 1280 bytes.
constexpr std::size_t kWindowBytes = 56u << 20;
constexpr std::size_t kDatagramOverhead = 1280;
constexpr unsigned kSendBatch = 32;
constexpr int kReceiveBuffer = 32 << 20;
constexpr auto kMeasure = std::chrono::milliseconds(1000);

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

double CpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

double ThreadCpuSeconds(const std::thread& thread)
{
    clockid_t clock{};
    if (pthread_getcpuclockid(const_cast<std::thread&>(thread).native_handle(), &clock) != 0)
        return 0.0;
    return CpuSeconds(clock);
}

class Sender {
public:
    Sender(uint16_t port, std::size_t size, const std::atomic<uint64_t>& received)
        : m_received(received), m_fd(::socket(AF_INET, SOCK_DGRAM, 0)), m_bytes(size, 0x5A),
          m_window(std::max<std::size_t>(2, kWindowBytes / (size + kDatagramOverhead)))
    {
        const sockaddr_in to = Loopback(port);
        ::connect(m_fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        m_vector = {m_bytes.data(), m_bytes.size()};
        for (auto& message : m_messages) {
            message = {};
            message.msg_hdr.msg_iov = &m_vector;
            message.msg_hdr.msg_iovlen = 1;
        }
        m_thread = std::thread([this] { Run(); });
    }
    ~Sender()
    {
        m_done = true;
        m_thread.join();
        ::close(m_fd);
    }
    uint64_t Restarts() const { return m_restarts.load(); }
    // CPU seconds the sender thread has used.
    double CpuSeconds() const { return ThreadCpuSeconds(m_thread); }

private:
    void Run()
    {
        uint64_t sent = 0;
        auto lastProgress = Clock::now();
        uint64_t lastReceived = 0;
        while (!m_done) {
            const uint64_t received = m_received.load(std::memory_order_relaxed);
            if (received != lastReceived) {
                lastReceived = received;
                lastProgress = Clock::now();
            }
            const uint64_t inFlight = sent - std::min(sent, received);
            if (inFlight < m_window) {
                // Many at a time, so that the sender is not what limits the rate.
                const auto n = static_cast<unsigned>(std::min<uint64_t>(m_window - inFlight, kSendBatch));
                const int done = ::sendmmsg(m_fd, m_messages.data(), n, 0);
                if (done > 0)
                    sent += static_cast<uint64_t>(done);
            } else if (Clock::now() - lastProgress > 4 * kPass) {
                sent = received;  // lost in the kernel: start the window afresh
                lastProgress = Clock::now();
                ++m_restarts;
            } else {
                std::this_thread::yield();
            }
        }
    }

    const std::atomic<uint64_t>& m_received;
    int m_fd;
    std::vector<uint8_t> m_bytes;
    iovec m_vector{};
    std::array<mmsghdr, kSendBatch> m_messages{};
    std::size_t m_window;
    std::atomic<bool> m_done{false};
    std::atomic<uint64_t> m_restarts{0};
    std::thread m_thread;
};

// Datagrams per second over kMeasure, once the stream has settled (the
// provider's chunks have grown to what the sender's window keeps in flight,
// which at 1 KiB takes a few hundred milliseconds); the
// counters say how many were received and how often the window was lost,
// and what the receiving side cost: the CPU of the whole process but the
// sender's, per datagram. That figure depends much less on what else the
// machine runs than the rate does.
template <typename Poll>
void Measure(benchmark::State& state, std::size_t size, const std::atomic<uint64_t>& received, const Sender& sender,
             Poll&& poll)
{
    const auto settle = Clock::now() + std::chrono::milliseconds(600);
    while (Clock::now() < settle)
        poll(settle);
    uint64_t total = 0;
    double seconds = 0.0;
    double receiveCpu = 0.0;
    for (auto _ : state) {
        const uint64_t before = received.load();
        const double cpuBefore = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - sender.CpuSeconds();
        const auto start = Clock::now();
        const auto end = start + kMeasure;
        while (Clock::now() < end)
            poll(end);
        total += received.load() - before;
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        receiveCpu += CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - sender.CpuSeconds() - cpuBefore;
    }
    state.counters["receive_cpu_ns_per_datagram"] = total ? 1e9 * receiveCpu / total : 0.0;
    state.counters["datagrams_per_s"] = seconds > 0 ? total / seconds : 0.0;
    state.counters["MB_per_s"] = seconds > 0 ? total * size / seconds / 1e6 : 0.0;
    state.counters["window_restarts"] = static_cast<double>(sender.Restarts());
    state.SetItemsProcessed(static_cast<int64_t>(total));
    state.SetBytesProcessed(static_cast<int64_t>(total * size));
}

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
    auto nextPass = Clock::now();
    Measure(state, size, received, sender, [&](Clock::time_point) {
        nextPass += kPass;
        std::this_thread::sleep_until(nextPass);
        server.ProcessEvents();
    });
}

void BM_PlainRecvmmsg(benchmark::State& state)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    const uint16_t port = FreeUdpPort();
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &kReceiveBuffer, sizeof kReceiveBuffer) != 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer);
    const sockaddr_in a = Loopback(port);
    ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    constexpr unsigned kVectors = 64;
    std::vector<uint8_t> buffers(kVectors * size);
    std::vector<iovec> iov(kVectors);
    std::vector<mmsghdr> messages(kVectors);
    std::atomic<uint64_t> received{0};
    Sender sender(port, size, received);
    Measure(state, size, received, sender, [&](Clock::time_point) {
        for (unsigned i = 0; i < kVectors; ++i) {
            iov[i] = {buffers.data() + i * size, size};
            messages[i] = {};
            messages[i].msg_hdr.msg_iov = &iov[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        timespec timeout{0, 50'000'000};
        const int n = ::recvmmsg(fd, messages.data(), kVectors, MSG_WAITFORONE, &timeout);
        if (n > 0) {
            benchmark::DoNotOptimize(buffers.data());
            received.fetch_add(static_cast<uint64_t>(n), std::memory_order_relaxed);
        }
    });
    ::close(fd);
}

}  // namespace

// One size after the other, the provider beside the plain loop: a change of
// the machine's load falls on both.
BENCHMARK(BM_UdpServerProvider)->Arg(1024)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainRecvmmsg)->Arg(1024)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UdpServerProvider)->Arg(8192)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainRecvmmsg)->Arg(8192)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UdpServerProvider)->Arg(65000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainRecvmmsg)->Arg(65000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
