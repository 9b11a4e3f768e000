#pragma once
// Little-endian fields of S3 messages. Fields sit at any byte offset (the
// data format at 41, the request word at 66), so every access goes through
// memcpy.

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Orv::Decode::WASSP::S3::LittleEndian {

static_assert(std::endian::native == std::endian::little, "S3 fields are read as little-endian host values");

template <class T>
T Read(const std::uint8_t* p)
{
    static_assert(std::is_trivially_copyable_v<T>);
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
void Write(std::uint8_t* p, T v)
{
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(p, &v, sizeof v);
}

}  // namespace Orv::Decode::WASSP::S3::LittleEndian
