// Where the user spends the run: prompt, clock, keys, chimes and the idle saver.
#pragma once

#include "console/console.h"
#include "menu/menu_session.h"

namespace corridor {

// Entered at its top; never returns (the program ends through endProgram).
[[noreturn]] void runMainLoop(Console& con, MenuSession& s);

}  // namespace corridor
