#include "foundation/text/Checksum.h"

#include <gtest/gtest.h>

#include <boost/crc.hpp>

#include <cstdio>
#include <random>
#include <string>

namespace {

std::string hex(unsigned v, int digits)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, v);
    return buf;
}

unsigned boost_crc16(const std::string& s)
{
    boost::crc_optimal<16, 0x1021, 0, 0, true, true> crc;
    crc.process_bytes(s.data(), s.size());
    return crc.checksum();
}

unsigned boost_crc32(const std::string& s)
{
    boost::crc_optimal<32, 0x04C11DB7, 0, 0, true, true> crc;
    crc.process_bytes(s.data(), s.size());
    return crc.checksum();
}

}  // namespace

TEST(Checksum, CheckValuesAndBoostCrc)
{
    EXPECT_EQ(ComputeChecksum("123456789", 0, 3), "2189");
    EXPECT_EQ(ComputeChecksum("123456789", 0, 4), "2DFD2D88");
    EXPECT_EQ(Crc32Step(1), 0x77073096u);
    EXPECT_EQ(Crc32Step(0), 0u);
    EXPECT_EQ(Crc32Step(255), 0x2D02EF8Du);

    const std::string texts[] = {"", "A", "$GPGGA,123519,4807.038,N", std::string("\x00\xff\x80\x7f", 4),
                                 std::string(1000, '\xA5')};
    for (const auto& t : texts) {
        EXPECT_EQ(ComputeChecksum(t, 0, 3), hex(boost_crc16(t), 4)) << t.size();
        EXPECT_EQ(ComputeChecksum(t, 0, 4), hex(boost_crc32(t), 8)) << t.size();
        if (t.size() > 3) {
            EXPECT_EQ(ComputeChecksum(t, 3, 4), hex(boost_crc32(t.substr(3)), 8));
        }
    }
}

// Every digit in upper case and every leading zero: each byte value alone
// (exclusive-or and sum), and texts of a fixed-seed sample whose CRCs take
// every digit in every place, against printf's forms.
TEST(Checksum, DigitsAsPrintfWritesThem)
{
    for (unsigned v = 0; v < 256; ++v) {
        const std::string one(1, static_cast<char>(v));
        EXPECT_EQ(ComputeChecksum(one, 0, 0), hex(v, 2)) << v;
        EXPECT_EQ(ComputeChecksum(one, 0, 2), hex(v, 2)) << v;
    }
    std::mt19937 random(187);
    std::uniform_int_distribution<int> byte(0, 255), length(0, 40);
    for (int n = 0; n < 3000; ++n) {
        std::string t(static_cast<std::size_t>(length(random)), '\0');
        for (char& c : t) c = static_cast<char>(byte(random));
        ASSERT_EQ(ComputeChecksum(t, 0, 3), hex(boost_crc16(t), 4)) << n;
        ASSERT_EQ(ComputeChecksum(t, 0, 4), hex(boost_crc32(t), 8)) << n;
    }
}

TEST(Checksum, XorAndSumForms)
{
    struct Case { const char* text; int start; int type; const char* expected; };
    const Case cases[] = {
        {"$A", 1, 0, "41"},
        {"AB", 0, 1, "03"},
        {"AB", 0, 5, "03"},
        {"AB", 0, 2, "83"},
        {"\xff\xff\xff", 0, 2, "FD"},  // (3 x 255) mod 256, not a negative sum
        {"\x80", 0, 0, "80"},           // two digits even for bytes from 0x80 up
        {"\x80\x81\x82", 0, 0, "83"},
        {"abc", 3, 0, "00"},
        {"abc", 10, 3, "0000"},
        {"abc", 10, 4, "00000000"},
        {"abc", -2, 0, "60"},
    };
    for (const auto& c : cases) EXPECT_EQ(ComputeChecksum(c.text, c.start, c.type), c.expected) << c.text;
}

TEST(Checksum, AppendSuffixForms)
{
    std::string s = "$GPGLL";
    AppendChecksum(s, 1, 0);
    EXPECT_EQ(s, "$GPGLL*" + ComputeChecksum("GPGLL", 0, 0));
    EXPECT_EQ(s.size(), 9u);
    EXPECT_TRUE(VerifyNmeaChecksum(s));

    s = "AB";
    AppendChecksum(s, 0, 2);
    EXPECT_EQ(s, "AB83");
    s = "123456789";
    AppendChecksum(s, 0, 3);
    EXPECT_EQ(s, "1234567892189");
    s = "123456789";
    AppendChecksum(s, 0, 4);
    EXPECT_EQ(s, "123456789*2DFD2D88");
}

TEST(Checksum, VerifyNmea)
{
    EXPECT_TRUE(VerifyNmeaChecksum("$A*41"));
    EXPECT_TRUE(VerifyNmeaChecksum("$A*41\r\n"));
    EXPECT_FALSE(VerifyNmeaChecksum("$A*42"));
    EXPECT_FALSE(VerifyNmeaChecksum("A*41"));
    EXPECT_FALSE(VerifyNmeaChecksum("x$A*41"));
    EXPECT_FALSE(VerifyNmeaChecksum("$A41"));
    EXPECT_FALSE(VerifyNmeaChecksum(""));
    EXPECT_TRUE(VerifyNmeaChecksum("$*"));        // nothing to sum, unreadable hex is 0
    EXPECT_TRUE(VerifyNmeaChecksum("$a*b*29"));   // the last '*' counts
    // One byte from 0x80 up (an odd count) verifies against its two digits.
    std::string s = "$T\xe9st";
    AppendChecksum(s, 1, 0);
    EXPECT_EQ(s.size(), std::string("$T\xe9st*XX").size());
    EXPECT_TRUE(VerifyNmeaChecksum(s));
}

TEST(Checksum, AppendOnAnsiTextGivesUtf8)
{
    std::string s = "$GPGLL";
    Orv::append_checksum(s, 1, 0);
    EXPECT_EQ(s, "$GPGLL*" + ComputeChecksum("GPGLL", 0, 0));

    // The checksum is over the ANSI bytes; the result is their UTF-8 form.
    std::string t = "$\xe9";
    Orv::append_checksum(t, 1, 0);
    EXPECT_EQ(t, "$\xc3\xa9*E9");
}
