#pragma once
// The names of a host link: the prefix, the suffixes of its six events and
// of its command buffer, and the command codes with their text names.
//
// A link's objects are named prefix + suffix; the host forms the prefix as
// "%08X_%04d" of its process id and a link index (00001A2C_0003) and hands it
// to the driver in the environment variable "Prefix".

#include <cstdint>
#include <string>

namespace Orv::HostLink {

inline constexpr const char* kPrefixVariable = "Prefix";
inline constexpr const char* kCommandBufferSuffix = "_SETTINGS";

// Event indices. 2 is set by the host and reset by the driver; the others the
// other way round.
enum EventIndex : int {
    kUpdateReady = 0,
    kTriggerDsp = 1,
    kNewSettings = 2,
    kSettingsRead = 3,
    kClose = 4,
    kFixReady = 5,
    kEventCount = 6
};

// "_UPDATE_READY", "_TRIGGER_DSP", "_NEW_SETTINGS", "_SETTINGS_READ",
// "_CLOSE", "_FIX_READY"; null outside 0..5.
const char* EventSuffix(int index);
// "EVT_UPDATE_READY" ... "EVT_FIX_READY"; "EVT unknown" outside 0..5.
const char* EventName(int index);

// The command codes: the first int32 of the command record (record 1 of
// block 1 of the command buffer, 40 bytes).
enum CommandCode : std::int32_t {
    CMD_UNDEFINED = 0,
    CMD_INIT = 1,
    CMD_PLAY = 2,
    CMD_TRIGGER = 3,
    CMD_RESET = 4,
    CMD_SETTINGS = 5,
    CMD_STOP = 6,
    CMD_PAUSE = 7,
    CMD_EXIT = 8,
    CMD_RES_UPDATE = 9,
    CMD_RAW_UPDATE = 10,
    CMD_RECORD = 11,
    CMD_FIX_UPDATE = 12,
    CMD_SPLIT = 13,
    CMD_HEARTBEAT = 14,
    CMD_DEVICE_SETTINGS = 15,
    CMD_MONITOR_SETTINGS = 16
};
inline constexpr std::size_t kCommandRecordSize = 40;

// "CMD_UNDEFINED" ... "CMD_MONITOR_SETTINGS"; "CMD unknown" for other codes.
const char* CommandName(std::int32_t code);
// The code of a text name ("CMD_INIT", or without "CMD_": "INIT"); -1 when none.
std::int32_t CommandCodeOfName(const std::string& name);

// "%08X_%04d" of the host's process id and the link index.
std::string FormatPrefix(std::uint32_t hostProcessId, int linkIndex);

}  // namespace Orv::HostLink
