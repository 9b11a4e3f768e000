#pragma once
// The product's string resources: user-facing texts addressed by numeric id.
// The product kept them in a resource library of its own; here they are one
// built-in table. An id the table does not hold gives a visible fallback,
// "[missing text <id>]", so a gap shows up on screen and in logs instead of
// an empty field.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Orv::Platform {

// The resource library's string for the id.
std::string KRES_GetString(unsigned id);

// The same table as the process's own resource module offers it (the texts
// that some callers load and format with arguments).
std::string LoadResourceString(unsigned id);

// LoadResourceString with every "%s" replaced by `argument` and "%%" by "%".
// The argument is inserted as data: a '%' inside it is never interpreted.
std::string FormatResourceString(unsigned id, std::string_view argument);

// Whether the table holds a text for the id.
bool HasResourceString(unsigned id);

// Resources by type name ("XML", "TEXT", ...; compared without case) and
// 16-bit id, beside the strings: the executable holds none unless they are
// registered (by tests, or by the code that owns them). Registering again
// replaces the bytes.
void RegisterResource(const std::string& type, std::uint16_t id, std::vector<std::uint8_t> bytes);
void RemoveResources();
// The bytes of a resource of the executable; nullopt when there is none.
std::optional<std::vector<std::uint8_t>> FindResource(const std::string& type, std::uint16_t id);

}  // namespace Orv::Platform

using Orv::Platform::KRES_GetString;
