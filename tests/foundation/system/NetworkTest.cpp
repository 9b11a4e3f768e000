/*
 * Checks the IPv4 text helpers, the adapter queries and the host and share lookups against fixed
 * tables, with two tests that also query the running system. Adapter tests build records with
 * Adapter() and serve them through FixedAdapterSource, which follows the size negotiation of the
 * system call, so the code under test goes through its real buffer growth. The source is passed as
 * an argument or installed with SetNetworkAdapterSource; an installed one has to be put back
 * before it goes out of scope. Output variables often start with stale values, so a function that
 * forgets to write its result is noticed.
 */
#include "foundation/system/Network.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>

namespace {

// The texts are copied without a length check, so a name, address or mask must fit its array in
// IpAdapterInfo, terminator included.
IpAdapterInfo Adapter(const char* name, std::uint32_t type, const char* ip, const char* mask)
{
    IpAdapterInfo a;
    std::strcpy(a.adapterName, name);
    a.type = type;
    std::strcpy(a.ipAddressList.ipAddress, ip);
    std::strcpy(a.ipAddressList.ipMask, mask);
    return a;
}

// A fixed adapter list behind the system call's contract.
class FixedAdapterSource : public INetworkAdapterSource {
public:
    explicit FixedAdapterSource(std::vector<IpAdapterInfo> adapters, std::uint32_t error = kNetErrorSuccess)
        : adapters_(std::move(adapters)), error_(error) {}

    // Sizes are in bytes, not records. Three adapters offered a one-record buffer give
    // kNetErrorBufferOverflow and *size = 3 * sizeof(IpAdapterInfo); the repeated call with that
    // much room gets the records. Failed calls count in calls as well.
    std::uint32_t GetAdaptersInfo(IpAdapterInfo* buffer, std::uint32_t* size) override
    {
        ++calls;
        // A configured error comes before the size check, so neither the buffer nor *size is
        // touched.
        if (error_ != kNetErrorSuccess) return error_;
        const auto needed = static_cast<std::uint32_t>(adapters_.size() * sizeof(IpAdapterInfo));
        if (*size < needed) {
            *size = needed;
            return kNetErrorBufferOverflow;
        }
        // Copied only after the size check, since the caller's buffer has room for no more than
        // *size bytes.
        std::copy(adapters_.begin(), adapters_.end(), buffer);
        *size = needed;
        return kNetErrorSuccess;
    }

    int calls = 0;

private:
    std::vector<IpAdapterInfo> adapters_;
    std::uint32_t error_;
};

// Drops the return value of ParseIpv4, which is 1 even for malformed text, so a typing error in a
// test address shows up as a wrong number and not as a failure here.
std::uint32_t Ip(const char* text)
{
    std::uint32_t n = 0;
    ParseIpv4(n, text);
    return n;
}

}  // namespace

TEST(NetworkIpv4, ParseFormatAndValidate)
{
    struct Case { const char* text; std::uint32_t expected; };
    const Case cases[] = {
        {"192.168.1.300", 0xC0A801FFu},  // the last part clamped
        {"10.1", 0x0A010000u},           // missing parts are 0
        {"1.2.3.4.5", 0x01020304u},      // only four parts are read
        {"-1.2a.x.4", 0x00020004u},      // negative clamps to 0, digits read as far as they go
        {"", 0u},
    };
    for (const auto& c : cases) {
        // A start value other than 0 shows that even the empty text writes its result.
        std::uint32_t n = 123;
        EXPECT_EQ(ParseIpv4(n, c.text), 1);
        EXPECT_EQ(n, c.expected) << c.text;
    }
    std::string text;
    EXPECT_EQ(FormatIpv4(text, 0xC0A80A05u), 1);
    EXPECT_EQ(text, "192.168.10.5");

    struct Valid { const char* text; int expected; };
    // Validation is stricter than parsing on range and part count, but not on digits: "a.b.c.d"
    // has three dots and passes, "1.2.3" has two and fails, and 256 or -1 is refused where
    // ParseIpv4 would clamp it.
    const Valid valid[] = {
        {"1.2.3.4", 1}, {"1.2.3.", 1}, {"255.255.255.255", 1}, {"a.b.c.d", 1},
        {"1.2.3", 0}, {"256.1.1.1", 0}, {"-1.0.0.0", 0}, {"1.2.3.4.5", 0}, {"", 0},
    };
    for (const auto& v : valid) EXPECT_EQ(IsValidIpv4(v.text), v.expected) << v.text;
}

TEST(NetworkIpv4, SubnetTests)
{
    EXPECT_EQ(IsSameSubnet(Ip("192.168.10.20"), Ip("192.168.10.5"), Ip("255.255.255.0")), 1);
    // The mask keeps the upper six bits of the last part: 20 & 252 is 20 but 5 & 252 is 4, so the
    // subnets differ.
    EXPECT_EQ(IsSameSubnet(Ip("192.168.10.20"), Ip("192.168.10.5"), Ip("255.255.255.252")), 0);
    EXPECT_EQ(IsSameSubnet("10.0.0.1", "10.200.0.1", "255.0.0.0"), 1);
    EXPECT_EQ(IsSameSubnet("10.0.0.1", "11.0.0.1", "255.0.0.0"), 0);
    // A zero mask turns both addresses into 0, so they compare as equal. FindLocalAddressInSubnet
    // has to skip such adapters itself, as tested further down.
    EXPECT_EQ(IsSameSubnet("1.2.3.4", "5.6.7.8", "0.0.0.0"), 1);
}

TEST(NetworkIpv4, SocketAddressTexts)
{
    sockaddr_in a {};
    ASSERT_EQ(ParseSockAddr(a, "10.1.2.3:8080"), 1);
    EXPECT_EQ(a.sin_family, AF_INET);
    // Port and address are stored in network byte order, hence the conversion before comparing.
    EXPECT_EQ(ntohs(a.sin_port), 8080);
    EXPECT_EQ(ntohl(a.sin_addr.s_addr), 0x0A010203u);
    std::string text;
    EXPECT_EQ(FormatSockAddr(text, a), 1);
    EXPECT_EQ(text, "10.1.2.3:8080");
    // The same structure still holds port 8080 here. Text without a port must reset it to 0, and a
    // port of 0 is left out when formatting.
    ASSERT_EQ(ParseSockAddr(a, "127.0.0.1"), 1);
    EXPECT_EQ(FormatSockAddr(text, a), 1);
    EXPECT_EQ(text, "127.0.0.1");

    const sockaddr_in before = a;
    // In order: no text, three parts, a host name, an empty port, one above 65535 and a negative
    // one.
    for (const char* bad : {"", "10.1.2", "host:80", "1.2.3.4:", "1.2.3.4:65536", "1.2.3.4:-1"}) {
        EXPECT_EQ(ParseSockAddr(a, bad), 0) << bad;
        EXPECT_EQ(std::memcmp(&a, &before, sizeof a), 0) << bad;  // untouched on failure
    }
    a.sin_family = AF_INET6;
    EXPECT_EQ(FormatSockAddr(text, a), 0);
}

TEST(NetworkAdapters, FixedListFilteredAndGrownPastOneRecord)
{
    FixedAdapterSource source({Adapter("eth0", kAdapterTypeEthernet, "192.168.10.5", "255.255.255.0"),
                               Adapter("wlan0", kAdapterTypeWireless, "10.0.0.7", "255.0.0.0"),
                               Adapter("eth1", kAdapterTypeEthernet, "172.16.0.2", "255.255.0.0")});
    std::vector<IpAdapterInfo> list;
    EXPECT_EQ(GetAdapters(list, false, &source), 3);
    // The first call learns the needed size, the second fetches the records.
    EXPECT_EQ(source.calls, 2);  // the one-record buffer was too small
    EXPECT_STREQ(list[1].adapterName, "wlan0");
    // The list still holds three entries from the call before; a result of two shows that it is
    // replaced, not appended to.
    EXPECT_EQ(GetAdapters(list, true, &source), 2);
    EXPECT_STREQ(list[0].adapterName, "eth0");
    EXPECT_STREQ(list[1].adapterName, "eth1");

    // The Ethernet filter also applies when one record fits the first buffer.
    FixedAdapterSource single({Adapter("wlan0", kAdapterTypeWireless, "10.0.0.7", "255.0.0.0")});
    EXPECT_EQ(GetAdapters(list, true, &single), 0);
    EXPECT_EQ(single.calls, 1);
    EXPECT_TRUE(list.empty());

    FixedAdapterSource failing({}, kNetErrorNoData);
    // A leftover record shows that a failing source empties the list too.
    list.push_back(IpAdapterInfo{});
    EXPECT_EQ(GetAdapters(list, false, &failing), 0);
    EXPECT_TRUE(list.empty());
}

TEST(NetworkAdapters, LocalAddressInTheDeviceSubnet)
{
    struct Case { const char* mask; const char* device; int found; const char* address; };
    const Case cases[] = {
        {"255.255.255.0", "192.168.10.20", 1, "192.168.10.5"},
        {"255.255.255.252", "192.168.10.20", 0, ""},
        {"0.0.0.0", "192.168.10.20", 0, ""},  // an adapter without a mask is skipped
    };
    for (const auto& c : cases) {
        FixedAdapterSource source({Adapter("eth0", kAdapterTypeEthernet, "192.168.10.5", c.mask)});
        std::string address;
        EXPECT_EQ(FindLocalAddressInSubnet(address, c.device, &source), c.found) << c.mask;
        EXPECT_EQ(address, c.address) << c.mask;
    }

    // The first matching Ethernet adapter wins; other types and unset
    // addresses are passed over.
    FixedAdapterSource source({Adapter("wlan0", kAdapterTypeWireless, "10.1.1.1", "255.0.0.0"),
                               Adapter("eth0", kAdapterTypeEthernet, "0.0.0.0", "255.0.0.0"),
                               Adapter("eth1", kAdapterTypeEthernet, "10.2.2.2", "255.0.0.0"),
                               Adapter("eth2", kAdapterTypeEthernet, "10.3.3.3", "255.0.0.0")});
    std::string address;
    EXPECT_EQ(FindLocalAddressInSubnet(address, "10.9.9.9", &source), 1);
    EXPECT_EQ(address, "10.2.2.2");

    // The installed source is used when none is passed.
    INetworkAdapterSource* previous = SetNetworkAdapterSource(&source);
    EXPECT_EQ(FindLocalAddressInSubnet(address, "10.9.9.9"), 1);
    // The setter returns the source it replaces, so this restores the earlier one before the local
    // source dies and also proves which one was installed.
    EXPECT_EQ(SetNetworkAdapterSource(previous), &source);
}

TEST(NetworkAdapters, SystemListHasNoLoopbackAndTerminatedTexts)
{
    std::vector<IpAdapterInfo> list;
    // The adapters of the running machine are unknown, so the checks cover rules that hold for
    // each record, and an empty list passes.
    const int n = GetAdapters(list, false, &SystemNetworkAdapterSource());
    EXPECT_EQ(n, static_cast<int>(list.size()));
    for (const auto& a : list) {
        EXPECT_NE(a.type, kAdapterTypeLoopback);
        // The terminator must lie within the 16 bytes of the field, or the next line would read
        // past it.
        EXPECT_NE(std::memchr(a.ipAddressList.ipAddress, 0, 16), nullptr);
        EXPECT_EQ(IsValidIpv4(a.ipAddressList.ipAddress), 1) << a.ipAddressList.ipAddress;
        EXPECT_NE(std::string(a.adapterName), "lo");
    }
}

TEST(NetworkNames, LoopbackLookupsAndLocalNames)
{
    int error = -1;
    EXPECT_EQ(GetHostNameOfAddress("", &error), "");
    // Text that is no address comes back unchanged with a nonzero error, so callers can still show
    // something.
    EXPECT_EQ(GetHostNameOfAddress("not-an-address", &error), "not-an-address");
    EXPECT_NE(error, 0);
    const std::string host = GetHostNameOfAddress("127.0.0.1", &error);
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(host.empty());

    // The old entry must be gone even though the empty host name resolves to nothing.
    std::vector<std::string> addresses{"stale"};
    EXPECT_EQ(ResolveHostAddresses("", addresses), 0);
    EXPECT_TRUE(addresses.empty());
    EXPECT_EQ(ResolveHostAddresses("127.0.0.1", addresses), 1);
    ASSERT_EQ(addresses.size(), 1u);
    EXPECT_EQ(addresses[0], "127.0.0.1");

    std::uint32_t code = 99;
    const std::string netbios = GetNetBiosName(&code);
    // The limits hold whatever the machine is called: at most 15 characters, cut before a dot,
    // without lower-case ASCII letters.
    EXPECT_LE(netbios.size(), 15u);
    EXPECT_EQ(netbios.find('.'), std::string::npos);
    for (char c : netbios) EXPECT_FALSE(c >= 'a' && c <= 'z');
    const std::string full = GetFullHostName(&code);
    EXPECT_EQ(code, 0u);
    EXPECT_NE(full.find('.'), std::string::npos);
    EXPECT_EQ(IsWinsockAvailable(), 1);
}

TEST(NetworkNames, DrivesSharesAndNetworkUserAnswerAsFailing)
{
    // Starts as 1, so the 0 expected below has to be written by the call.
    int failed = 1;
    EXPECT_EQ(GetUncPath("/data/survey/line1.db", failed), "/data/survey/line1.db");
    EXPECT_EQ(failed, 0);
    std::uint32_t error = 0;
    EXPECT_EQ(GetNetworkUserName(&error), "");
    EXPECT_EQ(error, kNetErrorNoNetwork);
    std::vector<std::string> shares{"stale"};
    EXPECT_NE(GetNetworkShares(shares), kNetErrorSuccess);
    EXPECT_TRUE(shares.empty());
    EXPECT_EQ(GetSharePath("C$"), "");
}
