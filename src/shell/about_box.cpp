#include "shell/about_box.h"

#include <optional>

#include "menu/box_frame.h"
#include "menu/main_screen.h"
#include "saver/idle_saver.h"

namespace corridor {

namespace {

void drawAboutBox(Console& con) {
  drawDoubleBox(con, {6, 20, 16, 60});
  con.writeAt(8, 29, ProductName);
}

// True when a key ended the wait (it is consumed); false once the saver's time has passed
// without one.
bool waitForAboutKey(Console& con) {
  const double noted = con.secondsSinceMidnight();
  for (;;) {
    if (!con.pollKey().empty()) return true;
    if (const std::optional<int> idle = con.idleSaverSeconds(); idle && con.secondsSince(noted) >= *idle) return false;
    con.waitForTick();
  }
}

}  // namespace

void showAbout(Console& con, MenuSession& s) {
  // F5, F6, F8 and F9 keep acting over the box.
  FunctionKeyScope keys(con);
  keys.turnOff({1, 2, 3, 4, 7, 10});
  con.setColours(7, 0);
  drawAboutBox(con);
  while (!waitForAboutKey(con)) {
    if (!runIdleSaver(con)) {
      // The text saver wore the box away along with the menu.
      drawMainScreen(con, s);
      goToMainLoopTop();
    }
    // Back from graphics, with the keys as the box had them.
    drawMainScreen(con, s);
    drawAboutBox(con);
  }
}

}  // namespace corridor
