// Device bytes made safe for a log line, and refusals counted by kind.
#include "foundation/logging/LogText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Orv::Logging::CRepeatCounter;
using Orv::Logging::EscapeDeviceBytes;

TEST(LogText, DeviceBytesBecomeOnePrintableLine)
{
    struct Case {
        std::string bytes;
        std::string escaped;
    };
    const std::vector<Case> cases = {
        {"$VLOC,1.5", "$VLOC,1.5"},
        {"", ""},
        {"a\rb\nc\td", "a\\rb\\nc\\td"},
        {"\x1a\x07\x1b[2J", "\\x1A\\x07\\x1B[2J"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"back\\slash", "back\\\\slash"},
        {"pipe|split", "pipe\\x7Csplit"},
        {"\x7f\x80\xff\xc2\xa6", "\\x7F\\x80\\xFF\\xC2\\xA6"},
        {"~ !", "~ !"},
        // A forged entry stays inside the line that carries it.
        {"x\n01/01/2026 00:00:00.000 -> FATAL  : y", "x\\n01/01/2026 00:00:00.000 -> FATAL  : y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.escaped);
        const std::string out = EscapeDeviceBytes(c.bytes);
        EXPECT_EQ(out, c.escaped);
        for (const char ch : out) {
            EXPECT_GE(static_cast<unsigned char>(ch), 0x20);
            EXPECT_LE(static_cast<unsigned char>(ch), 0x7E);
            EXPECT_NE(ch, '|');
        }
    }
}

TEST(LogText, LongDeviceTextIsCutAndItsLengthSaid)
{
    const std::string bytes(70000, 'a');
    EXPECT_EQ(EscapeDeviceBytes(bytes), std::string(Orv::Logging::kMaxEscapedBytes, 'a') + "... (70000 bytes)");
    EXPECT_EQ(EscapeDeviceBytes(bytes, 3), "aaa... (70000 bytes)");
    EXPECT_EQ(EscapeDeviceBytes("abc", 3), "abc");
    // The cut counts input bytes: an escaped byte is not split.
    EXPECT_EQ(EscapeDeviceBytes("\r\r\r\r", 2), "\\r\\r... (4 bytes)");
}

TEST(LogText, RepeatsOfAKindAreWrittenAtOneThenPowersOfTen)
{
    CRepeatCounter counter;
    std::vector<std::uint64_t> written;
    for (std::uint64_t n = 1; n <= 12000; ++n) {
        const std::string line = counter.Next("bad", "refused");
        if (line.empty()) continue;
        written.push_back(n);
        EXPECT_EQ(line, n == 1 ? "refused" : "refused (" + std::to_string(n) + " times)");
    }
    EXPECT_EQ(written, (std::vector<std::uint64_t>{1, 10, 100, 1000, 10000}));
    EXPECT_EQ(counter.Count("bad"), 12000u);
    // Kinds count apart; an unseen kind counts 0.
    EXPECT_EQ(counter.Next("other", "first of another"), "first of another");
    EXPECT_EQ(counter.Count("other"), 1u);
    EXPECT_EQ(counter.Count("never"), 0u);
}

TEST(LogText, KindsBeyondTheLimitShareOneCount)
{
    CRepeatCounter counter;
    for (std::size_t k = 0; k < CRepeatCounter::kMaxKinds; ++k)
        EXPECT_FALSE(counter.Next("kind " + std::to_string(k), "line").empty());
    // From here on new kinds are one kind: its first line, then its tenth.
    std::size_t lines = 0;
    for (int k = 0; k < 50; ++k)
        if (!counter.Next("late " + std::to_string(k), "late line").empty()) ++lines;
    EXPECT_EQ(lines, 2u);
    EXPECT_EQ(counter.Count("late 3"), 0u);
    // The kinds it knows keep their own counts.
    EXPECT_EQ(counter.Next("kind 0", "line"), "");
    EXPECT_EQ(counter.Count("kind 0"), 2u);
}
