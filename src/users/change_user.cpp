#include "users/change_user.h"

#include <string>

#include "console/dos_files.h"
#include "menu/line_editor.h"
#include "menu/prompt_notice.h"
#include "menu/menu_files.h"
#include "users/open_menu.h"
#include "users/password.h"
#include "users/user_registry.h"

namespace corridor {

namespace {

const std::string ChangeToUserPrompt = "Change to user ";
constexpr int PromptBlanks = 59;
constexpr int NameWidth = 8;

void wipePrompt(Console& con) { con.writeAt(24, 2, std::string(PromptBlanks, ' ')); }

// The name becomes part of file names, so only a plain file base name will do, and never one whose
// main menu would be a file of the program's own.
bool isUsableName(const std::string& name) { return isPlainFileName(name) && !isReservedUserName(name); }

}  // namespace

void runChangeUser(Console& con, MenuSession& s) {
  if (!passwordGate(con, s)) goToMainLoopTop();
  wipePrompt(con);
  con.writeAt(24, 2, ChangeToUserPrompt);
  const std::string name = editLine(con, s.clipboard, 24, 17, NameWidth, s.owner, false);
  if (!isUsableName(name)) {
    wipePrompt(con);
    goToMainLoopTop();
  }
  // Whose menus a session may open is the store's to say, not the name typed here.
  if (!con.files().mayWorkOn(toUpperAscii(name))) {
    wipePrompt(con);
    showPromptNotice(con, s, AdministratorsOnly);
    goToMainLoopTop();
  }
  s.owner = toUpperAscii(name);
  s.path = MainMenuPath;
  s.title = MainMenuTitle;
  // The new user's first menu has no menu to fall back to.
  s.previousPath.clear();
  con.files().closeAll();
  // As at start-up, the registration and the first menu run before any function key is bound:
  // a key pressed there must not act on the previous user's menu under the new name.
  FunctionKeyScope keys(con);
  keys.turnAllOff();
  // Start-up from the registry check on, up to the menu drawn; the main loop that is already
  // running takes the new user from its top. Entering a second loop from inside this key's action
  // would leave F8, and any key whose action F8 interrupted, marked as running for good.
  openFirstMenu(con, s);
  goToMainLoopTop();
}

}  // namespace corridor
