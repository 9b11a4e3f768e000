#pragma once
// The MFAM handler's polled socket without a socket: datagrams queued by the
// caller, taken in order (tests and the fuzz target).

#include "devices/geometrics_mfam/MfamStream.h"
#include "foundation/bytes/ByteArray.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace OrvTest {

class MfamQueuePoller : public Orv::Devices::Mfam::IDatagramPoller {
public:
    bool Open(const std::string&, const std::string&, int, int, int, bool) override { return true; }
    int Poll(int) override { return static_cast<int>(queue.size()); }
    bool GetPacket(CByteArrayEx& out) override {
        out.clear();
        if (queue.empty()) return false;
        out.assign(queue.front().begin(), queue.front().end());
        queue.pop_front();
        return !out.empty();
    }
    std::size_t GetQueuedCount() const override { return queue.size(); }
    void Close() override { queue.clear(); }

    std::deque<std::vector<std::uint8_t>> queue;
};

}  // namespace OrvTest
