// F8: work on another user's menus. The program starts over for the typed name as it does at
// start-up, so a name that is not registered leads into the registration.
#pragma once

#include "console/console.h"
#include "menu/menu_session.h"

namespace corridor {

// Goes back to the top of the main loop, on the new user's main menu when the name was taken (after
// the registration when it is not on the list), or ends the program when the registration is
// declined.
[[noreturn]] void runChangeUser(Console& con, MenuSession& s);

}  // namespace corridor
