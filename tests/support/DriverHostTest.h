#pragma once
// What the end-to-end tests of a driver process share when this process
// plays the host: reading the driver's output and naming its systems.

#include "driver/ipc/IpcBuffer.h"
#include "tests/platform/CrossProcess.h"
#include "tools/host_sim/lib/HostSession.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace OrvTest {

// Calls f with the host's output buffer under its shared lock; fails the test
// when the buffer does not exist.
template <typename F>
void WithOutput(Orv::HostSim::HostSession& host, F f) {
    const std::string name = host.OutputBufferName();
    ASSERT_TRUE(CIpcBuffer::Exists(name)) << name;
    CIpcBuffer output(name, CIpcBuffer::kReader);
    ASSERT_TRUE(output.Lock());
    f(output);
    output.Unlock();
}

// A system name unique to the test in the 13 characters the field holds: a
// hash of the unique name.
inline std::string ShortUniqueName() {
    char text[16];
    std::snprintf(text, sizeof text, "S%012zx", std::hash<std::string>{}(UniqueName()) & 0xFFFFFFFFFFFFu);
    return text;
}

}  // namespace OrvTest
