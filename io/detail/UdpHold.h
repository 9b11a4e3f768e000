#pragma once
// What the UDP io thread's holding between passes has done, for tests.

#include <cstdint>

namespace Orv::IO::Provider::Network::detail {

struct UdpHoldCounts {
    bool mayHold = false;  // the process's ring can hold datagrams back
    std::uint64_t heldWaits = 0;
};

UdpHoldCounts HoldCounts();

}  // namespace Orv::IO::Provider::Network::detail
