#pragma once
// One datagram of an MFAM fuzz input: a simulator packet (damaged or cut
// where the input says) or a raw piece of the input itself.
#include "tools/device_sim/lib/UdpDevices.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace OrvFuzz {

inline std::vector<std::uint8_t> NextMfamDatagram(const std::uint8_t* data, std::size_t size, std::size_t& at) {
    const auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
    const std::uint8_t how = next();
    std::vector<std::uint8_t> datagram;
    if (how & 1) {
        datagram = Orv::Tools::DeviceSim::MfamPacket(next());
        if (how & 2) datagram[next() % datagram.size()] = next();
        if (how & 4) datagram.resize(next() % (datagram.size() + 8));
    } else {
        const std::size_t wanted = next();
        const std::size_t n = std::min<std::size_t>(size - at, wanted);
        datagram.assign(data + at, data + at + n);
        at += n;
    }
    return datagram;
}

}  // namespace OrvFuzz
