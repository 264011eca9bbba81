// F2: edit, add or empty one slot of the menu on the screen.
#pragma once

#include "console/console.h"
#include "menu/menu_session.h"

namespace corridor {

// Asks for a slot, edits its description in place and then its directory and command line on a
// form, and stores the menu at once. A description left blank empties the slot and deletes the
// files of its sub-menu tree. Always ends at the top of the main loop.
[[noreturn]] void runItemEditor(Console& con, MenuSession& s);

}  // namespace corridor
