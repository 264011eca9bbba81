// The state file carries the user's place over the hand-off restart: owner, menu path, highlighted
// slot and colours. It lives in the working directory from the hand-off to the next start-up.
#include <algorithm>

#include "menu/menu_files.h"
#include "menu/menu_format.h"

namespace corridor {

namespace {

// A menu path is "MNU" or the one to three letters of the items that lead to a sub-menu; it
// becomes a file extension, so nothing else may come through.
bool isMenuPath(std::string_view path) {
  if (path.empty() || path.size() > 3) return false;
  return std::all_of(path.begin(), path.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

}  // namespace

void saveState(Console& con, const MenuSession& s) {
  DosFiles& f = con.files();
  f.closeAll();
  if (!f.openForWriting(stateFileName(s), DosFiles::Sharing::OwnerOnly)) return;
  if (f.writeFileLine(s.owner) && f.writeFileLine(s.path) && f.writeFileNumber(s.highlight)) {
    for (int c : s.colours.colour)
      if (!f.writeFileNumber(c)) break;
  }
  // Writes fail only when no file is open, so a part of a state file never lands; without one the
  // next run simply starts on the main menu.
  f.closeAll();
}

// Takes each value as soon as it is read; false at the first that cannot be read or is not one
// this program could have written.
static bool readState(DosFiles& f, MenuSession& s) {
  std::string owner, path;
  if (!f.readLine(owner) || !isPlainFileName(owner)) return false;
  // A place on another user's menus is restored only where this session may work on them.
  if (!equalsIgnoringAsciiCase(owner, s.owner) && !f.mayWorkOn(toUpperAscii(owner))) return false;
  s.owner = owner;
  if (!f.readLine(path) || !isMenuPath(toUpperAscii(path))) return false;
  s.path = toUpperAscii(path);
  int value;
  if (!f.readNumber(value)) return false;
  s.highlight = std::clamp(value, 1, 26);
  for (int i = 0; i < 6; ++i) {
    if (!f.readNumber(value)) return false;
    s.colours.colour[i] = heldColour(i, value);
  }
  return true;
}

void restoreState(Console& con, MenuSession& s) {
  DosFiles& f = con.files();
  f.closeAll();
  const std::string name = stateFileName(s);
  if (!f.openForReading(name)) return;
  const bool complete = readState(f, s);
  f.closeAll();
  // A file that was not read whole stays, and the run starts without restoring.
  if (!complete || !f.deleteFiles(name)) return;
  s.listMode = ListMode::Restoring;
}

std::string startingMenuFile(DosFiles& f, const std::string& owner, int connection) {
  MenuSession s;
  s.owner = owner;
  f.closeAll();
  if (f.openForReading(std::to_string(connection) + "\\" + stateFileName(s))) {
    std::string stateOwner, path;
    if (f.readLine(stateOwner) && equalsIgnoringAsciiCase(stateOwner, owner) && f.readLine(path) &&
        isMenuPath(toUpperAscii(path))) {
      s.owner = stateOwner;
      s.path = toUpperAscii(path);
    }
    f.closeAll();
  }
  // Named from the connection's folder, in the menu root above it.
  const std::string name = menuFileName(s);
  return name.substr(name.rfind('\\') + 1);
}

}  // namespace corridor
