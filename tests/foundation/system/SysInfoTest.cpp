#include "foundation/system/SysInfo.h"

#include "tests/support/FixedNetworkSources.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using OrvTest::MakeAdapter;
using Strings = std::vector<std::string>;

TEST(SysInfo, AddressesAndMasksStayPairedWithoutEmptyAndZeroAddresses)
{
    OrvTest::FixedAdapterSource source({MakeAdapter("192.168.1.5", "255.255.255.0"),
                                        MakeAdapter("0.0.0.0", "0.0.0.0"), MakeAdapter("", "255.0.0.0"),
                                        MakeAdapter(" 10.1.0.7 ", "255.255.0.0 ", kAdapterTypeWireless)});
    CSysInfo info;
    Strings addresses{"stale"};
    Strings masks{"stale"};
    EXPECT_EQ(info.GetIpAddresses(addresses), 2);
    EXPECT_EQ(info.GetSubnetMasks(masks), 2);
    EXPECT_EQ(addresses, (Strings{"192.168.1.5", "10.1.0.7"}));
    EXPECT_EQ(masks, (Strings{"255.255.255.0", "255.255.0.0"}));
}

TEST(SysInfo, NoUsableAddressGivesMinusOneAndEmptiesTheArray)
{
    for (const auto& adapters : {std::vector<IpAdapterInfo>{}, std::vector{MakeAdapter("0.0.0.0", "0.0.0.0")}}) {
        OrvTest::FixedAdapterSource source(adapters);
        CSysInfo info;
        Strings addresses{"stale"};
        Strings masks{"stale"};
        EXPECT_EQ(info.GetIpAddresses(addresses), -1);
        EXPECT_EQ(info.GetSubnetMasks(masks), -1);
        EXPECT_TRUE(addresses.empty());
        EXPECT_TRUE(masks.empty());
    }
}

TEST(SysInfo, AdaptersAreReadOnceUntilReset)
{
    CSysInfo info;
    Strings addresses;
    {
        OrvTest::FixedAdapterSource first({MakeAdapter("10.0.0.1", "255.0.0.0")});
        EXPECT_EQ(info.GetIpAddresses(addresses), 1);
    }
    OrvTest::FixedAdapterSource second({MakeAdapter("10.0.0.2", "255.0.0.0"), MakeAdapter("10.0.0.3", "255.0.0.0")});
    info.GetIpAddresses(addresses);
    EXPECT_EQ(addresses, Strings{"10.0.0.1"});
    info.Reset();
    EXPECT_EQ(info.GetIpAddresses(addresses), 2);
}

TEST(SysInfo, NetworkParamsFillHostAndDomainAndKeepThemOnFailure)
{
    CSysInfo info;
    {
        OrvTest::FixedParamsSource params("survey-pc", "vessel.local");
        info.QueryNetworkParams();
        EXPECT_EQ(info.GetHostName(), "survey-pc");
        EXPECT_EQ(info.GetDomainName(), "vessel.local");
    }
    OrvTest::FixedParamsSource failing("", "", false);
    info.QueryNetworkParams();
    EXPECT_EQ(info.GetHostName(), "survey-pc");
}

TEST(SysInfo, SystemHostNameIsTheShortHostName)
{
    char name[256] = {};
    ASSERT_EQ(::gethostname(name, sizeof name - 1), 0);
    const std::string full = name;
    CSysInfo info;
    info.QueryNetworkParams();
    EXPECT_EQ(info.GetHostName(), full.substr(0, full.find('.')));
}

}  // namespace
