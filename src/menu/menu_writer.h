#pragma once

#include "console/console.h"
#include "menu/menu_session.h"

namespace corridor {

// Stores the current menu in its file, replacing the whole content, with the "Writing File"
// message on the prompt line while it works. False when the file could not be written (the menu in
// memory stays as it is and no other file is touched).
// A menu whose file could not be read is never written: the notice says why and the answer is false.
bool writeMenuFile(Console& con, MenuSession& s);
// Whether the menu may be changed at all: false, with the notice, when its file could not be read.
// A flow that changes files beside the menu file asks before it starts.
bool menuMayBeWritten(Console& con, const MenuSession& s);

}  // namespace corridor
