// Running hand-off batches against a recording host over real directories: drives and their own
// current directories, DOS names looked up without regard to case, echo, and how a batch ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "cordo/batch_interpreter.h"
#include "cordo/terminal_host.h"
#include "cordo_recording_host.h"
#include "temp_folder.h"

namespace fs = std::filesystem;
using cordo::BatchEnd;

namespace {

// C: and F: over two temporary trees; the menu root is F:\MENU, connection 5 works in F:\MENU\5.
class CordoBatch : public ::testing::Test {
 protected:
  void SetUp() override {
    c = top + "/c";
    f = top + "/f";
    for (const char* d : {"/c/home/alice/src", "/c/Projects/Old", "/f/MENU/5"}) fs::create_directories(top + d);
    drives.roots['C' - 'A'] = c;
    drives.roots['F' - 'A'] = f;
  }
  BatchEnd run(const std::string& batch, const std::string& startDir) {
    state = cordo::startBatchState(drives, startDir);
    return cordo::runBatch(state, batch, host);
  }

  corridor::testing::TempFolder folder{"cordo-batch"};
  std::string top = folder.path(), c, f;
  cordo::DriveMap drives;
  cordo::BatchState state;
  RecordingHost host;
};

TEST_F(CordoBatch, RunItemBatchReachesTheItemsDirectoryAndRestarts) {
  host.keys = {'x'};
  // As the menu writes it: directories in capitals, CR LF after every line.
  BatchEnd end = run("@echo off\r\ncd ..\r\nC:\r\ncd\\HOME\\ALICE\\SRC\r\nls -l\r\npause\r\ncls\r\ncordo\r\n", f + "/MENU/5");
  EXPECT_EQ(end, BatchEnd::Restart);
  EXPECT_EQ(host.transcript, "{sh " + c + "/home/alice/src: ls -l}\n"
                             "Press any key to continue . . .{key}\n"
                             "\x1b[H\x1b[2J");
  EXPECT_EQ(cordo::dosName(state.current()), "C:\\home\\alice\\src");
  EXPECT_EQ(cordo::dosName({'F', state.directories['F' - 'A']}), "F:\\MENU");
}

TEST_F(CordoBatch, EndsOfBatches) {
  struct Case {
    const char* batch;
    BatchEnd end;
    const char* transcript;
  };
  const Case cases[] = {
      // leave the shell: no line end after "f:"
      {"@echo off\r\ncls\r\necho Type [Cordo] to return to the menu\r\ncd ..\r\nf:", BatchEnd::Finished,
       "\x1b[H\x1b[2JType [Cordo] to return to the menu\n"},
      {"@echo off\r\ncls\r\nlogout\r\necho not reached", BatchEnd::LoggedOut, "\x1b[H\x1b[2J{logout}\n"},
      {"@echo off\r\ncordo\r\necho not reached\r\n", BatchEnd::Restart, ""},
      {"@echo off\r\ncls\r\nmem/c | more\r\npause\r\ncd ..\r\ncordo", BatchEnd::Restart,
       "\x1b[H\x1b[2JMEM/C\nPress any key to continue . . .{key}\n"},
      {"", BatchEnd::Finished, ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.batch);
    host.transcript.clear();
    EXPECT_EQ(run(k.batch, f + "/MENU/5"), k.end);
    EXPECT_EQ(host.transcript, k.transcript);
  }
}

TEST_F(CordoBatch, NotLoggedInBatchRunsInTheMenuRootAndEndsAtTheDriveRoot) {
  EXPECT_EQ(run("@echo off\r\ncls\r\necho Corridor 1.0 can only run while a user is logged in.\r\ncd\\\r\n", f + "/MENU"),
            BatchEnd::Finished);
  EXPECT_EQ(host.transcript, "\x1b[H\x1b[2JCorridor 1.0 can only run while a user is logged in.\n");
  EXPECT_EQ(cordo::dosName(state.current()), "F:\\");
}

TEST_F(CordoBatch, EchoShowsEachLineBehindThePromptUntilTurnedOff) {
  run("echo hello\r\ncd ..\r\n@echo hidden\r\necho.\r\necho\r\necho off\r\necho quiet\r\necho\r\n@echo on\r\npwd",
      f + "/MENU/5");
  EXPECT_EQ(host.transcript,
            "F:\\MENU\\5>echo hello\nhello\n"
            "F:\\MENU\\5>cd ..\n"
            "hidden\n"
            "F:\\MENU>echo.\n\n"
            "F:\\MENU>echo\nECHO is on\n"
            "F:\\MENU>echo off\n"
            "quiet\n"
            "ECHO is off\n"
            "F:\\MENU>pwd\n{sh " + f + "/MENU: pwd}\n");
}

TEST_F(CordoBatch, DirectoriesPerDriveAndNeverAboveTheDriveRoot) {
  struct Case {
    const char* batch;
    const char* transcript;  // %C% and %F% stand for the drives' host directories
  };
  const Case cases[] = {
      // ".." stops at the drive root, one step at a time or several in one line
      {"@cd ..\r\n@cd ..\r\n@cd ..\r\n@pwd", "{sh %F%: pwd}\n"},
      {"@cd ..\\..\\..\\..\\MENU\r\n@pwd", "{sh %F%/MENU: pwd}\n"},
      {"@cd \\..\\..\r\n@pwd", "{sh %F%: pwd}\n"},
      // each drive keeps its own directory; C: starts at its root
      {"@C:\r\n@pwd\r\n@cd home\r\n@F:\r\n@pwd\r\n@c:\r\n@pwd",
       "{sh %C%: pwd}\n{sh %F%/MENU/5: pwd}\n{sh %C%/home: pwd}\n"},
      // "cd C:\..." sets C:'s directory without going there; "cd C:" shows it
      {"@cd C:\\projects\\old\r\n@cd c:\r\n@pwd\r\n@C:\r\n@pwd", "C:\\Projects\\Old\n{sh %F%/MENU/5: pwd}\n{sh %C%/Projects/Old: pwd}\n"},
      // case ignored name by name, the names on disk kept
      {"@C:\r\n@cd\\HOME\\Alice\\SRC\r\n@cd\r\n@cd ..\\..\\..\\PROJECTS\r\n@pwd",
       "C:\\home\\alice\\src\n{sh %C%/Projects: pwd}\n"},
      // relative paths, with blanks or none, and "/" taken as "\"
      {"@C:\r\n@cd home/alice\r\n@chdir src\r\n@pwd\r\n@cd.. \r\n@pwd", "{sh %C%/home/alice/src: pwd}\n{sh %C%/home/alice: pwd}\n"},
      // a directory that does not exist leaves the directory as it was, and the batch goes on
      {"@cd \\nowhere\r\n@cd ..\\5\\missing\r\n@pwd", "Invalid directory\nInvalid directory\n{sh %F%/MENU/5: pwd}\n"},
      // an unmapped drive is named and the batch goes on on the same drive
      {"@Q:\r\n@cd D:\\x\r\n@pwd", "Invalid drive\nInvalid drive\n{sh %F%/MENU/5: pwd}\n"},
      // a host path goes to that folder on the drive that holds it; one no drive holds, or that is
      // not there, changes nothing
      {"@cd %C%/home/alice\r\n@pwd\r\n@cd\r\n@F:\r\n@pwd", "{sh %C%/home/alice: pwd}\nC:\\home\\alice\n{sh %F%/MENU/5: pwd}\n"},
      {"@cd %C%/nowhere\r\n@cd /proc/self/../../nowhere-at-all\r\n@pwd",
       "Invalid directory\nInvalid directory\n{sh %F%/MENU/5: pwd}\n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.batch);
    host.transcript.clear();
    std::string batch = k.batch, expected = k.transcript;
    for (auto [mark, value] : {std::pair<std::string, std::string>{"%C%", c}, {"%F%", f}})
      for (std::string* text : {&batch, &expected})
        for (size_t at; (at = text->find(mark)) != std::string::npos;) text->replace(at, mark.size(), value);
    EXPECT_EQ(run(batch, f + "/MENU/5"), BatchEnd::Finished);
    EXPECT_EQ(host.transcript, expected);
  }
}

TEST_F(CordoBatch, StartsOnTheClosestDriveOrOnCAtItsRoot) {
  // F: maps a directory inside C:'s tree: the longer mapping wins.
  drives.roots['F' - 'A'] = c + "/home";
  EXPECT_EQ(cordo::dosName(cordo::startBatchState(drives, c + "/home/alice").current()), "F:\\alice");
  EXPECT_EQ(cordo::dosName(cordo::startBatchState(drives, c + "/Projects").current()), "C:\\Projects");
  EXPECT_EQ(cordo::dosName(cordo::startBatchState(drives, f + "/MENU").current()), "C:\\");
}

TEST_F(CordoBatch, PipesAroundMemAndMore) {
  host.shellOutput["ls -l"] = {"total 0\n"};
  run("@mem\r\n@mem /c | grep bash\r\n@ls -l | more\r\n@echo piped | more\r\n@more < notes\r\n@more", f + "/MENU/5");
  std::string dir = f + "/MENU/5";
  EXPECT_EQ(host.transcript, "MEM\n"
                             "{sh< " + dir + ": grep bash <<MEM/C\n}\n"
                             "{sh> " + dir + ": ls -l}\ntotal 0\n"
                             "piped\n"
                             "{sh> " + dir + ": cat < notes}\n"
                             "from stdin\n");
}

// The real host: shell lines run in the batch's directory, and a failing line does not stop the
// batch.
TEST_F(CordoBatch, ShellLinesRunInTheCurrentDirectoryAndFailuresDoNotStopTheBatch) {
  cordo::TerminalHost real("");
  state = cordo::startBatchState(drives, f + "/MENU/5");
  std::string batch = "@echo off\r\nC:\r\ncd\\HOME\\ALICE\r\nfalse\r\nexit 7\r\nnosuchcommand-xyz 2>/dev/null\r\n"
                      "pwd > here.txt\r\nF:\r\ntouch menu-side\r\n";
  EXPECT_EQ(cordo::runBatch(state, batch, real), BatchEnd::Finished);
  std::ifstream here(c + "/home/alice/here.txt");
  std::string line;
  std::getline(here, line);
  EXPECT_EQ(line, c + "/home/alice");
  EXPECT_TRUE(fs::exists(f + "/MENU/5/menu-side"));
}

}  // namespace
