/*
 * Checks how dotted address texts become numbers, which of them count as multicast, and which
 * local interface is chosen for a target address. The first test runs one table through both
 * address functions and compares the results with inet_pton and IN_MULTICAST wherever the C
 * library accepts the text. The other two put fixed adapter and parameter sources in place before
 * they call GetLocalInterfaceAddress, so the expected interface follows from the values in the
 * test.
 */
#include "io/socket/SocketAddress.h"

#include "tests/support/FixedNetworkSources.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Each text is checked against the C library where it is an address; the
// table gives what it cannot decide.
TEST(SocketAddress, MulticastAndNumberAgreeWithTheCLibrary)
{
    enum class Throws { No, InvalidArgument, OutOfRange };
    struct Row {
        const char* text;
        bool multicast;
        std::uint32_t number;
        Throws throws;
    };
    const Row rows[] = {
        {"239.1.2.3", true, 0xEF010203u, Throws::No},
        {"224.0.0.1", true, 0xE0000001u, Throws::No},
        {"240.0.0.1", false, 0xF0000001u, Throws::No},
        {"223.255.0.1", false, 0xDFFF0001u, Throws::No},
        {"192.168.1.20", false, 3232235796u, Throws::No},
        {"192.168.1", false, 0, Throws::No},
        {"1.2.3.4.5", false, 0, Throws::No},
        {"", false, 0, Throws::No},
        {"a.168.1.20", false, 0, Throws::InvalidArgument},
        {"239.x.1.1", true, 0, Throws::InvalidArgument},
        {"192..1.20", false, 0, Throws::InvalidArgument},
        {"239", false, 0, Throws::No},
        {"0239.1.2.3", true, 0xEF010203u, Throws::No},
        {"239x.1.2.3", false, 0xEF010203u, Throws::No},
        {"99999999999.1.1.1", false, 0, Throws::OutOfRange},
        {".239.1.1", false, 0, Throws::InvalidArgument},
        {"10.99999999999.0.1", false, 0, Throws::OutOfRange},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        in_addr parsed{};
        const bool isAddress = ::inet_pton(AF_INET, row.text, &parsed) == 1;
        const bool multicast = IsMulticastAddress(row.text);
        EXPECT_EQ(multicast, row.multicast);
        if (isAddress) {
            // inet_pton stores network byte order; IN_MULTICAST and the table need host order.
            const std::uint32_t host = ntohl(parsed.s_addr);
            EXPECT_EQ(multicast, IN_MULTICAST(host) != 0);
            EXPECT_EQ(DottedAddressToNumber(row.text), host);
            EXPECT_EQ(host, row.number);
            continue;
        }
        // Only texts that inet_pton rejects get here, so an accepted address must convert without
        // an exception whatever its row says.
        switch (row.throws) {
        case Throws::No:
            EXPECT_EQ(DottedAddressToNumber(row.text), row.number);
            break;
        case Throws::InvalidArgument:
            try {
                DottedAddressToNumber(row.text);
                ADD_FAILURE() << "no exception";
            } catch (const std::invalid_argument& e) {
                EXPECT_STREQ(e.what(), "invalid stoi argument");
            }
            break;
        case Throws::OutOfRange:
            try {
                DottedAddressToNumber(row.text);
                ADD_FAILURE() << "no exception";
            } catch (const std::out_of_range& e) {
                EXPECT_STREQ(e.what(), "stoi argument out of range");
            }
            break;
        }
    }
}

struct InterfaceCase {
    const char* name;
    std::uint8_t target[4];
    std::vector<IpAdapterInfo> adapters;
    const char* expected;
};

TEST(SocketAddress, LocalInterfaceIsTheAdapterInTheTargetsSubnet)
{
    using OrvTest::MakeAdapter;
    const auto office = MakeAdapter("192.168.1.5", "255.255.255.0");
    const auto survey = MakeAdapter("10.1.0.7", "255.255.0.0");
    const InterfaceCase cases[] = {
        {"second adapter matches", {10, 1, 2, 3}, {office, survey}, "10.1.0.7"},
        {"no match takes the first", {172, 16, 0, 1}, {office, survey}, "192.168.1.5"},
        {"first of two matches", {192, 168, 1, 77}, {office, MakeAdapter("192.168.0.9", "255.255.0.0")}, "192.168.1.5"},
        {"zero addresses are no adapters", {10, 1, 2, 3}, {MakeAdapter("0.0.0.0", "0.0.0.0"), survey}, "10.1.0.7"},
        {"no adapter keeps the text", {10, 1, 2, 3}, {}, "as before"},
        {"only zero addresses keep the text", {10, 1, 2, 3}, {MakeAdapter("0.0.0.0", "0.0.0.0")}, "as before"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OrvTest::FixedAdapterSource source(c.adapters);
        std::string address;
        // Preset so that the rows without a usable adapter can show that the text is left alone.
        std::string interfaceText = "as before";
        GetLocalInterfaceAddress(c.target, address, interfaceText, false);
        EXPECT_EQ(interfaceText, c.expected);
        char expectedAddress[16];
        std::snprintf(expectedAddress, sizeof expectedAddress, "%d.%d.%d.%d", c.target[0], c.target[1], c.target[2],
                      c.target[3]);
        EXPECT_EQ(address, expectedAddress);
    }
}

TEST(SocketAddress, HostNameOptionGivesTheHostNameWhateverTheAdapters)
{
    // This adapter matches the target, so without the host name option the interface would be
    // 10.1.0.7.
    OrvTest::FixedAdapterSource source({OrvTest::MakeAdapter("10.1.0.7", "255.255.0.0")});
    OrvTest::FixedParamsSource params("survey-pc", "vessel.local");
    const std::uint8_t target[4] = {10, 1, 2, 3};
    std::string address;
    std::string interfaceText;
    GetLocalInterfaceAddress(target, address, interfaceText, true);
    EXPECT_EQ(address, "10.1.2.3");
    EXPECT_EQ(interfaceText, "survey-pc");
}

}  // namespace
