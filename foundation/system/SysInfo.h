#pragma once
// Facts about the machine for choosing a network interface: the IPv4
// addresses and subnet masks of the adapters, the host and domain names.
//
// The adapters come from the INetworkAdapterSource of Network.h (a fixed
// list in tests); the names from an INetworkParamsSource, the system's
// (host name and resolver domain) unless a test installs one.

#include "foundation/system/Network.h"

#include <string>
#include <vector>

class INetworkParamsSource {
public:
    virtual ~INetworkParamsSource() = default;
    // True with both names filled; false when the names cannot be read.
    virtual bool GetNetworkParams(std::string& hostName, std::string& domainName) = 0;
};

INetworkParamsSource& SystemNetworkParamsSource();
// Installs the source that QueryNetworkParams uses; null restores the
// system source. Returns the previous one.
INetworkParamsSource* SetNetworkParamsSource(INetworkParamsSource* source);

class CSysInfo {
public:
    CSysInfo();
    virtual ~CSysInfo();
    CSysInfo(const CSysInfo&) = delete;
    CSysInfo& operator=(const CSysInfo&) = delete;

    // Empties the adapter buffer and both lists.
    void Reset();
    // Reads the adapters again; addresses "0.0.0.0" and empty ones are left out.
    void QueryAdapters();
    // Both query the adapters when none were read yet. The array is emptied,
    // then filled; -1 when there is no address, else the count. Addresses and
    // masks stay paired by position.
    int GetIpAddresses(std::vector<std::string>& addresses);
    int GetSubnetMasks(std::vector<std::string>& masks);
    // Fills the host and domain names; on failure they stay as they were.
    void QueryNetworkParams();

    const std::string& GetHostName() const { return m_hostName; }
    const std::string& GetDomainName() const { return m_domainName; }

private:
    std::vector<IpAdapterInfo> m_adapterBuffer;
    std::vector<std::string> m_ipAddresses;
    std::vector<std::string> m_subnetMasks;
    std::string m_hostName;
    std::string m_domainName;
};
