#pragma once
// Little-endian field reads for KMALL datagrams. Fields sit at any byte
// offset, so every read goes through memcpy.

#include <bit>
#include <cstdint>
#include <cstring>

namespace Orv::Decode::Kongsberg::KMALL::LittleEndian {

static_assert(std::endian::native == std::endian::little, "KMALL fields are read as little-endian host values");

inline std::uint8_t U8(const std::uint8_t* p) { return *p; }

inline std::uint16_t U16(const std::uint8_t* p)
{
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline std::uint32_t U32(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline float F32(const std::uint8_t* p)
{
    float v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline double F64(const std::uint8_t* p)
{
    double v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void PutU32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, sizeof v); }

}  // namespace Orv::Decode::Kongsberg::KMALL::LittleEndian
