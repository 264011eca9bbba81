// F4: exchange two slots of the menu on the screen, the only way to reorder a menu.
#pragma once

#include "console/console.h"
#include "menu/menu_session.h"

namespace corridor {

// Asks for two slot letters and exchanges the two items; a sub-menu item takes its whole tree of
// sub-menu files along to its new letter. Either slot may be free, so an item can be moved. When
// the files cannot all be renamed, or the menu cannot be written, everything is put back as it was
// and the prompt line says so. Always ends at the top of the main loop.
[[noreturn]] void runEntrySwap(Console& con, MenuSession& s);

}  // namespace corridor
