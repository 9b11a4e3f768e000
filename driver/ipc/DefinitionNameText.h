#pragma once
// The names stored in definition records, as text: a zero-terminated name at
// byte 12 (observation and node definitions, up to 61 bytes) or at byte 80
// (system definitions, up to 76 bytes). The records may come from the host,
// so a name is read at most to the end of its field. A null record gives an
// empty text, or the caller's fallback.

#include <cstddef>
#include <string>
#include <string_view>

namespace DefinitionNameText {

inline constexpr std::size_t kShortNameOffset = 12;
inline constexpr std::size_t kShortNameCapacity = 61;
inline constexpr std::size_t kSystemNameOffset = 80;
inline constexpr std::size_t kSystemNameCapacity = 76;

std::string NameAt12(const void* record);
std::string NameAt12(const void* record, std::string_view fallback);
std::string NameAt80(const void* record);
std::string NameAt80(const void* record, std::string_view fallback);

}  // namespace DefinitionNameText
