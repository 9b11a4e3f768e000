/*
 * Checks the byte form of shape points and texts: a four-byte count followed by the body. Round
 * trips cover intact data, and hand-built buffers cover counts that disagree with the bytes
 * present.
 */
#include "project/archive/BlobPayloads.h"

#include "tests/project/support/ShapePoints.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The count is independent of the body size, so the two can contradict each other. The filler 0x5A
// is the letter Z, which is why a two-byte text reads "ZZ".
std::vector<std::uint8_t> WithCount(std::uint32_t count, std::size_t bodyBytes) {
    std::vector<std::uint8_t> bytes(4 + bodyBytes, 0x5A);
    std::memcpy(bytes.data(), &count, 4);
    return bytes;
}

TEST(BlobPayloads, ShapePointsRoundTrip) {
    for (std::size_t n : {0u, 1u, 1000u, 5000u}) {
        const auto points = ShapePoints(n);
        const auto bytes = EncodeShapePoints(points);
        // Each point takes 28 bytes after the count, so 1000 points give 28004.
        ASSERT_EQ(bytes.size(), 4 + 28 * n);
        std::uint32_t count = 0;
        std::memcpy(&count, bytes.data(), 4);
        EXPECT_EQ(count, n);
        EXPECT_TRUE(SamePoints(DecodeShapePoints(bytes), points)) << n;
    }
}

TEST(BlobPayloads, TextsRoundTrip) {
    // The text with a NUL inside shows that the stored length, not a terminator, decides where it
    // ends.
    const std::string texts[] = {"", "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\"]]", std::string("a\0b", 3),
                                 std::string(10000, 'w')};
    for (const std::string& text : texts) {
        const auto bytes = EncodeText(text);
        ASSERT_EQ(bytes.size(), 4 + text.size());
        EXPECT_EQ(DecodeText(bytes), text);
    }
}

TEST(BlobPayloads, ShortAndHostileContentsReadOnlyWhatIsThere) {
    // Points: whatever lies whole inside the bytes, at most the count.
    struct PointCase {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::size_t points;
    };
    // Five points are announced over 70 bytes, which hold two whole points; the remaining 14 bytes
    // are dropped.
    const PointCase pointCases[] = {
        {"no bytes", {}, 0},
        {"part of the count", {1, 0, 0}, 0},
        {"count 2^32 - 1 over two points", WithCount(0xFFFFFFFFu, 2 * 28), 2},
        {"count 5 over two and a half points", WithCount(5, 2 * 28 + 14), 2},
        {"count 1 over two points", WithCount(1, 2 * 28), 1},
    };
    for (const PointCase& c : pointCases) EXPECT_EQ(DecodeShapePoints(c.bytes).size(), c.points) << c.what;

    struct TextCase {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::string text;
    };
    // Unlike points, a text is not cut to what is there: a length beyond the body gives an empty
    // string.
    const TextCase textCases[] = {
        {"no bytes", {}, ""},
        {"part of the length", {4, 0}, ""},
        {"length 2^32 - 1 over three bytes", WithCount(0xFFFFFFFFu, 3), ""},
        {"length 4 over three bytes", WithCount(4, 3), ""},
        {"length 2 over three bytes", WithCount(2, 3), "ZZ"},
    };
    for (const TextCase& c : textCases) EXPECT_EQ(DecodeText(c.bytes), c.text) << c.what;
}

}  // namespace
