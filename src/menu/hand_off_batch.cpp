// "choice.bat", the commands DOS runs once the program has ended. Each variant's lines are fixed;
// a few end without a line end.
#include <vector>

#include "menu/menu_files.h"

namespace corridor {

namespace {

const std::string BatchName = "choice.bat";
const std::string RightsMessage = " does not have sufficient rights on ";
// Who a failure is logged for before the who-am-I command has said who is logged in.
constexpr std::string_view UnknownUser = "user not yet known";

struct BatchLine {
  std::string text;
  bool lineEnd = true;
};

// Drive, then "cd\" and the path: C:\DOS\UTIL gives "C:" and "cd\DOS\UTIL". A folder of the
// host given as such (/srv/data) is one line, "cd /srv/data": cordo finds the drive that holds it.
void addDirectoryLines(std::vector<BatchLine>& lines, const std::string& dir) {
  if (dir.empty()) return;
  if (dir[0] == '/') {
    lines.push_back({"cd " + dir});
    return;
  }
  lines.push_back({dir.substr(0, 2)});
  lines.push_back({"cd\\" + (dir.size() > 3 ? dir.substr(3) : std::string())});
}

// One line per command; the text after the last "~" is the last one, empty when the command line
// ends with "~" or is empty.
void addCommandLines(std::vector<BatchLine>& lines, const std::string& commandLine) {
  std::size_t start = 0;
  for (;;) {
    std::size_t tilde = commandLine.find('~', start);
    if (tilde == std::string::npos) break;
    lines.push_back({commandLine.substr(start, tilde - start)});
    start = tilde + 1;
  }
  lines.push_back({commandLine.substr(start)});
}

std::vector<BatchLine> batchLines(const MenuSession& s, HandOff variant, int slot) {
  switch (variant) {
    case HandOff::RunItem: {
      std::vector<BatchLine> lines{{"@echo off"}, {"cd .."}};
      if (slot >= 1 && slot <= 26) {
        addDirectoryLines(lines, s.slot(slot).directory);
        addCommandLines(lines, s.slot(slot).commandLine);
      }
      lines.push_back({"cls"});
      lines.push_back({"cordo"});
      return lines;
    }
    case HandOff::MemoryReport:
      return {{"@echo off"}, {"cls"}, {"mem/c | more"}, {"pause"}, {"cd .."}, {"cordo", false}};
    case HandOff::LeaveShell:
      return {{"@echo off"}, {"cls"}, {"echo Type [Cordo] to return to the menu"}, {"cd .."}, {"f:", false}};
    case HandOff::Logout:
      return {{"@echo off"}, {"cls"}, {"logout", false}};
    case HandOff::NotLoggedIn:
      return {{"@echo off"}, {"cls"}, {"echo Corridor 1.0 can only run while a user is logged in."}, {"cd\\"}};
    case HandOff::RegistrationDeclined:
      return {{"@echo off"}, {"cls"}, {"cd .."}, {"f:"}};
  }
  return {};
}

}  // namespace

void writeHandOffBatch(Console& con, const MenuSession& s, HandOff variant, int slot) {
  DosFiles& f = con.files();
  f.closeAll();
  // Written in the current directory: the working directory, or the menu root for the
  // not-logged-in batch, which start-up writes before it has entered the working directory.
  bool ok = f.openForWriting(BatchName, DosFiles::Sharing::OwnerOnly);
  for (const BatchLine& line : batchLines(s, variant, slot)) {
    if (!ok) break;
    ok = line.lineEnd ? f.writeFileLine(line.text) : f.writeFileText(line.text);
  }
  // The batch lands whole when the file is closed, or not at all.
  ok = f.closeAll() && ok;
  if (ok) return;
  const std::string reason = f.lastErrorText();
  // No batch of an earlier ending may run in its place.
  if (!f.deleteFiles(BatchName)) { /* there was none, or it cannot be touched either */ }
  endWithRightsMessage(con, s, BatchName + " cannot be written in " + f.currentDirectory(), reason);
}

void endWithRightsMessage(Console& con, const MenuSession& s, std::string_view failure, std::string_view reason) {
  con.files().closeAll();
  const std::string who = s.owner.empty() ? std::string(UnknownUser) : s.owner;
  con.log().record(LogLevel::Failure, who + ": " + std::string(failure) + ": " + std::string(reason));
  con.clearScreen();
  if (s.owner.empty())
    con.writeText((std::string(failure) + ": " + std::string(reason)).substr(0, 79));
  else
    con.writeText(s.owner + RightsMessage + s.server);
  con.endProgram(FailedStatus);
}

}  // namespace corridor
