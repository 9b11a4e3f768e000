/*
 * Checks the two colour palettes, of 16 and 256 entries: lookup by index with and without a
 * fallback, and the search for the entry nearest to a colour. Fixed values and error messages come
 * first, then a round trip through the full tables. Last, the larger table is held against the
 * colours that GDAL's ogrinfo reports for a generated DXF drawing. Since the two tables differ in
 * places, that comparison is exact only for some entries and otherwise looks at hue, paleness and
 * brightness order.
 */
#include "cad/palette/Palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/MissingFixture.h"
#include "tests/support/TestFolder.h"
#include "tests/support/ToolOracle.h"

namespace {

using namespace Orv::cad;
using Orv::color;

// Unpacks 0xRRGGBB into opaque float channels; 0x414141 gives 65/255 in all three.
color Rgb(std::uint32_t v) {
    return {float((v >> 16) & 0xFF) / 255.0f, float((v >> 8) & 0xFF) / 255.0f, float(v & 0xFF) / 255.0f, 1.0f};
}

// Other exception types pass through and fail the test. A call that does not throw yields a text
// that equals none of the expected messages, so the comparison fails as well.
template <class F>
std::string MessageOf(F f) {
    try {
        f();
    } catch (const std::out_of_range& e) {
        return e.what();
    }
    return "no std::out_of_range";
}

TEST(Palette, CheckedLookupsAndDefaults) {
    const color fallback{0.25f, 0.5f, 0.75f, 0.5f};
    EXPECT_EQ(ega_color(6), (color{0xAA / 255.0f, 0x55 / 255.0f, 0.0f, 1.0f}));
    EXPECT_EQ(ega_rgb(15), 0xFFFFFFu);
    EXPECT_EQ(vga_rgb(255), 0xFFFFFFu);
    EXPECT_EQ(vga_color(1), (color{1, 0, 0, 1}));
    EXPECT_EQ(vga_color(8), Rgb(0x414141));
    // The functions returning packed values report the name of their float counterpart, so a
    // caller sees the same message from either. The last case shows that a huge index is refused
    // and does not wrap into range.
    const struct {
        std::function<void()> call;
        std::string message;
    } throwing[] = {
        {[] { ega_color(16); }, "ega_color: palette index must be 0..15"},
        {[] { ega_rgb(16); }, "ega_color: palette index must be 0..15"},
        {[] { vga_color(256); }, "vga_color: palette index must be 0..255"},
        {[] { vga_rgb(256); }, "vga_color: palette index must be 0..255"},
        {[] { vga_rgb(0xFFFFFFFFu); }, "vga_color: palette index must be 0..255"},
    };
    for (const auto& t : throwing) EXPECT_EQ(MessageOf(t.call), t.message);

    // The fallback is used only past the end: 16 returns it unchanged, alpha included, while the
    // last valid index 15 still gives the palette's white.
    EXPECT_EQ(ega_color(16, fallback), fallback);
    EXPECT_EQ(ega_color(15, fallback), (color{1, 1, 1, 1}));
    EXPECT_EQ(vga_color(256, fallback), fallback);
    EXPECT_EQ(vga_color(255, fallback), (color{1, 1, 1, 1}));
    EXPECT_EQ(ega_rgb(16, 0x123456u), 0x123456u);
    EXPECT_EQ(ega_rgb(4, 0x123456u), 0xAA0000u);
    EXPECT_EQ(vga_rgb(256, 0x123456u), 0x123456u);
    EXPECT_EQ(vga_rgb(20, 0x123456u), 0xFF3F00u);
}

TEST(Palette, NearestIndex) {
    const struct {
        const char* name;
        std::function<unsigned()> call;
        unsigned expected;
    } cases[] = {
        {"ega white", [] { return nearest_ega_index({1, 1, 1, 1}); }, 15},
        // 0xAA0000 lies at 1/9, 0xFF5555 at 2/9.
        {"ega red", [] { return nearest_ega_index({1, 0, 0, 1}); }, 4},
        {"ega black, alpha ignored", [] { return nearest_ega_index({0, 0, 0, 0.3f}); }, 0},
        // The exact match at 1 ends the search before 10.
        {"vga red", [] { return nearest_vga_index({1, 0, 0, 1}); }, 1},
        {"vga 0x4F3535", [] { return nearest_vga_index(Rgb(0x4F3535)); }, 19},
        {"vga white", [] { return nearest_vga_index({1, 1, 1, 1}); }, 7},
        {"count 0", [] { return nearest_palette_index({1, 1, 1, 1}, 0, [](unsigned) { return color{}; }); }, 0},
        // Equal distances: the lowest index.
        {"tie", [] {
             // Odd and even entries each differ by 0.25 in one channel, a squared distance of
             // 0.0625, so index 0 wins as the first of four equals.
             return nearest_palette_index({0.5f, 0.5f, 0.5f, 1}, 4, [](unsigned i) {
                 return i % 2 ? color{0.75f, 0.5f, 0.5f, 1} : color{0.5f, 0.25f, 0.5f, 1};
             });
         },
         0},
        {"nearest after farther", [] {
             // The best entry comes last, so a search that stopped at its first candidate would
             // return 0 instead of 2.
             return nearest_palette_index({0, 0, 0, 1}, 3, [](unsigned i) {
                 return color{i == 2 ? 0.1f : 0.9f, 0, 0, 1};
             });
         },
         2},
    };
    for (const auto& c : cases) EXPECT_EQ(c.call(), c.expected) << c.name;
    // With entries to look at, an empty callback raises the standard library's own error.
    EXPECT_THROW(nearest_palette_index({}, 3, nullptr), std::bad_function_call);
}

// Each colour number is found again (or the first number of the same colour,
// as 1 for 10 and 7 for 255).
TEST(Palette, EveryEntryFindsItsColour) {
    for (unsigned i = 0; i < 256; ++i) {
        const unsigned found = nearest_vga_index(vga_color(i));
        // Where two numbers share a colour the search returns the lower one, so the index may
        // shrink but the colour may not change.
        EXPECT_LE(found, i);
        EXPECT_EQ(vga_rgb(found), vga_rgb(i)) << i;
    }
    // Strict equality also proves that the 16 colours are distinct.
    for (unsigned i = 0; i < 16; ++i) EXPECT_EQ(nearest_ega_index(ega_color(i)), i);
}

// An 8-bit colour split into integers, for comparing hue and brightness without float rounding in
// the channels.
struct Rgb8 {
    int r, g, b;
    explicit Rgb8(std::uint32_t v) : r(int(v >> 16) & 0xFF), g(int(v >> 8) & 0xFF), b(int(v) & 0xFF) {}
    int max() const { return std::max({r, g, b}); }
    int min() const { return std::min({r, g, b}); }
    // Degrees from red towards yellow.
    double hue() const {
        const double d = max() - min();
        // Greys have no hue; returning here also avoids dividing by zero below.
        if (d == 0) return 0;
        double h;
        // Adding 6 before the remainder keeps the angle from going negative: for 0xFF00FF, (0 -
        // 255) / 255 + 6 is 5, which gives 300 degrees.
        if (max() == r) h = 60 * std::fmod((g - b) / d + 6, 6);
        else if (max() == g) h = 60 * ((b - r) / d + 2);
        else h = 60 * ((r - g) / d + 4);
        return h;
    }
};

// Takes the shorter way round the circle: 359 and 1 are 2 degrees apart, not 358.
double HueDistance(double a, double b) {
    const double d = std::fabs(a - b);
    return std::min(d, 360 - d);
}

// The pen colours of colour numbers 1 to 255 as GDAL's DXF reader gives them,
// from one ogrinfo run over a drawing of one point per colour number.
std::vector<std::uint32_t> GdalColours(const OrvTest::TestFolder& folder) {
    const std::string dxf = folder.File("colours.dxf");
    {
        // The inner block closes the stream, so the drawing is complete on disk before ogrinfo
        // opens it.
        std::ofstream out(dxf);
        out << "0\nSECTION\n2\nENTITIES\n";
        // In DXF, group code 8 is the layer, 62 the colour number and 10, 20, 30 the coordinates.
        // The points are written in colour order, on which the caller's indexing relies.
        for (int i = 1; i <= 255; ++i) out << "0\nPOINT\n8\n0\n62\n" << i << "\n10\n" << i << "\n20\n0\n30\n0\n";
        out << "0\nENDSEC\n0\nEOF\n";
    }
    std::vector<std::uint32_t> colours;
    const std::string command = "ogrinfo -q -al '" + dxf + "' 2>/dev/null";
    // If the command cannot be started the list stays empty, and the caller's size check reports
    // it.
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        std::string text;
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
        ::pclose(pipe);
        // Captures exactly six hex digits, so anything after them, such as an alpha pair, is left
        // out.
        const std::regex pen(R"(PEN\(c:#([0-9a-fA-F]{6}))");
        for (std::sregex_iterator it(text.begin(), text.end(), pen), end; it != end; ++it)
            colours.push_back(static_cast<std::uint32_t>(std::stoul((*it)[1].str(), nullptr, 16)));
    }
    return colours;
}

// GDAL carries another edition of the colour-number table (brightness levels
// 0xFF, 0xA5, 0x7F, 0x4C, 0x26, pale tints at half strength), so only what
// both editions share is compared exactly: the full colours and each hue's
// first entry. Every hue entry must still have GDAL's hue, kind (saturated or
// pale) and brightness order; the greys must be greys in the same order.
TEST(Palette, ColourNumbersAgainstGdal) {
    if (!OrvTest::ToolAvailable("ogrinfo")) return OrvTest::SkipOrFailUnderCi("no ogrinfo (package gdal-bin)");
    OrvTest::TestFolder folder("cad_palette_gdal");
    const auto gdal = GdalColours(folder);
    // Fatal, because the lookups below index the list unchecked; a single missing colour would
    // also shift the numbers after it.
    ASSERT_EQ(gdal.size(), 255u) << "ogrinfo gave no pen colour for every colour number";
    // Colour numbers start at 1 and the list at 0.
    auto theirs = [&](unsigned i) { return gdal[i - 1]; };

    // Printed for information only; a difference listed here does not fail the test.
    std::ostringstream differing;
    for (unsigned i = 1; i <= 255; ++i) {
        if (vga_rgb(i) != theirs(i)) differing << ' ' << i;
    }
    std::cout << "colour numbers where GDAL's value differs:" << differing.str() << "\n";

    for (unsigned i = 1; i <= 6; ++i) EXPECT_EQ(vga_rgb(i), theirs(i)) << i;
    for (unsigned i = 10; i < 250; i += 10) EXPECT_EQ(vga_rgb(i), theirs(i)) << i;
    for (unsigned i = 10; i < 250; ++i) {
        const Rgb8 ours(vga_rgb(i)), other(theirs(i));
        // Within each ten, even numbers are saturated, with at least one channel at 0, and odd
        // ones are pale, with no channel at 0.
        const bool pale = (i % 2) == 1;
        EXPECT_EQ(ours.min() > 0, pale) << i;
        EXPECT_EQ(other.min() > 0, pale) << i;
        // Rounding to 8 bits moves the hue of the dark entries a little.
        EXPECT_LE(HueDistance(ours.hue(), other.hue()), 3.0) << i;
        // Stepping back by 2 stays within the same kind and hue: 23 is compared with 21, and 24
        // with 22. The last digits 0 and 1 start their series and have nothing to be compared
        // with.
        if (i % 10 >= 2) {
            EXPECT_LT(ours.max(), Rgb8(vga_rgb(i - 2)).max()) << i;
            EXPECT_LT(other.max(), Rgb8(theirs(i - 2)).max()) << i;
        }
    }
    for (unsigned i : {8u, 9u, 250u, 251u, 252u, 253u, 254u, 255u}) {
        const Rgb8 ours(vga_rgb(i)), other(theirs(i));
        EXPECT_TRUE(ours.r == ours.g && ours.g == ours.b) << i;
        EXPECT_TRUE(other.r == other.g && other.g == other.b) << i;
        // The ramp of greys starts at 250, whose predecessor 249 is still a hue entry. Numbers 8
        // and 9 lie outside the ramp and are compared with each other below.
        if (i > 250) {
            EXPECT_GT(ours.max(), Rgb8(vga_rgb(i - 1)).max()) << i;
            EXPECT_GT(other.max(), Rgb8(theirs(i - 1)).max()) << i;
        }
    }
    EXPECT_LT(Rgb8(vga_rgb(8)).max(), Rgb8(vga_rgb(9)).max());
    EXPECT_LT(Rgb8(theirs(8)).max(), Rgb8(theirs(9)).max());
}

}  // namespace
