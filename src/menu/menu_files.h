// The files of a session: menu files (with the protected form of slot A), the state file and the
// hand-off batch "choice.bat".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "menu/menu_format.h"
#include "menu/menu_session.h"

namespace corridor {

// Reads the menu of s.owner and s.path into s, creating a missing file and completing one that
// lacks its colour lines. A file that exists but cannot be read leaves an empty menu with
// s.menuRead off; sayMenuNotRead tells the user once the menu is drawn.
void readMenuFile(Console& con, MenuSession& s);
// The re-read after a refused password: a missing file is not created, colours start from their
// defaults and a missing colour line leaves the default without rewriting the file.
void rereadMenuFile(Console& con, MenuSession& s);
// The notice on the prompt line for a menu whose file could not be read; nothing when it was read.
void sayMenuNotRead(Console& con, const MenuSession& s);

void saveState(Console& con, const MenuSession& s);
void restoreState(Console& con, MenuSession& s);
// The name of the menu file the start of a run of `owner` on `connection` reads first, as the
// menu root names it: that of the place the state file in the connection's folder keeps (on the
// owner's own menus), else the main menu's. The state file is only looked at.
std::string startingMenuFile(DosFiles& f, const std::string& owner, int connection);

enum class HandOff { RunItem, MemoryReport, LeaveShell, Logout, NotLoggedIn, RegistrationDeclined };
// Writes "choice.bat" for the variant (RunItem takes the slot). When the file cannot be written the
// rights message is shown and the program ends.
void writeHandOffBatch(Console& con, const MenuSession& s, HandOff variant, int slot = 0);
// The rights message on a cleared screen, then the end of the program with FailedStatus. `failure`
// says what could not be done ("choice.bat cannot be written in /srv/menus/7"), `reason` why; both
// go to the log, and stand on the screen in place of the rights message while the user and the
// server are not known yet.
[[noreturn]] void endWithRightsMessage(Console& con, const MenuSession& s, std::string_view failure,
                                       std::string_view reason);

}  // namespace corridor
