#pragma once

#include "console/console.h"
#include "menu/menu_session.h"

namespace corridor {

// Stores the current menu in its file, replacing the whole content, with the "Writing File"
// message on the prompt line while it works. False when the file could not be written (the menu in
// memory stays as it is and no other file is touched).
bool writeMenuFile(Console& con, MenuSession& s);

}  // namespace corridor
