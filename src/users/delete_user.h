// F9: the current user leaves the system. After a firm confirmation the name is taken off the user
// list, every file of the user's base name in the menu root is deleted, and the program ends.
#pragma once

#include "console/console.h"
#include "menu/menu_session.h"

namespace corridor {

// Goes back to the top of the main loop when the user is not deleted; otherwise ends the program
// in the menu root without a hand-off batch.
[[noreturn]] void runDeleteUser(Console& con, MenuSession& s);

}  // namespace corridor
