#pragma once
// IPv4 address texts of the polled UDP socket, and the choice of the local
// interface that lies in a device's subnet.

#include <cstdint>
#include <string>

// The text before the first dot (at position 1 or later), read as a decimal
// number, lies in 224..239. False for anything else, a text whose first part
// is not a number included.
bool IsMulticastAddress(const std::string& address);

// "a.b.c.d" as a × 2^24 + b × 2^16 + c × 2^8 + d; any number of pieces but
// four gives 0. A piece that is not a number throws std::invalid_argument
// ("invalid stoi argument"), one out of int's range std::out_of_range
// ("stoi argument out of range").
std::uint32_t DottedAddressToNumber(const std::string& address);

// addressText: the four bytes at `address` (memory order) as "%d.%d.%d.%d".
// With useHostName the interface text becomes the host name; otherwise the
// first adapter address, or the first adapter whose subnet holds the target
// when addresses and masks pair up. With no adapter the interface text is
// left as it was.
void GetLocalInterfaceAddress(const std::uint8_t* address, std::string& addressText, std::string& interfaceText,
                              bool useHostName);
