/*
 * Answers questions about the machine's names, adapters and IPv4 addresses through the sockets
 * library, the resolver and /etc/resolv.conf. Adapter records flow from an INetworkAdapterSource
 * through GetAdapters, which handles the buffer sizing, to FindLocalAddressInSubnet, which
 * compares addresses as numbers. The shared state that callers can change is g_source, consulted
 * when no source is passed in. IPv4 text is read in two ways: ParseIpv4 and IsValidIpv4 are
 * lenient and build on ReadDecimal, while ParseSockAddr and GetHostNameOfAddress rely on the
 * strict inet_pton.
 */
#include "foundation/system/Network.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netdb.h>
#include <netpacket/packet.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// Sizes exchanged with an adapter source are in bytes; this converts them to and from record
// counts.
constexpr std::uint32_t kRecordSize = sizeof(IpAdapterInfo);

// Cuts the text to N - 1 characters so that the terminator fits: a 16-character field takes at
// most 15.
template <std::size_t N>
void CopyText(char (&field)[N], const std::string& text)
{
    const std::size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

// The search stops at the capacity, so a field that a source filled without a terminator is not
// read past its end.
std::string TextOf(const char* field, std::size_t capacity)
{
    const void* nul = std::memchr(field, 0, capacity);
    return std::string(field, nul ? static_cast<const char*>(nul) - field : capacity);
}

bool PathExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The adapters that getifaddrs reports, loopback left out, in the order of
// their first appearance.
std::vector<IpAdapterInfo> ReadSystemAdapters()
{
    std::vector<IpAdapterInfo> adapters;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return adapters;

    // Runs parallel to adapters: find appends to both, so one index serves for either.
    std::vector<bool> hasAddress;
    // getifaddrs lists an interface once per address, so the same name turns up repeatedly. The
    // lookup creates the record on first sight and returns an index, because a reference could
    // dangle once the vector grows.
    auto find = [&](const char* name) -> std::size_t {
        for (std::size_t i = 0; i < adapters.size(); ++i)
            if (TextOf(adapters[i].adapterName, sizeof adapters[i].adapterName) == name) return i;
        hasAddress.push_back(false);
        IpAdapterInfo& a = adapters.emplace_back();
        CopyText(a.adapterName, name);
        CopyText(a.description, name);
        // Stands for "no address yet"; FindLocalAddressInSubnet skips adapters that still carry
        // it.
        CopyText(a.ipAddressList.ipAddress, "0.0.0.0");
        CopyText(a.ipAddressList.ipMask, "0.0.0.0");
        a.index = ::if_nametoindex(name);
        a.type = kAdapterTypeOther;
        return adapters.size() - 1;
    };

    for (const ifaddrs* it = list; it; it = it->ifa_next) {
        // ifa_addr may be null for an interface without an address, so it is tested before the
        // family is read.
        if (!it->ifa_name || (it->ifa_flags & IFF_LOOPBACK) || !it->ifa_addr) continue;
        const int family = it->ifa_addr->sa_family;
        // The packet entry supplies the hardware address and type, the AF_INET entry the IP
        // address and mask. Either may come first, since both go through find; other families
        // create no record.
        if (family == AF_PACKET) {
            IpAdapterInfo& a = adapters[find(it->ifa_name)];
            const auto* ll = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
            // The reported length is capped at the 8 bytes of the field, which bounds the copy
            // below.
            a.addressLength = std::min<std::uint32_t>(ll->sll_halen, sizeof a.address);
            std::memcpy(a.address, ll->sll_addr, a.addressLength);
            if (ll->sll_hatype == ARPHRD_ETHER) {
                // Wireless interfaces commonly report the Ethernet hardware type too, so the sysfs
                // entry is what tells them apart.
                const bool wireless = PathExists(std::string("/sys/class/net/") + it->ifa_name + "/wireless");
                a.type = wireless ? kAdapterTypeWireless : kAdapterTypeEthernet;
            }
        } else if (family == AF_INET) {
            const std::size_t i = find(it->ifa_name);
            if (hasAddress[i]) continue;  // only the first address is kept
            hasAddress[i] = true;
            IpAdapterInfo& a = adapters[i];
            char text[INET_ADDRSTRLEN] = {};
            const auto* in = reinterpret_cast<const sockaddr_in*>(it->ifa_addr);
            if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) CopyText(a.ipAddressList.ipAddress, text);
            if (it->ifa_netmask) {
                const auto* mask = reinterpret_cast<const sockaddr_in*>(it->ifa_netmask);
                if (::inet_ntop(AF_INET, &mask->sin_addr, text, sizeof text)) CopyText(a.ipAddressList.ipMask, text);
            }
        }
    }
    ::freeifaddrs(list);
    return adapters;
}

class GetifaddrsAdapterSource final : public INetworkAdapterSource {
public:
    std::uint32_t GetAdaptersInfo(IpAdapterInfo* buffer, std::uint32_t* size) override
    {
        if (!size) return 87;  // invalid parameter
        const std::vector<IpAdapterInfo> adapters = ReadSystemAdapters();
        if (adapters.empty()) return kNetErrorNoData;
        const std::uint32_t needed = static_cast<std::uint32_t>(adapters.size()) * kRecordSize;
        // A null buffer or one that is too small gets the required size and no records, so a
        // caller can ask first and allocate afterwards.
        if (!buffer || *size < needed) {
            *size = needed;
            return kNetErrorBufferOverflow;
        }
        std::copy(adapters.begin(), adapters.end(), buffer);
        *size = needed;
        return kNetErrorSuccess;
    }
};

// Holds a plain pointer without ownership: an installed source must outlive every call that may
// use it.
std::atomic<INetworkAdapterSource*> g_source{nullptr};

// A source passed by the caller comes first, then the installed one, then the system's.
INetworkAdapterSource& CurrentSource(INetworkAdapterSource* given)
{
    if (given) return *given;
    INetworkAdapterSource* installed = g_source.load();
    return installed ? *installed : SystemNetworkAdapterSource();
}

// Reads like the C library's atoi: leading blanks, a sign, then digits as
// far as they go; no digits give 0. Saturates instead of overflowing.
long long ReadDecimal(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                               text[i] == '\f' || text[i] == '\v'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    // The cap of 2^40 keeps value * 10 within 64 bits and is still far above 255, so the range
    // checks of the callers see an oversized number as too large.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<long long>(value * 10 + (text[i] - '0'), 1LL << 40);
    return negative ? -value : value;
}

// Empty pieces are kept, so n dots give n + 1 parts: "1..2" becomes "1", "" and "2".
std::vector<std::string> SplitDots(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t pos = text.find('.', start);
        if (pos == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, pos - start));
        start = pos + 1;
    }
}

std::string HostNameText()
{
    // One byte is held back from gethostname because a truncated name need not be terminated; the
    // zeroed last byte then ends it.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

std::string ResolverDomain()
{
    std::ifstream in("/etc/resolv.conf");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key, value;
        // The first "domain" line with a value decides; other entries, such as "search", are
        // passed over.
        if ((words >> key >> value) && key == "domain") return value;
    }
    return {};
}

}  // namespace

INetworkAdapterSource& SystemNetworkAdapterSource()
{
    static GetifaddrsAdapterSource source;
    return source;
}

INetworkAdapterSource* SetNetworkAdapterSource(INetworkAdapterSource* source)
{
    return g_source.exchange(source);
}

std::string GetUncPath(const std::string& path, int& failed)
{
    failed = 0;
    return path;
}

std::string GetNetworkUserName(std::uint32_t* error)
{
    if (error) *error = kNetErrorNoNetwork;
    return {};
}

std::string GetNetBiosName(std::uint32_t* error)
{
    errno = 0;
    std::string name = HostNameText();
    // Saved at once, before the string operations below can change errno.
    const int lastError = errno;
    // A name without a dot is kept whole by the first cut. For example, "survey-station-07.local"
    // becomes "survey-station-07" and then "survey-station-".
    name = name.substr(0, name.find('.')).substr(0, 15);
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // The error output is written only on failure; after success it keeps its earlier value,
    // unlike in GetFullHostName.
    if (name.empty() && error) *error = static_cast<std::uint32_t>(lastError);
    return name;
}

int IsWinsockAvailable()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return 0;
    return ::close(fd) == 0 ? 1 : 0;
}

std::string GetHostNameOfAddress(const std::string& address, int* error)
{
    if (error) *error = 0;
    if (address.empty()) return {};
    sockaddr_in in {};
    in.sin_family = AF_INET;
    if (::inet_pton(AF_INET, address.c_str(), &in.sin_addr) != 1) {
        if (error) *error = EINVAL;
        return address;
    }
    char host[1025] = {};
    // Without NI_NAMEREQD, an address that has no name comes back as its numeric text with rc 0,
    // not as an error.
    const int rc = ::getnameinfo(reinterpret_cast<const sockaddr*>(&in), sizeof in, host, sizeof host, nullptr, 0,
                                 NI_NOFQDN);
    if (error) *error = rc;
    return rc == 0 ? std::string(host) : std::string();
}

std::string GetFullHostName(std::uint32_t* error)
{
    errno = 0;
    const std::string full = HostNameText();
    if (full.empty()) {
        // EINVAL covers an empty host name that came without an errno, so a failure never reports
        // 0.
        if (error) *error = static_cast<std::uint32_t>(errno ? errno : EINVAL);
        return {};
    }
    if (error) *error = 0;
    const std::size_t dot = full.find('.');
    const std::string host = full.substr(0, dot);
    // A domain already in the host name is preferred: "a.b.c" splits into "a" and "b.c", and the
    // resolver file is read only when there is no dot.
    const std::string domain = dot == std::string::npos ? ResolverDomain() : full.substr(dot + 1);
    return host + "." + domain;
}

int ResolveHostAddresses(const std::string& host, std::vector<std::string>& addresses)
{
    addresses.clear();
    if (host.empty()) return 0;
    addrinfo hints {};
    // Both IPv4 and IPv6 results are wanted, so the texts may be of either kind.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;  // one result per address, not one per socket type
    addrinfo* results = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &results) != 0) return 0;
    for (const addrinfo* r = results; r; r = r->ai_next) {
        char text[260] = {};
        if (::getnameinfo(r->ai_addr, r->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0)
            addresses.emplace_back(text);
    }
    ::freeaddrinfo(results);
    return 1;
}

int GetAdapters(std::vector<IpAdapterInfo>& adapters, bool ethernetOnly, INetworkAdapterSource* source)
{
    adapters.clear();
    INetworkAdapterSource& from = CurrentSource(source);
    // The first call offers room for one record; a source with more answers with the size it
    // needs, and the call is repeated once with that much room.
    std::vector<IpAdapterInfo> buffer(1);
    std::uint32_t size = kRecordSize;
    std::uint32_t rc = from.GetAdaptersInfo(buffer.data(), &size);
    if (rc == kNetErrorBufferOverflow) {
        // Rounds up to whole records of 648 bytes: 1296 bytes give 2 records, 1300 give 3.
        buffer.assign((size + kRecordSize - 1) / kRecordSize, IpAdapterInfo{});
        size = static_cast<std::uint32_t>(buffer.size()) * kRecordSize;
        rc = from.GetAdaptersInfo(buffer.data(), &size);
    }
    if (rc != kNetErrorSuccess) return 0;
    // Limits the count to the buffer, whatever size the source reports.
    const std::size_t filled = std::min<std::size_t>(size / kRecordSize, buffer.size());
    for (std::size_t i = 0; i < filled; ++i)
        if (!ethernetOnly || buffer[i].type == kAdapterTypeEthernet) adapters.push_back(buffer[i]);
    return static_cast<int>(adapters.size());
}

int FindLocalAddressInSubnet(std::string& address, const std::string& deviceAddress, INetworkAdapterSource* source)
{
    std::vector<IpAdapterInfo> adapters;
    // The result can be ignored: on failure the list is empty and the loop below does not run.
    GetAdapters(adapters, true, source);
    std::uint32_t device = 0;
    ParseIpv4(device, deviceAddress);
    for (const auto& a : adapters) {
        const std::string ip = TextOf(a.ipAddressList.ipAddress, sizeof a.ipAddressList.ipAddress);
        const std::string mask = TextOf(a.ipAddressList.ipMask, sizeof a.ipAddressList.ipMask);
        // A zero mask would match any device address, so adapters without a usable address or mask
        // are left out.
        if (ip == "0.0.0.0" || mask == "0.0.0.0") continue;
        std::uint32_t local = 0, maskNumber = 0;
        ParseIpv4(local, ip);
        ParseIpv4(maskNumber, mask);
        if (IsSameSubnet(device, local, maskNumber)) {
            address = ip;
            return 1;
        }
    }
    return 0;
}

int IsSameSubnet(std::uint32_t a, std::uint32_t b, std::uint32_t mask) { return ((a ^ b) & mask) == 0 ? 1 : 0; }

int IsSameSubnet(const std::string& a, const std::string& b, const std::string& mask)
{
    std::uint32_t na = 0, nb = 0, nm = 0;
    ParseIpv4(na, a);
    ParseIpv4(nb, b);
    ParseIpv4(nm, mask);
    return IsSameSubnet(na, nb, nm);
}

int ParseIpv4(std::uint32_t& number, const std::string& text)
{
    const std::vector<std::string> parts = SplitDots(text);
    number = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const long long v = i < parts.size() ? std::clamp<long long>(ReadDecimal(parts[i]), 0, 255) : 0;
        number |= static_cast<std::uint32_t>(v) << (8 * (3 - i));
    }
    return 1;
}

int FormatIpv4(std::string& text, std::uint32_t number)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d.%d.%d.%d", static_cast<int>((number >> 24) & 0xFF),
                  static_cast<int>((number >> 16) & 0xFF), static_cast<int>((number >> 8) & 0xFF),
                  static_cast<int>(number & 0xFF));
    text = buffer;
    return 1;
}

int IsValidIpv4(const std::string& text)
{
    const std::vector<std::string> parts = SplitDots(text);
    if (parts.size() != 4) return 0;
    for (const auto& p : parts) {
        const long long v = ReadDecimal(p);
        // Values that ParseIpv4 would clamp, such as -1 or 256, are refused here.
        if (v < 0 || v > 255) return 0;
    }
    return 1;
}

int ParseSockAddr(sockaddr_in& address, const std::string& text)
{
    std::string host = text;
    long port = 0;
    const std::size_t colon = text.rfind(':');
    if (colon != std::string::npos) {
        host = text.substr(0, colon);
        const std::string digits = text.substr(colon + 1);
        // At most five digits keeps std::stol from throwing; a number such as 99999 still gets
        // through to the range check below.
        if (digits.empty() || digits.size() > 5 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return 0;
        port = std::stol(digits);
        if (port > 65535) return 0;
    }
    // Built in a local so that address stays unchanged when the text is refused.
    sockaddr_in result {};
    result.sin_family = AF_INET;
    if (::inet_pton(AF_INET, host.c_str(), &result.sin_addr) != 1) return 0;
    // Ports are stored in network byte order; a text without a colon gives port 0.
    result.sin_port = htons(static_cast<std::uint16_t>(port));
    address = result;
    return 1;
}

int FormatSockAddr(std::string& text, const sockaddr_in& address)
{
    if (address.sin_family != AF_INET) return 0;
    char buffer[INET_ADDRSTRLEN] = {};
    if (!::inet_ntop(AF_INET, &address.sin_addr, buffer, sizeof buffer)) return 0;
    text = buffer;
    const unsigned port = ntohs(address.sin_port);
    // Leaving out port 0 matches ParseSockAddr, which reads a text without a port back as 0.
    if (port != 0) text += ":" + std::to_string(port);
    return 1;
}

std::uint32_t GetNetworkShares(std::vector<std::string>& shares)
{
    shares.clear();
    return kNetErrorNotSupported;
}

std::string GetSharePath(const std::string&) { return {}; }
