// Making the menu named by the session's path the current one, guarded by the password rule.
#pragma once

#include "console/console.h"
#include "session/menu_session.h"

namespace corridor {

void openMenu(Console& con, MenuSession& s);

}  // namespace corridor
