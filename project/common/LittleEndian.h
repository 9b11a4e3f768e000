#pragma once
// Fixed little-endian values in byte buffers. The project's records are
// stored as their in-memory bytes, which needs a little-endian host.

#include <bit>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little,
              "project records are stored as little-endian memory images");

namespace Orv::Project {

template <typename T>
inline T LoadLE(const void* p) {
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

template <typename T>
inline void StoreLE(void* p, T value) {
    std::memcpy(p, &value, sizeof(T));
}

}  // namespace Orv::Project
