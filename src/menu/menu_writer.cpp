// Every change to a menu is stored at once: the whole file is written anew from the session record,
// with slot A in protected form when the menu has a password.
#include "menu/menu_writer.h"

#include "menu/menu_files.h"
#include "menu/prompt_notice.h"

namespace corridor {

namespace {

const std::string WritingFile = ":  Writing File . . .";
const std::string CannotWrite = ":  The menu file cannot be written.  Hit any key.";
const std::string NotRead = ":  The menu file was not read, so it is not written.  Hit any key.";

}  // namespace

bool menuMayBeWritten(Console& con, const MenuSession& s) {
  if (!s.menuRead) showPromptNotice(con, s, NotRead);
  return s.menuRead;
}

bool writeMenuFile(Console& con, MenuSession& s) {
  if (!menuMayBeWritten(con, s)) return false;
  con.writeAt(24, 2, s.title + WritingFile + std::string(34, ' '));
  const bool ok = storeMenuFile(con.files(), s);
  con.writeAt(24, 2, s.title + std::string(24, ' '));
  // No rights in the menu root: the old file stands, the menu in memory stays as edited.
  if (!ok) {
    con.log().record(LogLevel::Failure, s.owner + ": the menu file " + s.owner + "." + s.path + " cannot be written: " +
                                            con.files().lastErrorText());
    showPromptNotice(con, s, CannotWrite);
  }
  return ok;
}

}  // namespace corridor
