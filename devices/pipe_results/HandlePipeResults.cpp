/*
 * Registers the navigation and position channels with the first settings command that the base
 * class accepts; from then on the work step does no more than measure the time since the last pass
 * it let through. SettingsApplied() links the two: until the set-up has marked it, HandleData
 * returns at once.
 */
#include "devices/pipe_results/HandlePipeResults.h"

#include "foundation/system/SystemInfo.h"
#include "platform/SystemTime.h"

#include <cstring>

namespace {

// The update interval: a float of seconds at byte 40 of the settings record.
constexpr std::size_t kUpdateIntervalOffset = 40;

double UpdateIntervalOf(const DriverSettingsRecord& settings) {
    static_assert(kUpdateIntervalOffset + sizeof(float) <= sizeof(DriverSettingsRecord));
    float seconds = 0.0F;
    // Copied bytewise because the field is known only by its offset; a cast to a float pointer
    // would break the aliasing rules.
    std::memcpy(&seconds, reinterpret_cast<const std::uint8_t*>(&settings) + kUpdateIntervalOffset, sizeof seconds);
    return seconds;
}

}  // namespace

CHandlePipeResults::CHandlePipeResults(DeviceType type, bool useMessageTime, bool active)
    : CDrvORVFreeBase(type, useMessageTime, active), lastPass_(std::chrono::steady_clock::now()) {
    TraceMessage("S: %s", "CHandlePipeResults::CHandlePipeResults");
    TraceMessage("-------------------------------------\n");
}

bool CHandlePipeResults::OnCmdInit() {
    TraceMessage("S: %s", "CHandlePipeResults::OnCmdInit");
    return CDrvORVFreeBase::OnCmdInit();
}

bool CHandlePipeResults::OnCmdSettings() {
    if (!CDrvORVFreeBase::OnCmdSettings()) return false;
    if (SettingsApplied()) return true;
    // Both results are only noted, as 1 or 0. A channel that fails does not hold up the other, and
    // the settings still count as applied, so a later CMD_SETTINGS does not try again.
    InputResult(kInputNavigation) = CDrvInputNavObs::OnCmdInit(ObsDefs(), OutputBuffer()) ? 1 : 0;
    InputResult(kInputPosition) = CDrvInputPosObs::OnCmdInit(ObsDefs(), OutputBuffer(), nullptr) ? 1 : 0;
    SetSettingsApplied();
    return true;
}

bool CHandlePipeResults::HandleData(bool /*force*/) {
    if (!SettingsApplied()) return false;
    const auto now = std::chrono::steady_clock::now();
    const double interval = UpdateIntervalOf(SettingsRecord());
    // A NaN interval compares false and lets every step through, like 0.
    if (interval > 0.0 && std::chrono::duration<double>(now - lastPass_).count() < interval) return false;
    const SYSTEMTIME utc = Orv::Platform::GetSystemTime();
    TraceMessage("--- HandleData at %2d.%03d\n", utc.wSecond, utc.wMilliseconds);
    // Only a pass that was let through moves the mark. With an interval of 2 s, steps 0.5 s and
    // 1.5 s after it leave it alone and the step at 2.0 s restarts the count.
    lastPass_ = now;
    return false;
}
