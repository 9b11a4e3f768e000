/*
 * Checks an archive that reads and writes a byte vector: its exact byte layout, round trips of the
 * value types, behaviour at the end of the data, and saving and loading whole objects. An archive
 * over a modifiable vector appends what is written and reads from the front, while one over a
 * const vector can only be read. Reads past the end raise an archive exception with code 7, and
 * the ErrorCode helper turns that into a number to compare. The string and count codec is also run
 * over this archive with damaged input.
 */
#include "foundation/archive/ByteVectorArchive.h"

#include <cstring>
#include <limits>
#include <stdexcept>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Returns 0 when the call does not throw. Only archive exceptions are caught; another type would
// escape and fail the test.
template <typename F>
int ErrorCode(F f) {
    try {
        f();
    } catch (const Orv::IArchiveException& e) {
        return e.code();
    }
    return 0;
}

// The archive's own strings carry a fixed 32-bit count, unlike the codec's variable prefix. "abc"
// takes 4 + 3 bytes and the empty string 4 more, 11 in all.
TEST(ByteVectorArchive, OwnStringFormat) {
    Bytes bytes;
    Orv::ByteVectorArchive archive(bytes);
    archive.WriteString("abc");
    EXPECT_EQ(bytes, (Bytes{0x03, 0x00, 0x00, 0x00, 'a', 'b', 'c'}));
    archive.WriteString("");
    EXPECT_EQ(bytes.size(), 11u);
}

TEST(ByteVectorArchive, EveryTypeRoundTrips) {
    Bytes bytes;
    Orv::ByteVectorArchive out(bytes);
    // The explicit length 4 is needed because construction from the literal alone would stop at
    // the first zero. The counted format has to bring both zeros back.
    const std::string withZeros("a\0b\0", 4);
    out.WriteString(withZeros);
    out.WriteString("");
    out.WriteBool(true);
    out.WriteBool(false);
    out.WriteDouble(-1.25e300);
    out.WriteFloat(3.5f);
    out.WriteInt64(std::numeric_limits<std::int64_t>::min());
    out.WriteUInt64(std::numeric_limits<std::uint64_t>::max());
    out.WriteInt32(-123456789);
    out.WriteUInt32(0xDEADBEEFu);
    out.WriteInt16(-2);
    out.WriteUInt16(0xBEEF);
    out.WriteInt8(-5);
    out.WriteUInt8(250);
    out.WriteBytes("xyz", 3);
    out.WriteBytes("xyz", 0);
    // Neither a zero count nor a null pointer writes anything, so these two calls add nothing to
    // the size expected below.
    out.WriteBytes(nullptr, 3);
    // The first 8 is the four-byte count plus four characters, and the 4 after it is the empty
    // string's count. The sum is 59.
    EXPECT_EQ(bytes.size(), 8u + 4u + 1 + 1 + 8 + 4 + 8 + 8 + 4 + 4 + 2 + 2 + 1 + 1 + 3);

    Orv::ByteVectorArchive in(bytes);
    // Several targets start with a value other than the expected one, such as s2 and b2, so a read
    // that did nothing would be noticed.
    std::string s1, s2 = "x";
    bool b1 = false, b2 = true;
    double d = 0;
    float f = 0;
    std::int64_t i64 = 0;
    std::uint64_t u64 = 0;
    std::int32_t i32 = 0;
    std::uint32_t u32 = 0;
    std::int16_t i16 = 0;
    std::uint16_t u16 = 0;
    std::int8_t i8 = 0;
    std::uint8_t u8 = 0;
    char raw[3] = {};
    // The bytes hold no type marks, so the reads must follow the order of the writes exactly.
    in.ReadString(s1);
    in.ReadString(s2);
    in.ReadBool(b1);
    in.ReadBool(b2);
    in.ReadDouble(d);
    in.ReadFloat(f);
    in.ReadInt64(i64);
    in.ReadUInt64(u64);
    in.ReadInt32(i32);
    in.ReadUInt32(u32);
    in.ReadInt16(i16);
    in.ReadUInt16(u16);
    in.ReadInt8(i8);
    in.ReadUInt8(u8);
    in.ReadBytes(raw, 3);
    EXPECT_EQ(s1, withZeros);
    EXPECT_EQ(s2, "");
    EXPECT_TRUE(b1);
    EXPECT_FALSE(b2);
    EXPECT_EQ(d, -1.25e300);
    EXPECT_EQ(f, 3.5f);
    EXPECT_EQ(i64, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(u64, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(i32, -123456789);
    EXPECT_EQ(u32, 0xDEADBEEFu);
    EXPECT_EQ(i16, -2);
    EXPECT_EQ(u16, 0xBEEF);
    EXPECT_EQ(i8, -5);
    EXPECT_EQ(u8, 250);
    EXPECT_EQ(std::string(raw, 3), "xyz");
    EXPECT_EQ(in.BytesRemaining(), 0u);
}

TEST(ByteVectorArchive, LittleEndianLayout) {
    Bytes bytes;
    Orv::ByteVectorArchive out(bytes);
    out.WriteUInt32(0x11223344u);
    out.WriteInt16(-2);
    EXPECT_EQ(bytes, (Bytes{0x44, 0x33, 0x22, 0x11, 0xFE, 0xFF}));
}

TEST(ByteVectorArchive, OverrunsLeaveThePositionAndTheValue) {
    const Bytes three{1, 2, 3};
    Orv::ByteVectorArchive in(three);
    std::int32_t i32 = 42;
    // Four bytes are wanted and three exist. The read fails as a whole, so value and position stay
    // put and the smaller read below can still start at byte 0.
    EXPECT_EQ(ErrorCode([&] { in.ReadInt32(i32); }), 7);
    EXPECT_EQ(i32, 42);
    EXPECT_EQ(in.ReadPosition(), 0u);
    std::uint16_t u16 = 0;
    in.ReadUInt16(u16);
    EXPECT_EQ(u16, 0x0201);
    EXPECT_EQ(in.ReadPosition(), 2u);
    // One byte is left for a two-byte read. It must remain available for the single-byte read that
    // follows.
    EXPECT_EQ(ErrorCode([&] { in.ReadUInt16(u16); }), 7);
    EXPECT_EQ(u16, 0x0201);
    EXPECT_EQ(in.ReadPosition(), 2u);
    std::uint8_t last = 0;
    in.ReadUInt8(last);
    EXPECT_EQ(last, 3);
    char none[1] = {'q'};
    in.ReadBytes(none, 0);   // at the very end: nothing to do
    EXPECT_EQ(none[0], 'q');
    EXPECT_EQ(ErrorCode([&] { in.ReadBytes(none, 1); }), 7);
    EXPECT_EQ(ErrorCode([&] { in.ReadBytes(none, -1); }), 7);
}

TEST(ByteVectorArchive, StringCountBeyondTheEnd) {
    Bytes bytes{10, 0, 0, 0, 'a', 'b', 'c', 'd', 'e'};
    Orv::ByteVectorArchive in(bytes);
    std::string text = "previous";
    try {
        in.ReadString(text);
        ADD_FAILURE() << "no exception";
    } catch (const Orv::IArchiveException& e) {
        EXPECT_EQ(e.code(), 7);
        EXPECT_STREQ(e.what(), "Orv archive exception: Tried to serialize outside block - code: \"7\"");
    }
    EXPECT_EQ(text, "");
    // The count has been consumed but none of the content, so the position stays at 4, just behind
    // the count.
    EXPECT_EQ(in.ReadPosition(), 4u);
    // The largest count fails the same way, without an allocation.
    Bytes huge{0xFF, 0xFF, 0xFF, 0xFF, 'a'};
    Orv::ByteVectorArchive in2(huge);
    EXPECT_EQ(ErrorCode([&] { in2.ReadString(text); }), 7);
}

TEST(ByteVectorArchive, CodecOverTheArchiveNeverReadsPastTheEnd) {
    const Bytes cases[] = {
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c'},   // 2^32-1 stated
        {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80, 'a'},             // 2^31 stated
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},                  // 2^31-1 stated, nothing after
        {0xFF, 0x00, 0x01, 'a', 'b'},                                // 256 stated
        {0x05, 'a', 'b'},                                            // truncated content
        {0xFF, 0x01},                                                // truncated prefix
        {},
    };
    for (const Bytes& bytes : cases) {
        // Exactly sized heap copies so that ASan sees any read past the end.
        const Bytes exact(bytes.begin(), bytes.end());
        Orv::ByteVectorArchive in(exact);
        std::string text = "previous";
        EXPECT_EQ(ErrorCode([&] { Orv::ReadArchiveString(in, text); }), 7) << bytes.size();
        // The position may have moved over the prefix before the failure, so only the upper bound
        // is checked.
        EXPECT_LE(in.ReadPosition(), exact.size());
    }
    // A wrong count in the element-count form also stops at the end.
    const Bytes count{0xFF, 0xFF, 0x01};
    // FFFF says that a 32-bit count follows, but a single byte is left.
    Orv::ByteVectorArchive in(count);
    EXPECT_EQ(ErrorCode([&] { Orv::ReadArchiveCount(in); }), 7);
}

// Building the archive over a const vector makes it read-only: writing fails with code 7 and
// leaves the vector alone, while reading still works.
TEST(ByteVectorArchive, ReadOnlyArchive) {
    const Bytes bytes{1};
    Orv::ByteVectorArchive in(bytes);
    EXPECT_EQ(ErrorCode([&] { in.WriteUInt8(2); }), 7);
    EXPECT_EQ(bytes.size(), 1u);
    bool value = false;
    in.ReadBool(value);
    EXPECT_TRUE(value);
}

// A small object with a version number in front, followed by a number and a name in the codec's
// string form. Both methods must handle the fields in the same order. The reads counter shows
// whether loading called the object at all.
class Sample final : public Orv::ISerializable {
public:
    std::int32_t number = 0;
    std::string name;
    int reads = 0;

    void serialize_to(Orv::IArchive& archive, int) const override {
        archive.WriteInt32(1);
        archive.WriteInt32(number);
        Orv::WriteArchiveString(archive, name);
    }
    void serialize_from(Orv::IArchive& archive) override {
        ++reads;
        std::int32_t version = 0;
        archive.ReadInt32(version);
        // Checked before the other fields are read, so an unknown version leaves number and name
        // unchanged.
        if (version != 1) archive.Error(7, "Sample");
        archive.ReadInt32(number);
        Orv::ReadArchiveString(archive, name);
    }
};

TEST(ByteVectorArchive, SaveAndLoadObjects) {
    Sample a;
    a.number = 99;
    a.name = "lines";
    // The old byte must be gone afterwards: saving replaces the content and does not append to it.
    // The result is 4 bytes of version, 4 of number, 1 of prefix and 5 of text.
    Bytes bytes{0xAA};
    ASSERT_TRUE(Orv::save_to_bytes(bytes, a, 64));
    EXPECT_EQ(bytes, (Bytes{1, 0, 0, 0, 99, 0, 0, 0, 5, 'l', 'i', 'n', 'e', 's'}));
    Sample b;
    ASSERT_TRUE(Orv::load_from_bytes(b, bytes));
    EXPECT_EQ(b.number, 99);
    EXPECT_EQ(b.name, "lines");

    Sample untouched;
    // Empty input counts as success without calling serialize_from, so the object keeps its
    // initial values.
    EXPECT_TRUE(Orv::load_from_bytes(untouched, Bytes{}));
    EXPECT_EQ(untouched.reads, 0);
    // A size argument of 2^31 is refused with std::length_error, which is not an archive
    // exception, so ErrorCode would not catch it. A size of 0 is accepted below.
    EXPECT_THROW(Orv::save_to_bytes(bytes, a, std::size_t{1} << 31), std::length_error);

    ASSERT_TRUE(Orv::save_to_bytes(bytes, a, 0));
    // Changes the low byte of the version from 1 to 3, so the object's own check raises the error,
    // and load_from_bytes lets it through to the caller.
    bytes[0] = 3;
    EXPECT_EQ(ErrorCode([&] { Orv::load_from_bytes(b, bytes); }), 7);
}

}  // namespace
