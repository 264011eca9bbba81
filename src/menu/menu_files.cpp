// Reading a menu as the session opens it: the file is made when it is missing and completed when
// it lacks its colour lines, through the menu writer.
#include "menu/menu_files.h"

#include "menu/menu_writer.h"

namespace corridor {

namespace {

void emptySlots(MenuSession& s) {
  for (MenuItem& item : s.slots) item = MenuItem{};
}

}  // namespace

void readMenuFile(Console& con, MenuSession& s) {
  s.passwordOn = false;
  s.password.clear();
  DosFiles& f = con.files();
  f.closeAll();
  const std::string name = menuFileName(s);
  bool open = f.openForReading(name);
  // Only a file that is not there is made anew: one that exists but cannot be read (no rights, not
  // a file) must not be replaced by an empty menu.
  if (!open && f.lastError() == FileError::NotFound && !f.fileExists(name))
    open = createMenuFile(f, s) && f.openForReading(name);
  if (!open) {
    // No menu to show, and none that can be made: an empty menu in memory.
    f.closeAll();
    emptySlots(s);
    return;
  }
  const bool itemsComplete = readItemLines(f, s);
  const bool coloursComplete = itemsComplete && readColours(f, s.colours) == 6;
  if (!coloursComplete) {
    // The file ends before its colour lines (new, or from before colours existed), or inside its
    // items: write it back whole with the colours in memory, the item lines exactly as read
    // (protected ones included, as they are not yet unscrambled), and read it again. The colours
    // are read again from the first one, since the file now holds the scheme in memory.
    f.closeAll();
    if (writeMenuFile(con, s) && f.openForReading(name)) {
      readItemLines(f, s);
      readColours(f, s.colours);
    }
  }
  f.closeAll();
  unprotectSlots(s);
}

void rereadMenuFile(Console& con, MenuSession& s) {
  s.passwordOn = false;
  s.password.clear();
  s.colours = ColourScheme{};
  DosFiles& f = con.files();
  f.closeAll();
  if (!f.openForReading(menuFileName(s))) {
    // The items of the refused menu must not stay on the screen under this menu's name.
    emptySlots(s);
    return;
  }
  if (readItemLines(f, s)) readColours(f, s.colours);
  f.closeAll();
  unprotectSlots(s);
}

}  // namespace corridor
