// Code page 437, the character set of the PC's text screen, as a Unicode terminal shows it, and the
// stand-ins for terminals that cannot show Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/code_page_437.h"

namespace corridor {

// How a byte is shown where the locale cannot encode its Unicode character.
struct NarrowGlyph {
  char lineDrawing;   // VT100 line-drawing letter ('l' top-left corner, 'q' horizontal, ...), or 0
  bool reverseBlank;  // a blank in reverse video: the full block in its foreground colour
  char ascii;         // a plain printable stand-in, for when even line drawing is not at hand
};
NarrowGlyph narrowGlyph(std::uint8_t ch);

// The character of a byte as the locale's own character set spells it, where that set has it (an
// é in Latin-1, box drawing in KOI8-R); for terminals in a locale that is not UTF-8.
std::optional<std::string> inLocaleCharacterSet(std::uint8_t ch);

}  // namespace corridor
