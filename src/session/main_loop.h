// Where the user spends the run: prompt, clock, keys, chimes and the idle saver.
#pragma once

#include "console/console.h"
#include "session/menu_session.h"

namespace corridor {

// Entered at its top; never returns (the program ends through endProgram).
[[noreturn]] void runMainLoop(Console& con, MenuSession& s);
// The menu key reader: cursor keys move the highlight, Enter answers with the highlighted letter,
// any other key answers itself; 30 seconds without a key give the empty answer.
KeyValue readMenuChoice(Console& con, MenuSession& s);
// Applies the cursor-key table; false when the key is not a cursor key.
bool moveByKey(Console& con, MenuSession& s, const KeyValue& key);

}  // namespace corridor
