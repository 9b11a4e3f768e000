#pragma once
// The machine's network identity and IPv4 helpers: user, computer and host
// names, name and address resolution, the adapters with their first IPv4
// address, the local address in a device's subnet, IPv4 text and number
// conversions.
//
// Adapters come from an INetworkAdapterSource. The system source reads
// getifaddrs (loopback left out, as the adapter list of the suite's original
// platform does); tests install a source with a fixed list.
//
// There are no remote drive connections or network shares on this platform:
// GetUncPath returns every path unchanged, GetNetworkUserName, GetNetworkShares
// and GetSharePath answer as failing.
//
// The ANSI conversions that sit beside these helpers are in
// foundation/text/Utf.h (AnsiToUtf8, Utf8ToAnsi, AnsiToWide).

#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <vector>

// Result codes reported through the error outputs.
inline constexpr std::uint32_t kNetErrorSuccess = 0;
inline constexpr std::uint32_t kNetErrorNotSupported = 50;
inline constexpr std::uint32_t kNetErrorBufferOverflow = 111;
inline constexpr std::uint32_t kNetErrorNoData = 232;
inline constexpr std::uint32_t kNetErrorNoNetwork = 1222;

inline constexpr std::uint32_t kAdapterTypeOther = 1;
inline constexpr std::uint32_t kAdapterTypeEthernet = 6;
inline constexpr std::uint32_t kAdapterTypeLoopback = 24;
inline constexpr std::uint32_t kAdapterTypeWireless = 71;

// One address and mask as dotted texts (16 characters each, terminated).
// The link fields of the system's record are kept as zero 32-bit words: the
// list here is a vector, never a chain.
struct IpAddrString {
    std::uint32_t next = 0;
    char ipAddress[16] = {};
    char ipMask[16] = {};
    std::uint32_t context = 0;
};
static_assert(sizeof(IpAddrString) == 40, "address entry is 40 bytes");

// The adapter record, 648 bytes. Only the first entry of ipAddressList is
// filled and used.
struct IpAdapterInfo {
    std::uint32_t next = 0;
    std::uint32_t comboIndex = 0;
    char adapterName[260] = {};
    char description[132] = {};
    std::uint32_t addressLength = 0;
    std::uint8_t address[8] = {};
    std::uint32_t index = 0;
    std::uint32_t type = 0;
    std::uint32_t dhcpEnabled = 0;
    std::uint32_t currentIpAddress = 0;
    IpAddrString ipAddressList;
    IpAddrString gatewayList;
    IpAddrString dhcpServer;
    std::int32_t haveWins = 0;
    IpAddrString primaryWinsServer;
    IpAddrString secondaryWinsServer;
    std::int64_t leaseObtained = 0;
    std::int64_t leaseExpires = 0;
};
static_assert(sizeof(IpAdapterInfo) == 648, "adapter record is 648 bytes");

// Where the adapter records come from. Same contract as the system's call:
// with `*size` bytes of room at `buffer` (which may be null for size 0),
// either fills whole records, sets `*size` to the bytes filled and answers
// kNetErrorSuccess, or sets `*size` to the bytes needed and answers
// kNetErrorBufferOverflow, or answers another error (kNetErrorNoData when
// there is no adapter).
class INetworkAdapterSource {
public:
    virtual ~INetworkAdapterSource() = default;
    virtual std::uint32_t GetAdaptersInfo(IpAdapterInfo* buffer, std::uint32_t* size) = 0;
};

// The getifaddrs source.
INetworkAdapterSource& SystemNetworkAdapterSource();
// Installs the source that GetAdapters and FindLocalAddressInSubnet use when
// given none; null restores the system source. Returns the previous one.
INetworkAdapterSource* SetNetworkAdapterSource(INetworkAdapterSource* source);

// ---- names -------------------------------------------------------------------
// `failed` is 0 and the path is returned as it is (no drive is remote here).
std::string GetUncPath(const std::string& path, int& failed);
// Empty; the error receives kNetErrorNoNetwork.
std::string GetNetworkUserName(std::uint32_t* error);
// The computer name: the host name up to its first '.', upper-case, at most
// 15 characters; empty on failure (the error then receives errno).
std::string GetNetBiosName(std::uint32_t* error);
// 1 when a socket can be opened and closed again.
int IsWinsockAvailable();
// The host name of an IPv4 address text (local hosts without their domain);
// the text itself when it is not an address; empty for an empty text. The
// error receives 0, EINVAL for a text that is not an address, or the
// lookup's EAI_ code.
std::string GetHostNameOfAddress(const std::string& address, int* error);
// "host.domain"; "host." when the machine has no domain; empty on failure.
std::string GetFullHostName(std::uint32_t* error);
// Empties `addresses` and appends the address texts of every lookup result;
// 1 when the lookup succeeded, 0 for an empty host or a failed lookup.
int ResolveHostAddresses(const std::string& host, std::vector<std::string>& addresses);

// ---- adapters -------------------------------------------------------------------
// Fills `adapters` (only type 6 with ethernetOnly); the number kept, 0 on
// failure with the list empty.
int GetAdapters(std::vector<IpAdapterInfo>& adapters, bool ethernetOnly,
                INetworkAdapterSource* source = nullptr);
// The first Ethernet adapter address whose subnet (by its mask) holds the
// device address; 1 when found.
int FindLocalAddressInSubnet(std::string& address, const std::string& deviceAddress,
                             INetworkAdapterSource* source = nullptr);

// ---- IPv4 --------------------------------------------------------------------------
// Numbers carry the first dotted part in the most significant byte.
int IsSameSubnet(std::uint32_t a, std::uint32_t b, std::uint32_t mask);
int IsSameSubnet(const std::string& a, const std::string& b, const std::string& mask);
// Up to four dot-separated decimal parts (digits read as far as they go,
// none giving 0), each clamped to 0..255; missing parts 0. Always 1.
int ParseIpv4(std::uint32_t& number, const std::string& text);
int FormatIpv4(std::string& text, std::uint32_t number);
// Exactly four pieces at '.', each reading as 0..255 (empty and non-digit
// pieces read as 0).
int IsValidIpv4(const std::string& text);
// "a.b.c.d" or "a.b.c.d:port"; 1 on success.
int ParseSockAddr(sockaddr_in& address, const std::string& text);
// "a.b.c.d", with ":port" when the port is not 0; 1 on success.
int FormatSockAddr(std::string& text, const sockaddr_in& address);

// ---- shares ------------------------------------------------------------------------
// Empties the array; answers kNetErrorNotSupported.
std::uint32_t GetNetworkShares(std::vector<std::string>& shares);
// Empty: no share exists.
std::string GetSharePath(const std::string& shareName);
