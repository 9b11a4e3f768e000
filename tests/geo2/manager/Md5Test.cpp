#include "geo2/manager/Md5.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "geo2/wkt/WktDigest.h"
#include "tests/geo2/support/Md5Sum.h"
#include "tests/support/MissingFixture.h"
#include "tests/support/TestFolder.h"
#include "tests/support/ToolOracle.h"

namespace {

using Orv::geo2::md5_transform;

constexpr std::array<std::uint8_t, 16> kInitialState{0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                                                     0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};

// in and the block are read only, and nothing around out is written.
TEST(Md5Transform, WritesOnlyOutAndLeavesInAsItWas) {
    std::array<std::uint8_t, 64> block{};
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 37 + 11);
    const std::array<std::uint8_t, 64> block_copy = block;
    std::array<std::uint8_t, 16> in = kInitialState;

    std::array<std::uint8_t, 48> first{}, second{};
    first.fill(0xCC);
    second.fill(0x33);
    EXPECT_EQ(md5_transform(first.data() + 16, block.data(), in.data()), first.data() + 16);
    EXPECT_EQ(in, kInitialState);
    EXPECT_EQ(block, block_copy);
    md5_transform(second.data() + 16, block.data(), in.data());
    EXPECT_EQ(in, kInitialState);
    // Folding the block twice from one state gives one out.
    EXPECT_EQ(std::memcmp(first.data() + 16, second.data() + 16, 16), 0);
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(first[i], 0xCC) << i;
        EXPECT_EQ(first[32 + i], 0xCC) << i;
        EXPECT_EQ(second[i], 0x33) << i;
        EXPECT_EQ(second[32 + i], 0x33) << i;
    }
    EXPECT_NE(std::memcmp(first.data() + 16, in.data(), 16), 0);
}

// Random texts of random lengths, digested through the WKT digest's
// framing, against md5sum over all of them in one call.
TEST(Md5Transform, RandomTextsAgreeWithMd5sum) {
    if (!OrvTest::ToolAvailable("md5sum")) return OrvTest::SkipOrFailUnderCi("md5sum (coreutils) is not installed");
    std::mt19937 random(20261216);
    std::uniform_int_distribution<std::size_t> length(0, 10000);
    OrvTest::TestFolder folder("md5_random");
    std::map<std::string, std::string> texts;  // file -> text
    std::vector<std::string> files;
    for (int i = 0; i < 200; ++i) {
        std::string text(length(random), '\0');
        for (char& c : text) c = static_cast<char>(random() & 0xffu);
        const std::string file = folder.File("t" + std::to_string(i));
        std::ofstream(file, std::ios::binary) << text;
        texts[file] = text;
        files.push_back(file);
    }
    const std::map<std::string, std::string> expected = Orv::geo2::test::md5sum_digests(files);
    ASSERT_EQ(expected.size(), texts.size());
    for (const auto& [file, text] : texts)
        EXPECT_EQ(Orv::geo2::wkt::wkt_digest(text), expected.at(file)) << text.size() << " bytes";
}

}  // namespace
