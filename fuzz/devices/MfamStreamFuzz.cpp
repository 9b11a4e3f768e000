// The MFAM handler's datagram stream and sample pacer on arbitrary bytes:
// the input becomes a queue of datagrams (simulator packets, damaged or cut
// where it says, and raw pieces of it) drained as the handler drains them,
// on a clock the input moves. Samples reach the write callback in packet
// order, 40 to a packet; drops and skipped pauses are counted, never lost;
// no pause waits past its sample's deadline.
#include "devices/geometrics_mfam/MfamStream.h"
#include "foundation/logging/ILogger.h"
#include "tests/support/MfamQueuePoller.h"
#include "fuzz/devices/MfamFuzzDatagram.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

namespace {

using namespace Orv::Devices::Mfam;
using Clock = SamplePacer::Clock;

void Check(bool condition) {
    if (!condition) std::abort();
}

volatile double g_sink = 0.0;

using QueuePoller = OrvTest::MfamQueuePoller;

class CountingLogger : public Orv::Logging::ILogger {
public:
    void Log(int, const std::string& text) override { g_sink = g_sink + static_cast<double>(text.size()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    const auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };

    // A clock that moves only when the pacer sleeps or the input says.
    Clock::time_point now{};
    CountingLogger logger;
    SamplePacer pacer([&] { return now; },
                      [&](Clock::time_point until) {
                          Check(until - now <= std::chrono::milliseconds(kSamplesPerPacket));
                          if (until > now) now = until;
                      },
                      &logger);
    MfamStream stream(pacer, &logger);
    QueuePoller poller;
    std::uint64_t written = 0;
    std::uint64_t queued = 0;
    const auto write = [&](const MfamSample& s) {
        ++written;
        g_sink = g_sink + s.counter;
    };

    const std::size_t rounds = 1 + next() % 8;
    for (std::size_t r = 0; r < rounds; ++r) {
        const std::size_t datagrams = next() % 6;
        for (std::size_t d = 0; d < datagrams; ++d) {
            std::vector<std::uint8_t> datagram = OrvFuzz::NextMfamDatagram(data, size, at);
            if (datagram.empty()) continue;
            poller.queue.push_back(std::move(datagram));
            ++queued;
        }
        const std::size_t before = stream.Packets();
        const std::size_t drained = stream.Drain(poller, write);
        Check(poller.queue.empty());
        Check(stream.Packets() == before + drained);
        now += std::chrono::milliseconds(next());
    }
    pacer.Flush();
    Check(written == stream.Packets() * kSamplesPerPacket);
    Check(stream.Packets() + stream.Dropped() == queued);
    return 0;
}
