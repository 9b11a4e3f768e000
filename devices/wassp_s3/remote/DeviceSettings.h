#pragma once
// Orv::RemoteDriverControl::DeviceSettings: the five settings of a WASSP S3
// sonar that the host reads and changes, kept as grid rows in the driver
// core's device-settings control (device rows: what the sonar confirmed;
// requested rows: those with the host's changes merged in).
//
//   id  row  name                  values
//   0   1    "Ping mode"           1 "Auto pinging", 0 "Stop pinging"
//   1   5    "Range mode"          1 "Auto range", 0 "Manual range"
//   2   0    "Manual range"        1 to 12000
//   3   6    "Power mode"          0 "No transmission", 1 "Manual", 2 "Auto"
//   4   7    "Manual power level"  0 to 100
// A row's Id is "<row>|<system id>|0". Initialize may run again (after every
// reconnection): the rows replace those of the same Id.
//
// Floats from the sonar become integers saturating (a NaN gives the row's
// minimum in Initialize and leaves the device row alone in SetRange), so no
// wire value makes the conversion undefined.

#include "driver/devicecontrol/DeviceControl.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

class CObsDefList;

namespace Orv::Logging {
class ILogger;
}

namespace Orv::RemoteDriverControl {

enum SettingId : std::int32_t {
    kPingMode = 0,
    kRangeMode = 1,
    kRange = 2,
    kPowerMode = 3,
    kPowerLevel = 4,
};

inline constexpr std::int32_t kMinRange = 1;
inline constexpr std::int32_t kMaxRange = 12000;
inline constexpr std::int32_t kMinPowerLevel = 0;
inline constexpr std::int32_t kMaxPowerLevel = 100;

class SettingNotFound : public std::runtime_error {
public:
    explicit SettingNotFound(std::int32_t id);
};

// Truncated toward zero and saturated into the int32 range; none for a NaN.
std::optional<std::int32_t> SaturatingToInt(float value);

class DeviceSettings {
public:
    // Finds the device-control definition and adds (or reuses) the
    // notification block. The buffers are reached through the accessors at
    // each use.
    DeviceSettings(Logging::ILogger* logger, DeviceCtrl::BufferAccessor output, DeviceCtrl::BufferAccessor commands,
                   const CObsDefList& definitions, std::int32_t systemId);

    // The five rows from the sonar's values, then "Updated settings".
    void Initialize(bool pingStopped, bool rangeAutomatic, float range, std::uint8_t powerMode, std::int32_t powerLevel);

    // The requested values.
    std::int32_t GetPingMode() const;   // 1 stop pinging, 0 auto
    std::int32_t GetRangeMode() const;  // 1 automatic
    float GetRange() const;
    std::int32_t GetPowerMode() const;  // 0, 1 or 2
    std::int32_t GetPowerLevel() const;

    // The device values, not clamped.
    void SetPingMode(bool stopped);
    void SetRangeMode(bool automatic);
    void SetRange(float range);
    void SetPowerMode(std::int32_t mode);
    void SetPowerLevel(std::int32_t level);

    // Takes the host's changed ids; true when there were any.
    bool HasPendingChanges();
    // "Applied new settings" (2) or "Failed to apply (all) ..." (3).
    void ConfirmCommand(bool applied);
    // Any text with code 1.
    void Notify(const std::string& text);
    // Notifies "Connection established" / "Connection lost" on a change.
    void SetConnected(bool connected);
    // The host's pending device-settings command.
    bool PollHostCommand();

    CDrvDeviceSettingsControl& Control() { return m_control; }
    const CDrvDeviceSettingsControl& Control() const { return m_control; }
    std::int32_t SystemId() const { return m_systemId; }

private:
    KGridRowBase& Row(const CGridRowContainer& rows, std::int32_t id) const;
    std::int32_t RequestedValue(std::int32_t id) const;
    void SetDeviceValue(std::int32_t id, std::int32_t value);
    void Log(int severity, const std::string& text) const;

    Logging::ILogger* m_logger;
    CDrvDeviceSettingsControl m_control;
    std::int32_t m_systemId;
};

}  // namespace Orv::RemoteDriverControl
