// Key values as the program tests them: empty (no key), one character as typed, or code 0 followed
// by the PC scan-code character of an extended key.
#pragma once

#include <optional>
#include <string>

namespace corridor {

using KeyValue = std::string;

namespace keys {
inline const KeyValue None;
inline const KeyValue Enter("\r");
inline const KeyValue Esc("\x1b");
inline const KeyValue Backspace("\b");
inline const KeyValue Tab("\t");
inline const KeyValue Space(" ");

inline KeyValue extended(char scan) { return KeyValue{'\0', scan}; }
inline const KeyValue Up = extended('H');
inline const KeyValue Down = extended('P');
inline const KeyValue Left = extended('K');
inline const KeyValue Right = extended('M');
inline const KeyValue Home = extended('G');
inline const KeyValue End = extended('O');
inline const KeyValue PageUp = extended('I');
inline const KeyValue PageDown = extended('Q');
inline const KeyValue Delete = extended('S');
// A character typed that code page 437 has no byte for: no text can hold it, but the user typed
// something, so a field can refuse it aloud and the saver can end on it. No PC key has this code.
inline const KeyValue ForeignCharacter = extended('\xff');

// F1..F10 carry the scan codes 59..68.
inline KeyValue function(int n) { return extended(static_cast<char>(58 + n)); }

inline bool isExtended(const KeyValue& k) { return k.size() == 2 && k[0] == '\0'; }
// The number 1..10 of a function key value, or 0 for any other key.
inline int functionKeyNumber(const KeyValue& k) {
  if (!isExtended(k)) return 0;
  int n = static_cast<unsigned char>(k[1]) - 58;
  return n >= 1 && n <= 10 ? n : 0;
}

// A press of a mouse button or a turn of its wheel, on a cell of the 80x25 screen (row and column
// 0 when the pointer was beside it). Its value is code 0, a marker no scan code uses, the action,
// the row and the column: a flow that takes no pointer sees a key it does not know and passes it
// by, and a wait for any key ends on it.
enum class MouseAction : char { Click = 'L', OtherButton = 'B', WheelUp = 'U', WheelDown = 'D' };
struct MouseEvent {
  MouseAction action = MouseAction::Click;
  int row = 0, col = 0;
};
inline constexpr char MouseMarker = '\x7f';
inline KeyValue mouse(const MouseEvent& e) {
  return KeyValue{'\0', MouseMarker, static_cast<char>(e.action), static_cast<char>(e.row), static_cast<char>(e.col)};
}
inline std::optional<MouseEvent> mouseEventOf(const KeyValue& k) {
  if (k.size() != 5 || k[0] != '\0' || k[1] != MouseMarker) return std::nullopt;
  return MouseEvent{static_cast<MouseAction>(k[2]), k[3], k[4]};
}
}  // namespace keys

}  // namespace corridor
