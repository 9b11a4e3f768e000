#pragma once
// CDrvFreeBase: the base of every driver. It owns the driver side of the host
// link, the copies of the project definitions the host sends, and the output
// buffer the driver publishes into, and runs the command loop on the driver
// thread (the process's main thread):
//
//   each pass: wait at most 5 ms for "_NEW_SETTINGS"; when it is set, reset
//   it, read the command record, dispatch the code to its On* operation and
//   acknowledge with "_SETTINGS_READ" (whatever the operation answered;
//   CMD_EXIT then ends the loop). Then read the PPS time (the cycle time) and
//   the UTC system time, and call HandleData(false); when that reports new
//   data, write the time block (only while a PPS time is set) and set
//   "_UPDATE_READY" and "_TRIGGER_DSP".
//
// The event is reset before the command is read, so a command the host sends
// while the previous one is being handled stays signalled for the next pass
// instead of being erased unseen.
//
// Quiet spells: a handler whose input all comes through its IO providers and
// that has no timed work pending says so (IdleWaitAllowed). After 100 ms
// without new data or any provider event, its loop waits up to the idle wait
// (250 ms) for "_NEW_SETTINGS" or the first event an IO thread queues, so an
// idle driver wakes four times a second instead of two hundred. While it
// waits so, the IO threads stamp with the PPS time of the moment
// (IoStampTime), never with one older than a 5 ms pass would give.
//
// A derived handler implements HandleData (true: (re)initialise and publish;
// false: poll) and extends the On* operations it needs. Everything read from
// the host is bounded by its destination; a block the host did not provide
// reads as missing.

#include "driver/core/DriverRecords.h"
#include "foundation/crash/CrashHandler.h"
#include "platform/SystemTime.h"
#include "project/adjustment/AdjustDefList.h"
#include "project/definitions/NodeDef.h"
#include "project/definitions/ObjDefList.h"
#include "project/definitions/ObsDefList.h"
#include "project/definitions/SysDefList.h"
#include "project/header/HdrList.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CChildProcess;
class CIpcBuffer;
namespace Orv::Platform {
class NamedEvent;
}

class CDrvFreeBase {
public:
    // The exit code of a process the crash handler ends.
    static constexpr int kCrashExitCode = 3;
    // Milliseconds of the wait for "_NEW_SETTINGS".
    static constexpr std::uint32_t kDefaultWaitTimeoutMs = 5;
    // The wait of a quiet spell, and how many passes without data or events
    // make one.
    static constexpr std::uint32_t kDefaultIdleWaitMs = 250;
    static constexpr int kQuietPassesBeforeIdle = 20;

    // Creates the lists, installs the crash filter, names the thread and opens
    // the driver side of the host link on the prefix in "Prefix".
    CDrvFreeBase();
    virtual ~CDrvFreeBase();
    CDrvFreeBase(const CDrvFreeBase&) = delete;
    CDrvFreeBase& operator=(const CDrvFreeBase&) = delete;

    // The command loop; returns after CMD_EXIT.
    void Run();
    // One pass of the loop; false once CMD_EXIT was handled, or an end was
    // requested (then it closes as on CMD_EXIT).
    bool RunPass();

    // Asks the command loop to end as on CMD_EXIT (async-signal-safe: a
    // signal handler calls it with its signal number).
    static void RequestEnd(int signal) noexcept;
    // The signal of the request; 0 when none.
    static int EndRequested() noexcept;

    // ---- operations (in the order of the command set) ----
    // The work step: true when new data went into the output buffer.
    virtual bool HandleData(bool force) = 0;
    // CMD_INIT: reads the settings record, the output buffer's name and the
    // definitions, opens the output buffer with its time block, and runs
    // HandleData(true). True when the time block exists.
    virtual bool OnCmdInit();
    // CMD_EXIT: closes the output buffer.
    virtual bool OnCmdExit();
    // CMD_RESET: HandleData(true).
    virtual bool OnCmdReset();
    virtual bool OnCmdSplit() { return true; }
    virtual bool OnCmdFixUpdate() { return true; }
    // CMD_SETTINGS: the adjustment definitions and the block-33 flag.
    virtual bool OnCmdSettings();
    virtual bool OnCmdRecord() { return true; }
    virtual bool OnCmdPause() { return true; }
    virtual bool OnCmdStop() { return true; }
    virtual bool OnCmdDeviceSettings() { return true; }

    // Writes why the loop ends on a signal (SIGTERM, SIGINT) to the log.
    virtual void LogEndSignal(const char* signalName);

    // True when the loop may wait longer than the wait time-out while
    // nothing comes: all input arrives as IO provider events and nothing
    // timed is pending. Asked before each wait.
    virtual bool IdleWaitAllowed() const { return false; }

    // Calls the operation of a command code; false for the codes without one.
    bool Dispatch(std::int32_t code);

    // ---- what derived classes and the input channels use ----
    CChildProcess& HostLink() { return *hostLink_; }
    // The output buffer; null before CMD_INIT and after CMD_EXIT.
    CIpcBuffer* OutputBuffer() const { return outputBuffer_.get(); }
    const std::string& OutputBufferName() const { return outputBufferName_; }
    // The time block's number (from 1); 0 before CMD_INIT.
    int TimeBlockNumber() const { return timeBlockNumber_; }
    bool IsInitialised() const { return initialised_; }

    CObsDefList& ObsDefs() { return obsDefs_; }
    CObsDefList& AdjustmentObsDefs() { return adjObsDefs_; }
    CNodeDefList& NodeDefs() { return nodeDefs_; }
    CHdrList& HdrList() { return hdrList_; }
    CSysDefList& SysDefs() { return sysDefs_; }
    CObjDefList& ObjDefs() { return objDefs_; }
    CAdjDefList& AdjDefs() { return adjDefs_; }

    const DriverSettingsRecord& SettingsRecord() const { return settings_; }
    const std::vector<std::uint8_t>& HandlerRecord() const { return handlerRecord_; }  // block 9
    std::int32_t HandlerValue() const { return handlerValue_; }                        // block 18
    std::uint8_t Block33Flag() const { return block33Flag_; }
    // Host texts 1 to 7 (index 0..6).
    std::array<std::string, 7>& HostTexts() { return hostTexts_; }
    std::map<std::string, std::string>& TextMap() { return textMap_; }
    const TimeRecord& GetTimeRecord() const { return timeRecord_; }

    // The UTC system time read on this pass.
    const SYSTEMTIME& PassSystemTime() const { return passSystemTime_; }
    const SYSTEMTIME& StartTime() const { return startTime_; }
    // The cycle time: the PPS time read on this pass, or the newest
    // observation time of the update step. Other threads (the IO providers)
    // read it too, so it is handed over whole under a small lock.
    SYSTEMTIME CycleTime() const;
    void SetCycleTime(const SYSTEMTIME& time);
    // The PPS time read on the last pass (all zero when there was none);
    // the update step leaves it alone, so the IO threads' clock never drops
    // out while the channels publish.
    SYSTEMTIME LastPpsTime() const;
    // What the IO threads stamp their events with: the PPS time of the last
    // pass, or while the loop waits out a quiet spell, the PPS time now.
    SYSTEMTIME IoStampTime() const;

    std::uint32_t WaitTimeoutMs() const { return waitTimeoutMs_; }
    void SetWaitTimeoutMs(std::uint32_t ms) { waitTimeoutMs_ = ms; }
    // Milliseconds of the wait in a quiet spell (kDefaultIdleWaitMs).
    std::uint32_t IdleWaitMs() const { return idleWaitMs_; }
    void SetIdleWaitMs(std::uint32_t ms) { idleWaitMs_ = ms; }

    // The driver's crash filter: the first call lets the crash handler write
    // its files and ends the process with kCrashExitCode; a call while that
    // runs lets the search go on.
    static long UnhandledExceptionFilter(CrashExceptionPointers* pointers);

protected:
    // Runs `read` on the command buffer under its shared lock; false when the
    // lock cannot be taken (an empty or missing buffer) or the read failed on
    // a malformed block (logged).
    bool WithCommandBuffer(const char* what, const std::function<void()>& read);
    // True when the command buffer has block `number` (from 1); the lock is held.
    bool HasCommandBlock(int number);

    // For a handler that writes samples between the loop's own writes: the
    // PPS time (the cycle time) and the UTC system time of the pass, the
    // time record, and the time block written under the output buffer's
    // lock that the caller holds (the time record as record 1, stamped with
    // the pass system time). False without a time block or when the write
    // fails. The loop itself still sets and writes them as before.
    void SetPassTimes(const SYSTEMTIME& ppsTime, const SYSTEMTIME& systemTime);
    TimeRecord& MutableTimeRecord() { return timeRecord_; }
    bool WriteTimeBlockLocked();

private:
    void ReadInitBlocks();
    bool OpenOutputBuffer();
    void WriteTimeBlock();
    // The wait at the top of a pass: the wait time-out, or in a quiet spell
    // the idle wait, woken by the first provider event too.
    bool WaitForCommand(std::uint32_t& result);
    bool WaitIdle(std::uint32_t& result);
    void CountQuietPass(bool newData);
    static void WakeFromIdle(void* driver);

    std::uint8_t block33Flag_ = 1;
    std::array<std::string, 7> hostTexts_;
    std::map<std::string, std::string> textMap_;
    DriverSettingsRecord settings_{};
    std::vector<std::uint8_t> handlerRecord_;
    std::int32_t handlerValue_ = -1;
    std::uint32_t waitTimeoutMs_ = kDefaultWaitTimeoutMs;
    std::string outputBufferName_;

    CObsDefList obsDefs_;
    CObsDefList adjObsDefs_;
    CNodeDefList nodeDefs_;
    CHdrList hdrList_;
    CSysDefList sysDefs_;
    CObjDefList objDefs_;
    CAdjDefList adjDefs_;

    std::unique_ptr<CChildProcess> hostLink_;
    std::unique_ptr<CIpcBuffer> outputBuffer_;

    SYSTEMTIME passSystemTime_{};
    mutable std::mutex cycleTimeMutex_;
    SYSTEMTIME cycleTime_{};
    SYSTEMTIME lastPpsTime_{};
    bool waitingIdle_ = false;  // guarded by cycleTimeMutex_
    std::uint32_t idleWaitMs_ = kDefaultIdleWaitMs;
    int quietPasses_ = 0;
    std::uint64_t activitySeen_ = 0;
    // Set by an IO thread's first event of a quiet spell; private to this process.
    std::unique_ptr<Orv::Platform::NamedEvent> wake_;
    SYSTEMTIME startTime_{};
    TimeRecord timeRecord_{};
    int timeBlockNumber_ = 0;
    bool initialised_ = false;
};
