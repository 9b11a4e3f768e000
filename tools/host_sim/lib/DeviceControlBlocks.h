#pragma once
// The host's side of device control: the command block it writes (block 30
// of the command buffer, a 56-byte header and packed grid rows) and the
// notification records (block type 98) it reads, both laid out here byte by
// byte so that the driver's own classes check against an independent form.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Orv::HostSim {

class BlockDescription;

inline constexpr int kDeviceCommandBlock = 30;
inline constexpr std::int32_t kNotificationBlockType = 98;

// A grid row for the packed form: type 1 Int, 2 Double, 3 Enum, 4 String.
struct DeviceRowDescription {
    std::int32_t type = 1;
    std::string id;
    std::string name;
    std::string tooltip;
    bool showUI = true;
    bool readOnly = false;
    std::int32_t intDefault = 0, intValue = 0, intMin = 0, intMax = 0;  // Int and Enum
    double doubleDefault = 0, doubleValue = 0, doubleMin = 0, doubleMax = 0;
    std::int32_t precision = 2;
    std::vector<std::pair<std::string, std::int32_t>> options;  // Enum
    std::string stringDefault, stringValue;                      // String
};

// The container's packed form: int32 0, version, row count, then each row's
// type code and packed row. A `rowCount` overrides the count written.
std::vector<std::uint8_t> PackDeviceRows(const std::vector<DeviceRowDescription>& rows, std::int32_t version = 0,
                                         std::optional<std::int32_t> rowCount = std::nullopt);

struct DeviceCommandDescription {
    std::int32_t kind = 1;                     // 1 report, 2 apply
    std::vector<DeviceRowDescription> rows;
    std::optional<std::int32_t> rowsLength;    // default: the packed rows' size
    std::vector<std::uint8_t> rawRows;         // used instead of rows when not empty
};

// Header and rows as the host writes them.
std::vector<std::uint8_t> DeviceCommandBytes(const DeviceCommandDescription& command);
// Block 30 of the description holds the command in a block of `blockSize`
// bytes (at least the command's bytes).
void SetDeviceCommand(BlockDescription& blocks, const DeviceCommandDescription& command,
                      std::uint32_t blockSize = 8192);

// A notification record read field by field.
struct DeviceNotificationView {
    bool valid = false;
    std::string error;
    std::int32_t payloadLength = 0;
    std::uint16_t time[8] = {};
    std::int32_t code = 0;
    std::int32_t connectionState = 0;
    std::string text;
    std::string detail;
    std::int32_t rowsVersion = 0;
    std::vector<DeviceRowDescription> rows;
};
DeviceNotificationView ReadDeviceNotification(const std::uint8_t* record, std::size_t size);
// One line: time, code, state, text, detail and the rows as id=value.
std::string FormatDeviceNotification(const std::uint8_t* record, std::size_t size);
// Shows type-98 blocks through FormatDeviceNotification.
void RegisterDeviceControlFormatters();

}  // namespace Orv::HostSim
