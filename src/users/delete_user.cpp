#include "users/delete_user.h"

#include <algorithm>
#include <string>
#include <vector>

#include "console/dos_files.h"
#include "menu/main_screen.h"
#include "menu/prompt_notice.h"
#include "users/password.h"
#include "users/user_registry.h"

namespace corridor {

namespace {

const std::string DeleteUserPrompt = "Delete user ";
const std::string VerySure = ":  Are you very sure?";

// The user's main menu, sub-menus and any other file of that base name. Only a plain name makes a
// pattern that stays inside the menu root and names this user alone; a name reserved for the
// program's own files (the user list among them) deletes nothing.
void deleteUserFiles(Console& con, const std::string& owner) {
  if (!isPlainFileName(owner) || isReservedUserName(owner)) return;
  if (!con.files().deleteFiles("..\\" + owner + ".*")) { /* no file of the user's was left */ }
}

// One key, or the empty answer after half a minute. Only a typed Y deletes: the menu key reader would
// turn Enter into the letter of the highlighted slot, and a bar that happens to stand on Y must
// not delete a user and all their menus.
KeyValue readConfirmation(Console& con) {
  const double start = con.secondsSinceMidnight();
  KeyValue key;
  while ((key = con.pollKey()).empty() && con.secondsSince(start) < 30) con.waitForTick();
  return key;
}

}  // namespace

void runDeleteUser(Console& con, MenuSession& s) {
  if (!con.files().mayWorkOn(s.owner)) {
    showPromptNotice(con, s, AdministratorsOnly);
    goToMainLoopTop();
  }
  if (!passwordGate(con, s)) goToMainLoopTop();
  con.clearScreen();
  con.writeAt(24, 2, DeleteUserPrompt + s.owner + VerySure);
  if (toUpperAscii(readConfirmation(con)) != "Y") {
    drawMainScreen(con, s);
    goToMainLoopTop();
  }
  con.clearScreen();
  const std::string& owner = s.owner;
  bool removed = changeUserList(con, [&owner](std::vector<std::string>& names) {
    names.erase(std::remove(names.begin(), names.end(), owner), names.end());
  });
  if (!removed) {
    con.log().record(LogLevel::Failure, s.owner + ": the user cannot be deleted, the user list cannot be written: " +
                                            con.files().lastErrorText());
    // The user stays, with every file: a name on the list without its menus would be worse.
    drawMainScreen(con, s);
    showPromptNotice(con, s, CannotWriteUserList);
    goToMainLoopTop();
  }
  con.log().record(LogLevel::Notice, "deleted user " + s.owner + " on " + s.server);
  deleteUserFiles(con, s.owner);
  if (!con.files().changeDirectory("..")) { /* the program ends where it is */ }
  con.endProgram();
}

}  // namespace corridor
