#include "platform/Pps.h"

#include "platform/PerformanceCounter.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <system_error>

namespace Orv::Platform {
namespace {

// The control record in the shared mapping, read with a sequence lock: the
// sequence is odd while a writer changes the fields.
struct ControlRecord {
    std::atomic<std::uint32_t> sequence;
    std::atomic<std::uint32_t> mode;
    std::atomic<std::uint64_t> time[2];
};
static_assert(sizeof(SYSTEMTIME) == 2 * sizeof(std::uint64_t));

struct Setting {
    PpsMode mode = PpsMode::SystemClock;
    SYSTEMTIME time{};
};

ControlRecord* RecordOf(const NamedFileMapping& m) { return static_cast<ControlRecord*>(m.Data()); }

Setting ReadRecord(const ControlRecord& r) {
    for (;;) {
        const std::uint32_t before = r.sequence.load(std::memory_order_acquire);
        if (before & 1) continue;
        Setting s;
        // Acquire loads of the fields keep the second look at the sequence
        // after them, as a fence would (ThreadSanitizer checks no fences).
        const std::uint32_t mode = r.mode.load(std::memory_order_acquire);
        std::uint64_t words[2] = {r.time[0].load(std::memory_order_acquire), r.time[1].load(std::memory_order_acquire)};
        if (r.sequence.load(std::memory_order_relaxed) != before) continue;
        s.mode = mode <= 2 ? static_cast<PpsMode>(mode) : PpsMode::SystemClock;
        std::memcpy(&s.time, words, sizeof words);
        return s;
    }
}

// The mapping named by the environment, which is read once: the pass loop
// asks for the time a few hundred times a second, and a driver's environment
// never changes. A missing mapping is tried again once a second.
class ControlReader {
public:
    Setting Current() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!environmentRead_) {
            environmentRead_ = true;
            const char* name = std::getenv(PpsControl::kEnvironmentVariable);
            name_ = name ? name : "";
            mapping_.Close();
            lastTry_ = 0;
        }
        if (name_.empty()) return {};
        if (!mapping_ && RetryDue()) {
            lastTry_ = std::time(nullptr);
            try {
                mapping_ = NamedFileMapping::Open(name_, sizeof(ControlRecord));
            } catch (const std::system_error&) {
                // No control (yet): the default applies.
            }
        }
        return mapping_ ? ReadRecord(*RecordOf(mapping_)) : Setting{};
    }

    void ReadEnvironmentAgain() {
        std::lock_guard<std::mutex> lock(mutex_);
        environmentRead_ = false;
    }

private:
    bool RetryDue() const { return std::time(nullptr) != lastTry_; }
    std::mutex mutex_;
    bool environmentRead_ = false;
    std::string name_;
    NamedFileMapping mapping_;
    std::time_t lastTry_ = 0;
};

ControlReader& Reader() {
    static ControlReader reader;
    return reader;
}

Setting CurrentSetting() { return Reader().Current(); }

SYSTEMTIME PpsTimeOf(const Setting& s) {
    switch (s.mode) {
        case PpsMode::SystemClock: return GetSystemTime();
        case PpsMode::NoPps: return SYSTEMTIME{};
        case PpsMode::FixedTime: return s.time;
    }
    return SYSTEMTIME{};
}

}  // namespace

std::int64_t QueryPerformanceCounter() noexcept {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

std::int64_t QueryPerformanceFrequency() noexcept { return 1000000000LL; }

SYSTEMTIME GetPpsTime() { return PpsTimeOf(CurrentSetting()); }

bool IsPpsValid() { return CurrentSetting().mode != PpsMode::NoPps; }

void ReadPpsEnvironmentAgain() { Reader().ReadEnvironmentAgain(); }

bool GetPpsTimeEx(SYSTEMTIME* ppsTime, std::int64_t* counter, std::int64_t* frequency, SYSTEMTIME* systemTime) {
    const Setting s = CurrentSetting();
    const std::int64_t now = QueryPerformanceCounter();
    if (ppsTime) *ppsTime = PpsTimeOf(s);
    if (counter) *counter = now;
    if (frequency) *frequency = QueryPerformanceFrequency();
    if (systemTime) *systemTime = GetSystemTime();
    return s.mode != PpsMode::NoPps;
}

PpsControl::PpsControl(std::string_view name)
    : mapping_(NamedFileMapping::CreateOrOpen(name, sizeof(ControlRecord))) {}

PpsControl::~PpsControl() {
    if (mapping_) UseSystemClock();
}

void PpsControl::Store(PpsMode mode, const SYSTEMTIME& time) {
    ControlRecord& r = *RecordOf(mapping_);
    std::uint32_t seq = r.sequence.load(std::memory_order_relaxed);
    for (;;) {
        if ((seq & 1) == 0 && r.sequence.compare_exchange_weak(seq, seq + 1, std::memory_order_acquire)) break;
        seq = r.sequence.load(std::memory_order_relaxed);
    }
    // Release stores of the fields: a reader that sees one of them sees the
    // odd sequence before it, and looks again.
    std::uint64_t words[2];
    std::memcpy(words, &time, sizeof words);
    r.mode.store(static_cast<std::uint32_t>(mode), std::memory_order_release);
    r.time[0].store(words[0], std::memory_order_release);
    r.time[1].store(words[1], std::memory_order_release);
    r.sequence.store(seq + 2, std::memory_order_release);
}

void PpsControl::UseSystemClock() { Store(PpsMode::SystemClock, SYSTEMTIME{}); }
void PpsControl::SetNoPps() { Store(PpsMode::NoPps, SYSTEMTIME{}); }
void PpsControl::SetFixedTime(const SYSTEMTIME& time) { Store(PpsMode::FixedTime, time); }

PpsMode PpsControl::Mode() const { return ReadRecord(*RecordOf(mapping_)).mode; }

}  // namespace Orv::Platform
