/*
 * Turns EGA and DXF colour numbers into 0xRRGGBB values or float colours, and finds the number
 * nearest to a given colour. The EGA entries are written out, while the 256-entry table is built
 * at compile time from short fixed lists at both ends and a formula for the hues between them. A
 * lookup either throws on a number past the table or, in its second form, returns the caller's
 * fallback. Both nearest searches run the same linear scan over the float colours.
 */
#include "cad/palette/Palette.h"

#include <array>
#include <limits>
#include <stdexcept>

namespace Orv::cad {

namespace {

constexpr std::array<std::uint32_t, 16> ega_table = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

constexpr std::uint32_t pack(unsigned r, unsigned g, unsigned b) { return (r << 16) | (g << 8) | b; }

// Entries 10 to 249: 24 hues 15 degrees apart from red, each at five
// brightness levels, a saturated colour and its pale tint in turn. Within
// a hue the channels move from their lowest to their highest value; the
// saturated colour spans 0..level in quarters (rounded down), the pale tint
// two thirds of the level..level in twelfths (rounded to nearest).
constexpr std::uint32_t hue_entry(unsigned index) {
    constexpr unsigned levels[5] = {0xFF, 0xBD, 0x81, 0x68, 0x4F};
    // The index must be 10 to 249, as a smaller one would wrap the unsigned k. Index 30 gives k
    // 20, hue 2, level 0xFF, saturated, sector 0 and q 2, so up is 255 * 2 / 4 = 127 and the
    // result 0xFF7F00.
    const unsigned k = index - 10;
    const unsigned hue = k / 10;
    const unsigned level = levels[(k % 10) / 2];
    const bool pale = (k % 2) == 1;
    const unsigned sector = hue / 4;
    const unsigned q = hue % 4;
    // A channel at step s between lowest (0) and highest (4) in quarters.
    auto channel = [&](unsigned s) -> unsigned {
        if (!pale) return level * s / 4;
        // Adding 6, half the divisor, makes the integer division round to nearest: level 255 at
        // step 0 gives 2046 / 12 = 170, the 0xAA of entry 11.
        return (level * (8 + s) + 6) / 12;
    };
    const unsigned lo = channel(0), hi = channel(4), up = channel(q), down = channel(4 - q);
    switch (sector) {
        case 0: return pack(hi, up, lo);
        case 1: return pack(down, hi, lo);
        case 2: return pack(lo, hi, up);
        case 3: return pack(lo, down, hi);
        case 4: return pack(up, lo, hi);
        default: return pack(hi, lo, down);
    }
}

constexpr std::array<std::uint32_t, 256> make_vga_table() {
    std::array<std::uint32_t, 256> t{};
    constexpr std::uint32_t first[10] = {0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF,
                                         0x0000FF, 0xFF00FF, 0xFFFFFF, 0x414141, 0x808080};
    for (unsigned i = 0; i < 10; ++i) t[i] = first[i];
    // The three loops cover 10 + 240 + 6 entries, so none keeps its initial zero.
    for (unsigned i = 10; i < 250; ++i) t[i] = hue_entry(i);
    constexpr std::uint32_t greys[6] = {0x333333, 0x505050, 0x696969, 0x828282, 0xBEBEBE, 0xFFFFFF};
    for (unsigned i = 0; i < 6; ++i) t[250 + i] = greys[i];
    return t;
}

constexpr std::array<std::uint32_t, 256> vga_table = make_vga_table();

// Pins the whole first hue, both roundings included, so a change to the formula stops the build.
static_assert(vga_table[10] == 0xFF0000 && vga_table[11] == 0xFFAAAA && vga_table[12] == 0xBD0000 &&
              vga_table[13] == 0xBD7E7E && vga_table[14] == 0x810000 && vga_table[15] == 0x815656 &&
              vga_table[16] == 0x680000 && vga_table[17] == 0x684545 && vga_table[18] == 0x4F0000 &&
              vga_table[19] == 0x4F3535);
static_assert(vga_table[20] == 0xFF3F00 && vga_table[30] == 0xFF7F00 && vga_table[50] == 0xFFFF00 &&
              vga_table[90] == 0x00FF00 && vga_table[130] == 0x00FFFF && vga_table[170] == 0x0000FF &&
              vga_table[210] == 0xFF00FF);

// Dividing by 255 maps 0xFF to exactly 1.0; the fourth component is fixed at 1.
constexpr color from_rgb(std::uint32_t v) {
    return {float((v >> 16) & 0xFFu) / 255.0f, float((v >> 8) & 0xFFu) / 255.0f, float(v & 0xFFu) / 255.0f, 1.0f};
}

}  // namespace

std::uint32_t vga_rgb(unsigned index) {
    if (index > 255) throw std::out_of_range("vga_color: palette index must be 0..255");
    return vga_table[index];
}

std::uint32_t vga_rgb(unsigned index, std::uint32_t fallback) { return index > 255 ? fallback : vga_table[index]; }

color vga_color(unsigned index) { return from_rgb(vga_rgb(index)); }

color vga_color(unsigned index, color fallback) { return index > 255 ? fallback : from_rgb(vga_table[index]); }

// Some colours occur twice in the table, and the lower number wins: pure red gives 1 and not 10,
// white gives 7 and not 255.
unsigned nearest_vga_index(color c) {
    return nearest_palette_index(c, 256, [](unsigned i) { return vga_color(i); });
}

std::uint32_t ega_rgb(unsigned index) {
    if (index > 15) throw std::out_of_range("ega_color: palette index must be 0..15");
    return ega_table[index];
}

std::uint32_t ega_rgb(unsigned index, std::uint32_t fallback) { return index > 15 ? fallback : ega_table[index]; }

color ega_color(unsigned index) { return from_rgb(ega_rgb(index)); }

color ega_color(unsigned index, color fallback) { return index > 15 ? fallback : from_rgb(ega_table[index]); }

unsigned nearest_ega_index(color c) {
    return nearest_palette_index(c, 16, [](unsigned i) { return ega_color(i); });
}

unsigned nearest_palette_index(color c, unsigned count, const std::function<color(unsigned)>& entry) {
    if (!entry) throw std::bad_function_call();
    float best = std::numeric_limits<float>::max();
    unsigned result = 0;
    for (unsigned i = 0; i < count; ++i) {
        const color e = entry(i);
        const float dr = e.red - c.red;
        const float dg = e.green - c.green;
        const float db = e.blue - c.blue;
        // Squared distances order the entries as true distances would, so no root is taken. A NaN
        // channel in c fails both comparisons below for every entry, and the result stays 0.
        const float d = dr * dr + dg * dg + db * db;
        if (d == 0.0f) return i;
        if (d < best) {
            best = d;
            result = i;
        }
    }
    return result;
}

}  // namespace Orv::cad
