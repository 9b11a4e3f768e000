#pragma once
// The fixed colour palettes of palette-numbered colours: the 16 EGA colours
// and the 256 colour numbers of DXF drawings.

#include <cstdint>
#include <functional>

#include "foundation/geometry/DrawingValues.h"

namespace Orv::cad {

// Index above 255: std::out_of_range "vga_color: palette index must be 0..255".
color vga_color(unsigned index);
color vga_color(unsigned index, color fallback);
// 0xRRGGBB.
std::uint32_t vga_rgb(unsigned index);
std::uint32_t vga_rgb(unsigned index, std::uint32_t fallback);
unsigned nearest_vga_index(color c);

// Index above 15: std::out_of_range "ega_color: palette index must be 0..15".
color ega_color(unsigned index);
color ega_color(unsigned index, color fallback);
std::uint32_t ega_rgb(unsigned index);
std::uint32_t ega_rgb(unsigned index, std::uint32_t fallback);
unsigned nearest_ega_index(color c);

// The entry nearest to c in red, green and blue (32-bit floats); an exact
// match ends the search, ties go to the lowest index, count 0 gives 0. An
// empty `entry` throws std::bad_function_call.
unsigned nearest_palette_index(color c, unsigned count, const std::function<color(unsigned)>& entry);

}  // namespace Orv::cad
