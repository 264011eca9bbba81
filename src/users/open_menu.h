// Making the menu named by the session's path the current one, guarded by the password rule.
#pragma once

#include "console/console.h"
#include "menu/menu_session.h"

namespace corridor {

void openMenu(Console& con, MenuSession& s);
// The steps up to the first menu drawn: registry check, the place of the previous run, the menu.
// Start-up runs them, and a change of user runs them inside its key's action and goes on at the top
// of the running loop.
void openFirstMenu(Console& con, MenuSession& s);

}  // namespace corridor
