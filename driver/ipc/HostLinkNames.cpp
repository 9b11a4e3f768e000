/*
 * Turns event indices and command codes into fixed texts by table position, finds a code by
 * searching the same command table, and formats a link's prefix. The tables must stay in the order
 * of the header's enums, since nothing but the position ties a text to its number.
 */
#include "driver/ipc/HostLinkNames.h"

#include <cstdio>

namespace Orv::HostLink {
namespace {

constexpr const char* kSuffixes[kEventCount] = {"_UPDATE_READY", "_TRIGGER_DSP", "_NEW_SETTINGS",
                                                "_SETTINGS_READ", "_CLOSE",       "_FIX_READY"};
constexpr const char* kEventNames[kEventCount] = {"EVT_UPDATE_READY",  "EVT_TRIGGER_DSP", "EVT_NEW_SETTINGS",
                                                  "EVT_SETTINGS_READ", "EVT_CLOSE",       "EVT_FIX_READY"};
constexpr const char* kCommandNames[] = {
    "CMD_UNDEFINED", "CMD_INIT",   "CMD_PLAY",       "CMD_TRIGGER",   "CMD_RESET",     "CMD_SETTINGS",
    "CMD_STOP",      "CMD_PAUSE",  "CMD_EXIT",       "CMD_RES_UPDATE", "CMD_RAW_UPDATE", "CMD_RECORD",
    "CMD_FIX_UPDATE", "CMD_SPLIT", "CMD_HEARTBEAT", "CMD_DEVICE_SETTINGS", "CMD_MONITOR_SETTINGS"};
constexpr std::int32_t kCommandCount = static_cast<std::int32_t>(sizeof kCommandNames / sizeof kCommandNames[0]);
// Catches a missing or extra name, but not two names in the wrong order.
static_assert(kCommandCount == CMD_MONITOR_SETTINGS + 1, "one name per command code");

}  // namespace

const char* EventSuffix(int index) { return index >= 0 && index < kEventCount ? kSuffixes[index] : nullptr; }

const char* EventName(int index) { return index >= 0 && index < kEventCount ? kEventNames[index] : "EVT unknown"; }

const char* CommandName(std::int32_t code) {
    return code >= 0 && code < kCommandCount ? kCommandNames[code] : "CMD unknown";
}

std::int32_t CommandCodeOfName(const std::string& name) {
    for (std::int32_t code = 0; code < kCommandCount; ++code) {
        const std::string full = kCommandNames[code];
        // Dropping the four characters of "CMD_" lets "INIT" and "CMD_INIT" both give 1; case
        // matters.
        if (name == full || name == full.substr(4)) return code;
    }
    return -1;
}

std::string FormatPrefix(std::uint32_t hostProcessId, int linkIndex) {
    char text[32];
    // The widths are minimums, so index 12345 prints five digits. The longest result, 8 + 1 + 11
    // characters for the lowest int, still fits.
    std::snprintf(text, sizeof text, "%08X_%04d", hostProcessId, linkIndex);
    return text;
}

}  // namespace Orv::HostLink
