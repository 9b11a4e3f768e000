/*
 * Checks that a GeodeticSetup can be zeroed, copied and compared as one block of bytes. Filled()
 * supplies a record with values scattered over its members, and the test compares it with its
 * copy, a zeroed record and versions differing in one bit.
 */
#include "legacy_geodesy/GeodeticSetup.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

GeodeticSetup Filled() {
    GeodeticSetup s{};
    s.projectionType = 1;
    s.localGridType = 1002;
    s.projection[4] = 0.9996;
    s.localGrid[1][5] = 1.0;
    std::strcpy(s.projectionName, "UTM 31N");
    s.datums[0].datumNumber = 1;
    std::strcpy(s.datums[0].ellipsoidName, "WGS 84");
    // Last byte of a shift record, which a copy stopping one byte short would lose.
    s.shifts[3][DatumShiftRecord::kSize - 1] = 7;
    s.verticalReference2.standardDeviation = 0.05;
    s.wgs84DatumIndex = -1;
    s.utcToGps = 18.0f;
    s.surveyUnitFactor = 1.0;
    return s;
}

}  // namespace

TEST(GeodeticSetup, ZeroedCopiedAndComparedWhole) {
    // Value-initialisation and zeroing leave no byte set: there is no padding.
    GeodeticSetup zero;
    // A non-zero pattern goes in first, so a byte that zeroing misses shows up.
    std::memset(&zero, 0xA5, sizeof zero);
    ZeroGeodeticSetup(zero);
    const GeodeticSetup valueInitialised{};
    for (std::size_t i = 0; i < sizeof zero; ++i) ASSERT_EQ(reinterpret_cast<const unsigned char*>(&zero)[i], 0u) << i;
    EXPECT_TRUE(SameGeodeticSetup(zero, valueInitialised));

    const GeodeticSetup filled = Filled();
    GeodeticSetup copy;
    std::memset(&copy, 0x5A, sizeof copy);
    CopyGeodeticSetup(copy, filled);
    EXPECT_TRUE(SameGeodeticSetup(copy, filled));
    EXPECT_FALSE(SameGeodeticSetup(copy, zero));

    // A difference anywhere counts, the first and last byte included.
    for (const std::size_t at : {std::size_t{0}, offsetof(GeodeticSetup, datums) + 47,
                                 offsetof(GeodeticSetup, verticalReference1) + 300, sizeof(GeodeticSetup) - 1}) {
        GeodeticSetup changed = filled;
        // Flips the lowest bit of one byte, the smallest possible difference.
        reinterpret_cast<unsigned char*>(&changed)[at] ^= 1;
        EXPECT_FALSE(SameGeodeticSetup(changed, filled)) << at;
    }
}
