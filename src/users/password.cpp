#include "users/password.h"

#include "common/code_page_437.h"
#include "console/dos_files.h"
#include "menu/box_frame.h"
#include "menu/line_editor.h"
#include "menu/main_screen.h"
#include "menu/prompt_notice.h"
#include "console/password_hash.h"

namespace corridor {

namespace {

const std::string InvalidPasswordMessage = ":  Invalid Password.  Hit any key.";

}  // namespace

PasswordEntry runPasswordBox(Console& con, MenuSession& s, std::string_view title, std::string_view expectedHash) {
  // No key acts while a password is typed; the keys are as the caller had them once it is.
  FunctionKeyScope keys(con);
  keys.turnAllOff();
  con.setColours(7, 0);
  drawBoxFrame(con, {11, 27, 15, 53}, 13);
  con.writeAt(12, 40 - static_cast<int>(title.size()) / 2, title);
  PasswordEntry result;
  // The entry never reaches the clipboard: masked fields do not touch it.
  result.entry = toUpperAscii(editLine(con, s.clipboard, 14, 31, 15, "", true));
  result.accepted = !expectedHash.empty() && con.passwords().verify(expectedHash, result.entry);
  return result;
}

bool passwordGate(Console& con, MenuSession& s) {
  if (!s.passwordOn) return true;
  bool accepted = runPasswordBox(con, s, EnterCurrentPassword, s.password).accepted;
  drawMainScreen(con, s);
  if (!accepted) showInvalidPassword(con, s);
  return accepted;
}

void showInvalidPassword(Console& con, MenuSession& s) {
  con.log().record(LogLevel::Notice, s.owner + " on " + s.server + ": a password was refused at " + cp437ToUtf8(s.title));
  showPromptNotice(con, s, InvalidPasswordMessage);
}

}  // namespace corridor
