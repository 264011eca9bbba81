#include "host/key_decoder.h"

#define NCURSES_NOMACROS
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "host/cp437.h"

namespace corridor {

namespace {

KeyValue decodeKeyCode(unsigned code) {
  if (code >= static_cast<unsigned>(KEY_F(1)) && code <= static_cast<unsigned>(KEY_F(10)))
    return keys::function(static_cast<int>(code - KEY_F0));
  switch (code) {
    case KEY_UP: return keys::Up;
    case KEY_DOWN: return keys::Down;
    case KEY_LEFT: return keys::Left;
    case KEY_RIGHT: return keys::Right;
    case KEY_HOME:
    case KEY_A1: return keys::Home;
    case KEY_END:
    case KEY_C1: return keys::End;
    case KEY_PPAGE:
    case KEY_A3: return keys::PageUp;
    case KEY_NPAGE:
    case KEY_C3: return keys::PageDown;
    case KEY_DC: return keys::Delete;
    case KEY_IC: return keys::extended('R');
    case KEY_ENTER: return keys::Enter;
    case KEY_BACKSPACE: return keys::Backspace;
    default: return keys::None;
  }
}

// Letters and signs beyond ASCII arrive as code page 437 where it has them, as a PC keyboard with
// that code page typed them. Whatever the locale, curses hands over the Unicode character.
KeyValue decodeBeyondAscii(unsigned c) {
  constexpr unsigned FirstPrintable = 0xA0;  // below: DEL and the C1 control codes, not characters
  if (c < FirstPrintable) return keys::None;
  int pc = unicodeToCp437(static_cast<char32_t>(c));
  if (pc < 0) return keys::ForeignCharacter;
  return KeyValue(1, static_cast<char>(pc));
}

KeyValue decodeCharacter(unsigned c) {
  switch (c) {
    case '\r':
    case '\n': return keys::Enter;
    case 8:
    case 127: return keys::Backspace;
    case 0: return keys::None;  // Ctrl+Space: nothing the program knows
  }
  if (c < 127) return KeyValue(1, static_cast<char>(c));
  return decodeBeyondAscii(c);
}

}  // namespace

KeyValue decodeKey(bool isKeyCode, unsigned code) {
  return isKeyCode ? decodeKeyCode(code) : decodeCharacter(code);
}

}  // namespace corridor
