#include "host/cp437.h"

#include <array>

namespace corridor {

namespace {

constexpr std::array<char32_t, 32> kLowGlyphs = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};

constexpr std::array<char32_t, 128> kHighGlyphs = {
    // 128..143
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    // 144..159
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    // 160..175
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    // 176..191
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    // 192..207
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    // 208..223
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    // 224..239
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    // 240..255
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};

// Line-drawing letter for the box characters 179..218, single and double lines alike: the
// terminal's own set has only single lines.
constexpr char kBoxLetters[] = "xuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl";
static_assert(sizeof kBoxLetters - 1 == 218 - 179 + 1);

char boxAscii(char letter, std::uint8_t ch) {
  switch (letter) {
    case 'x': return '|';
    case 'q': return ch == 205 ? '=' : '-';
    default: return '+';
  }
}

}  // namespace

char32_t cp437ToUnicode(std::uint8_t ch) {
  if (ch < 32) return kLowGlyphs[ch];
  if (ch == 127) return U'\u2302';
  if (ch < 128) return ch;
  return kHighGlyphs[ch - 128];
}

int unicodeToCp437(char32_t c) {
  if (c < 128) return -1;
  for (int i = 0; i < 128; ++i)
    if (kHighGlyphs[i] == c) return 128 + i;
  return -1;
}

NarrowGlyph narrowGlyph(std::uint8_t ch) {
  if (ch >= 32 && ch < 127) return {0, false, static_cast<char>(ch)};
  if (ch >= 179 && ch <= 218) {
    char letter = kBoxLetters[ch - 179];
    return {letter, false, boxAscii(letter, ch)};
  }
  switch (ch) {
    case 0:
    case 255: return {0, false, ' '};
    case 219: return {0, true, '#'};
    case 220:
    case 221:
    case 222:
    case 223:
    case 254: return {'0', false, '#'};
    case 176:
    case 177:
    case 178: return {'a', false, '#'};
    case 7:
    case 249:
    case 250: return {'~', false, '.'};
    case 24: return {'-', false, '^'};
    case 25: return {'.', false, 'v'};
    case 26: return {'+', false, '>'};
    case 27: return {',', false, '<'};
    case 16: return {0, false, '>'};
    case 17: return {0, false, '<'};
    case 30: return {0, false, '^'};
    case 31: return {0, false, 'v'};
    case 156: return {'}', false, 'L'};
    case 227: return {'{', false, 'n'};
    case 241: return {'g', false, '+'};
    case 242: return {'z', false, '>'};
    case 243: return {'y', false, '<'};
    case 248: return {'f', false, 'o'};
    default: return {0, false, '?'};
  }
}

}  // namespace corridor
