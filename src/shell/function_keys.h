// The one table of callbacks: what F1 to F10 do, set up afresh at every pass of the top of the
// main loop.
#pragma once

#include "console/console.h"
#include "menu/menu_session.h"

namespace corridor {

// Sets the ten actions and enables all ten events.
void bindFunctionKeys(Console& con, MenuSession& s);
// Turns the events of the given keys off (dialogs that must not be interrupted by them).
void disableFunctionKeys(Console& con, std::initializer_list<int> keys);

}  // namespace corridor
