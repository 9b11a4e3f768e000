// The string and count codec and the byte-vector helpers, over a small
// archive of the test's own that records the raw reads it is asked for.
#include "foundation/archive/Archive.h"

#include <cstring>
#include <stdexcept>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Keeps everything in one byte vector: writes append at the end, reads advance a separate position
// from the front. Numbers are copied in the machine's own byte order, so the expected byte lists
// in the tests hold on a little-endian machine. The tests usually write with one instance and hand
// its bytes to a second one for reading.
class TestArchive final : public Orv::IArchive {
public:
    // Passing false for knowsRemaining makes the archive report an unknown size, which forces the
    // codec to cope without checking a stated length beforehand.
    explicit TestArchive(Bytes bytes = {}, bool knowsRemaining = true)
        : bytes_(std::move(bytes)), knowsRemaining_(knowsRemaining) {}

    const Bytes& bytes() const { return bytes_; }
    std::size_t position() const { return position_; }
    // Counts ReadBytes calls only. The typed reads that fetch a length prefix go straight to Get
    // and do not show up here.
    int rawReads() const { return rawReads_; }
    std::int64_t largestRawRead() const { return largestRawRead_; }

    // FAIL() marks the running test as failed and returns. It does not throw, so the codec would
    // carry on afterwards.
    void WriteString(const std::string&) override { FAIL() << "the codec never uses the archive's own strings"; }
    void WriteBool(bool v) override { Put(&v, 1); }
    void WriteDouble(double v) override { Put(&v, 8); }
    void WriteFloat(float v) override { Put(&v, 4); }
    void WriteInt64(std::int64_t v) override { Put(&v, 8); }
    void WriteUInt64(std::uint64_t v) override { Put(&v, 8); }
    void WriteInt32(std::int32_t v) override { Put(&v, 4); }
    void WriteUInt32(std::uint32_t v) override { Put(&v, 4); }
    void WriteInt16(std::int16_t v) override { Put(&v, 2); }
    void WriteUInt16(std::uint16_t v) override { Put(&v, 2); }
    void WriteInt8(std::int8_t v) override { Put(&v, 1); }
    void WriteUInt8(std::uint8_t v) override { Put(&v, 1); }
    void WriteBytes(const void* data, std::int32_t count) override {
        if (data != nullptr && count > 0) Put(data, static_cast<std::size_t>(count));
    }

    void ReadString(std::string&) override { FAIL() << "the codec never uses the archive's own strings"; }
    // Reads into a byte first, because copying a value other than 0 or 1 straight into a bool is
    // undefined behaviour.
    void ReadBool(bool& v) override {
        std::uint8_t b = 0;
        Get(&b, 1);
        v = b != 0;
    }
    void ReadDouble(double& v) override { Get(&v, 8); }
    void ReadFloat(float& v) override { Get(&v, 4); }
    void ReadInt64(std::int64_t& v) override { Get(&v, 8); }
    void ReadUInt64(std::uint64_t& v) override { Get(&v, 8); }
    void ReadInt32(std::int32_t& v) override { Get(&v, 4); }
    void ReadUInt32(std::uint32_t& v) override { Get(&v, 4); }
    void ReadInt16(std::int16_t& v) override { Get(&v, 2); }
    void ReadUInt16(std::uint16_t& v) override { Get(&v, 2); }
    void ReadInt8(std::int8_t& v) override { Get(&v, 1); }
    void ReadUInt8(std::uint8_t& v) override { Get(&v, 1); }
    // The counters are updated before the checks, so a read that is refused still counts. The
    // tests rely on this to tell a codec that gave up by itself from one that asked the archive
    // and failed.
    void ReadBytes(void* data, std::int32_t count) override {
        ++rawReads_;
        largestRawRead_ = std::max<std::int64_t>(largestRawRead_, count);
        // Must come before the cast below, which would turn a negative count into a huge unsigned
        // size.
        if (count < 0) Error(7, Orv::kArchiveOutsideBlockText);
        Get(data, static_cast<std::size_t>(count));
    }
    [[noreturn]] void Error(int code, const std::string& text) override { throw Orv::IArchiveException(code, text); }
    std::uint64_t BytesRemaining() const override {
        return knowsRemaining_ ? bytes_.size() - position_ : kUnknownBytesRemaining;
    }

private:
    void Put(const void* data, std::size_t n) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + n);
    }
    // The check comes before the copy, so a failed read changes neither the target nor the
    // position. Comparing with the bytes left avoids a sum that could overflow, and position_
    // never passes the size, so the subtraction cannot wrap.
    void Get(void* data, std::size_t n) {
        if (n > bytes_.size() - position_) Error(7, Orv::kArchiveOutsideBlockText);
        // An empty vector may return a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (n != 0) std::memcpy(data, bytes_.data() + position_, n);
        position_ += n;
    }

    Bytes bytes_;
    std::size_t position_ = 0;
    bool knowsRemaining_;
    int rawReads_ = 0;
    std::int64_t largestRawRead_ = 0;
};

// The cases sit on both sides of each change of form. Up to 254 the length is a single byte. From
// 255 a 0xFF byte announces a 16-bit length, so 65533 is FF FD FF. From 65534 the 16-bit field
// holds FFFF and a 32-bit length follows, seven bytes in all.
TEST(ArchiveCodec, StringLengthPrefixes) {
    const struct { std::uint32_t length; Bytes prefix; } cases[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {65533, {0xFF, 0xFD, 0xFF}},
        {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {65535, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        TestArchive out;
        Orv::WriteArchiveStringLength(out, c.length);
        EXPECT_EQ(out.bytes(), c.prefix) << c.length;
        TestArchive in(out.bytes());
        EXPECT_EQ(Orv::ReadArchiveStringLength(in), c.length);
        // The position proves that the reader consumed the whole prefix and nothing of what would
        // follow.
        EXPECT_EQ(in.position(), c.prefix.size());
    }
    // A 16-bit 0xFFFE, which the writer never produces, is the length 65534.
    TestArchive odd(Bytes{0xFF, 0xFE, 0xFF});
    EXPECT_EQ(Orv::ReadArchiveStringLength(odd), 65534u);
}

TEST(ArchiveCodec, StringsRoundTripWithTheirPrefix) {
    // The lengths straddle the prefix forms, and 70000 is also more than 64 KiB.
    for (std::size_t length : {0u, 1u, 254u, 255u, 65533u, 65534u, 70000u}) {
        std::string text(length, 'x');
        // The letters repeat every 26 characters, so a piece read twice or put at a wrong offset
        // would show, which a string of equal characters would hide.
        for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + i % 26);
        TestArchive out;
        Orv::WriteArchiveString(out, text);
        TestArchive in(out.bytes());
        // Old content must be replaced, for length 0 as well.
        std::string back = "previous";
        Orv::ReadArchiveString(in, back);
        EXPECT_EQ(back, text) << length;
        EXPECT_EQ(in.position(), out.bytes().size());
    }
}

TEST(ArchiveCodec, EmptyStringIsOneByteAndNoRawRead) {
    TestArchive out;
    Orv::WriteArchiveString(out, "");
    EXPECT_EQ(out.bytes(), Bytes{0x00});
    TestArchive in(out.bytes());
    std::string back = "previous";
    Orv::ReadArchiveString(in, back);
    EXPECT_EQ(back, "");
    EXPECT_EQ(in.rawReads(), 0);
}

// Five bytes are stated and all five are consumed, so the position is 1 + 5 = 6 and the trailing
// 0x01 stays unread for the next field. Only the returned text is cut at the zero, which means
// that strings with embedded zeros do not survive this codec.
TEST(ArchiveCodec, ContentStopsAtTheFirstZeroByte) {
    TestArchive in(Bytes{0x05, 'a', 'b', 0x00, 'c', 'd', 0x01});
    std::string back;
    Orv::ReadArchiveString(in, back);
    EXPECT_EQ(back, "ab");
    EXPECT_EQ(in.position(), 6u);
}

// The prefix states the field width, not the length of the text: longer text is cut to it and
// shorter text is filled with zeros. The ordinary string reader then drops the padding because it
// stops at the first zero.
TEST(ArchiveCodec, PaddedFields) {
    TestArchive cut;
    Orv::WriteArchiveStringPadded(cut, "abcdef", 4);
    EXPECT_EQ(cut.bytes(), (Bytes{0x04, 'a', 'b', 'c', 'd'}));
    TestArchive padded;
    Orv::WriteArchiveStringPadded(padded, "ab", 4);
    EXPECT_EQ(padded.bytes(), (Bytes{0x04, 'a', 'b', 0x00, 0x00}));
    TestArchive in(padded.bytes());
    std::string back;
    Orv::ReadArchiveString(in, back);
    EXPECT_EQ(back, "ab");
    TestArchive none;
    // A width of 0 writes no prefix either. A string read at this place would take its prefix from
    // whatever comes next.
    Orv::WriteArchiveStringPadded(none, "ab", 0);
    EXPECT_TRUE(none.bytes().empty());
}

// Counts use their own form, not the string prefix: two bytes, with FFFF as the sign that a 32-bit
// count follows. 65535 itself therefore needs the long form, and 70000, which is 0x11170, ends in
// 70 11 01 00.
TEST(ArchiveCodec, Counts) {
    const struct { std::uint32_t count; Bytes bytes; } cases[] = {
        {0, {0x00, 0x00}},
        {65534, {0xFE, 0xFF}},
        {65535, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {70000, {0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const auto& c : cases) {
        TestArchive out;
        Orv::WriteArchiveCount(out, c.count);
        EXPECT_EQ(out.bytes(), c.bytes) << c.count;
        TestArchive in(out.bytes());
        EXPECT_EQ(Orv::ReadArchiveCount(in), c.count);
    }
}

TEST(ArchiveCodec, StatedLengthBeyondTheArchiveFailsBeforeReading) {
    // 0xFFFFFFFF stated, three bytes present.
    const Bytes huge{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c'};
    // This archive knows its size, so the stated length can be compared with the three bytes left.
    // The text is already cleared by then, and no raw read is attempted.
    TestArchive in(huge);
    std::string back = "previous";
    try {
        Orv::ReadArchiveString(in, back);
        ADD_FAILURE() << "no exception";
    } catch (const Orv::IArchiveException& e) {
        EXPECT_EQ(e.code(), 7);
    }
    EXPECT_EQ(back, "");
    EXPECT_EQ(in.rawReads(), 0);

    // An archive that cannot tell its size is read in bounded chunks: the
    // first short chunk fails, nothing near the stated length is allocated.
    const Bytes large{0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x70, 'a', 'b', 'c'};   // 0x70000000 stated
    // With the size unknown, the codec has to try. One raw read of at most 64 KiB is asked for,
    // finds three bytes and fails, so rawReads is 1 here and not 0.
    TestArchive blind(large, false);
    EXPECT_THROW(Orv::ReadArchiveString(blind, back), Orv::IArchiveException);
    EXPECT_EQ(blind.rawReads(), 1);
    EXPECT_LE(blind.largestRawRead(), 64 * 1024);
    EXPECT_EQ(back, "");

    // 2^31 and above cannot be a raw read's signed count: refused outright.
    const Bytes signedLimit{0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80};
    TestArchive limit(signedLimit, false);
    EXPECT_THROW(Orv::ReadArchiveString(limit, back), Orv::IArchiveException);
    // Zero raw reads shows that the codec refused the length itself and did not leave it to the
    // archive to fail.
    EXPECT_EQ(limit.rawReads(), 0);
}

// 0xFF announces a 16-bit length but only one byte follows. The target string is cleared only
// after the prefix has been read, so here it keeps its old text, unlike in the test above.
TEST(ArchiveCodec, FailureInThePrefixKeepsTheString) {
    TestArchive in(Bytes{0xFF, 0x10});
    std::string back = "previous";
    EXPECT_THROW(Orv::ReadArchiveString(in, back), Orv::IArchiveException);
    EXPECT_EQ(back, "previous");
}

TEST(ArchiveException, MessageAndCopy) {
    const Orv::IArchiveException e(7, "Tried to serialize outside block");
    EXPECT_STREQ(e.what(), "Orv archive exception: Tried to serialize outside block - code: \"7\"");
    const Orv::IArchiveException copy(e);
    EXPECT_EQ(copy.code(), 7);
    EXPECT_STREQ(copy.what(), e.what());
    // Through the base reference what() must still give the full text, since handlers often catch
    // std::exception.
    const std::exception& base = copy;
    EXPECT_STREQ(base.what(), e.what());
}

TEST(ByteVectorHelpers, AppendAndCopy) {
    const char text[] = "abcdef";
    EXPECT_EQ(Orv::make_byte_vector(text, 3), (Bytes{'a', 'b', 'c'}));
    EXPECT_TRUE(Orv::make_byte_vector(nullptr, 3).empty());
    EXPECT_TRUE(Orv::make_byte_vector(text, 0).empty());

    Bytes v{'x'};
    // The result points at the first appended byte, here offset 1 behind the existing 'x'. Like
    // any pointer into a vector it ends with the next reallocation. A null source or a zero count
    // appends nothing and returns null.
    std::uint8_t* at = Orv::append_bytes(v, text, 2);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at, v.data() + 1);
    EXPECT_EQ(v, (Bytes{'x', 'a', 'b'}));
    EXPECT_EQ(Orv::append_bytes(v, nullptr, 2), nullptr);
    EXPECT_EQ(Orv::append_bytes(v, text, 0), nullptr);
    // A source inside the vector itself survives the reallocation.
    v.shrink_to_fit();
    // With no spare capacity the vector must grow while the source pointer refers to its old
    // buffer, so the bytes have to be taken before that buffer is released.
    Orv::append_bytes(v, v.data(), v.size());
    EXPECT_EQ(v, (Bytes{'x', 'a', 'b', 'x', 'a', 'b'}));

    Bytes dst;
    Orv::append_byte_range(dst, v, 1, 2);
    EXPECT_EQ(dst, (Bytes{'a', 'b'}));
    // Offset 5 plus 2 is 7, beyond the 6 bytes of v. The range is dropped as a whole; the one byte
    // that does exist is not copied.
    Orv::append_byte_range(dst, v, 5, 2);   // passes the end: nothing
    Orv::append_byte_range(dst, Bytes{}, 0, 1);
    EXPECT_EQ(dst.size(), 2u);
    EXPECT_EQ(Orv::byte_vector_data(Bytes{}), nullptr);
    EXPECT_EQ(Orv::byte_vector_data(dst), dst.data());
}

// truncate_bytes takes the new size and returns how many bytes went, so 5 to 4 gives 1.
// erase_bytes takes an offset and a count and acts on the whole range or not at all: in {1, 4},
// offset 1 with count 2 passes the end and removes nothing.
TEST(ByteVectorHelpers, TruncateEraseCompareFind) {
    Bytes v{1, 2, 3, 4, 5};
    EXPECT_EQ(Orv::truncate_bytes(v, 5), 0u);
    EXPECT_EQ(Orv::truncate_bytes(v, 4), 1u);
    EXPECT_EQ(v, (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(Orv::erase_bytes(v, 1, 2), 2u);
    EXPECT_EQ(v, (Bytes{1, 4}));
    EXPECT_EQ(Orv::erase_bytes(v, 1, 2), 0u);
    EXPECT_EQ(Orv::erase_bytes(v, 3, 0), 0u);
    EXPECT_EQ(v, (Bytes{1, 4}));
    EXPECT_TRUE(Orv::bytes_equal(v, Bytes{1, 4}));
    EXPECT_FALSE(Orv::bytes_equal(v, Bytes{1, 4, 0}));

    const Bytes hay{7, 8, 9, 8, 7};
    // The result is an index from the start of the vector, not from the search position, so
    // searching for 8 from 2 gives 3. A start at or past the end gives -1 and is not an error.
    EXPECT_EQ(Orv::find_byte(hay, 8, 0), 1);
    EXPECT_EQ(Orv::find_byte(hay, 8, 2), 3);
    EXPECT_EQ(Orv::find_byte(hay, 6, 0), -1);
    EXPECT_EQ(Orv::find_byte(hay, 7, 5), -1);
    // The second argument is a set, not a sequence: the 8 at index 1 wins although 9 is listed
    // first. An empty set matches nothing.
    EXPECT_EQ(Orv::find_first_of_bytes(hay, Bytes{9, 8}, 0), 1);
    EXPECT_EQ(Orv::find_first_of_bytes(hay, Bytes{9}, 3), -1);
    EXPECT_EQ(Orv::find_first_of_bytes(hay, Bytes{}, 0), -1);
    EXPECT_EQ(Orv::find_first_of_bytes(hay, Bytes{7}, 9), -1);
}

}  // namespace
