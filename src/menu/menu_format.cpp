// Menu files: an optional title line (sub-menus), 78 item lines (three per slot), six colour lines.
// A slot whose description line begins with the separator is protected: its three lines carry the
// menu's password (an Argon2id hash string) in scrambled form.
#include "menu/menu_format.h"

#include <algorithm>
#include <vector>

#include "common/ascii.h"
#include "common/code_page_437.h"

namespace corridor {

namespace {

constexpr std::size_t FileNameLength = 8;
// The base names of the user list and the who-am-I capture file of the menu root.
const std::string ReservedListName = "USERLIST";
const std::string ReservedCaptureName = "USER";

// One protected line back to its field; the password it carries goes to `password`. A line that
// does not unscramble to field + separator + password is damaged: its field is emptied, so the
// scrambled letters are never shown or written back as text.
void unprotectLine(std::string& line, std::string& password) {
  if (line.empty() || line[0] != MenuSeparator) return;  // a plain line stays as it is
  std::optional<std::string> clear = unscrambleText(std::string_view(line).substr(1));
  std::size_t sep = clear ? clear->find(MenuSeparator) : std::string::npos;
  if (sep == std::string::npos) {
    line.clear();
    return;
  }
  password = clear->substr(sep + 1);
  line = clear->substr(0, sep);
}

// The separator inside a field would split it at the wrong place when it is read back.
std::string protectedLine(std::string field, const std::string& password) {
  for (char& c : field)
    if (c == MenuSeparator) c = '?';
  return MenuSeparator + scrambleText(field + MenuSeparator + password);
}

bool writeSlot(DosFiles& f, const MenuItem& item, const MenuSession& s, bool protect) {
  for (const std::string* field : {&item.description, &item.directory, &item.commandLine}) {
    if (!f.writeFileLine(protect ? protectedLine(*field, s.password) : *field)) return false;
  }
  return true;
}

// A menu file someone wrote with a Linux editor is UTF-8; the program's own are code page 437.
// Only text that is UTF-8 throughout, with something beyond ASCII in it, is taken for UTF-8 (code
// page 437 text reads so only when each of its bytes beyond ASCII pairs up as a box-drawing
// character followed by an accented letter or a shade), and then every line is turned into code
// page 437, the mark some editors put at the start (U+FEFF) dropped.
void readInCharacterSet(const std::vector<std::string*>& lines) {
  std::string whole;
  for (const std::string* line : lines) whole += *line + '\n';
  if (!isUtf8BeyondAscii(whole)) return;
  constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
  if (!lines.empty() && lines.front()->starts_with(ByteOrderMark)) lines.front()->erase(0, ByteOrderMark.size());
  for (std::string* line : lines) *line = utf8ToCp437(*line);
}

std::string cutName(const std::string& owner) { return owner.substr(0, std::min(owner.size(), FileNameLength)); }

}  // namespace

// Nothing that draws or lists the scheme ever sees a value outside its range.
int heldColour(int index, int value) { return std::clamp(value, 0, index == 3 || index == 5 ? 7 : 31); }

std::string menuFileName(const MenuSession& s) { return "..\\" + cutName(s.owner) + "." + s.path; }

std::string stateFileName(const MenuSession& s) { return cutName(s.owner) + ".tmp"; }

bool isPlainFileName(std::string_view name) {
  if (name.empty() || name.size() > 8) return false;
  for (unsigned char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              std::string_view("_-$~!#%&'(){}@^`").find(static_cast<char>(c)) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

bool isReservedUserName(std::string_view name) {
  const std::string upper = toUpperAscii(name);
  return upper == ReservedListName || upper == ReservedCaptureName;
}

bool readItemLines(DosFiles& f, MenuSession& s) {
  bool complete = true;
  std::string line;
  std::vector<std::string*> read;
  if (!s.onMainMenu()) {
    if (f.readLine(line)) {
      s.title = line;
      read.push_back(&s.title);
    } else {
      complete = false;
    }
  }
  for (MenuItem& item : s.slots) {
    for (std::string* field : {&item.description, &item.directory, &item.commandLine}) {
      if (complete && f.readLine(line)) {
        *field = line;
        read.push_back(field);
      } else {
        complete = false;
        field->clear();
      }
    }
  }
  readInCharacterSet(read);
  return complete;
}

int readColours(DosFiles& f, ColourScheme& colours) {
  for (int i = 0; i < 6; ++i) {
    int value;
    if (!f.readNumber(value)) return i;
    colours.colour[i] = heldColour(i, value);
  }
  return 6;
}

// Every slot whose description begins with the separator makes the menu protected, even when its
// lines are damaged: then no entry matches the (empty) password, which keeps the menu shut rather
// than open.
void unprotectSlots(MenuSession& s) {
  for (MenuItem& item : s.slots) {
    if (item.description.empty() || item.description[0] != MenuSeparator) continue;
    s.passwordOn = true;
    unprotectLine(item.description, s.password);
    unprotectLine(item.directory, s.password);
    unprotectLine(item.commandLine, s.password);
  }
}

// Reading a file made here completes it with the colours in memory.
bool createMenuFile(DosFiles& f, const MenuSession& s) {
  if (!f.openForWriting(menuFileName(s))) return false;
  bool ok = s.onMainMenu() || f.writeFileLine(s.title);
  for (int i = 0; ok && i < 78; ++i) ok = f.writeFileLine("");
  if (!ok) return false;
  return f.closeAll();
}

bool storeMenuFile(DosFiles& f, const MenuSession& s) {
  f.closeAll();
  bool ok = f.openForWriting(menuFileName(s));
  if (ok && !s.onMainMenu()) ok = f.writeFileLine(s.title);
  for (int i = 1; ok && i <= 26; ++i) ok = writeSlot(f, s.slot(i), s, s.passwordOn && i == 1);
  for (int i = 0; ok && i < 6; ++i) ok = f.writeFileNumber(s.colours.colour[i]);
  // The file is replaced when it is closed, whole or not at all: a failure leaves the old one.
  return f.closeAll() && ok;
}

}  // namespace corridor
