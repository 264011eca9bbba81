/*
 * Binds the function keys from one table. Each entry pairs a key number with a function, which is
 * wrapped in a callback and its key then enabled. The callbacks hold the console and session by
 * reference, so both must outlive the bindings.
 */
#include "shell/function_keys.h"

#include "editing/entry_swap.h"
#include "editing/item_editor.h"
#include "menu/main_screen.h"
#include "shell/about_box.h"
#include "shell/hand_off.h"
#include "users/change_user.h"
#include "users/colour_dialog.h"
#include "users/delete_user.h"
#include "users/security_dialog.h"

namespace corridor {

namespace {

using KeyAction = void (*)(Console&, MenuSession&);

// The box is still on the screen when showAbout returns, so the menu is redrawn before control
// jumps to the loop top.
[[noreturn]] void aboutThenMenu(Console& con, MenuSession& s) {
  showAbout(con, s);
  drawMainScreen(con, s);
  goToMainLoopTop();
}

struct MenuKey {
  int key;
  KeyAction run;
};
// A key missing here would be neither bound nor enabled.
constexpr MenuKey MenuKeys[] = {
    {1, aboutThenMenu},   {2, runItemEditor}, {3, showMemoryReport}, {4, runEntrySwap},  {5, runSecurityDialog},
    {6, runColourDialog}, {7, leaveMenu},     {8, runChangeUser},    {9, runDeleteUser}, {10, logOut},
};

}  // namespace

void bindFunctionKeys(Console& con, MenuSession& s) {
  for (const MenuKey& k : MenuKeys) {
    con.setFunctionKeyAction(k.key, [&con, &s, run = k.run] { run(con, s); });
    con.enableFunctionKey(k.key);
  }
}

}  // namespace corridor
