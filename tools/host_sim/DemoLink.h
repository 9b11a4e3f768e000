#pragma once
// The link of the demo: the six named events of a host link under a prefix,
// and a small shared block, prefix + "_DEMO", guarded by the cross-process
// lock on the same name. The block stands in for the command buffer that the
// host link carries; both sides create or open everything, whoever comes first.

#include "driver/ipc/InterProcessRWLock.h"
#include "platform/FileMapping.h"
#include "platform/NamedEvent.h"
#include "platform/SystemTime.h"

#include <array>
#include <cstdint>
#include <string>

namespace Orv::HostSim {

// "%08X_%04d" of the host's process id and the link index (00001A2C_0003).
std::string FormatLinkPrefix(std::uint32_t hostPid, int linkIndex);

enum LinkEvent : int { kUpdateReady = 0, kTriggerDsp, kNewSettings, kSettingsRead, kClose, kFixReady, kEventCount };
// "_UPDATE_READY", "_TRIGGER_DSP", "_NEW_SETTINGS", "_SETTINGS_READ", "_CLOSE", "_FIX_READY"
const char* LinkEventSuffix(int index);

// Shared by both sides; read and written only under the lock.
struct DemoBlock {
    std::int32_t command;       // host: the code of the command sent last
    std::int32_t commandsSeen;  // child: commands read so far
    std::int32_t updates;       // child: data updates published so far
    std::int32_t childPid;
    SYSTEMTIME ppsTime;         // child: the PPS time it read with the last command
    std::int32_t ppsValid;
    char reply[92];             // child: what it made of the last command
};
static_assert(sizeof(DemoBlock) == 128, "DemoBlock is a fixed 128-byte record");

class DemoLink {
public:
    explicit DemoLink(const std::string& prefix);

    const std::string& Prefix() const { return prefix_; }
    Platform::NamedEvent& Event(int index) { return events_.at(static_cast<std::size_t>(index)); }
    InterProcessRWLock& Lock() { return lock_; }
    DemoBlock& Block() { return *static_cast<DemoBlock*>(block_.Data()); }
    bool CreatedBlock() const { return createdBlock_; }

private:
    std::string prefix_;
    std::array<Platform::NamedEvent, kEventCount> events_;
    bool createdBlock_ = false;
    Platform::NamedFileMapping block_;
    InterProcessRWLock lock_;
};

}  // namespace Orv::HostSim
