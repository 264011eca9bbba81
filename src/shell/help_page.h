// `?` on the main screen: a page of every key the menu takes, until any key.
#pragma once

#include "console/console.h"
#include "menu/menu_session.h"

namespace corridor {

// Shows the page over the menu; any key, or a minute without one, draws the menu again.
void showHelpPage(Console& con, MenuSession& s);

}  // namespace corridor
