#pragma once
// End point definitions: the other side of a connection. Immutable after
// construction and always shared; equality is by value (Equals), while the
// TCP server tells sessions apart by the identity of the definition object.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace Orv::IO::Provider {

class IEndpointDefinition {
public:
    virtual bool Equals(const IEndpointDefinition& other) const = 0;
    virtual std::string ToString() const = 0;
    virtual ~IEndpointDefinition() = default;
};

}  // namespace Orv::IO::Provider

namespace Orv::IO::Provider::Network {

// An IPv4 or IPv6 address, kept as plain bytes so that this header needs no
// socket library.
struct IPAddress {
    enum class Family : uint8_t { V4, V6 };

    Family family = Family::V4;
    std::array<uint8_t, 4> v4{};
    std::array<uint8_t, 16> v6{};
    uint32_t scopeId = 0;

    static IPAddress FromV4(uint8_t a, uint8_t b, uint8_t c, uint8_t d);
    // Address in host byte order, 0x7F000001 for 127.0.0.1.
    static IPAddress FromV4HostOrder(uint32_t address);
    static IPAddress FromV6(const std::array<uint8_t, 16>& bytes, uint32_t scopeId = 0);
    // Numeric text only (dotted IPv4 or IPv6); no name lookup.
    static std::optional<IPAddress> Parse(const std::string& text);

    bool IsV4() const { return family == Family::V4; }
    uint32_t V4HostOrder() const;
    // Dotted decimal for IPv4, the standard IPv6 text (with %scope when set).
    std::string ToString() const;

    friend bool operator==(const IPAddress& a, const IPAddress& b);
};

class CIPEndpointDefinition : public IEndpointDefinition {
public:
    CIPEndpointDefinition(const IPAddress& address, uint16_t port);

    bool Equals(const IEndpointDefinition& other) const override;
    // "%1%:%2%": address text and decimal port, for example 192.168.1.20:4001.
    std::string ToString() const override;

    const IPAddress& GetAddress() const { return m_address; }
    uint16_t GetPort() const { return m_port; }

private:
    IPAddress m_address;
    uint16_t m_port;
    std::string m_text;  // formed once: definitions never change
};

}  // namespace Orv::IO::Provider::Network

namespace Orv::IO::Provider::Serial {

class CSerialEndpointDefinition : public IEndpointDefinition {
public:
    explicit CSerialEndpointDefinition(std::string portName);

    // Same port name, byte for byte (case-sensitive).
    bool Equals(const IEndpointDefinition& other) const override;
    std::string ToString() const override;

    const std::string& GetPortName() const { return m_portName; }

private:
    std::string m_portName;
};

}  // namespace Orv::IO::Provider::Serial
