// F6: the full-screen editor of the current menu's six colours, with both palettes of the text
// screen and a miniature of the menu screen drawn in the values being edited.
#pragma once

#include "console/console.h"
#include "menu/menu_session.h"

namespace corridor {

// Accept stores the scheme in the menu file at once; Esc and Cancel leave everything as it was.
// Either way the flow ends at the top of the main loop.
[[noreturn]] void runColourDialog(Console& con, MenuSession& s);

}  // namespace corridor
