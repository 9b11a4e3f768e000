/*
 * Supplies fixed adapters and host names through the two replaceable network sources. Each class
 * installs itself in its constructor, remembers the source it replaced and puts that back in its
 * destructor. Nested objects of one class must therefore end in reverse order, as scopes do, or a
 * finished one could be installed again.
 */
#pragma once
// Adapter lists and host names of a test's choosing, for the code that reads
// them through the sources of foundation/system (installed for one scope).

#include "foundation/system/Network.h"
#include "foundation/system/SysInfo.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace OrvTest {

inline IpAdapterInfo MakeAdapter(const std::string& address, const std::string& mask,
                                 std::uint32_t type = kAdapterTypeEthernet)
{
    IpAdapterInfo a;
    // Copies at most one byte less than the field holds, so longer text is cut and the last byte
    // is left untouched.
    std::strncpy(a.ipAddressList.ipAddress, address.c_str(), sizeof a.ipAddressList.ipAddress - 1);
    std::strncpy(a.ipAddressList.ipMask, mask.c_str(), sizeof a.ipAddressList.ipMask - 1);
    a.type = type;
    return a;
}

class FixedAdapterSource : public INetworkAdapterSource {
public:
    explicit FixedAdapterSource(std::vector<IpAdapterInfo> adapters) : m_adapters(std::move(adapters))
    {
        m_previous = SetNetworkAdapterSource(this);
    }
    ~FixedAdapterSource() override { SetNetworkAdapterSource(m_previous); }

    std::uint32_t GetAdaptersInfo(IpAdapterInfo* buffer, std::uint32_t* size) override
    {
        // Checked before the buffer, so an empty list gives this code even to a caller just asking
        // for the size, and *size is not changed.
        if (m_adapters.empty())
            return kNetErrorNoData;
        const auto needed = static_cast<std::uint32_t>(m_adapters.size() * sizeof(IpAdapterInfo));
        // A caller can pass a null buffer to learn the size in bytes, then call again with enough
        // room; nothing is copied on a short buffer.
        if (!buffer || *size < needed) {
            *size = needed;
            return kNetErrorBufferOverflow;
        }
        std::copy(m_adapters.begin(), m_adapters.end(), buffer);
        *size = needed;
        return kNetErrorSuccess;
    }

private:
    std::vector<IpAdapterInfo> m_adapters;
    INetworkAdapterSource* m_previous = nullptr;
};

// ok false: the names cannot be read.
class FixedParamsSource : public INetworkParamsSource {
public:
    FixedParamsSource(std::string host, std::string domain, bool ok = true)
        : m_host(std::move(host)), m_domain(std::move(domain)), m_ok(ok)
    {
        m_previous = SetNetworkParamsSource(this);
    }
    ~FixedParamsSource() override { SetNetworkParamsSource(m_previous); }

    bool GetNetworkParams(std::string& hostName, std::string& domainName) override
    {
        // On failure both output strings keep what the caller had in them.
        if (!m_ok)
            return false;
        hostName = m_host;
        domainName = m_domain;
        return true;
    }

private:
    std::string m_host, m_domain;
    bool m_ok;
    INetworkParamsSource* m_previous = nullptr;
};

}  // namespace OrvTest
