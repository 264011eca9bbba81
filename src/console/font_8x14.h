// The 8x14 code page 437 glyphs of the graphics screen's text cells (Terminus, see
// font_8x14.LICENSE): 14 rows per character, top row first, the leftmost pixel in the high bit.
#pragma once

#include <cstdint>

namespace corridor {

extern const std::uint8_t font8x14[256][14];

}  // namespace corridor
