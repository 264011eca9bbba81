// Code page 437, the character set of the menu files, the user list and the hand-off batch, and how
// its text meets UTF-8, the character set of Linux text. Header-only; includes nothing of the
// project, so the menu program, cordo and the host layer read the same table.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corridor {

namespace cp437_detail {

inline constexpr std::array<char32_t, 32> LowGlyphs = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};

inline constexpr std::array<char32_t, 128> HighGlyphs = {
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

}  // namespace cp437_detail

// The Unicode character of a code page 437 byte. The control codes 1..31 and 127 are their PC
// glyphs (a smiley, card suits, arrows, ...); 0 is a blank.
constexpr char32_t cp437ToUnicode(std::uint8_t ch) {
  if (ch < 32) return cp437_detail::LowGlyphs[ch];
  if (ch == 127) return U'\u2302';
  if (ch < 128) return ch;
  return cp437_detail::HighGlyphs[ch - 128];
}

// The code page 437 byte of a character beyond ASCII, when it is one of the letters and signs
// 128..255; -1 otherwise. The PC glyphs of the control codes never map back: as bytes they are
// line ends, the protected-line separator and the like.
constexpr int unicodeToCp437(char32_t c) {
  if (c < 128) return -1;
  for (int i = 0; i < 128; ++i)
    if (cp437_detail::HighGlyphs[i] == c) return 128 + i;
  return -1;
}

// What text in code page 437 holds for a character it has no byte for: the black square, which no
// shell or DOS pattern takes for a wildcard or a separator, so a command that held the character
// names nothing else.
inline constexpr char Cp437StandIn = static_cast<char>(254);

// The UTF-8 bytes of one code point.
inline void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The code point that begins at text[at], and how many bytes it takes; nothing where the bytes
// there are not well-formed UTF-8 (a stray continuation byte, a cut sequence, an overlong form, a
// surrogate, beyond U+10FFFF).
struct Utf8Step {
  char32_t code;
  std::size_t length;
};
constexpr std::optional<Utf8Step> nextUtf8(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return Utf8Step{lead, 1};
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || text.size() - at < length) return std::nullopt;
  char32_t code = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  constexpr char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < Least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
  return Utf8Step{code, length};
}

// Text a Linux editor wrote: well-formed UTF-8 with at least one character beyond ASCII. Plain
// ASCII is the same in both character sets, and anything else is taken for code page 437.
constexpr bool isUtf8BeyondAscii(std::string_view text) {
  bool beyond = false;
  for (std::size_t at = 0; at < text.size();) {
    std::optional<Utf8Step> step = nextUtf8(text, at);
    if (!step) return false;
    beyond = beyond || step->length > 1;
    at += step->length;
  }
  return beyond;
}

// Well-formed UTF-8 in code page 437: each character as its byte, or the stand-in where the code
// page has none. Control characters stay the bytes they are.
inline std::string utf8ToCp437(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    std::optional<Utf8Step> step = nextUtf8(text, at);
    if (!step) {  // not for this function; keep the byte rather than lose it
      out.push_back(text[at++]);
      continue;
    }
    at += step->length;
    if (step->code < 128) {
      out.push_back(static_cast<char>(step->code));
    } else {
      int pc = unicodeToCp437(step->code);
      out.push_back(pc < 0 ? Cp437StandIn : static_cast<char>(pc));
    }
  }
  return out;
}

// Code page 437 text as UTF-8, for the commands and file names of Linux. Control codes stay the
// bytes they are (a tab is a tab, not a PC glyph).
inline std::string cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 128)
      out.push_back(ch);
    else
      appendUtf8(out, cp437ToUnicode(c));
  }
  return out;
}

}  // namespace corridor
