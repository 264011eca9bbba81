// Reading a menu as the session opens it: the file is made when it is missing and completed when
// it lacks its colour lines, through the menu writer.
#include "menu/menu_files.h"

#include "menu/menu_writer.h"
#include "menu/prompt_notice.h"

namespace corridor {

namespace {

const std::string CannotRead = ":  The menu file cannot be read.  Hit any key.";

void emptySlots(MenuSession& s) {
  for (MenuItem& item : s.slots) item = MenuItem{};
}

// Only a file known not to be there may be made anew or written: one that exists but cannot be
// read (no rights, not a file, the store refusing or failing) stands for items the user has.
bool isMissing(DosFiles& f, const std::string& name) {
  return f.lastError() == FileError::NotFound && !f.fileExists(name);
}

}  // namespace

void readMenuFile(Console& con, MenuSession& s) {
  s.passwordOn = false;
  s.password.clear();
  s.menuRead = true;
  DosFiles& f = con.files();
  f.closeAll();
  const std::string name = menuFileName(s);
  bool open = f.openForReading(name);
  const bool missing = !open && isMissing(f, name);
  if (missing) open = createMenuFile(f, s) && f.openForReading(name);
  if (!open) {
    // No menu to show, and none that can be made: an empty menu in memory. One that is there
    // but unreadable must not be written over by it.
    s.menuRead = missing;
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
  s.menuRead = true;
  DosFiles& f = con.files();
  f.closeAll();
  const std::string name = menuFileName(s);
  if (!f.openForReading(name)) {
    // The items of the refused menu must not stay on the screen under this menu's name.
    s.menuRead = isMissing(f, name);
    emptySlots(s);
    return;
  }
  if (readItemLines(f, s)) readColours(f, s.colours);
  f.closeAll();
  unprotectSlots(s);
}

void sayMenuNotRead(Console& con, const MenuSession& s) {
  if (!s.menuRead) showPromptNotice(con, s, CannotRead);
}

}  // namespace corridor
