#include "geo2/wkt/WktDigest.h"

#include <array>
#include <cstring>

#include "geo2/manager/CoordinateManager.h"
#include "geo2/manager/Md5.h"
#include "geo2/wkt/WktWriter.h"

namespace Orv::geo2::wkt {
namespace {

// Zeroes a buffer in a way the compiler may not drop as a dead store.
void wipe(void* data, std::size_t size) {
    volatile auto* p = static_cast<volatile std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i) p[i] = 0;
}

constexpr std::array<std::uint8_t, 16> kInitialState = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                                                         0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};

}  // namespace

std::vector<std::uint8_t> wkt_md5(const std::string& text) {
    std::array<std::uint8_t, 16> state = kInitialState;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t whole = text.size() / 64 * 64;
    for (std::size_t at = 0; at < whole; at += 64) md5_transform(state.data(), bytes + at, state.data());

    // The tail, 0x80, zeros up to 56 modulo 64, then the length in bits.
    std::array<std::uint8_t, 128> tail{};
    const std::size_t rest = text.size() - whole;
    if (rest != 0) std::memcpy(tail.data(), bytes + whole, rest);
    tail[rest] = 0x80;
    const std::size_t length = rest < 56 ? 64 : 128;
    std::uint64_t bits = static_cast<std::uint64_t>(text.size()) * 8u;
    for (std::size_t i = 0; i < 8; ++i, bits >>= 8) tail[length - 8 + i] = static_cast<std::uint8_t>(bits & 0xffu);
    for (std::size_t at = 0; at < length; at += 64) md5_transform(state.data(), tail.data() + at, state.data());

    // The state words are little-endian already, so they are the digest.
    std::vector<std::uint8_t> digest(state.begin(), state.end());
    wipe(tail.data(), tail.size());
    wipe(state.data(), state.size());
    return digest;
}

std::string wkt_digest(const std::string& text) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::vector<std::uint8_t> digest = wkt_md5(text);
    std::string hex;
    hex.reserve(2 * digest.size());
    for (const std::uint8_t b : digest) {
        hex.push_back(kDigits[b >> 4]);
        hex.push_back(kDigits[b & 0x0f]);
    }
    wipe(digest.data(), digest.size());
    return hex;
}

std::string wkt_digest(wkt_object node) {
    node.clear_names();
    return wkt_digest(node.to_string(false));
}

std::string coordinate_manager_digest(const coordinate_manager& manager) {
    // Writing prepares the manager and stores generated names in it: a copy
    // takes that, so that taking a digest changes nothing.
    coordinate_manager copy(manager);
    wkt_writer writer(0);
    writer.set_precision_level(0);
    wkt_object node;
    return writer.write_manager(copy, node, false) ? wkt_digest(std::move(node)) : std::string();
}

}  // namespace Orv::geo2::wkt
