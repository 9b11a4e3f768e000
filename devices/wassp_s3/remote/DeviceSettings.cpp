/*
 * Keeps five sonar settings as rows of a settings control: ping mode, range mode, range, power
 * mode and power level. Initialize adds the rows from the sonar's current state and has to run
 * first, because the getters and setters look rows up by key and throw SettingNotFound when one is
 * absent. Data runs two ways: getters read the control's requested settings, setters write the
 * sonar's values into its device settings. The remaining methods pass notifications, command
 * results, connection state and polling on to the control.
 */
#include "devices/wassp_s3/remote/DeviceSettings.h"

#include "foundation/logging/ILogger.h"

#include <boost/format.hpp>

#include <cmath>
#include <limits>
#include <map>

namespace Orv::RemoteDriverControl {
namespace {

constexpr int kError = 4;

// The number becomes part of the row's formatted id, together with the system id. It is separate
// from keys such as kPingMode, by which this class finds the row again.
struct RowText {
    std::int32_t number;
    const char* name;
    const char* tooltip;
};
constexpr RowText kPingModeRow{1, "Ping mode", "Set the ping mode for the system"};
constexpr RowText kRangeModeRow{5, "Range mode", "Set the range mode for the system"};
constexpr RowText kRangeRow{0, "Manual range", "Set the range of the system"};
constexpr RowText kPowerModeRow{6, "Power mode", "Set the power mode for the system"};
constexpr RowText kPowerLevelRow{7, "Manual power level", "Set the power level of the system"};

// Folds any value other than 0 and 1 into 2, the "Auto" entry of the power mode row, so 3 and -1
// both give 2.
std::int32_t PowerModeOf(std::int32_t mode) { return mode == 0 || mode == 1 ? mode : 2; }

// Enum and integer rows keep their Value in different classes, so both are tried. Null means the
// row is of neither type.
std::int32_t* IntValue(KGridRowBase& row)
{
    if (auto* i = dynamic_cast<KGridRowInt*>(&row)) return &i->Value;
    if (auto* e = dynamic_cast<KGridRowEnum*>(&row)) return &e->Value;
    return nullptr;
}

}  // namespace

SettingNotFound::SettingNotFound(std::int32_t id)
    : std::runtime_error((boost::format("could not find queried setting with ID %d") % id).str())
{
}

std::optional<std::int32_t> SaturatingToInt(float value)
{
    // NaN compares false with both limits below and would reach the cast, where converting it is
    // undefined behaviour.
    if (std::isnan(value)) return std::nullopt;
    // 2^31 is exact as a float; everything below it truncates into range.
    if (value >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    // Truncates toward zero: 75.9 gives 75 and -0.5 gives 0. The limits above are needed because
    // casting a float outside the int range is undefined.
    return static_cast<std::int32_t>(value);
}

DeviceSettings::DeviceSettings(Logging::ILogger* logger, DeviceCtrl::BufferAccessor output,
                               DeviceCtrl::BufferAccessor commands, const CObsDefList& definitions,
                               std::int32_t systemId)
    : m_logger(logger), m_control(std::move(output), std::move(commands)), m_systemId(systemId)
{
    m_control.OnCmdInit(definitions);
}

void DeviceSettings::Log(int severity, const std::string& text) const
{
    if (m_logger) m_logger->Log(severity, text);
}

void DeviceSettings::Initialize(bool pingStopped, bool rangeAutomatic, float range, std::uint8_t powerMode,
                                std::int32_t powerLevel)
{
    using DeviceCtrl::FormatSettingId;
    const auto id = [this](const RowText& row) {
        return FormatSettingId(row.number, static_cast<std::uint32_t>(m_systemId), 0);
    };
    // The row holds 1 for pinging, so the pingStopped argument is inverted here, as it is in
    // SetPingMode.
    m_control.AddSettingRow(kPingMode, DeviceCtrl::MakeEnumSettingRow(
                                           id(kPingModeRow), kPingModeRow.name, kPingModeRow.tooltip,
                                           {{1, "Auto pinging"}, {0, "Stop pinging"}}, pingStopped ? 0 : 1));
    m_control.AddSettingRow(kRangeMode, DeviceCtrl::MakeEnumSettingRow(
                                            id(kRangeModeRow), kRangeModeRow.name, kRangeModeRow.tooltip,
                                            {{1, "Auto range"}, {0, "Manual range"}}, rangeAutomatic ? 1 : 0));
    // A float range becomes a whole number for the integer row. NaN has no such number, so the row
    // starts at kMinRange and is still created, which later lookups depend on.
    std::optional<std::int32_t> rangeValue = SaturatingToInt(range);
    if (!rangeValue) {
        Log(kError, "DeviceSettings::Initialize The sonar's range is not a number; the range row starts at its minimum");
        rangeValue = kMinRange;
    }
    m_control.AddSettingRow(kRange, DeviceCtrl::MakeIntRow(id(kRangeRow), kRangeRow.name, kRangeRow.tooltip, kMinRange,
                                                           kMaxRange, *rangeValue));
    m_control.AddSettingRow(kPowerMode, DeviceCtrl::MakeEnumSettingRow(
                                            id(kPowerModeRow), kPowerModeRow.name, kPowerModeRow.tooltip,
                                            {{0, "No transmission"}, {1, "Manual"}, {2, "Auto"}}, PowerModeOf(powerMode)));
    m_control.AddSettingRow(kPowerLevel, DeviceCtrl::MakeIntRow(id(kPowerLevelRow), kPowerLevelRow.name,
                                                                kPowerLevelRow.tooltip, kMinPowerLevel, kMaxPowerLevel,
                                                                powerLevel));
    // Comes last, so all five rows are in place when the update is announced.
    m_control.Notify(DeviceCtrl::kTextUpdatedSettings, DeviceCtrl::kCodeStatus);
}

KGridRowBase& DeviceSettings::Row(const CGridRowContainer& rows, std::int32_t id) const
{
    std::string rowId;
    KGridRowBase* row = m_control.FindId(id, rowId) ? rows.FindRow(rowId) : nullptr;
    // Checking the value type here as well lets RequestedValue and SetDeviceValue dereference
    // IntValue's result without a test of their own.
    if (!row || !IntValue(*row)) throw SettingNotFound(id);
    return *row;
}

std::int32_t DeviceSettings::RequestedValue(std::int32_t id) const
{
    return *IntValue(Row(m_control.RequestedSettings(), id));
}

// Row returns a reference to the stored row, so the assignment changes the device settings in
// place; the requested settings are not written.
void DeviceSettings::SetDeviceValue(std::int32_t id, std::int32_t value)
{
    *IntValue(Row(m_control.DeviceSettings(), id)) = value;
}

// Returns 1 for stopped and 0 for pinging, the reverse of the row's values: a requested row value
// of 0 gives 1.
std::int32_t DeviceSettings::GetPingMode() const { return RequestedValue(kPingMode) != 1 ? 1 : 0; }
// Here 1 means automatic, whereas in a PingRequest range mode 1 means manual, so the two can't be
// exchanged unconverted.
std::int32_t DeviceSettings::GetRangeMode() const { return RequestedValue(kRangeMode) != 0 ? 1 : 0; }
float DeviceSettings::GetRange() const { return static_cast<float>(RequestedValue(kRange)); }
std::int32_t DeviceSettings::GetPowerMode() const { return PowerModeOf(RequestedValue(kPowerMode)); }
std::int32_t DeviceSettings::GetPowerLevel() const { return RequestedValue(kPowerLevel); }

void DeviceSettings::SetPingMode(bool stopped) { SetDeviceValue(kPingMode, stopped ? 0 : 1); }
void DeviceSettings::SetRangeMode(bool automatic) { SetDeviceValue(kRangeMode, automatic ? 1 : 0); }

void DeviceSettings::SetRange(float range)
{
    // Unlike Initialize, a NaN here leaves the row untouched, as it already holds an earlier
    // value.
    const std::optional<std::int32_t> value = SaturatingToInt(range);
    if (!value) {
        Log(kError, "DeviceSettings::SetRange The sonar's range is not a number; the range row keeps its value");
        return;
    }
    SetDeviceValue(kRange, *value);
}

void DeviceSettings::SetPowerMode(std::int32_t mode) { SetDeviceValue(kPowerMode, PowerModeOf(mode)); }
void DeviceSettings::SetPowerLevel(std::int32_t level) { SetDeviceValue(kPowerLevel, level); }

bool DeviceSettings::HasPendingChanges() { return !m_control.TakeChangedSettingKeys().empty(); }

void DeviceSettings::ConfirmCommand(bool applied)
{
    if (applied)
        m_control.NotifyApplied();
    else
        m_control.NotifyFailed();
}

void DeviceSettings::Notify(const std::string& text) { m_control.Notify(text, DeviceCtrl::kCodeStatus); }

// The control's state code is 0 for connected and 1 for not connected, the reverse of the bool.
void DeviceSettings::SetConnected(bool connected) { m_control.SetConnectionState(connected ? 0 : 1); }

bool DeviceSettings::PollHostCommand() { return m_control.PollHostCommand(); }

}  // namespace Orv::RemoteDriverControl
