// F1: the information box over the main screen.
#pragma once

#include "console/console.h"
#include "menu/menu_session.h"

namespace corridor {

// Returns when a key is pressed; a minute without one hands over to the screen saver.
void showAbout(Console& con, MenuSession& s);

}  // namespace corridor
