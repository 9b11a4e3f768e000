/*
 * Copies names out of raw definition records; the four public functions differ only in offset,
 * capacity and fallback and share one bounded read.
 */
#include "driver/ipc/DefinitionNameText.h"

#include <cstring>

namespace DefinitionNameText {
namespace {

std::string Field(const void* record, std::size_t offset, std::size_t capacity, std::string_view fallback) {
    // Only a null record yields the fallback; a record with an empty name gives an empty text.
    if (!record) return std::string(fallback);
    const char* at = static_cast<const char*>(record) + offset;
    // A field with no zero in it gives exactly capacity characters, 61 for NameAt12.
    return std::string(at, strnlen(at, capacity));
}

}  // namespace

std::string NameAt12(const void* record) { return Field(record, kShortNameOffset, kShortNameCapacity, {}); }
std::string NameAt12(const void* record, std::string_view fallback) {
    return Field(record, kShortNameOffset, kShortNameCapacity, fallback);
}
std::string NameAt80(const void* record) { return Field(record, kSystemNameOffset, kSystemNameCapacity, {}); }
std::string NameAt80(const void* record, std::string_view fallback) {
    return Field(record, kSystemNameOffset, kSystemNameCapacity, fallback);
}

}  // namespace DefinitionNameText
