#include "menu/menu_session.h"

#include "console/dos_files.h"

namespace corridor {

// "SUB-MENU" is recognised in any case.
bool MenuItem::isSubMenu() const { return toUpperAscii(commandLine) == SubMenuCommand; }

}  // namespace corridor
