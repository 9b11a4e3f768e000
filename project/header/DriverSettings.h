#pragma once
// Named settings of a device handler beyond the fields of the definition
// records: the host stores each as a Driver Setting header record (type
// 256, 152 bytes) tied to one system, and the handler reads them with
// CHdrList::GetDriverSettings / GetDriverSetting once the definitions are in.
//
//   +0   int32     id of the system the setting belongs to
//   +4   4 bytes   not used here
//   +8   char[60]  name, NUL-terminated when shorter
//   +68  char[84]  value, NUL-terminated when shorter

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

inline constexpr std::int32_t kHdrTypeDriverSetting = 256;
inline constexpr std::size_t kDriverSettingRecordSize = 152;
inline constexpr std::size_t kDriverSettingSystemOffset = 0;
inline constexpr std::size_t kDriverSettingNameOffset = 8;
inline constexpr std::size_t kDriverSettingNameSize = 60;
inline constexpr std::size_t kDriverSettingValueOffset = 68;
inline constexpr std::size_t kDriverSettingValueSize = 84;

// Name to value, keys ordered by case-sensitive byte comparison.
using DriverSettingMap = std::map<std::string, std::string>;
