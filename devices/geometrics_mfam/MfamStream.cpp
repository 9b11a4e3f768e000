/*
 * Moves queued datagrams to a write callback, sample by sample, at the pace SamplePacer sets.
 * Drain empties the queue: it calls BeginPacket once for each valid packet, then BeforeSample
 * ahead of each write. Both classes thin out their repeated log lines through a CRepeatCounter of
 * their own.
 */
#include "devices/geometrics_mfam/MfamStream.h"

#include "foundation/logging/ILogger.h"
#include "foundation/bytes/ByteArray.h"

#include <boost/format.hpp>

#include <thread>
#include <utility>

namespace Orv::Devices::Mfam {

namespace {

constexpr int kWarning = 3;
constexpr int kError = 4;
constexpr const char* kOperation = "CHandleMFAM::HandleData";

}  // namespace

// ---- SamplePacer

SamplePacer::SamplePacer(Now now, SleepUntil sleepUntil, Orv::Logging::ILogger* logger)
    : now_(now ? std::move(now) : Now([] { return Clock::now(); })),
      sleepUntil_(sleepUntil ? std::move(sleepUntil)
                             : SleepUntil([](Clock::time_point t) { std::this_thread::sleep_until(t); })),
      logger_(logger) {}

void SamplePacer::BeginPacket() { start_ = now_(); }

void SamplePacer::BeforeSample(std::size_t index, bool anotherWaiting) {
    if (index == 0) return;  // the first sample goes at once
    if (anotherWaiting) {
        ++skipped_;
        ++totalSkipped_;
        return;
    }
    Flush();
    // Sample 5 is due 5 ms after BeginPacket; when the earlier writes end at 4.7 ms the pause is
    // 0.3 ms.
    const Clock::time_point deadline = start_ + kSampleSpacing * static_cast<long>(index);
    if (now_() < deadline) sleepUntil_(deadline);
}

void SamplePacer::Flush() {
    if (skipped_ == 0) return;
    // An empty line means that this repeat is not to be logged. The count is cleared even then,
    // while totalSkipped_ keeps the sum.
    const std::string line = repeats_.Next(
        "behind", (boost::format("%1% Behind the device: %2% pauses between samples skipped while datagrams were "
                                 "waiting") %
                   kOperation % skipped_)
                      .str());
    if (logger_ && !line.empty()) logger_->Log(kWarning, line);
    skipped_ = 0;
}

// ---- MfamStream

MfamStream::MfamStream(SamplePacer& pacer, Orv::Logging::ILogger* logger) : pacer_(pacer), logger_(logger) {}

void MfamStream::Drop(std::size_t size) {
    ++dropped_;
    const std::string line =
        repeats_.Next("not a packet", (boost::format("%1% Dropped a datagram of %2% bytes: not an MFAM packet (%3% "
                                                     "bytes, 'G' at byte 0, 'M' at byte 11)") %
                                       kOperation % size % kPacketSize)
                                          .str());
    if (logger_ && !line.empty()) logger_->Log(kError, line);
}

std::size_t MfamStream::Drain(IDatagramPoller& poller, const WriteSample& write) {
    std::size_t written = 0;
    CByteArrayEx datagram;
    MfamSamples samples;
    while (poller.GetPacket(datagram)) {
        if (!ExtractSamples(std::span<const std::uint8_t>(datagram.data(), datagram.size()), samples)) {
            Drop(datagram.size());
            continue;
        }
        pacer_.BeginPacket();
        for (std::size_t i = 0; i < kSamplesPerPacket; ++i) {
            // The current packet has left the queue, so a count above 0 means a further one. With
            // two queued and no more arriving, the first skips 39 pauses and the second logs them
            // before its sample at index 1.
            pacer_.BeforeSample(i, poller.GetQueuedCount() > 0);
            write(samples[i]);
        }
        ++packets_;
        ++written;
    }
    return written;
}

}  // namespace Orv::Devices::Mfam
