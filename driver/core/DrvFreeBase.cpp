/*
 * Runs a driver process's command loop: host commands come in through a shared command buffer, and
 * results go out through a second, named buffer. CMD_INIT loads the definitions and opens that
 * output buffer, and later passes write the time block there when the handler reports data. Block
 * numbers count from 1, while the raw buffer calls take indexes from 0. The cycle time, the last
 * PPS time and the idle flag share one mutex because IO threads read them; the rest of the pass
 * state is unguarded and belongs to the driver thread.
 */
#include "driver/core/DrvFreeBase.h"

#include "driver/ipc/ChildProcess.h"
#include "driver/ipc/HostLinkNames.h"
#include "driver/ipc/IpcBuffer.h"
#include "driver/ipc/IpcCommandBuffer.h"
#include "foundation/logging/KLog.h"
#include "foundation/system/SystemInfo.h"
#include "foundation/threads/ThreadName.h"
#include "io/EventWake.h"
#include "platform/NamedEvent.h"
#include "platform/Pps.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <exception>
#include <thread>

using namespace Orv::Driver;
using namespace Orv::HostLink;

namespace {

// Releases a CIpcBuffer lock taken with Lock(), also when a read throws.
class BufferUnlocker {
public:
    // The caller must already hold the lock, so this is built only after Lock() returned true. The
    // buffer must outlive this object.
    explicit BufferUnlocker(CIpcBuffer& buffer) : buffer_(buffer) {}
    ~BufferUnlocker() { buffer_.Unlock(); }
    BufferUnlocker(const BufferUnlocker&) = delete;
    BufferUnlocker& operator=(const BufferUnlocker&) = delete;

private:
    CIpcBuffer& buffer_;
};

// -v without overflow: the host may send any value.
std::int32_t Negated(std::int32_t v) {
    // Unsigned subtraction wraps instead of overflowing: 5 becomes 0xFFFFFFFB, which reads back as
    // -5, and the lowest 32-bit value comes back unchanged.
    return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(v));
}

std::atomic<bool> crashFilterUsed{false};
// A signal handler may write this type without a lock. It holds the signal number, with 0 meaning
// no request.
volatile std::sig_atomic_t endSignal = 0;

// The names a driver without a prefix waits on, said once: otherwise it
// waits for a host that can never find it, without a word.
void WarnOfAMissingPrefix(const std::string& prefix) {
    if (!prefix.empty()) return;
    std::fprintf(stderr, "%s: \"%s\" is missing or empty: waiting for a host on \"%s\" and \"%s\"\n",
                 GetExeFileName().c_str(), kPrefixVariable, EventSuffix(kNewSettings), kCommandBufferSuffix);
}

}  // namespace

// The handler record starts at full size and zeroed, so HandlerRecord() has its 3080 bytes even
// before CMD_INIT or when the host sends no block 9.
CDrvFreeBase::CDrvFreeBase() : handlerRecord_(kHandlerRecordSize, 0) {
    CCrashHandler::FullDumpEnabled = true;
    CCrashHandler::SetUnhandledExceptionFilter(&CDrvFreeBase::UnhandledExceptionFilter);
    NameDriverThread();
    const std::string prefix = GetEnvironmentText(kPrefixVariable);
    WarnOfAMissingPrefix(prefix);
    hostLink_ = std::make_unique<CChildProcess>(prefix);
    passSystemTime_ = Orv::Platform::GetSystemTime();
    startTime_ = passSystemTime_;
    try {
        // The process id in the name gives drivers that share a prefix separate wake events.
        wake_ = std::make_unique<Orv::Platform::NamedEvent>(Orv::Platform::NamedEvent::CreateOrOpen(
            prefix + "_DRIVER_WAKE_" + std::to_string(static_cast<long>(getpid()))));
        // Registered only once wake_ exists, because WakeFromIdle dereferences it without a check.
        Orv::IO::EventWake::SetWake(&CDrvFreeBase::WakeFromIdle, this);
    } catch (const std::exception&) {
        wake_.reset();  // no quiet spells: the loop keeps its 5 ms passes
    }
}

CDrvFreeBase::~CDrvFreeBase() {
    // The callback is withdrawn while wake_ is still alive, since it holds a raw pointer to this
    // object.
    if (wake_) Orv::IO::EventWake::ClearWake(this);
    hostLink_.reset();
    adjDefs_.RemoveAll();
    obsDefs_.RemoveAll();
    adjObsDefs_.RemoveAll();
    nodeDefs_.RemoveAll();
    hdrList_.RemoveAll();
    sysDefs_.RemoveAll();
    objDefs_.RemoveAll();
}

long CDrvFreeBase::UnhandledExceptionFilter(CrashExceptionPointers* pointers) {
    // The atomic exchange lets just one caller through, even when two threads crash together or
    // the handler itself crashes.
    if (crashFilterUsed.exchange(true)) return kExceptionContinueSearch;
    CCrashHandler::UnhandledExceptionFilter(pointers);
    // Non-zero, so that the host does not take the crash for a clean exit.
    _exit(kCrashExitCode);
}

SYSTEMTIME CDrvFreeBase::CycleTime() const {
    std::lock_guard<std::mutex> lock(cycleTimeMutex_);
    return cycleTime_;
}

void CDrvFreeBase::SetCycleTime(const SYSTEMTIME& time) {
    std::lock_guard<std::mutex> lock(cycleTimeMutex_);
    cycleTime_ = time;
}

SYSTEMTIME CDrvFreeBase::LastPpsTime() const {
    std::lock_guard<std::mutex> lock(cycleTimeMutex_);
    return lastPpsTime_;
}

// The mutex is released before the PPS time is read, so an IO thread does not hold up the loop
// during that call.
SYSTEMTIME CDrvFreeBase::IoStampTime() const {
    {
        std::lock_guard<std::mutex> lock(cycleTimeMutex_);
        if (!waitingIdle_) return lastPpsTime_;
    }
    // The last pass may be a whole idle wait ago: the time it would read now.
    return Orv::Platform::GetPpsTime();
}

void CDrvFreeBase::WakeFromIdle(void* driver) { static_cast<CDrvFreeBase*>(driver)->wake_->Set(); }

bool CDrvFreeBase::WaitForCommand(std::uint32_t& result) {
    // An idle wait no longer than the normal time-out turns quiet spells off: with the defaults
    // 250 > 5 allows them, while SetIdleWaitMs(5) does not.
    if (wake_ && quietPasses_ >= kQuietPassesBeforeIdle && idleWaitMs_ > waitTimeoutMs_ && IdleWaitAllowed())
        return WaitIdle(result);
    return hostLink_->WaitEvent(kNewSettings, waitTimeoutMs_, result);
}

bool CDrvFreeBase::WaitIdle(std::uint32_t& result) {
    const Orv::Platform::NamedEvent* command = hostLink_->GetEventHandle(kNewSettings);
    // False makes RunPass sleep for the normal time-out rather than spin.
    if (!command) return false;
    {
        std::lock_guard<std::mutex> lock(cycleTimeMutex_);
        waitingIdle_ = true;  // until the next pass has read its PPS time
    }
    // The order closes the gap before the wait. An event queued before Arm shows up in the
    // activity count compared next, and a later one sets wake_. Resetting after Arm could erase
    // that wake-up.
    wake_->Reset();
    Orv::IO::EventWake::Arm();
    if (Orv::IO::EventWake::Activity() != activitySeen_) {
        // An event came since the last pass looked: no wait.
        Orv::IO::EventWake::Disarm();
        // Reported as a time-out, so RunPass neither reads a command nor sleeps and goes straight
        // on to collect the event.
        result = Orv::Platform::WAIT_TIMEOUT;
        return true;
    }
    // The position in the list decides the result: the command is WAIT_OBJECT_0 and the wake event
    // is one above it.
    result = Orv::Platform::WaitForMultipleEvents({command, wake_.get()}, idleWaitMs_);
    Orv::IO::EventWake::Disarm();
    // Woken by an event: a pass without a command.
    if (result == Orv::Platform::WAIT_OBJECT_0 + 1) result = Orv::Platform::WAIT_TIMEOUT;
    return true;
}

void CDrvFreeBase::CountQuietPass(bool newData) {
    // Read once, so the value compared is also the value stored. An event that arrives after
    // HandleData polled but before this read still zeroes the count, which keeps the next wait
    // short.
    const std::uint64_t activity = Orv::IO::EventWake::Activity();
    const bool quiet = !newData && activity == activitySeen_;
    activitySeen_ = activity;
    // The count stops at 20, so a spell lasts over repeated idle waits without the counter
    // growing. One event or new data drops it to 0, and 20 more quiet passes are needed.
    quietPasses_ = quiet ? std::min(quietPasses_ + 1, kQuietPassesBeforeIdle) : 0;
}

void CDrvFreeBase::Run() {
    while (RunPass()) {
    }
}

void CDrvFreeBase::RequestEnd(int signal) noexcept { endSignal = signal; }

int CDrvFreeBase::EndRequested() noexcept { return endSignal; }

void CDrvFreeBase::LogEndSignal(const char* signalName) {
    KLog::LogAlways(KLog::Warning, "%s received: the driver ends as on CMD_EXIT", signalName);
}

bool CDrvFreeBase::RunPass() {
    // Checked before the wait, so a signal that arrives during a pass or a wait takes effect at
    // the start of the next pass.
    if (const int signal = endSignal) {
        const char* name = signal == SIGINT ? "SIGINT" : "SIGTERM";
        LogEndSignal(name);
        std::fprintf(stderr, "%s: %s received: ending as on CMD_EXIT\n", GetExeFileName().c_str(), name);
        // Dispatched directly, with no acknowledgement, because no host command is being answered.
        Dispatch(CMD_EXIT);
        return false;
    }
    // Starts as a failure, so a wait that returns without filling it in is not mistaken for a
    // command.
    std::uint32_t result = Orv::Platform::WAIT_FAILED;
    const bool waited = WaitForCommand(result);
    if (waited && result == Orv::Platform::WAIT_OBJECT_0) {
        // Reset before reading: a command sent from here on sets the event
        // again and is read on the next pass.
        hostLink_->ResetEvent(kNewSettings);
        const std::int32_t code = hostLink_->ReadCommand();
        Dispatch(code);
        // Set only after the operation has returned, so the acknowledgement means handled and not
        // merely received.
        hostLink_->SetEvent(kSettingsRead);
        // Leaves before HandleData, since CMD_EXIT has closed the output buffer.
        if (code == CMD_EXIT) return false;
    } else if (!waited || result == Orv::Platform::WAIT_FAILED) {
        // A broken event would turn the loop into a busy spin.
        std::this_thread::sleep_for(std::chrono::milliseconds(waitTimeoutMs_));
    }

    // What an io thread held back since the last pass is queued first, stamped
    // with that pass's time, as it would have been on arrival.
    Orv::IO::EventWake::Collect();
    {
        // The clock is read outside the lock, then the new time and the cleared idle flag are
        // stored together. Clearing the flag earlier would let IoStampTime return a PPS time from
        // before the idle wait.
        const SYSTEMTIME pps = Orv::Platform::GetPpsTime();
        std::lock_guard<std::mutex> lock(cycleTimeMutex_);
        cycleTime_ = pps;
        lastPpsTime_ = pps;
        waitingIdle_ = false;
    }
    passSystemTime_ = Orv::Platform::GetSystemTime();
    // The handler may move the cycle time on to its newest observation through SetCycleTime, so
    // the time block is written after this call and not before.
    const bool newData = HandleData(false);
    CountQuietPass(newData);
    if (!newData) return true;
    // The block must be complete before the events tell the host to read. Both events are set even
    // when the time block was skipped for want of a PPS time.
    WriteTimeBlock();
    hostLink_->SetEvent(kUpdateReady);
    hostLink_->SetEvent(kTriggerDsp);
    return true;
}

// RunPass ignores the answer: an unknown code returns false but is still acknowledged.
bool CDrvFreeBase::Dispatch(std::int32_t code) {
    switch (code) {
    case CMD_INIT: return OnCmdInit();
    case CMD_RESET: return OnCmdReset();
    case CMD_SETTINGS: return OnCmdSettings();
    case CMD_STOP: return OnCmdStop();
    case CMD_PAUSE: return OnCmdPause();
    case CMD_EXIT: return OnCmdExit();
    case CMD_RECORD: return OnCmdRecord();
    case CMD_FIX_UPDATE: return OnCmdFixUpdate();
    case CMD_SPLIT: return OnCmdSplit();
    case CMD_DEVICE_SETTINGS: return OnCmdDeviceSettings();
    default: return false;
    }
}

// An exception ends the read but undoes nothing, so whatever the callback stored before it stays.
// The lock is released on each path.
bool CDrvFreeBase::WithCommandBuffer(const char* what, const std::function<void()>& read) {
    CIpcBuffer& buffer = hostLink_->GetCommandBuffer();
    if (!buffer.Lock()) return false;
    BufferUnlocker unlock(buffer);
    try {
        read();
        return true;
    } catch (const std::exception& e) {
        KLog::Log(KLog::Error, "Command buffer (%s): %s", what, e.what());
        return false;
    }
}

bool CDrvFreeBase::HasCommandBlock(int number) {
    // Numbers run from 1 to the count inclusive: with 36 blocks, 36 is accepted and 0 and 37 are
    // not.
    return number >= 1 && number <= hostLink_->GetCommandBuffer().Buffer().GetBlockCount();
}

// Runs inside WithCommandBuffer, so the lock is held throughout.
void CDrvFreeBase::ReadInitBlocks() {
    CIpcBuffer& buffer = hostLink_->GetCommandBuffer();
    CIpcCommandBuffer blocks(buffer);

    DriverSettingsRecord settings{};
    // Read into a local first, so a missing record leaves the earlier settings in place.
    if (buffer.ReadRecord(kBlockDriverSettings, 1, &settings, sizeof settings)) settings_ = settings;
    timeRecord_.value = Negated(settings_.timeValue);

    char name[kOutputNameSize] = {};
    // A name that fills all 16 bytes has no terminator, hence the bounded length. OnCmdInit
    // cleared the old name, so a missing block leaves it empty.
    if (buffer.ReadRecord(kBlockOutputName, 1, name, sizeof name))
        outputBufferName_.assign(name, strnlen(name, sizeof name));

    // One malformed block must not cost the others.
    auto readList = [&](int block, const char* what, const std::function<void()>& read) {
        if (!HasCommandBlock(block)) return;
        try {
            read();
        } catch (const std::exception& e) {
            KLog::Log(KLog::Error, "Command buffer block %d (%s): %s", block, what, e.what());
        }
    };
    readList(kBlockObservations, "observations", [&] { obsDefs_.ReadFromIpc(blocks, kBlockObservations); });
    readList(kBlockNodes, "nodes", [&] { nodeDefs_.ReadFromIpc(blocks, kBlockNodes); });
    readList(kBlockHeaders, "headers", [&] { hdrList_.ReadFromIpc(blocks, kBlockHeaders); });
    readList(kBlockSystems, "systems", [&] { sysDefs_.ReadFromIpc(blocks, kBlockSystems); });
    readList(kBlockObjects, "objects", [&] { objDefs_.ReadFromIpc(blocks, kBlockObjects); });

    std::vector<std::uint8_t> record(kHandlerRecordSize, 0);
    // Replaced only on a successful read; otherwise the previous record is kept, as is the value
    // of block 18 below.
    if (buffer.ReadRecord(kBlockHandlerRecord, 1, record.data(), record.size())) handlerRecord_ = std::move(record);
    std::int32_t value = 0;
    if (buffer.ReadRecord(kBlockHandlerValue, 1, &value, sizeof value)) handlerValue_ = value;
}

bool CDrvFreeBase::OnCmdInit() {
    // The lists are emptied before the lock is tried, so a failed read leaves them empty instead
    // of holding the previous project's definitions.
    obsDefs_.RemoveAll();
    adjObsDefs_.RemoveAll();
    // The adjustment definitions stay, but their links pointed into the list
    // just emptied.
    adjDefs_.DropReferences();
    nodeDefs_.RemoveAll();
    hdrList_.RemoveAll();
    sysDefs_.RemoveAll();
    objDefs_.RemoveAll();
    outputBufferName_.clear();

    WithCommandBuffer("CMD_INIT", [this] { ReadInitBlocks(); });
    OpenOutputBuffer();
    // Runs even when the output buffer could not be opened, so a handler must expect
    // OutputBuffer() to be null here.
    HandleData(true);
    return initialised_;
}

// Works on a local buffer and replaces the member near the end. If the lock or the time block
// fails, the buffer is kept with block number 0, which marks the driver as not initialised and
// stops time block writes.
bool CDrvFreeBase::OpenOutputBuffer() {
    std::unique_ptr<CIpcBuffer> buffer;
    try {
        buffer = std::make_unique<CIpcBuffer>(outputBufferName_, CIpcBuffer::kWriter);
    } catch (const std::exception& e) {
        KLog::Log(KLog::Error, "Output buffer \"%s\" could not be opened: %s", outputBufferName_.c_str(), e.what());
        outputBuffer_.reset();
        timeBlockNumber_ = 0;
        initialised_ = false;
        return false;
    }
    int number = 0;
    if (buffer->Lock()) {
        BufferUnlocker unlock(*buffer);
        try {
            // A repeated CMD_INIT finds the time block it added before: the
            // host keeps the buffer open, so the block lives on.
            Orv::MultiIPCBuffer& blocks = buffer->Buffer();
            // An index at or past the block count means not found. Index 4 becomes block number 5,
            // leaving 0 free to mean no block.
            int index = blocks.FindBlock(kTimeBlockType);
            if (index >= blocks.GetBlockCount())
                index = blocks.AddBlock(kTimeBlockType, sizeof(TimeRecord), sizeof(TimeRecord));
            number = index + 1;
        } catch (const std::exception& e) {
            KLog::Log(KLog::Error, "Output buffer \"%s\": the time block could not be added: %s",
                      outputBufferName_.c_str(), e.what());
        }
    }
    // The new object holds the buffer before the old one lets go of it.
    outputBuffer_ = std::move(buffer);
    timeBlockNumber_ = number;
    initialised_ = number > 0;
    return initialised_;
}

// The time block number keeps its value, so the writers test the buffer pointer as well as the
// number.
bool CDrvFreeBase::OnCmdExit() {
    outputBuffer_.reset();
    return true;
}

bool CDrvFreeBase::OnCmdReset() {
    HandleData(true);
    return true;
}

bool CDrvFreeBase::OnCmdSettings() {
    // Once filled, this list is kept over repeated CMD_SETTINGS until CMD_INIT empties it.
    if (adjObsDefs_.IsEmpty()) {
        adjObsDefs_.RemoveAll();
        WithCommandBuffer("CMD_SETTINGS", [this] {
            if (!HasCommandBlock(kBlockAdjustmentObservations)) return;
            CIpcCommandBuffer blocks(hostLink_->GetCommandBuffer());
            adjObsDefs_.ReadFromIpc(blocks, kBlockAdjustmentObservations);
        });
    }
    // Rebuilt on each CMD_SETTINGS, after the observations above because the definitions are read
    // against that list.
    adjDefs_.RemoveAll();
    WithCommandBuffer("CMD_SETTINGS", [this] {
        CIpcCommandBuffer blocks(hostLink_->GetCommandBuffer());
        adjDefs_.ReadSettingsBlocks(blocks, adjObsDefs_);
    });
    // A separate locked read, so a malformed adjustment block does not cost the flag.
    WithCommandBuffer("CMD_SETTINGS", [this] {
        if (!HasCommandBlock(kBlockFlag)) return;
        CIpcBuffer& buffer = hostLink_->GetCommandBuffer();
        // Anything but exactly one record leaves the flag as it was, initially 1. The raw call
        // takes index 32 for block 33.
        if (buffer.Buffer().GetRecordCount(kBlockFlag - 1) != 1) return;
        std::uint8_t flag = 0;
        if (buffer.ReadRecord(kBlockFlag, 1, &flag, sizeof flag)) block33Flag_ = flag;
    });
    return true;
}

void CDrvFreeBase::WriteTimeBlock() {
    // Copied before the buffer lock is taken, so the two locks are not held together.
    const SYSTEMTIME cycle = CycleTime();
    if (cycle.wYear == 0 || !outputBuffer_ || timeBlockNumber_ <= 0) return;
    if (!outputBuffer_->Lock()) return;
    BufferUnlocker unlock(*outputBuffer_);
    timeRecord_.time = cycle;
    WriteTimeBlockLocked();
}

// Takes no lock itself: the caller must hold the output buffer's lock and have filled in the time
// record.
bool CDrvFreeBase::WriteTimeBlockLocked() {
    if (!outputBuffer_ || timeBlockNumber_ <= 0) return false;
    try {
        if (!outputBuffer_->WriteRecord(timeBlockNumber_, 1, &timeRecord_, sizeof timeRecord_)) return false;
        outputBuffer_->SetBlockTime(timeBlockNumber_, passSystemTime_);
        // The write goes to record 1 each time and the count is set to 1, so the block holds just
        // the latest time and does not grow.
        outputBuffer_->Buffer().SetRecordCount(timeBlockNumber_ - 1, 1);
        return true;
    } catch (const std::exception& e) {
        KLog::Log(KLog::Error, "Output buffer \"%s\": the time block could not be written: %s",
                  outputBufferName_.c_str(), e.what());
        return false;
    }
}

// Unlike a loop pass, this leaves the idle flag alone. The system time is set outside the mutex,
// so call it on the driver thread.
void CDrvFreeBase::SetPassTimes(const SYSTEMTIME& ppsTime, const SYSTEMTIME& systemTime) {
    {
        std::lock_guard<std::mutex> lock(cycleTimeMutex_);
        cycleTime_ = ppsTime;
        lastPpsTime_ = ppsTime;
    }
    passSystemTime_ = systemTime;
}
