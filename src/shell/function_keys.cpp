#include "shell/function_keys.h"

#include "editing/entry_swap.h"
#include "editing/item_editor.h"
#include "shell/about_box.h"
#include "shell/hand_off.h"
#include "menu/main_screen.h"
#include "users/colour_dialog.h"
#include "users/change_user.h"
#include "users/delete_user.h"
#include "users/security_dialog.h"

namespace corridor {

void bindFunctionKeys(Console& con, MenuSession& s) {
  con.setFunctionKeyAction(1, [&con, &s] {
    showAbout(con, s);
    drawMainScreen(con, s);
    goToMainLoopTop();
  });
  con.setFunctionKeyAction(3, [&con, &s] { showMemoryReport(con, s); });
  con.setFunctionKeyAction(7, [&con, &s] { leaveMenu(con, s); });
  con.setFunctionKeyAction(10, [&con, &s] { logOut(con, s); });
  con.setFunctionKeyAction(2, [&con, &s] { runItemEditor(con, s); });
  con.setFunctionKeyAction(4, [&con, &s] { runEntrySwap(con, s); });
  con.setFunctionKeyAction(5, [&con, &s] { runSecurityDialog(con, s); });
  con.setFunctionKeyAction(6, [&con, &s] { runColourDialog(con, s); });
  con.setFunctionKeyAction(8, [&con, &s] { runChangeUser(con, s); });
  con.setFunctionKeyAction(9, [&con, &s] { runDeleteUser(con, s); });
  for (int n = 1; n <= 10; ++n) con.enableFunctionKey(n);
}

void disableFunctionKeys(Console& con, std::initializer_list<int> keys) {
  for (int n : keys) con.disableFunctionKey(n);
}

}  // namespace corridor
