// The shell never runs a program itself: it writes the commands into choice.bat, saves its place
// and ends; cordo runs the batch, whose last line starts the shell again.
#include "shell/hand_off.h"

#include "shell/main_loop.h"
#include "menu/main_screen.h"
#include "menu/menu_choice.h"
#include "menu/menu_files.h"
#include "users/open_menu.h"
#include "users/password.h"

namespace corridor {

namespace {

const std::string LogoutQuestion = ":  Logout:  Are you sure?";

void openSubMenu(Console& con, MenuSession& s, char letter) {
  const MenuItem& item = s.slot(letter - 64);
  std::string parent = s.onMainMenu() ? "" : s.path;
  // Three letters is the deepest a path (a file extension) can go: nothing opens, and the bar
  // goes to the top as Home takes it, its old place drawn plain.
  if (parent.size() >= 3) {
    s.moveBy = 1 - s.highlight;
    moveHighlight(con, s, HighlightKind::Other);
    return;
  }
  s.savedHighlight = s.highlight;
  s.highlight = 1;
  s.previousPath = s.path;
  s.path = parent + letter;
  s.title = item.description;
  s.enteringSubMenu = true;
  openMenu(con, s);
  s.barText.clear();
}

}  // namespace

void runItem(Console& con, MenuSession& s, char letter) {
  const int i = letter - 64;
  if (i < 1 || i > 26 || s.slot(i).isFree()) return;
  if (s.slot(i).isSubMenu()) {
    openSubMenu(con, s, letter);
    return;
  }
  if (!passwordGate(con, s)) return;
  con.clearScreen();
  con.writeLine("Loading " + s.slot(i).description + " . . .");
  // Seen at once, while the files are written, and left as the last screen: the terminal keeps it
  // after the program ends until the item's first command writes over it.
  con.presentLast();
  writeHandOffBatch(con, s, HandOff::RunItem, i);
  saveState(con, s);
  con.setColours(7, 0);
  con.endProgram();
}

void leaveMenu(Console& con, MenuSession& s) {
  if (s.onMainMenu()) {
    if (!passwordGate(con, s)) goToMainLoopTop();
    con.clearScreen();
    writeHandOffBatch(con, s, HandOff::LeaveShell);
    con.setColours(7, 0);
    con.clearScreen();
    con.endProgram();
  }
  s.savedHighlight = s.highlight;
  s.highlight = s.path.back() - 64;
  s.previousPath = s.path;
  s.path.pop_back();
  if (s.path.empty()) {
    s.path = MainMenuPath;
    s.title = MainMenuTitle;
  }
  s.enteringSubMenu = false;
  s.barText.clear();
  openMenu(con, s);
  goToMainLoopTop();
}

void showMemoryReport(Console& con, MenuSession& s) {
  if (!passwordGate(con, s)) goToMainLoopTop();
  writeHandOffBatch(con, s, HandOff::MemoryReport);
  saveState(con, s);
  con.endProgram();
}

void logOut(Console& con, MenuSession& s) {
  if (!passwordGate(con, s)) goToMainLoopTop();
  con.writeAt(24, 2, s.title + LogoutQuestion);
  KeyValue answer = toUpperAscii(readMenuChoice(con, s));
  if (answer != "Y") {
    con.writeAt(24, 2, std::string(42, ' '));
    goToMainLoopTop();
  }
  con.writeAt(24, 2, std::string(33, ' '));
  con.clearScreen();
  writeHandOffBatch(con, s, HandOff::Logout);
  con.endProgram();
}

}  // namespace corridor
