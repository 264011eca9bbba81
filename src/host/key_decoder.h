// Turns one input of curses' keypad decoding into the key value the program tests.
#pragma once

#include "console/key_values.h"

namespace corridor {

// `isKeyCode`: curses reported a key code (KEY_UP, KEY_F(1), ...) rather than a character.
// Inputs of no interest (resize, mouse, keys a PC keyboard does not have) give the empty value,
// so they are swallowed rather than returned as garbage.
KeyValue decodeKey(bool isKeyCode, unsigned code);

}  // namespace corridor
