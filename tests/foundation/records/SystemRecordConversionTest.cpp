/*
 * Checks that system records of 148 and 512 bytes are converted into complete 776-byte records.
 * Distinct nonzero source bytes reveal shifted copies, and the 0xFF fill of the output reveals
 * bytes left unwritten.
 */
#include "foundation/records/DefinitionRecordUpgrades.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::int32_t Int32At(const std::uint8_t* p) {
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

}  // namespace

TEST(SystemRecordConversion, OldLayoutsFillTheWholeCurrentRecord) {
    std::uint8_t old512[512];
    for (std::size_t i = 0; i < sizeof old512; ++i) old512[i] = static_cast<std::uint8_t>(i % 251 + 1);  // no NUL
    std::uint8_t old148[148];
    std::memcpy(old148, old512, sizeof old148);

    std::uint8_t out[776];
    std::memset(out, 0xFF, sizeof out);  // nothing of a previous record may survive
    ConvertSystemRecord148(old148, out);
    EXPECT_EQ(Int32At(out), 776);
    EXPECT_EQ(out[4], 2);
    EXPECT_EQ(out[5], 0);
    EXPECT_EQ(out[6], 0);
    EXPECT_EQ(out[7], 0);
    EXPECT_EQ(std::memcmp(out + 8, old148, 72), 0);
    // The old name field has 76 bytes, 72 to 147. Only 75 are compared, since the last must give
    // way to a terminator at 155.
    EXPECT_EQ(std::memcmp(out + 80, old148 + 72, 75), 0);
    EXPECT_EQ(out[155], 0);  // the name is terminated
    for (std::size_t i = 156; i < sizeof out; ++i) ASSERT_EQ(out[i], 0) << i;

    std::memset(out, 0xFF, sizeof out);
    ConvertSystemRecord512(old512, out);
    EXPECT_EQ(Int32At(out), 776);
    EXPECT_EQ(out[4], 2);
    EXPECT_EQ(std::memcmp(out + 8, old512, 72), 0);
    EXPECT_EQ(out[155], 0);
    // The text has no terminator within these 260 bytes, so the zero at 416 must be added by the
    // conversion.
    EXPECT_EQ(std::memcmp(out + 156, old512 + 148, 260), 0);
    EXPECT_EQ(out[416], 0);  // the text is terminated
    for (std::size_t i = 417; i < 680; ++i) ASSERT_EQ(out[i], 0) << i;
    EXPECT_EQ(std::memcmp(out + 680, old512 + 416, 16), 0);
    EXPECT_EQ(out[696], old512[432]);
    for (std::size_t i = 697; i < sizeof out; ++i) ASSERT_EQ(out[i], 0) << i;
}
