// Every change to a menu is stored at once: the whole file is written anew from the session record,
// with slot A in protected form when the menu has a password.
#include "editing/menu_writer.h"

#include "session/menu_files.h"
#include "session/prompt_notice.h"

namespace corridor {

namespace {

const std::string WritingFile = ":  Writing File . . .";
const std::string CannotWrite = ":  The menu file cannot be written.  Hit any key.";
constexpr char Separator = 29;

// The separator inside a field would split it at the wrong place when it is read back.
std::string protectedLine(std::string field, const std::string& password) {
  for (char& c : field)
    if (c == Separator) c = '?';
  return Separator + scrambleText(field + Separator + password);
}

bool writeSlot(DosFiles& f, const MenuItem& item, const MenuSession& s, bool protect) {
  for (const std::string* field : {&item.description, &item.directory, &item.commandLine}) {
    if (!f.writeFileLine(protect ? protectedLine(*field, s.password) : *field)) return false;
  }
  return true;
}

}  // namespace

bool writeMenuFile(Console& con, MenuSession& s) {
  DosFiles& f = con.files();
  f.closeAll();
  con.writeAt(24, 2, s.title + WritingFile + std::string(34, ' '));
  bool ok = f.openForWriting(menuFileName(s));
  if (ok && !s.onMainMenu()) ok = f.writeFileLine(s.title);
  for (int i = 1; ok && i <= 26; ++i) ok = writeSlot(f, s.slot(i), s, s.passwordOn && i == 1);
  for (int i = 0; ok && i < 6; ++i) ok = f.writeFileNumber(s.colours.colour[i]);
  // The file is replaced when it is closed, whole or not at all: a failure leaves the old one.
  ok = f.closeAll() && ok;
  con.writeAt(24, 2, s.title + std::string(24, ' '));
  // No rights in the menu root: the old file stands, the menu in memory stays as edited.
  if (!ok) showPromptNotice(con, s, CannotWrite);
  return ok;
}

}  // namespace corridor
