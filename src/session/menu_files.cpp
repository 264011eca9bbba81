// Menu files: an optional title line (sub-menus), 78 item lines (three per slot), six colour lines.
// A slot whose description line begins with the separator is protected: its three lines carry the
// menu's password (an Argon2id hash string) in scrambled form.
#include "session/menu_files.h"

#include <algorithm>

#include "editing/menu_writer.h"

namespace corridor {

namespace {

constexpr char Separator = 29;
constexpr std::size_t FileNameLength = 8;

void emptySlots(MenuSession& s) {
  for (MenuItem& item : s.slots) item = MenuItem{};
}

// The title line (sub-menus) and the 78 item lines. A file that ends inside them leaves the rest
// of the fields empty; false then. A sub-menu file without even its title line keeps the title the
// caller set.
bool readItemLines(DosFiles& f, MenuSession& s) {
  bool complete = true;
  std::string line;
  if (!s.onMainMenu()) {
    if (f.readLine(line))
      s.title = line;
    else
      complete = false;
  }
  for (MenuItem& item : s.slots) {
    for (std::string* field : {&item.description, &item.directory, &item.commandLine}) {
      if (complete && f.readLine(line)) {
        *field = line;
      } else {
        complete = false;
        field->clear();
      }
    }
  }
  return complete;
}

// Reads the six colour numbers in order; returns how many were read before one failed.
int readColours(DosFiles& f, ColourScheme& colours) {
  for (int i = 0; i < 6; ++i) {
    int value;
    if (!f.readNumber(value)) return i;
    colours.colour[i] = heldColour(i, value);
  }
  return 6;
}

// One protected line back to its field; the password it carries goes to `password`. A line that
// does not unscramble to field + separator + password is damaged: its field is emptied, so the
// scrambled letters are never shown or written back as text.
void unprotectLine(std::string& line, std::string& password) {
  if (line.empty() || line[0] != Separator) return;  // a plain line stays as it is
  std::optional<std::string> clear = unscrambleText(std::string_view(line).substr(1));
  std::size_t sep = clear ? clear->find(Separator) : std::string::npos;
  if (sep == std::string::npos) {
    line.clear();
    return;
  }
  password = clear->substr(sep + 1);
  line = clear->substr(0, sep);
}

// Every slot whose description begins with the separator makes the menu protected, even when its
// lines are damaged: then no entry matches the (empty) password, which keeps the menu shut rather
// than open.
void unprotectSlots(MenuSession& s) {
  for (MenuItem& item : s.slots) {
    if (item.description.empty() || item.description[0] != Separator) continue;
    s.passwordOn = true;
    unprotectLine(item.description, s.password);
    unprotectLine(item.directory, s.password);
    unprotectLine(item.commandLine, s.password);
  }
}

// A missing menu file is made with its title line (sub-menus) and 78 empty item lines, and no
// colour lines: reading it then completes it with the colours in memory.
bool createMenuFile(DosFiles& f, const MenuSession& s) {
  if (!f.openForWriting(menuFileName(s))) return false;
  bool ok = s.onMainMenu() || f.writeFileLine(s.title);
  for (int i = 0; ok && i < 78; ++i) ok = f.writeFileLine("");
  if (!ok) return false;
  return f.closeAll();
}

std::string cutName(const std::string& owner) { return owner.substr(0, std::min(owner.size(), FileNameLength)); }

}  // namespace

// Nothing that draws or lists the scheme ever sees a value outside its range.
int heldColour(int index, int value) { return std::clamp(value, 0, index == 3 || index == 5 ? 7 : 31); }

std::string menuFileName(const MenuSession& s) { return "..\\" + cutName(s.owner) + "." + s.path; }

std::string stateFileName(const MenuSession& s) { return cutName(s.owner) + ".tmp"; }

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
