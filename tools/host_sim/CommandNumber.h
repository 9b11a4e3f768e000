#pragma once
// The number of a sub-command's option: the whole text read as T, inside
// [min, max]; out untouched otherwise.

#include <charconv>
#include <cstring>

namespace Orv::HostSim {

template <typename T>
bool Number(const char* text, T& out, T min, T max) {
    T v{};
    const char* end = text + std::strlen(text);
    const auto r = std::from_chars(text, end, v);
    if (r.ec != std::errc() || r.ptr != end || v < min || v > max) return false;
    out = v;
    return true;
}

}  // namespace Orv::HostSim
