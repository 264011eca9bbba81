#include "session/function_keys.h"

#include "session/hand_off.h"
#include "session/main_screen.h"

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
  // F2, F4, F5, F6, F8 and F9 have no action yet: their presses reach pollKey as extended keys,
  // and nothing acts on them.
  for (int n = 1; n <= 10; ++n) con.enableFunctionKey(n);
}

void disableFunctionKeys(Console& con, std::initializer_list<int> keys) {
  for (int n : keys) con.disableFunctionKey(n);
}

}  // namespace corridor
