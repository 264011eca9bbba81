// The F-key bar names only the keys it has room for; this page names them all, as the menu says
// them.
#include "shell/help_page.h"

#include <string>

#include "menu/main_screen.h"

namespace corridor {

namespace {

constexpr double HelpIdleSeconds = 60;

const std::string HelpTitle = "Keys";
// These 18 lines fill rows 3 to 20; more than 21 would run into the prompt on row 24.
const std::string HelpLines[] = {
    "A to Z          Run the item of that letter, or open its sub-menu",
    "Enter           Run the highlighted item",
    "Cursor keys     Move the bar (also Home, End, Page Up, Page Down)",
    "Space           Start the screen saver",
    "Esc             Back one menu; on the Main Menu, leave the shell",
    "?               This page",
    "Mouse           Click an item or an F-key label; the wheel moves the bar",
    "",
    "F1   Info       About Corridor",
    "F2   Edit       Add, change or empty an item",
    "F3   Memory     The memory report",
    "F4   Swap       Swap two items, sub-menus and all",
    "F5   Security   Set or remove the menu's password",
    "F6   Colours    The menu's six colours",
    "F7   Exit       Back one menu (Previous); on the Main Menu, leave the shell",
    "F8   User       Work on another user's menus",
    "F9   Delete     Delete the current user and all their menus",
    "F10  Logout     Log out of the network",
};
const std::string HitAnyKey = "Hit any key to return to the menu.";

void drawHelpPage(Console& con, const MenuSession& s) {
  con.setColours(s.colours.text(), s.colours.background());
  con.clearScreen();
  // Centres the title on 80 columns, the 3 being the " - ". A whole title of 20 characters starts
  // at 41 - 10 = 31 and ends at column 50, leaving 30 columns on each side.
  con.writeAt(1, 41 - static_cast<int>((ProductName.size() + 3 + HelpTitle.size()) / 2),
              ProductName + " - " + HelpTitle);
  int row = 3;
  for (const std::string& line : HelpLines) con.writeAt(row++, 3, line);
  con.writeAt(24, 2, HitAnyKey);
  // The prompt's 34 characters end at column 35, so the cursor rests at 36.
  con.moveCursor(24, 2 + static_cast<int>(HitAnyKey.size()));
}

}  // namespace

void showHelpPage(Console& con, MenuSession& s) {
  // Any key returns, a function key too: none acts behind the page.
  FunctionKeyScope keys(con);
  keys.turnAllOff();
  drawHelpPage(con, s);
  // The wait counts from here, after the page is drawn. Polling takes the key, so the one that
  // closes the page does not also act on the menu.
  const double noted = con.secondsSinceMidnight();
  while (con.pollKey().empty() && con.secondsSince(noted) < HelpIdleSeconds) con.waitForTick();
  // This restores the screen only; the main loop then goes to its top, which writes the prompt,
  // binds the keys again and restarts the idle count.
  drawMainScreen(con, s);
}

}  // namespace corridor
