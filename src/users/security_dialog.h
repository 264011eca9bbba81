// F5: the small dialog beside the highlighted item that switches the current menu's password on or
// off and sets a new one.
#pragma once

#include "console/console.h"
#include "menu/menu_session.h"

namespace corridor {

// Asks for the current password first when the menu has one. Accept stores the new setting in the
// menu file at once; Esc, Cancel and every refusal leave the menu as it was. Always ends at the top
// of the main loop.
[[noreturn]] void runSecurityDialog(Console& con, MenuSession& s);

}  // namespace corridor
