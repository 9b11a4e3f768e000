#include "foundation/system/SysInfo.h"

#include <atomic>
#include <cstring>

namespace {

std::string FieldText(const char* field, std::size_t capacity)
{
    const void* nul = std::memchr(field, 0, capacity);
    return std::string(field, nul ? static_cast<const char*>(nul) - field : capacity);
}

std::string Trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n\f\v";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

class SystemParamsSource final : public INetworkParamsSource {
public:
    bool GetNetworkParams(std::string& hostName, std::string& domainName) override
    {
        std::uint32_t error = 0;
        const std::string full = GetFullHostName(&error);  // "host.domain", "host." without a domain
        if (full.empty()) return false;
        const std::size_t dot = full.find('.');
        hostName = full.substr(0, dot);
        domainName = dot == std::string::npos ? std::string() : full.substr(dot + 1);
        return true;
    }
};

std::atomic<INetworkParamsSource*> g_paramsSource{nullptr};

int CopyList(const std::vector<std::string>& from, std::vector<std::string>& to)
{
    to.clear();
    if (from.empty()) return -1;
    to = from;
    return static_cast<int>(to.size());
}

}  // namespace

INetworkParamsSource& SystemNetworkParamsSource()
{
    static SystemParamsSource source;
    return source;
}

INetworkParamsSource* SetNetworkParamsSource(INetworkParamsSource* source)
{
    return g_paramsSource.exchange(source);
}

CSysInfo::CSysInfo() { Reset(); }

CSysInfo::~CSysInfo() { Reset(); }

void CSysInfo::Reset()
{
    m_adapterBuffer.clear();
    m_ipAddresses.clear();
    m_subnetMasks.clear();
}

void CSysInfo::QueryAdapters()
{
    Reset();
    if (GetAdapters(m_adapterBuffer, false) <= 0) {
        Reset();
        return;
    }
    for (const IpAdapterInfo& adapter : m_adapterBuffer) {
        const IpAddrString& entry = adapter.ipAddressList;
        const std::string address = Trimmed(FieldText(entry.ipAddress, sizeof entry.ipAddress));
        const std::string mask = Trimmed(FieldText(entry.ipMask, sizeof entry.ipMask));
        if (address.empty() || address == "0.0.0.0") continue;
        m_ipAddresses.push_back(address);
        m_subnetMasks.push_back(mask);
    }
}

int CSysInfo::GetIpAddresses(std::vector<std::string>& addresses)
{
    if (m_adapterBuffer.empty()) QueryAdapters();
    return CopyList(m_ipAddresses, addresses);
}

int CSysInfo::GetSubnetMasks(std::vector<std::string>& masks)
{
    if (m_adapterBuffer.empty()) QueryAdapters();
    return CopyList(m_subnetMasks, masks);
}

void CSysInfo::QueryNetworkParams()
{
    INetworkParamsSource* installed = g_paramsSource.load();
    INetworkParamsSource& source = installed ? *installed : SystemNetworkParamsSource();
    std::string host, domain;
    if (!source.GetNetworkParams(host, domain)) return;
    m_hostName = host;
    m_domainName = domain;
}
