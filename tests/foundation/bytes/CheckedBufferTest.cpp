/*
 * Checks a reader that walks a byte range with bounds checks, and the counted-array read that sits
 * on top of it. The tests feed hand-made byte vectors and compare values, positions and the exact
 * error text. Two error types are kept apart: one for a plain read past the end, one for an array
 * whose count exceeds the bytes left.
 */
#include "foundation/bytes/CheckedBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Orv::array_read_error;
using Orv::end_of_buffer_read_error;
using Orv::read_checked_buffer;

TEST(CheckedBufferTest, ReadsLittleEndianFieldsInOrder) {
    // Four bytes for 0x12345678, lowest first, one for 0xAB, eight for the double 1.0
    // (0x3FF0000000000000) and one spare. The double starts at offset 5, so the reader must cope
    // with unaligned values.
    const std::vector<std::uint8_t> bytes{0x78, 0x56, 0x34, 0x12, 0xAB, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0xEE};
    read_checked_buffer in(bytes);
    EXPECT_EQ(in.read_u32(), 0x12345678u);
    EXPECT_EQ(in.read_u8(), 0xABu);
    EXPECT_EQ(in.read<double>(), 1.0);
    EXPECT_EQ(in.remaining(), 1u);
    in.skip(1);
    EXPECT_EQ(in.position(), bytes.size());
}

// A short read throws with the reader's message and leaves the position, so
// that a caller can stop at the last whole field.
TEST(CheckedBufferTest, ShortReadsThrowAndKeepThePosition) {
    const std::vector<std::uint8_t> bytes{1, 2, 3, 4, 5, 6};
    struct Case {
        const char* what;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        void (*read)(read_checked_buffer&);
    };
    // Each case starts at position 4 with two bytes left, so a skip of 3 is one too far. The huge
    // skip guards against wrap-around: in 64 bits, 4 plus the largest value gives 3, which a check
    // on the sum would accept.
    const Case cases[] = {
        {"u32", [](read_checked_buffer& in) { in.read_u32(); }},
        {"double", [](read_checked_buffer& in) { in.read<double>(); }},
        {"skip", [](read_checked_buffer& in) { in.skip(3); }},
        {"huge skip", [](read_checked_buffer& in) { in.skip(~std::uint64_t{0}); }},
        {"bytes", [](read_checked_buffer& in) { in.read_bytes(std::uint64_t{1} << 40); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        read_checked_buffer in(bytes);
        in.skip(4);
        try {
            c.read(in);
            ADD_FAILURE() << "no error";
        } catch (const array_read_error&) {
            ADD_FAILURE() << "array error for a plain read";
        } catch (const end_of_buffer_read_error& e) {
            EXPECT_STREQ(e.what(), "read_checked_buffer: read past end of buffer");
        }
        EXPECT_EQ(in.position(), 4u);
        // The byte at index 4 can still be read, so the reader stays usable after the failure.
        EXPECT_EQ(in.read_u8(), 5u);
    }
}

TEST(CheckedBufferTest, EmptyAndNullRangesHoldNothing) {
    // A null pointer overrides the stated length of 16.
    read_checked_buffer none(nullptr, 16);
    EXPECT_EQ(none.size(), 0u);
    EXPECT_THROW(none.read_u8(), end_of_buffer_read_error);
    // Skipping nothing is allowed even at the end; a throw here would fail the test.
    none.skip(0);
}

// Writes the count as four bytes, lowest first, followed by the doubles as they lie in memory. The
// count is not derived from the values, which lets the tests below state one that is too large.
std::vector<std::uint8_t> counted(std::uint32_t count, const std::vector<double>& values) {
    std::vector<std::uint8_t> out{std::uint8_t(count), std::uint8_t(count >> 8), std::uint8_t(count >> 16),
                                  std::uint8_t(count >> 24)};
    const auto* p = reinterpret_cast<const std::uint8_t*>(values.data());
    out.insert(out.end(), p, p + values.size() * sizeof(double));
    return out;
}

TEST(BinaryReadTest, ReadsACountedArray) {
    const auto bytes = counted(3, {1.5, -2.0, 1e300});
    read_checked_buffer in(bytes);
    EXPECT_EQ(Orv::binary_read<double>(in), (std::vector<double>{1.5, -2.0, 1e300}));
    EXPECT_EQ(in.remaining(), 0u);

    const auto empty = counted(0, {});
    read_checked_buffer zero(empty);
    EXPECT_TRUE(Orv::binary_read<double>(zero).empty());
}

// A count that the bytes cannot hold is refused before allocating: a
// 0xFFFFFFFF count of doubles would ask for 32 GiB.
TEST(BinaryReadTest, RefusesCountsPastTheEnd) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        // Tells which of the two errors is expected: true for the array error, false for the plain
        // one.
        bool array;
    };
    // Three bytes cannot hold the 32-bit count, so that read fails before any array is considered.
    // In the second case the count of 2 needs 16 bytes and only 8 follow.
    const Case cases[] = {
        {"no count", {1, 0, 0}, false},
        {"one value short", counted(2, {1.0}), true},
        {"hostile count", counted(0xFFFFFFFFu, {1.0, 2.0}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        read_checked_buffer in(c.bytes);
        try {
            Orv::binary_read<double>(in);
            ADD_FAILURE() << "no error";
        } catch (const array_read_error& e) {
            EXPECT_TRUE(c.array);
            EXPECT_STREQ(e.what(), "binary_read: array extends past the end of the input");
        } catch (const end_of_buffer_read_error& e) {
            EXPECT_FALSE(c.array);
            EXPECT_STREQ(e.what(), "read_checked_buffer: read past end of buffer");
        }
    }
}

}  // namespace
