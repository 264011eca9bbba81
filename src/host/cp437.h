// Code page 437, the character set of the PC's text screen, as a Unicode terminal shows it, and the
// stand-ins for terminals that cannot show Unicode.
#pragma once

#include <cstdint>

namespace corridor {

// The Unicode character of a code page 437 byte. The control codes 1..31 and 127 are their PC
// glyphs (a smiley, card suits, arrows, ...); 0 is a blank.
char32_t cp437ToUnicode(std::uint8_t ch);

// The code page 437 byte of a typed character, when it is one of the letters and signs 128..255;
// -1 otherwise.
int unicodeToCp437(char32_t c);

// How a byte is shown where the locale cannot encode its Unicode character.
struct NarrowGlyph {
  char lineDrawing;   // VT100 line-drawing letter ('l' top-left corner, 'q' horizontal, ...), or 0
  bool reverseBlank;  // a blank in reverse video: the full block in its foreground colour
  char ascii;         // a plain printable stand-in, for when even line drawing is not at hand
};
NarrowGlyph narrowGlyph(std::uint8_t ch);

}  // namespace corridor
