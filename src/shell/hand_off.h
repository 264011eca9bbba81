// The actions that move the user: picking an item, going back a level or leaving the shell, the
// memory report and logout.
#pragma once

#include "console/console.h"
#include "menu/menu_session.h"

namespace corridor {

void runItem(Console& con, MenuSession& s, char letter);
[[noreturn]] void leaveMenu(Console& con, MenuSession& s);
[[noreturn]] void showMemoryReport(Console& con, MenuSession& s);
[[noreturn]] void logOut(Console& con, MenuSession& s);

}  // namespace corridor
