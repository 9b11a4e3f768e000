#pragma once
// The kinds of kgf file, told apart by their extensions, and the filter texts
// of file dialogs for them: pairs of a description and a pattern, each
// followed by "|", the list closed by one more "|".
//
// A kind is one of eight single bits, so that a set of kinds is a mask; any
// other value, 4096 among them, is the plain kgf file.

#include <cstdint>
#include <string>

namespace Orv::geo2 {

inline constexpr std::int32_t kgf_kind_line_planning = 1;
inline constexpr std::int32_t kgf_kind_background = 2;
inline constexpr std::int32_t kgf_kind_design_model = 4;
inline constexpr std::int32_t kgf_kind_annotation = 8;
inline constexpr std::int32_t kgf_kind_vertical_model = 16;
inline constexpr std::int32_t kgf_kind_shift_model = 32;
inline constexpr std::int32_t kgf_kind_area = 64;
inline constexpr std::int32_t kgf_kind_contour = 128;
inline constexpr std::int32_t kgf_kind_plain = 4096;

// The extension without its dot; "kgf" for any kind that is not one of the
// eight bits.
std::string kgf_kind_extension(std::int32_t kind);
// "KGF" for any kind that is not one of the eight bits.
std::string kgf_kind_name(std::int32_t kind);
// The kind that the path's extension names, ignoring case; 4096 without an
// extension or for any other one. A path that is not valid UTF-16 throws
// Orv::utf_encoding_error.
std::int32_t kgf_kind_of_file(const std::u16string& path);

// " (*.ext)|*.ext|".
std::string kgf_kind_pattern(std::int32_t kind);
std::string kgf_extension_pattern(const std::string& extension);
// The description with the kind's pattern, closed as a one-entry filter.
std::string kgf_kind_filter(std::int32_t kind, const std::string& description);
// An entry "<name> Files" for every kind of the mask, in ascending kind
// order with the plain kind last, then the closing "|".
std::string kgf_kinds_filter(std::int32_t mask);

}  // namespace Orv::geo2
