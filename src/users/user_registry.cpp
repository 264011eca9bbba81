#include "users/user_registry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "console/dos_files.h"
#include "menu/line_editor.h"
#include "menu/menu_files.h"
#include "menu/prompt_notice.h"

namespace corridor {

namespace {

const std::string UserListFile = "..\\userlist.mnu";
// Registrations on many workstations at the same moment take turns on this lock, so none loses a
// name.
const std::string UserListLock = "..\\.userlist.lock";
const std::string CurrentUsersHeading = "Current Users:";
const std::string AddUserPrompt = "Add user ";
const std::string ReadMenuPrompt = "Read menu from user?";
const std::string CreatingUser = "Creating user . . .";

// Four column groups of 20 names fill the screen up to its right edge.
constexpr int NamesPerGroup = 20;
constexpr int GroupsShown = 4;

void showRegisteredUsers(Console& con, const std::vector<std::string>& names) {
  con.writeAt(1, 1, CurrentUsersHeading);
  const int shown = std::min<int>(static_cast<int>(names.size()), NamesPerGroup * GroupsShown);
  for (int k = 1; k <= shown; ++k) {
    int g = (k - 1) / NamesPerGroup;
    int row = k - NamesPerGroup * g + 1;
    con.writeAt(row, 3 + 17 * g, " " + std::to_string(k) + " ");
    con.writeAt(row, 8 + 17 * g, names[k - 1].substr(0, 12));
  }
  if (static_cast<int>(names.size()) > shown)
    con.writeAt(22, 3, "and " + std::to_string(names.size() - shown) + " more, numbered on from " +
                           std::to_string(shown + 1));
}

// The answer at "Read menu from user?" as a number: blanks ignored, a text that does not begin
// with a number reads as 0, halves round to even.
int readAnswerNumber(const std::string& answer) {
  std::string digits;
  for (char c : answer)
    if (c != ' ') digits.push_back(c);
  char* end = nullptr;
  double v = std::strtod(digits.c_str(), &end);
  if (end == digits.c_str() || !std::isfinite(v) || std::fabs(v) > 1e6) return 0;
  return static_cast<int>(std::nearbyint(v));
}

// Every file of the source user's base name, copied to the same extension under the new name. The
// program copies them itself: no user name ever reaches a shell.
void copyUserMenus(Console& con, const std::string& from, const std::string& to) {
  if (!isPlainFileName(from) || !isPlainFileName(to)) return;
  for (const std::string& name : con.files().copyUserFiles("..\\", from, to)) con.writeLine("Could not copy " + name);
}

void createEmptyMainMenu(Console& con, const std::string& owner) {
  DosFiles& f = con.files();
  std::string name = "..\\" + owner + "." + MainMenuPath;
  if (f.openForReading(name)) {
    f.closeAll();
    return;
  }
  if (!f.openForWriting(name)) return;
  for (int i = 0; i < 78; ++i)
    if (!f.writeFileLine("")) break;
  f.closeAll();
}

// The list's own reader, which tells a missing list (empty) from one that is there but cannot be
// read: writing over the latter would lose every name in it.
bool readListFile(Console& con, std::vector<std::string>& names) {
  DosFiles& f = con.files();
  names.clear();
  if (!f.openForReading(UserListFile)) return f.lastError() == FileError::NotFound;
  std::string line;
  while (f.readLine(line))
    if (!line.empty()) names.push_back(line);
  f.closeAll();
  return true;
}

// The number of the default menus' user in the list shown, as the answer offered at "Read menu
// from user?": Enter takes it, Esc clears it for an empty menu. Empty when no default is named, or
// its user is not on the list or has a number the field cannot hold.
std::string offeredAnswer(Console& con, const std::vector<std::string>& names) {
  const std::string owner = con.files().defaultMenuOwner("..\\");
  auto it = std::find(names.begin(), names.end(), owner);
  if (owner.empty() || it == names.end()) return {};
  std::string number = std::to_string(it - names.begin() + 1);
  return number.size() <= 3 ? number : std::string();
}

[[noreturn]] void declineRegistration(Console& con, MenuSession& s) {
  con.log().record(LogLevel::Notice, s.owner + " on " + s.server + " declined the registration");
  con.clearScreen();
  con.files().closeAll();
  writeHandOffBatch(con, s, HandOff::RegistrationDeclined);
  con.endProgram();
}

void registerNewUser(Console& con, MenuSession& s, std::vector<std::string> names) {
  con.clearScreen();
  std::sort(names.begin(), names.end());
  showRegisteredUsers(con, names);
  con.writeAt(23, 1, AddUserPrompt + s.server + "/" + s.owner + "?");
  KeyValue key;
  while ((key = con.pollKey()).empty()) con.waitOrKey(3600);
  if (toUpperAscii(key) == "N") declineRegistration(con, s);

  con.writeAt(24, 1, ReadMenuPrompt);
  std::string answer = editLine(con, s.clipboard, 24, 22, 3, offeredAnswer(con, names), false);
  con.clearScreen();
  con.writeLine(CreatingUser);
  int k = readAnswerNumber(answer);
  if (k >= 1 && k <= static_cast<int>(names.size())) copyUserMenus(con, names[k - 1], s.owner);
  createEmptyMainMenu(con, s.owner);
  const std::string& owner = s.owner;
  bool added = changeUserList(con, [&owner](std::vector<std::string>& list) {
    if (std::find(list.begin(), list.end(), owner) == list.end()) list.push_back(owner);
  });
  // Start-up goes on for this run; the next one offers the registration again.
  if (!added) {
    con.log().record(LogLevel::Failure, s.owner + " on " + s.server + ": registration failed, the user list cannot be written: " +
                                            con.files().lastErrorText());
    showPromptNotice(con, s, CannotWriteUserList);
  } else {
    con.log().record(LogLevel::Notice, "registered " + s.owner + " on " + s.server + ", connection " +
                                           std::to_string(s.connection));
  }
}

}  // namespace

std::vector<std::string> readUserList(Console& con) {
  std::vector<std::string> names;
  // Here a list that cannot be read is an empty one; only a change of the list must tell them apart.
  readListFile(con, names);
  return names;
}

bool writeUserList(Console& con, std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  DosFiles& f = con.files();
  if (!f.openForWriting(UserListFile)) return false;
  for (const auto& n : names)
    if (!f.writeFileLine(n)) return false;
  return f.closeAll();
}

bool changeUserList(Console& con, const std::function<void(std::vector<std::string>&)>& change) {
  // Without the lock (a menu root where it cannot be made) the change is still made: the window
  // for a lost name is then only as short as the read and the write.
  DosFiles::Lock lock = con.files().lockExclusive(UserListLock);
  std::vector<std::string> names;
  if (!readListFile(con, names)) return false;
  change(names);
  return writeUserList(con, std::move(names));
}

void runRegistryCheck(Console& con, MenuSession& s) {
  // Every start asks this of a list that may hold a million names: the one name is looked for,
  // and only a registration reads them all.
  using LineSearch = DosFiles::LineSearch;
  const LineSearch listed = con.files().findLine(UserListFile, s.owner);
  if (listed == LineSearch::Found) return;
  const bool unreadable = listed == LineSearch::Failed && con.files().lastError() != FileError::NotFound;
  // A newcomer: the names read afresh for the registration to show.
  std::vector<std::string> names;
  if (unreadable || !readListFile(con, names)) {
    // A list that is there but cannot be read says nothing of who is registered: taken as empty,
    // it would offer every user the registration and then fail to write it. Start-up goes on to
    // the user's menus, and nothing is registered or made.
    con.log().record(LogLevel::Failure, s.owner + " on " + s.server + ": the user list cannot be read: " +
                                            con.files().lastErrorText());
    showPromptNotice(con, s, CannotReadUserList);
    return;
  }
  if (std::find(names.begin(), names.end(), s.owner) != names.end()) return;
  registerNewUser(con, s, std::move(names));
}

}  // namespace corridor
