/*
 * Checks how a kgf byte stream is split into chunks, by walking small in-memory streams and
 * comparing ids, flags, sizes and byte offsets with values worked out by hand. A file_iterator
 * checks the signature when built, unless told there is none, and stays at a chunk's first byte
 * until header() loads the chunk and moves position() to its data. From there next() passes over
 * the data to the following chunk, while descend() returns a second iterator that treats the data
 * as a range of its own. Iterators over one stream share its read position, so raw reads and
 * tellg() checks come right after the call that places the stream.
 */
#include "cad/kgf/KgfStream.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/cad/support/KgfWriter.h"

namespace {

using namespace OrvKgfTest;
using Orv::kgf::file_iterator;

// Bytes assembled by hand, apart from the writer: "grup" stored backwards,
// flags 1, size 20, then a Colr chunk (8 bytes) and a "xyzw" chunk of
// flags 0 and 2 data bytes (12 bytes).
const std::string kSignature("\x81KGF\r\n\x1a\n", 8);
// The explicit lengths keep the zero bytes, which would otherwise end the literals. The whole is
// 30 bytes: a 10-byte header and the 8 + 12 = 20 bytes of data it announces.
const std::string kGrupOf20 = std::string("purg\x01\x00\x14\x00\x00\x00", 10) + std::string("rloC\x01\x02\x03\x04", 8) +
                              std::string("wzyx\x00\x00\x02\x00\x00\x00\xAA\xBB", 12);

TEST(KgfStream, ErrorMessagesAndTheirBase) {
    const struct {
        // Held by value as the base class, so the derived errors are sliced here. Their texts
        // survive because what() reads them from the base part; an override in a derived class
        // would be lost.
        Orv::kgf::read_error error;
        const char* message;
    } cases[] = {
        {Orv::kgf::structure_error(), "file has an inconsistent internal structure"},
        {Orv::kgf::not_kgf_error(), "file stream does not start with a kgf header"},
        {Orv::kgf::unexpected_eof_error(), "file stream ends unexpectedly"},
        {Orv::kgf::descend_error(), "cannot descend into non-hierarchical block"},
        {Orv::kgf::read_error(), ""},
    };
    for (const auto& c : cases) EXPECT_STREQ(c.error.what(), c.message);
    EXPECT_THROW(throw Orv::kgf::descend_error(), std::runtime_error);
}

// The stored header's flag test and the iterator's descend are one rule.
TEST(KgfStream, HierarchyBitIsBitZeroOfTheFlagsForBothTheHeaderAndDescend) {
    const struct {
        // Ten bytes as stored: four of tag, two of flags with the low byte first, four of size.
        // Flags 02 01 have bit 0 set in the high byte alone and must count as no children.
        Orv::kgf::record_header header;
        bool children;
    } cases[] = {
        {{'p', 'u', 'r', 'g', 0x01, 0x00, 0, 0, 0, 0}, true},
        {{'p', 'u', 'r', 'g', 0x03, 0x80, 0, 0, 0, 0}, true},
        {{'p', 'u', 'r', 'g', 0x02, 0x01, 0, 0, 0, 0}, false},
        {{'p', 'u', 'r', 'g', 0x00, 0x00, 0, 0, 0, 0}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Orv::kgf::kgf_record_has_children(c.header), c.children);
        std::istringstream in(kSignature + std::string(c.header.begin(), c.header.end()));
        file_iterator it(in, 0, 0);
        if (c.children) {
            // The size field is 0, so a permitted descend yields a range that is empty from the
            // start.
            file_iterator children = it.descend();
            EXPECT_TRUE(children == children.end());
        } else {
            EXPECT_THROW(it.descend(), Orv::kgf::descend_error);
        }
    }
}

TEST(KgfStream, Signature) {
    const struct {
        std::string bytes;
        // The first byte carries both a marker and the version: with the high bit set, the low
        // seven bits are the version, so 0x81 gives 1 and 0xFF gives 127. Without that bit, 0x01
        // is refused.
        int version;  // -1: not a kgf stream
    } cases[] = {
        {kSignature, 1},
        {std::string("\x01KGF\r\n\x1a\n", 8), -1},
        {std::string("\xFFKGF\r\n\x1a\n", 8), 127},
        {std::string("\x81KGF\r\n\x1a", 7), -1},
        {std::string("\x81KGF\n\r\x1a\n", 8), -1},
        {"", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // The tail gives the range end of 8 + 4 = 12. It also supplies an eighth byte to the
        // seven-byte signature, which therefore fails on a wrong byte and not on a short read.
        std::istringstream in(c.bytes + "tail");
        if (c.version < 0) {
            EXPECT_THROW(file_iterator(in, 0, 0), Orv::kgf::not_kgf_error);
            continue;
        }
        const file_iterator it(in, 0, 0);
        EXPECT_EQ(it.version(), c.version);
        EXPECT_EQ(it.position(), 8);
        EXPECT_EQ(it.range_end(), 12) << "the stream's end without a length";
        EXPECT_EQ(in.tellg(), 8);
    }
    // At an offset, with a length; the start widens with its sign.
    std::istringstream in("junk" + kSignature + kGrupOf20 + "after");
    // The length counts from the start and includes the signature: 4 + 38 = 42, which leaves
    // "after" outside the range.
    const file_iterator at(in, 4, 8 + 30);
    EXPECT_EQ(at.start(), 4);
    EXPECT_EQ(at.range_end(), 42);
    EXPECT_THROW(file_iterator(in, -4, 0), Orv::kgf::not_kgf_error);
}

TEST(KgfStream, TheRangeOfAHierarchicalChunk) {
    std::istringstream in(kSignature + kGrupOf20 + std::string("rloC\x05\x06\x07\x08", 8));
    file_iterator it(in, 0, 0);
    // Loading moves the iterator from 8, the chunk's start, over the 10 header bytes to 18.
    const Orv::kgf::chunk_header h = it.header();
    EXPECT_EQ(h.id, Orv::cad::make_tag("grup"));
    EXPECT_EQ(h.flags, 1);
    EXPECT_EQ(h.size, 20u);
    EXPECT_EQ(it.position(), 18) << "loaded: the data's start";

    file_iterator children = it.descend();
    EXPECT_EQ(children.position(), 18);
    EXPECT_EQ(children.range_end(), 38);
    const file_iterator end = children.end();
    std::vector<std::pair<Orv::cad::tag, std::uint64_t>> seen;
    std::vector<std::int64_t> starts;
    while (!(children == end)) {
        // Taken before header(), since loading moves position() from the chunk's start to its
        // data. The starts are 18 and 18 + 4 + 4 = 26; the second chunk then ends at 26 + 10 + 2 =
        // 38.
        starts.push_back(children.position());
        seen.emplace_back(children.header().id, children.size());
        children.next();
    }
    const std::vector<std::pair<Orv::cad::tag, std::uint64_t>> want = {{Orv::cad::make_tag("Colr"), 4},
                                                                      {Orv::cad::make_tag("xyzw"), 2}};
    EXPECT_EQ(seen, want);
    EXPECT_EQ(starts, (std::vector<std::int64_t>{18, 26})) << "Colr occupies 8 bytes";

    // The parent keeps its own position, so the walk over the children on the same stream does not
    // disturb it: 18 + 20 = 38.
    it.next();
    EXPECT_EQ(it.position(), 38) << "next skips the 20 bytes";
    EXPECT_EQ(it.header().id, Orv::cad::make_tag("Colr"));
    char data[4];
    // Relies on the header() call just above, which leaves the stream at the first data byte, 42.
    in.read(data, 4);
    EXPECT_EQ(std::string(data, 4), "\x05\x06\x07\x08");
    it.next();
    EXPECT_TRUE(it == it.end());
}

// Each fixed-size tag by hand: its data follow the tag, without flags or
// size, and the next chunk begins right after them.
TEST(KgfStream, FixedSizeTags) {
    const struct {
        const char* stored;  // the tag's characters as the file holds them
        std::uint64_t size;
    } cases[] = {{"rloC", 4}, {"lliF", 4}, {"tnoF", 6}, {"rndI", 4}, {"nmcS", 8}, {"eziS", 4}, {"lytS", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const std::string next("wzyx\x00\x00\x00\x00\x00\x00", 10);
        std::istringstream in(kSignature + c.stored + std::string(c.size, '\x7F') + next);
        file_iterator it(in, 0, 0);
        EXPECT_EQ(it.header().flags, 0);
        EXPECT_EQ(it.size(), c.size);
        // Signature and tag alone, 8 + 4; a chunk with flags and size would have its data at 18.
        EXPECT_EQ(it.position(), 12);
        it.next();
        EXPECT_EQ(it.position(), std::int64_t(12 + c.size));
        EXPECT_EQ(it.header().id, Orv::cad::make_tag("xyzw"));
    }
    // Data: everything up to the range's end.
    std::istringstream in(kSignature + "ataD" + std::string(13, 'd'));
    file_iterator it(in, 0, 0);
    // The stream is 8 + 4 + 13 = 25 bytes long and the data start at 12, so 13 remain.
    EXPECT_EQ(it.size(), 13u);
    it.next();
    EXPECT_TRUE(it == it.end());
}

TEST(KgfStream, ChunksAgainstTheirRange) {
    const std::string two = std::string("\x11\x22", 2);
    const struct {
        const char* name;
        std::string chunks;
        // Counted from the signature's first byte, hence the 8 in the cases. The "xyzw" chunk
        // takes 10 + 2 bytes, so a length of 20 just holds it and 19 does not.
        std::int64_t length;  // 0: to the stream's end
        std::uint64_t size;   // of the first chunk; 0 with `eof`
        bool eof;
    } cases[] = {
        {"exactly to the range's end", chunk("xyzw", two), 8 + 12, 2, false},
        {"one byte past the range's end", chunk("xyzw", two), 8 + 11, 0, true},
        {"one byte past the stream's end", chunk("xyzw", two).substr(0, 11), 0, 0, true},
        {"a header cut short", chunk("xyzw", two).substr(0, 7), 0, 0, true},
        {"a tag cut short", std::string("xy"), 0, 0, true},
        {"a Data chunk takes the rest", fixed("Data", "0123456789"), 0, 10, false},
        {"a Data chunk within a length", fixed("Data", "0123456789"), 8 + 4 + 3, 3, false},
        {"a fixed chunk past the end", fixed("Size", "12"), 0, 0, true},
        {"a size of 4 GiB", std::string("wzyx\x00\x00\xFF\xFF\xFF\xFF", 10) + two, 0, 0, true},
        {"a length beyond the stream", std::string("wzyx\x00\x00\x00\x00\x00\x40", 10) + two, 1ll << 40, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(kSignature + c.chunks);
        file_iterator it(in, 0, c.length);
        // A length beyond the stream is cut back to the stream's end. The last case depends on
        // this: its chunk of 0x40000000 bytes would fit into a range of 1 << 40. The 0xFFFFFFFF
        // case needs 64-bit sums, as 18 + 0xFFFFFFFF wraps to 17 in 32 bits and would seem to fit.
        EXPECT_LE(it.range_end(), std::int64_t(in.str().size()));
        if (!c.eof) {
            EXPECT_EQ(it.size(), c.size);
            it.next();
            EXPECT_TRUE(it == it.end());
            continue;
        }
        // A try block instead of EXPECT_THROW, so that the message can be read along with the
        // iterator's state: a failed load must not leave it partway through the header.
        try {
            it.header();
            ADD_FAILURE() << "read";
        } catch (const Orv::kgf::unexpected_eof_error& e) {
            EXPECT_STREQ(e.what(), "file stream ends unexpectedly");
            EXPECT_EQ(it.position(), 8) << "the iterator stays at the chunk";
            EXPECT_FALSE(it.loaded());
        }
    }
}

TEST(KgfStream, AnEmptyRangeHasNoChunks) {
    std::istringstream in(kSignature + node("grup", "") + chunk("xyzw", "ab"));
    file_iterator it(in, 0, 0);
    file_iterator children = it.descend();
    EXPECT_TRUE(children == children.end());
    // With no data, the children's start and end and the next sibling's start are one offset, 18;
    // the range end is what keeps the sibling out of the children.
    EXPECT_EQ(children.position(), 18);
    it.next();
    EXPECT_EQ(it.header().id, Orv::cad::make_tag("xyzw"));
}

// A stream that cannot tell where it ends.
class endless_buffer : public std::stringbuf {
public:
    using std::stringbuf::stringbuf;

protected:
    pos_type seekoff(off_type off, std::ios::seekdir dir, std::ios::openmode which) override {
        // A position of -1 is how a stream buffer reports a failed seek. Other directions still
        // work, so the chunks remain readable.
        if (dir == std::ios::end) return pos_type(off_type(-1));
        return std::stringbuf::seekoff(off, dir, which);
    }
};

TEST(KgfStream, ADataChunkWithoutARangeEndIsInconsistent) {
    endless_buffer buffer(kSignature + fixed("Data", "abc"));
    std::istream in(&buffer);
    file_iterator it(in, 0, 0);
    // Here 0 means that the end is unknown. A Data chunk stores no size and takes it from the
    // range's end, so nothing is left to compute it from.
    EXPECT_EQ(it.range_end(), 0);
    EXPECT_THROW(it.header(), Orv::kgf::structure_error);
}

TEST(KgfStream, AssignmentCopyAndSeek) {
    std::istringstream a(kSignature + kGrupOf20);
    std::istringstream b("ab" + kSignature + kGrupOf20);
    file_iterator first(a, 0, 0);
    file_iterator other(b, 2, 0);
    try {
        first = other;
        ADD_FAILURE() << "assigned";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "cross-file iterator assign");
    }
    // The refused assignment left first on its own stream, at its own chunk, so it can still
    // descend.
    file_iterator children = first.descend();
    file_iterator copy(first);
    copy = children;
    EXPECT_EQ(copy.position(), 18);
    EXPECT_EQ(copy.range_end(), 38);
    // The start remains that of the file, 0, although the copied range begins at 18.
    EXPECT_EQ(copy.start(), 0);

    // seek_within: the Colr chunk's data are 4 bytes from 18 to 22 in a
    // range ending at 38.
    EXPECT_EQ(children.seek_within(2, 3), 3);
    // The tag takes the bytes 18 to 22, so offset 2 into the data places the stream at 24.
    EXPECT_EQ(a.tellg(), 22 + 2);
    file_iterator again = first.descend();
    EXPECT_THROW(again.seek_within(0, 16), Orv::kgf::unexpected_eof_error);

    // Without a signature: version 1 at the given start.
    std::istringstream bare(kGrupOf20);
    file_iterator range(bare, 0, 0, Orv::kgf::no_signature);
    EXPECT_EQ(range.version(), 1);
    // Read before size(), which has to load the header and so would move the position off 0.
    EXPECT_EQ(range.position(), 0);
    EXPECT_EQ(range.size(), 20u);
}

}  // namespace
