/*
 * Checks the small value types that carry data and addresses through the io layer: timed byte
 * chunks, raw frames and endpoint definitions. The chunk tests fix one time convention: a chunk's
 * time belongs to its last byte, so cutting bytes off the end moves the head's time back while the
 * tail keeps the original. The frame test covers copying of bytes and sharing of the destination,
 * and the endpoint tests cover equality and text form. Apart from the constants and helper at the
 * top, the tests share no state and can run in any order.
 */
#include "io/DataChunk.h"
#include "io/EndpointDefinition.h"

#include <gtest/gtest.h>

#include <numeric>

using Orv::IO::CDataChunk;
using Orv::IO::Provider::CRawDataFrame;
using Orv::IO::Provider::Network::CIPEndpointDefinition;
using Orv::IO::Provider::Network::IPAddress;
using Orv::IO::Provider::Serial::CSerialEndpointDefinition;

namespace {

const CORVTime kT(MjdTime{60000, 0, 100.0});

// The values are distinct up to 256 bytes, so a cut at the wrong place or a swapped byte shows up
// in a comparison.
std::vector<uint8_t> Iota(std::size_t n)
{
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), uint8_t{0});
    return v;
}

}  // namespace

TEST(DataChunk, ConstructorCopiesAndSetsPerByteFlag)
{
    const auto bytes = Iota(5);
    CDataChunk plain(bytes.data(), bytes.size(), kT);
    EXPECT_EQ(plain.bytes, bytes);
    EXPECT_EQ(plain.time, kT);
    EXPECT_FALSE(plain.hasTimePerByte);
    CDataChunk timed(bytes.data(), bytes.size(), kT, 0.5);
    EXPECT_TRUE(timed.hasTimePerByte);
    EXPECT_DOUBLE_EQ(timed.timePerByte, 0.5);
}

TEST(DataChunk, SplitKeepsHeadAndReturnsTailWithItsTimes)
{
    struct Case {
        std::size_t n;
        double perByte;
        std::size_t keptSize;
        double keptTimeShift;  // seconds by which the kept head's time moves back
    };
    // The shift is the number of bytes cut off times the time per byte: a split at 4 of 10 bytes
    // with 0.001 s each removes 6 bytes, so the head's time moves back 0.006 s. Without a time per
    // byte nothing shifts, and a split at or past the end keeps all 10 bytes and returns an empty
    // tail.
    const Case cases[] = {
        {0, 0.0, 0, 0.0}, {0, 0.001, 0, 0.010}, {4, 0.001, 4, 0.006},
        {9, 0.0, 9, 0.0}, {10, 0.001, 10, 0.0}, {11, 0.001, 10, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "n=" << c.n << " perByte=" << c.perByte);
        const auto bytes = Iota(10);
        CDataChunk chunk(bytes.data(), bytes.size(), kT, c.perByte);
        const auto rest = chunk.Split(c.n);
        ASSERT_TRUE(rest);
        // Uses keptSize and not n, because n is 11 in the last case and would put the iterator
        // past the end of the 10 bytes.
        const auto cut = bytes.begin() + static_cast<long>(c.keptSize);
        EXPECT_EQ(chunk.bytes, std::vector<uint8_t>(bytes.begin(), cut));
        EXPECT_EQ(rest->bytes, std::vector<uint8_t>(cut, bytes.end()));
        EXPECT_NEAR(kT - chunk.time, c.keptTimeShift, 1e-9);
        EXPECT_EQ(chunk.timePerByte, c.perByte);
        EXPECT_EQ(rest->time, kT);
        // The tail does not inherit the time per byte, even when the head has one.
        EXPECT_EQ(rest->timePerByte, 0.0);
        EXPECT_FALSE(rest->hasTimePerByte);
    }
}

TEST(DataChunk, AppendTakesBytesInOrderAndTheLastTime)
{
    const CORVTime t1(MjdTime{60000, 0, 1.0});
    const CORVTime t2(MjdTime{60000, 0, 2.0});
    const std::vector<uint8_t> a{1, 2, 3}, b{4, 5};
    // A null pointer is accepted together with size 0.
    CDataChunk empty(nullptr, 0, kT, 0.25);
    empty.Append({std::make_shared<CDataChunk>(a.data(), a.size(), t1)});
    EXPECT_EQ(empty.bytes, a);
    EXPECT_EQ(empty.time, t1);
    EXPECT_DOUBLE_EQ(empty.timePerByte, 0.25);  // unchanged by Append

    // The later time t2 comes first in the list on purpose: the result takes the time of the last
    // chunk in the list, not the greatest one.
    empty.Append({std::make_shared<CDataChunk>(b.data(), b.size(), t2),
                  std::make_shared<CDataChunk>(a.data(), a.size(), t1)});
    EXPECT_EQ(empty.bytes, (std::vector<uint8_t>{1, 2, 3, 4, 5, 1, 2, 3}));
    EXPECT_EQ(empty.time, t1);
}

TEST(RawDataFrame, CopiesBytesAndKeepsDestination)
{
    std::vector<uint8_t> bytes{9, 8, 7};
    const CRawDataFrame frame(bytes.data(), bytes.size(), nullptr);
    // Overwriting the source after construction shows that the frame holds its own copy.
    bytes[0] = 0;
    EXPECT_EQ(frame.GetData(), (std::vector<uint8_t>{9, 8, 7}));
    EXPECT_EQ(frame.GetDestination(), nullptr);

    auto destination = std::make_shared<CIPEndpointDefinition>(IPAddress::FromV4(10, 0, 0, 5), 5000);
    const CRawDataFrame empty(nullptr, 0, destination);
    EXPECT_TRUE(empty.GetData().empty());
    EXPECT_EQ(empty.GetDestination(), destination);
}

TEST(EndpointDefinition, EqualityAndText)
{
    const CIPEndpointDefinition a(IPAddress::FromV4(10, 0, 0, 5), 5000);
    const CIPEndpointDefinition same(*IPAddress::Parse("10.0.0.5"), 5000);
    const CIPEndpointDefinition otherPort(IPAddress::FromV4(10, 0, 0, 5), 5001);
    const CIPEndpointDefinition zero(IPAddress::FromV4(10, 0, 0, 5), 0);
    const CSerialEndpointDefinition com3("COM3"), com3b("COM3"), lower("com3");

    EXPECT_TRUE(a.Equals(same));
    EXPECT_FALSE(a.Equals(otherPort));
    // Mixed kinds are compared in both directions, since each class has to cope with an endpoint
    // of the other kind.
    EXPECT_FALSE(a.Equals(com3));
    EXPECT_FALSE(com3.Equals(a));
    EXPECT_TRUE(com3.Equals(com3b));
    EXPECT_FALSE(com3.Equals(lower));

    EXPECT_EQ(a.ToString(), "10.0.0.5:5000");
    EXPECT_EQ(zero.ToString(), "10.0.0.5:0");
    EXPECT_EQ(com3.ToString(), "COM3");
    EXPECT_EQ(IPAddress::FromV4HostOrder(0x7F000001).ToString(), "127.0.0.1");
}

TEST(EndpointDefinition, IPv6ComparesBytesAndScope)
{
    const auto v6 = IPAddress::Parse("fe80::1");
    ASSERT_TRUE(v6);
    const CIPEndpointDefinition plain(*v6, 7);
    // The same address bytes and port as plain, so the scope 3 alone must make the two unequal.
    const CIPEndpointDefinition scoped(IPAddress::FromV6(v6->v6, 3), 7);
    EXPECT_EQ(plain.ToString(), "fe80::1:7");
    EXPECT_EQ(scoped.ToString(), "fe80::1%3:7");
    EXPECT_FALSE(plain.Equals(scoped));
    EXPECT_TRUE(plain.Equals(CIPEndpointDefinition(*v6, 7)));
    // An IPv4 address never equals an IPv6 one here, even with the same port.
    EXPECT_FALSE(plain.Equals(CIPEndpointDefinition(IPAddress::FromV4(0, 0, 0, 0), 7)));
    EXPECT_FALSE(IPAddress::Parse("not an address"));
}
