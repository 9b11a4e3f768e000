/*
 * Checks the state that a decoder base keeps between calls: a growing buffer, a decoded flag and a
 * time stamp. Bytes enter through AppendData, Decode judges the collected buffer and stores stamp
 * and result, and Reset makes the object ready for the next line. A minimal subclass supplies the
 * pure decoding step, so the tests exercise the inherited parts.
 */
#include "nmea/decoders/BaseDecoder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The least decoder: accepts a buffer that ends in its terminator.
class LineDecoder : public CTerminatedDecoder {
public:
    bool Decode(SYSTEMTIME& time, bool) override
    {
        m_time = time;
        // The empty test must come first, because back() on an empty buffer is undefined.
        m_decoded = !m_buffer.empty() && m_buffer.back() == GetTerminator();
        return m_decoded;
    }
    bool Query() override { return false; }
    std::uint8_t GetTerminator() override { return 10; }
};

SYSTEMTIME Stamp()
{
    SYSTEMTIME t;
    t.wYear = 2024;
    t.wMonth = 5;
    t.wDay = 17;
    t.wHour = 13;
    t.wMinute = 14;
    t.wSecond = 15;
    t.wMilliseconds = 678;
    return t;
}

bool SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(BaseDecoder, StartsEmptyUndecodedAndZeroTime)
{
    LineDecoder d;
    EXPECT_FALSE(d.IsDecoded());
    EXPECT_TRUE(d.GetBuffer().empty());
    EXPECT_TRUE(SameTime(d.GetTimeStamp(), SYSTEMTIME{}));
}

TEST(BaseDecoder, AppendDataAddsAtTheEndAndIgnoresNullAndEmpty)
{
    LineDecoder d;
    // The result is the total buffered length, not the bytes just added: 3, then 3 + 2 = 5.
    EXPECT_EQ(d.AppendData("abc", 3), 3);
    EXPECT_EQ(d.AppendData("de", 2), 5);
    EXPECT_EQ(d.AppendData(nullptr, 4), 5);
    EXPECT_EQ(d.AppendData("xyz", 0), 5);
    EXPECT_EQ(d.AppendData("xyz", -7), 5);
    EXPECT_EQ(std::string(d.GetBuffer().begin(), d.GetBuffer().end()), "abcde");
}

TEST(BaseDecoder, ResetClearsDecodedAndBuffer)
{
    LineDecoder d;
    d.AppendData("ok\n", 3);
    SYSTEMTIME t = Stamp();
    ASSERT_TRUE(d.Decode(t, true));
    ASSERT_TRUE(d.IsDecoded());
    d.Reset();
    EXPECT_FALSE(d.IsDecoded());
    EXPECT_TRUE(d.GetBuffer().empty());
    // A result of 1, not 4, shows that counting restarts from an empty buffer.
    EXPECT_EQ(d.AppendData("n", 1), 1);
}

TEST(BaseDecoder, FailedDecodeKeepsTheGivenTime)
{
    LineDecoder d;
    d.AppendData("no terminator", 13);
    SYSTEMTIME t = Stamp();
    EXPECT_FALSE(d.Decode(t, true));
    EXPECT_FALSE(d.IsDecoded());
    // LineDecoder stores the stamp before it looks for the terminator, so a refused line still
    // carries its time.
    EXPECT_TRUE(SameTime(d.GetTimeStamp(), Stamp()));
}

TEST(BaseDecoder, DumpAndDestructionThroughTheBase)
{
    CBaseDecoder* d = new LineDecoder;
    d->AppendData("x\n", 2);
    d->Dump();
    EXPECT_FALSE(d->Query());
    delete d;
}

}  // namespace
