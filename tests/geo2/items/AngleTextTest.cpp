// Split-angle rounding, the degree-minute-second pair texts, the packed
// sexagesimal conversions and the 128-bit identifier's hexadecimal text.

#include "geo2/items/AngleText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "geo2/items/Uint128.h"

namespace {

using namespace Orv::geo2;

// The angle 52°30'15", 52.504166... in decimal degrees. The tests below use it wherever a packed
// form and a plain angle must name the same value.
constexpr double k52_30_15 = 52.0 + 30.0 / 60.0 + 15.0 / 3600.0;

// Each row feeds one packed number to one converter through a function pointer. The sexagesimal
// forms keep whole degrees before the point: 52.3015 is 52° 30' 15", and in the minute form
// 52.3025 is 52° and 30.25'. The packed forms keep whole seconds or minutes before it: 523015 and
// 5230.25 are the same two angles. A negative sign applies to the whole angle, not just to its
// degrees.
TEST(PackedSexagesimal, ToDegrees) {
    const struct {
        double (*convert)(double);
        double packed;
        double want;
    } cases[] = {
        {&sexagesimal_dms_to_degrees, 52.3015, k52_30_15},
        {&sexagesimal_dms_to_degrees, -52.3015, -k52_30_15},
        // 40 minutes, as written; not the 39 minutes 100 seconds of x * 100.
        {&sexagesimal_dms_to_degrees, -17.4, -17.666666666666668},
        {&sexagesimal_dms_to_degrees, 2.201395, 2.0 + 20.0 / 60.0 + 13.95 / 3600.0},
        {&sexagesimal_dms_to_degrees, 106.482779, 106.0 + 48.0 / 60.0 + 27.79 / 3600.0},
        {&sexagesimal_dms_to_degrees, 12.0, 12.0},
        {&packed_dms_to_degrees, 523015.0, k52_30_15},
        {&packed_dms_to_degrees, -523015.0, -k52_30_15},
        {&sexagesimal_dm_to_degrees, 52.3025, 52.0 + 30.25 / 60.0},
        {&packed_dm_to_degrees, 5230.25, 52.0 + 30.25 / 60.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.packed);
        EXPECT_NEAR(c.convert(c.packed), c.want, 1e-12);
    }
    // Exact here, where the table allows 1e-12. 17.4 has no exact binary form, so cutting x * 100
    // down to whole minutes could yield 39' and nearly 100", an angle 40" too large.
    EXPECT_EQ(sexagesimal_dms_to_degrees(-17.4), -17.666666666666668);
    // NaN has to come out as NaN instead of turning into some ordinary angle.
    EXPECT_TRUE(std::isnan(sexagesimal_dms_to_degrees(std::nan(""))));
}

// The second argument is the number of decimals kept in the last part, seconds or minutes.
// Tolerances grow with the size of the packed number: 1e-12 near 52, 1e-8 near 523015.
TEST(PackedSexagesimal, FromDegrees) {
    EXPECT_NEAR(degrees_to_sexagesimal_dms(k52_30_15, 2), 52.3015, 1e-12);
    EXPECT_NEAR(degrees_to_packed_dms(k52_30_15, 2), 523015.0, 1e-8);
    EXPECT_NEAR(degrees_to_sexagesimal_dms(-k52_30_15, 2), -52.3015, 1e-12);
    EXPECT_NEAR(degrees_to_sexagesimal_dm(52.0 + 30.25 / 60.0, 2), 52.3025, 1e-12);
    EXPECT_NEAR(degrees_to_packed_dm(-(52.0 + 30.25 / 60.0), 2), -5230.25, 1e-9);
    // 59.996 seconds carry into the minutes.
    EXPECT_NEAR(degrees_to_sexagesimal_dms(10.0 + 59.0 / 60.0 + 59.996 / 3600.0, 2), 11.0, 1e-12);
    // Minutes that round up to 60 at the largest whole degrees the split
    // takes carry into the degrees, which wrap rather than overflow.
    EXPECT_EQ(degrees_to_packed_dm(2147483647.9999998, 2), 0.0);
    // The fraction lies about 0.0009" below a full degree, so two decimals round it to 60.00" and
    // the carry runs through the minutes into the degrees. The expected result is 0, not the
    // remainder of 2147483648 modulo 360, which would be 128.
    EXPECT_EQ(degrees_to_packed_dms(-2147483647.9999998, 2), 0.0);
}

// The fixed seed repeats the same angles on each run with a given library. Staying within 359°
// keeps rounding away from the carry past 359°, which would return 0 and break the comparison.
TEST(PackedSexagesimal, RandomRoundTripWithinTheRounding) {
    std::mt19937 rng(60);
    std::uniform_real_distribution<double> angle(-359.0, 359.0);
    for (int i = 0; i < 2000; ++i) {
        const double a = angle(rng);
        SCOPED_TRACE(a);
        // Four decimals of seconds, and the microseconds of the split.
        EXPECT_NEAR(sexagesimal_dms_to_degrees(degrees_to_sexagesimal_dms(a, 4)), a, 0.00006 / 3600.0);
        EXPECT_NEAR(packed_dms_to_degrees(degrees_to_packed_dms(a, 4)), a, 0.00006 / 3600.0);
        // The four decimals now belong to the minutes, so the bound is divided by 60 instead of
        // 3600.
        EXPECT_NEAR(sexagesimal_dm_to_degrees(degrees_to_sexagesimal_dm(a, 4)), a, 0.00006 / 60.0);
        EXPECT_NEAR(packed_dm_to_degrees(degrees_to_packed_dm(a, 4)), a, 0.00006 / 60.0);
    }
}

TEST(RoundParts, CarriesBetweenParts) {
    dms_angle a;
    a.degrees = 359;
    a.minutes = 59;
    a.seconds = 59;
    a.decimal_seconds = 59.996;
    a.decimal_minutes = 59.9;
    a.decimal_degrees = 359.9;
    dms_angle three = a;
    // The arguments are the angle, the decimals to keep and the form: 3 for degrees, minutes and
    // seconds, 2 for degrees and minutes, 1 for degrees. Here 59.996" rounds to 60.00 and becomes
    // 0, 59' becomes 60' and then 0, and 359° becomes 360° and then 0.
    dms_angle::round_parts(three, 2, 3);
    EXPECT_EQ(three.decimal_seconds, 0.0);
    EXPECT_EQ(three.seconds, 0u);
    EXPECT_EQ(three.minutes, 0);
    EXPECT_EQ(three.degrees, 0);
    // The carry leaves the larger parts' decimals as they were (rounded).
    EXPECT_EQ(three.decimal_minutes, 59.9);
    dms_angle two = a;
    dms_angle::round_parts(two, 2, 2);
    // No seconds carry outside form 3.
    EXPECT_EQ(two.seconds, 59u);
    // The whole minutes follow 59.9 rounded to an integer, 60, shown as 0. At two decimals 59.90
    // stays below 60, so nothing is carried and the degrees remain 359.
    EXPECT_EQ(two.minutes, 0);
    EXPECT_EQ(two.degrees, 359);

    dms_angle b;
    b.seconds = 59;
    b.decimal_seconds = 59.7;
    b.minutes = 10;
    // The same split one part lower: whole seconds go from 59.7 to 60 and show as 0, while 59.70
    // causes no carry, so the minutes stay at 10.
    dms_angle::round_parts(b, 2, 3);
    EXPECT_EQ(b.seconds, 0u);
    EXPECT_EQ(b.minutes, 10);
    EXPECT_DOUBLE_EQ(b.decimal_seconds, 59.7);
}

TEST(RoundParts, DegreesOnly) {
    const struct {
        double in;
        double decimal;
        int whole;
    } cases[] = {{359.56, 359.6, 0}, {359.44, 359.4, 359}, {359.96, 0.0, 0}, {12.25, 12.3, 12}, {12.54, 12.5, 13}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        dms_angle a;
        a.decimal_degrees = c.in;
        a.degrees = static_cast<int>(c.in);
        dms_angle::round_parts(a, 1, 1);
        EXPECT_DOUBLE_EQ(a.decimal_degrees, c.decimal);
        EXPECT_EQ(a.degrees, c.whole);
    }
}

TEST(DmsPairText, LatitudeAndLongitudeFirst) {
    // The pair takes longitude first and latitude second, whichever order the text prints.
    const dms_pair p(4.0 + 54.0 / 60.0 + 7.25 / 3600.0, k52_30_15);
    // The literal is broken after \xB0 because a hex escape takes in all hex digits that follow,
    // and the minutes begin with digits. The bytes C2 B0 are the degree sign in UTF-8; the wide
    // texts below hold it as one UTF-16 unit.
    const std::string latFirst = " 52\xC2\xB0" "30'15.000\"N   4\xC2\xB0" "54'07.250\"E";
    const std::string lonFirst = "  4\xC2\xB0" "54'07.250\"E  52\xC2\xB0" "30'15.000\"N";
    EXPECT_EQ(format_lat_lon_dms(p), latFirst);
    EXPECT_EQ(format_lon_lat_dms(p), lonFirst);
    EXPECT_EQ(format_lat_lon_dms_w(p), u" 52\u00B030'15.000\"N   4\u00B054'07.250\"E");
    EXPECT_EQ(format_lon_lat_dms_w(p), u"  4\u00B054'07.250\"E  52\u00B030'15.000\"N");
    // A negative coordinate prints its absolute value, with S or W carrying the sign.
    const dms_pair sw(-4.0 - 54.0 / 60.0, -k52_30_15);
    EXPECT_EQ(format_lat_lon_dms(sw), " 52\xC2\xB0" "30'15.000\"S   4\xC2\xB0" "54'00.000\"W");
    // Missing and surplus arguments are not errors.
    EXPECT_EQ(format_dms_pair(p, "%1$d/%8$d", "E", "W", "N", "S"), "52/4");
    // In latitude-first order, arguments 1 to 7 belong to the latitude and 8 to 14 to the
    // longitude, each run going from the degrees to the hemisphere letter. The letters are passed
    // as east, west, north, south, so 7 and 14 pick "n" and "o".
    EXPECT_EQ(format_dms_pair_w(p, "%7$s%14$s", "o", "w", "n", "z"), u"no");
}

// The low half is the first member, yet the text starts with the high half: {1, 0xABC} prints abc
// in the left sixteen digits. Output is lower case and padded to 32 digits; input may be shorter,
// empty or upper case.
TEST(Uint128, HexText) {
    EXPECT_EQ(uint128_to_hex(uint128{255, 0}), std::string(30, '0') + "ff");
    EXPECT_EQ(uint128_to_hex(uint128{1, 0xABCull}), "0000000000000abc0000000000000001");
    EXPECT_EQ(uint128_from_hex("1f"), (uint128{31, 0}));
    EXPECT_EQ(uint128_from_hex("1F"), (uint128{31, 0}));
    EXPECT_EQ(uint128_from_hex(""), (uint128{0, 0}));
    // 33 digits: the first is shifted out.
    EXPECT_EQ(uint128_from_hex("f" + std::string(15, '0') + "1" + std::string(15, '0') + "2"), (uint128{2, 1}));
    EXPECT_EQ(uint128_from_hex("123456789abcdef0fedcba9876543210"),
              (uint128{0xfedcba9876543210ull, 0x123456789abcdef0ull}));
    // A round trip alone would still pass if both directions swapped the halves; the fixed texts
    // above rule that out.
    const uint128 v{0x0123456789abcdefull, 0xfedcba9876543210ull};
    EXPECT_EQ(uint128_from_hex(uint128_to_hex(v)), v);
    // Written out because EXPECT_THROW checks the type but not the message. The x of a 0x prefix
    // is refused like any other character that is not a hex digit.
    try {
        (void)uint128_from_hex("0x1F");
        ADD_FAILURE() << "no throw";
    } catch (const Orv::hex_error& e) {
        EXPECT_STREQ(e.what(), "illegal character in hex conversion");
    }
    EXPECT_THROW((void)uint128_from_hex("12 "), Orv::hex_error);
    EXPECT_THROW((void)uint128_from_hex("g"), Orv::hex_error);
}

TEST(Uint128, Integers) {
    // The sign is extended through the low 64 bits only, and the high half stays 0, so this is not
    // -1 in 128 bits.
    EXPECT_EQ(uint128_from_int(-1), (uint128{~0ull, 0}));
    EXPECT_EQ(uint128_from_int(7), (uint128{7, 0}));
    // The low 32 bits, 0x80000001, are read as a signed int; the remaining bits, including the
    // high half of 5, are dropped.
    EXPECT_EQ(uint128_to_int(uint128{0xffffffff80000001ull, 5}), -2147483647);
    EXPECT_EQ(uint128_to_int(uint128_from_int(-123)), -123);
}

}  // namespace
