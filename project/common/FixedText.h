#pragma once
// Texts in fixed fields of stored records: NUL-terminated when shorter than
// the field, but a record from another process or a file need not hold the
// NUL, so every read is bounded by the field (or the bytes that remain).

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace Orv::Project {

// The text at p: up to the first NUL or `capacity` bytes, whichever is first.
inline std::string_view BoundedText(const void* p, std::size_t capacity) {
    if (!p || capacity == 0) return {};
    const char* s = static_cast<const char*>(p);
    const void* nul = std::memchr(s, 0, capacity);
    return {s, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - s) : capacity};
}

template <std::size_t N>
inline std::string_view FieldText(const char (&field)[N]) {
    return BoundedText(field, N);
}

// At most N - 1 characters of `text` into a zero-filled field of N bytes.
template <std::size_t N>
inline void SetFieldText(char (&field)[N], std::string_view text) {
    static_assert(N > 0);
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), text.size() < N - 1 ? text.size() : N - 1);
}

}  // namespace Orv::Project
