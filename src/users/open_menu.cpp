// A menu change asks for the password of the menu being opened when it has one, otherwise for
// that of the menu being left when it had one. A run that restores its place asks for none.
#include "users/open_menu.h"

#include "menu/main_screen.h"
#include "menu/menu_files.h"
#include "users/password.h"
#include "users/user_registry.h"

namespace corridor {

namespace {

// The entry was refused: back to the menu being left, or out of the shell when there is none.
void fallBack(Console& con, MenuSession& s) {
  s.listMode = ListMode::Normal;
  s.passwordOn = false;
  s.password.clear();
  if (s.previousPath.empty()) {
    con.clearScreen();
    writeHandOffBatch(con, s, HandOff::LeaveShell);
    con.endProgram();
  }
  s.path = s.previousPath;
  s.barText.clear();
  if (s.onMainMenu()) s.title = MainMenuTitle;
  rereadMenuFile(con, s);
  s.highlight = s.savedHighlight;
  drawMainScreen(con, s);
  showInvalidPassword(con, s);
  sayMenuNotRead(con, s);
}

}  // namespace

void openMenu(Console& con, MenuSession& s) {
  s.barText.clear();
  const bool previousOn = s.passwordOn;
  const std::string previousPassword = s.password;
  readMenuFile(con, s);
  if (s.listMode != ListMode::Restoring) {
    s.listMode = ListMode::Normal;
    if (s.passwordOn) {
      drawMainScreen(con, s);
      con.writeAt(24, 2, s.title + std::string(38, ' '));
      if (!runPasswordBox(con, s, EnterCurrentPassword, s.password).accepted) {
        fallBack(con, s);
        return;
      }
    } else if (previousOn) {
      if (!runPasswordBox(con, s, EnterCurrentPassword, previousPassword).accepted) {
        fallBack(con, s);
        return;
      }
      // Accepted: the new menu has none, so the password stays empty.
    }
  }
  if (s.enteringSubMenu) s.highlight = 1;
  s.barText.clear();
  drawMainScreen(con, s);
  sayMenuNotRead(con, s);
}

void openFirstMenu(Console& con, MenuSession& s) {
  runRegistryCheck(con, s);
  s.listMode = ListMode::Normal;
  restoreState(con, s);
  openMenu(con, s);
}

}  // namespace corridor
