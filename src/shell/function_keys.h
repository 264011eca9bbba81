// The one table of callbacks: what F1 to F10 run from the menu, bound afresh at every pass of the
// top of the main loop.
#pragma once

#include "console/console.h"
#include "menu/menu_session.h"

namespace corridor {

// Sets the ten actions and enables all ten events.
void bindFunctionKeys(Console& con, MenuSession& s);

}  // namespace corridor
