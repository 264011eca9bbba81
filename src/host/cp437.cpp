#include "host/cp437.h"

#include <climits>
#include <cwchar>

namespace corridor {

namespace {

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

// Plain letters for the accented ones of 128..175, so that text stays readable on a terminal
// without them ("Cafe" rather than "Caf?").
constexpr char kHighAscii[] = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--?\?!<>";
static_assert(sizeof kHighAscii - 1 == 175 - 128 + 1);

}  // namespace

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
    default: return {0, false, ch >= 128 && ch <= 175 ? kHighAscii[ch - 128] : '?'};
  }
}

std::optional<std::string> inLocaleCharacterSet(std::uint8_t ch) {
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  std::size_t n = std::wcrtomb(bytes, static_cast<wchar_t>(cp437ToUnicode(ch)), &state);
  if (n == 0 || n == static_cast<std::size_t>(-1)) return std::nullopt;
  return std::string(bytes, n);
}

}  // namespace corridor
