#pragma once
// How the MFAM handler takes its datagrams and paces its samples.
//
// IDatagramPoller is what the handler calls of its polled UDP socket (the
// operations of CUDPControl), so that tests can queue datagrams without one.
//
// SamplePacer: the host reads block 48, which holds only the latest sample,
// so the samples of a packet are written one at a time with a pause between
// them, while the driver keeps up: sample i of a packet is written no
// earlier than i ms after its first sample, deadlines on the monotonic
// clock, so that write time and late wake-ups do not add up. While another
// datagram is already waiting the pauses are skipped (a packet arrives every
// 40 ms at 1000 samples a second: pausing through a backlog would never
// catch up); the skipped pauses of a backlog are counted and logged (Warning)
// when pacing resumes or at the end: the first backlog, then the 10th, 100th
// ... with their count, so that a device that keeps the driver behind does
// not fill the log.
//
// MfamStream::Drain takes the queued datagrams one by one: a packet's 40
// samples go to the write callback in order; any other datagram is dropped
// with an Error line naming its size: the first, then the 10th, 100th ...
// with their count.

#include "devices/geometrics_mfam/MfamPacket.h"
#include "foundation/logging/LogText.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

class CByteArrayEx;

namespace Orv::Logging {
class ILogger;
}

namespace Orv::Devices::Mfam {

class IDatagramPoller {
public:
    virtual ~IDatagramPoller() = default;
    // Binds the port (on the interface text; joining the address text when
    // it is a multicast group); true when bound.
    virtual bool Open(const std::string& interfaceText, const std::string& addressText, int port, int bufferSize,
                      int waitTimeoutMs, bool bind) = 0;
    // Takes in up to n datagrams; the number queued.
    virtual int Poll(int n) = 0;
    // The oldest queued datagram, removed; false (out empty) when none.
    virtual bool GetPacket(CByteArrayEx& out) = 0;
    virtual std::size_t GetQueuedCount() const = 0;
    // Closed and the queue emptied.
    virtual void Close() = 0;
};

class SamplePacer {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;
    using SleepUntil = std::function<void(Clock::time_point)>;
    static constexpr std::chrono::milliseconds kSampleSpacing{1};

    // Empty functions: the steady clock and std::this_thread::sleep_until.
    // logger: not owned, may be null.
    SamplePacer(Now now, SleepUntil sleepUntil, Orv::Logging::ILogger* logger);

    void BeginPacket();
    // Before sample `index` of the packet: pauses up to its deadline unless
    // `anotherWaiting`.
    void BeforeSample(std::size_t index, bool anotherWaiting);
    // Logs the skipped pauses of a backlog not yet reported.
    void Flush();

    std::uint64_t SkippedPauses() const { return skipped_; }
    std::uint64_t TotalSkippedPauses() const { return totalSkipped_; }

private:
    Now now_;
    SleepUntil sleepUntil_;
    Orv::Logging::ILogger* logger_;
    Clock::time_point start_{};
    std::uint64_t skipped_ = 0;  // in the current backlog
    std::uint64_t totalSkipped_ = 0;
    Orv::Logging::CRepeatCounter repeats_;
};

class MfamStream {
public:
    using WriteSample = std::function<void(const MfamSample&)>;

    // logger: not owned, may be null.
    MfamStream(SamplePacer& pacer, Orv::Logging::ILogger* logger);

    // Every queued datagram; returns the packets written.
    std::size_t Drain(IDatagramPoller& poller, const WriteSample& write);
    std::uint64_t Packets() const { return packets_; }
    std::uint64_t Dropped() const { return dropped_; }

private:
    void Drop(std::size_t size);

    SamplePacer& pacer_;
    Orv::Logging::ILogger* logger_;
    std::uint64_t packets_ = 0;
    std::uint64_t dropped_ = 0;
    Orv::Logging::CRepeatCounter repeats_;
};

}  // namespace Orv::Devices::Mfam
