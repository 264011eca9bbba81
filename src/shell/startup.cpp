#include "shell/startup.h"

#include <algorithm>
#include <cstdlib>

#include "common/dos_fields.h"
#include "console/dos_files.h"
#include "shell/main_loop.h"
#include "menu/menu_files.h"
#include "menu/prompt_notice.h"
#include "users/open_menu.h"

namespace corridor {

namespace {

const std::string InitializingMenu = "Initializing menu . . .";
const std::string WhoAmICommand = "whoami > user.mnu";
const std::string CaptureFile = "user.mnu";
// Workstations starting at the same moment take turns on the capture file of the shared root.
const std::string CaptureLock = ".whoami.lock";

// The leading number of a text; a text without one has the value 0.
int leadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  long v = 0;
  bool any = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && v < 100000000; ++i) {
    v = v * 10 + (text[i] - '0');
    any = true;
  }
  return any ? static_cast<int>(v) : 0;
}

[[noreturn]] void notLoggedIn(Console& con, MenuSession& s, std::string_view why) {
  con.log().record(LogLevel::Failure, "not logged in: " + std::string(why));
  con.clearScreen();
  con.files().closeAll();
  writeHandOffBatch(con, s, HandOff::NotLoggedIn);
  con.endProgram(FailedStatus);
}

// ": " and the notice after the title, cut to the line; the log has it whole.
std::string fitOnPromptLine(const MenuSession& s, std::string_view notice) {
  std::string line = ": ";
  for (char c : notice) line += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c;
  const std::size_t room = 78 - std::min<std::size_t>(s.title.size(), 40);
  if (line.size() > room) line = line.substr(0, room - 3) + "...";
  return line;
}

void setInitialValues(MenuSession& s) {
  std::string clipboard = std::move(s.clipboard);
  s = MenuSession{};
  s.clipboard = std::move(clipboard);
}

}  // namespace

std::optional<NetworkIdentity> parseWhoAmI(std::string_view field1, std::string_view field2) {
  const std::string upper = toUpperAscii(field1);
  const auto attached = upper.find("ATTACHED ");
  if (attached == std::string::npos || attached < 14) return std::nullopt;
  NetworkIdentity id;
  // 13 characters, the name, one blank, "ATTACHED ": positions count from 1.
  id.owner = upper.substr(13, attached - 14).substr(0, 8);
  // "SERVER" is looked for after "ATTACHED ", so that a user name holding the word cannot move it.
  const auto server = upper.find("SERVER", attached);
  if (server == std::string::npos) return std::nullopt;
  id.server = server + 7 <= upper.size() ? upper.substr(server + 7) : std::string();
  if (field2.size() >= 12) id.connection = leadingNumber(field2.substr(11));
  // USER and USERLIST would have main menus that are the capture file and the user list.
  if (!isPlainFileName(id.owner) || isReservedUserName(id.owner) || id.connection < 1) return std::nullopt;
  return id;
}

std::optional<NetworkIdentity> identityInAnswer(std::string_view answer) {
  std::size_t at = 0;
  const std::string_view field1 = takeDosField(answer, at).value_or("");
  const std::string_view field2 = takeDosField(answer, at).value_or("");
  return parseWhoAmI(field1, field2);
}

namespace {

// Runs who-am-I into its capture file, taking turns on it, and cuts the identity out of what it
// left there; ends the program where it could not be run or read.
std::optional<NetworkIdentity> capturedIdentity(Console& con, MenuSession& s) {
  DosFiles& f = con.files();
  std::string field1, field2;
  bool ran, captured;
  std::string why;
  {
    DosFiles::Lock lock = f.lockExclusive(CaptureLock);
    ran = con.runCommand(WhoAmICommand);
    captured = ran && f.openForReading(CaptureFile);
    if (ran && !captured) why = CaptureFile + " cannot be read in " + f.currentDirectory() + ": " + f.lastErrorText();
    if (captured) {
      if (!f.readField(field1)) field1.clear();
      if (!f.readField(field2)) field2.clear();
      f.closeAll();
    }
    if (!f.deleteFiles(CaptureFile)) { /* nothing was captured */ }
  }
  if (!ran) notLoggedIn(con, s, "the who-am-I command cannot be started");
  if (!captured) notLoggedIn(con, s, why);
  return parseWhoAmI(field1, field2);
}

}  // namespace

void identifyUser(Console& con, MenuSession& s) {
  // The who-am-I the program answers itself is taken as it is, without a capture file to write,
  // read and delete, or turns to take on it.
  const std::optional<std::string> answer = con.commandAnswer(WhoAmICommand);
  const std::optional<NetworkIdentity> id = answer ? identityInAnswer(*answer) : capturedIdentity(con, s);
  if (!id) notLoggedIn(con, s, "the who-am-I command named no user");
  DosFiles& f = con.files();
  s.owner = id->owner;
  s.server = id->server;
  s.connection = id->connection;

  const std::string work = ".\\" + std::to_string(s.connection);
  // There from an earlier run, or the reason the folder cannot be entered.
  std::string made = f.makeDirectory(work) || f.lastError() == FileError::Exists ? "" : f.lastErrorText();
  if (!f.changeDirectory(work))
    endWithRightsMessage(con, s,
                         "the connection folder " + f.currentDirectory() + "/" + std::to_string(s.connection) +
                             " cannot be entered",
                         made.empty() ? f.lastErrorText() : made);
  // From here on no batch of an earlier run can be run again.
  if (!f.deleteFiles("choice.bat")) { /* none left */ }
}

void startProgram(Console& con, MenuSession& s) {
  con.clearScreen();
  con.moveCursor(1, 1);
  con.writeLine(InitializingMenu);
  setInitialValues(s);
  identifyUser(con, s);
  resumeAfterIdentification(con, s);
}

void resumeAfterIdentification(Console& con, MenuSession& s) {
  openFirstMenu(con, s);
  for (const std::string& notice : con.takeStartNotices()) showPromptNotice(con, s, fitOnPromptLine(s, notice));
  runMainLoop(con, s);
}

}  // namespace corridor
