/*
 * Implements the two kinds of peer identity, IP address with port and serial port name, and the
 * conversions between address bytes, numbers and text. Address bytes are kept in network order, so
 * inet_pton and inet_ntop results are used as they are and only the host-order functions shift.
 * Both definitions compare by value and are unequal to any other kind.
 */
#include "io/EndpointDefinition.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace Orv::IO::Provider::Network {

IPAddress IPAddress::FromV4(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    IPAddress result;
    result.family = Family::V4;
    result.v4 = {a, b, c, d};
    return result;
}

IPAddress IPAddress::FromV4HostOrder(uint32_t address)
{
    return FromV4(static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16),
                  static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address));
}

IPAddress IPAddress::FromV6(const std::array<uint8_t, 16>& bytes, uint32_t scopeId)
{
    IPAddress result;
    result.family = Family::V6;
    result.v6 = bytes;
    result.scopeId = scopeId;
    return result;
}

std::optional<IPAddress> IPAddress::Parse(const std::string& text)
{
    in_addr a4{};
    if (::inet_pton(AF_INET, text.c_str(), &a4) == 1) {
        // The family is already V4 by default, so only the bytes need filling.
        IPAddress result;
        std::memcpy(result.v4.data(), &a4, 4);
        return result;
    }
    in6_addr a6{};
    if (::inet_pton(AF_INET6, text.c_str(), &a6) == 1) {
        std::array<uint8_t, 16> bytes{};
        std::memcpy(bytes.data(), &a6, 16);
        return FromV6(bytes);
    }
    return std::nullopt;
}

uint32_t IPAddress::V4HostOrder() const
{
    return (uint32_t{v4[0]} << 24) | (uint32_t{v4[1]} << 16) | (uint32_t{v4[2]} << 8) | uint32_t{v4[3]};
}

std::string IPAddress::ToString() const
{
    char text[INET6_ADDRSTRLEN + 16] = {};
    if (family == Family::V4) {
        ::inet_ntop(AF_INET, v4.data(), text, sizeof text);
        return text;
    }
    ::inet_ntop(AF_INET6, v6.data(), text, sizeof text);
    std::string result = text;
    // Scope 0 means none and adds no suffix; fe80::1 with scope 3 becomes fe80::1%3.
    if (scopeId != 0) {
        result += '%';
        result += std::to_string(scopeId);
    }
    return result;
}

bool operator==(const IPAddress& a, const IPAddress& b)
{
    if (a.family != b.family)
        return false;
    // Only the bytes of the family in use count, so the unused array cannot make equal addresses
    // differ.
    if (a.family == IPAddress::Family::V4)
        return a.v4 == b.v4;
    return a.v6 == b.v6 && a.scopeId == b.scopeId;
}

CIPEndpointDefinition::CIPEndpointDefinition(const IPAddress& address, uint16_t port)
    : m_address(address), m_port(port), m_text(address.ToString())
{
    m_text += ':';
    m_text += std::to_string(port);
}

bool CIPEndpointDefinition::Equals(const IEndpointDefinition& other) const
{
    // The pointer cast gives null for another kind of endpoint, so a mismatch compares unequal
    // instead of throwing.
    const auto* ip = dynamic_cast<const CIPEndpointDefinition*>(&other);
    return ip != nullptr && ip->m_port == m_port && ip->m_address == m_address;
}

std::string CIPEndpointDefinition::ToString() const
{
    return m_text;
}

}  // namespace Orv::IO::Provider::Network

namespace Orv::IO::Provider::Serial {

CSerialEndpointDefinition::CSerialEndpointDefinition(std::string portName) : m_portName(std::move(portName)) {}

bool CSerialEndpointDefinition::Equals(const IEndpointDefinition& other) const
{
    const auto* serial = dynamic_cast<const CSerialEndpointDefinition*>(&other);
    return serial != nullptr && serial->m_portName == m_portName;
}

std::string CSerialEndpointDefinition::ToString() const
{
    return m_portName;
}

}  // namespace Orv::IO::Provider::Serial
