#pragma once
// The MFAM handler's socket: the polled UDP receiver of io/socket behind
// IDatagramPoller, and the local interface chosen for a device address.

#include "devices/geometrics_mfam/MfamStream.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Orv::Devices::Mfam {

std::unique_ptr<IDatagramPoller> MakeUdpPoller();

// The device's four address bytes as dotted text and the local interface in
// its subnet (the first adapter when none matches; empty without adapters).
void LocalInterfaceAddress(const std::uint8_t* address, std::string& addressText, std::string& interfaceText);

}  // namespace Orv::Devices::Mfam
