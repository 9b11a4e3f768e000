#include "io/socket/SocketAddress.h"

#include "foundation/system/SysInfo.h"
#include "foundation/text/TextFields.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

bool IsMulticastAddress(const std::string& address)
{
    const std::size_t dot = address.find('.');
    if (dot == std::string::npos || dot < 1)
        return false;
    int value = 0;
    for (std::size_t i = 0; i < dot; ++i) {
        if (address[i] < '0' || address[i] > '9')
            return false;
        value = std::min(value * 10 + (address[i] - '0'), 1000);  // saturates: only 224..239 matter
    }
    return value >= 224 && value <= 239;
}

std::uint32_t DottedAddressToNumber(const std::string& address)
{
    const Orv::StringList pieces = Orv::split_any_of(address, ".");
    if (pieces.size() != 4)
        return 0;
    std::uint32_t number = 0;
    for (const std::string& piece : pieces) {
        int value = 0;
        try {
            value = std::stoi(piece);
        } catch (const std::invalid_argument&) {
            throw std::invalid_argument("invalid stoi argument");
        } catch (const std::out_of_range&) {
            throw std::out_of_range("stoi argument out of range");
        }
        number = number * 256u + static_cast<std::uint32_t>(value);
    }
    return number;
}

void GetLocalInterfaceAddress(const std::uint8_t* address, std::string& addressText, std::string& interfaceText,
                              bool useHostName)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", address[0], address[1], address[2], address[3]);
    addressText = text;

    CSysInfo info;
    if (useHostName) {
        info.QueryNetworkParams();
        interfaceText = info.GetHostName();
        return;
    }
    std::vector<std::string> addresses;
    std::vector<std::string> masks;
    const int count = info.GetIpAddresses(addresses);
    const int maskCount = info.GetSubnetMasks(masks);
    if (count <= 0)
        return;
    interfaceText = addresses.front();
    if (count != maskCount)
        return;
    const std::uint32_t target = DottedAddressToNumber(addressText);
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        try {
            const std::uint32_t mask = DottedAddressToNumber(masks[i]);
            if ((DottedAddressToNumber(addresses[i]) & mask) == (target & mask)) {
                interfaceText = addresses[i];
                return;
            }
        } catch (const std::exception&) {
            // An adapter text that is no address matches nothing.
        }
    }
}
