/*
 * Builds the names of a demo link from process id and index, and opens its events, shared block
 * and lock under them, so two processes given the same prefix meet on the same objects.
 */
#include "tools/host_sim/DemoLink.h"

#include <cstdio>

namespace Orv::HostSim {

std::string FormatLinkPrefix(std::uint32_t hostPid, int linkIndex) {
    char text[32];
    std::snprintf(text, sizeof text, "%08X_%04d", hostPid, linkIndex);
    return text;
}

const char* LinkEventSuffix(int index) {
    static constexpr const char* kSuffixes[kEventCount] = {"_UPDATE_READY",  "_TRIGGER_DSP", "_NEW_SETTINGS",
                                                           "_SETTINGS_READ", "_CLOSE",       "_FIX_READY"};
    // An index outside 0 to kEventCount - 1 yields an empty suffix instead of reading past the
    // table.
    return index >= 0 && index < kEventCount ? kSuffixes[index] : "";
}

namespace {

std::array<Platform::NamedEvent, kEventCount> OpenEvents(const std::string& prefix) {
    std::array<Platform::NamedEvent, kEventCount> events;
    for (int i = 0; i < kEventCount; ++i)
        events[static_cast<std::size_t>(i)] = Platform::NamedEvent::CreateOrOpen(prefix + LinkEventSuffix(i));
    return events;
}

}  // namespace

// createdBlock_ must stay declared before block_: its default false is set first, then
// CreateOrOpen receives its address.
DemoLink::DemoLink(const std::string& prefix)
    : prefix_(prefix),
      events_(OpenEvents(prefix)),
      block_(Platform::NamedFileMapping::CreateOrOpen(prefix + "_DEMO", sizeof(DemoBlock), &createdBlock_)),
      lock_(prefix + "_DEMO") {}

}  // namespace Orv::HostSim
