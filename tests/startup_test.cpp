#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "scripted_console.h"
#include "shell/startup.h"

namespace corridor {
namespace {

using testing::Outcome;
using testing::ScriptedConsole;

TEST(ParseWhoAmI, CutsFieldsAtTheirPositions) {
  struct Case {
    // The two sides of the comma in the command's answer, as in the full lines that the StartUp
    // tests echo.
    std::string field1, field2;
    bool ok;
    // The owner is expected in capitals and cut to eight characters, so abcdefghij becomes
    // ABCDEFGH. USER and USERLIST are refused as owners: user.mnu and userlist.mnu are files of
    // the program itself.
    std::string owner, server;
    int connection;
  } cases[] = {
      {"You are user jsmith attached to server ACCT1", "connection 12.", true, "JSMITH", "ACCT1", 12},
      {"You are user abcdefghij attached to server S", "connection 3.", true, "ABCDEFGH", "S", 3},
      // A name holding the word SERVER does not move the server name.
      {"You are user serveradm attached to server ACCT1", "connection 7.", true, "SERVERAD", "ACCT1", 7},
      {"You are user bob attached to server X", "connection 250 of 250.", true, "BOB", "X", 250},
      {"You are not attached to a server.", "", false, "", "", 0},
      {"You are user alice attached to nothing", "connection 1.", false, "", "", 0},
      {"You are user alice attached to server ACCT1", "", false, "", "", 0},
      {"You are user alice attached to server ACCT1", "connection x.", false, "", "", 0},
      {"You are user ../etc attached to server ACCT1", "connection 1.", false, "", "", 0},
      {"You are user  attached to server ACCT1", "connection 1.", false, "", "", 0},
      {"You are user user attached to server ACCT1", "connection 1.", false, "", "", 0},
      {"You are user UserList attached to server ACCT1", "connection 1.", false, "", "", 0},
      {"", "", false, "", "", 0},
  };
  for (const auto& c : cases) {
    auto id = parseWhoAmI(c.field1, c.field2);
    ASSERT_EQ(id.has_value(), c.ok) << c.field1;
    // A refused answer has no fields to compare, so the remaining columns of its row are unused.
    if (!id) continue;
    EXPECT_EQ(id->owner, c.owner) << c.field1;
    EXPECT_EQ(id->server, c.server) << c.field1;
    EXPECT_EQ(id->connection, c.connection) << c.field1;
  }
}

class StartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::current_path(t.root());
    t.writeFile("userlist.mnu", "ALICE\r\nBOB\r\n");
  }
  void whoami(const std::string& line) { t.networkCommand("whoami", "echo '" + line + "'"); }
  // The program's own who-am-I, its answer `text`: the network's whoami is then never started.
  void answerInProgram(const std::string& text, int status = 0) {
    t.runner.answerItself("whoami", [text, status](std::string& out) {
      out = text;
      return status;
    });
  }

  ScriptedConsole t;
  MenuSession s;
};

// The who-am-I is run into its capture file, or, where the program answers it itself, taken as
// that file would have been read, with no capture file written, nor its lock: nothing is left in
// the root to clear or to wait on.
TEST_F(StartUp, EntersTheConnectionDirectoryAndClearsTheOldBatch) {
  whoami("You are user alice attached to server ACCT1, connection 12.");
  for (const bool answered : {false, true}) {
    SCOPED_TRACE(answered ? "answered by the program" : "started as a program");
    if (answered) answerInProgram("You are user alice attached to server ACCT1, connection 12.\r\nsecond line\r\n");
    std::filesystem::current_path(t.root());
    std::filesystem::remove(t.root() + "/.whoami.lock");
    std::filesystem::create_directories(t.root() + "/12");
    t.writeFile("12/CHOICE.BAT", "echo old\r\n");
    s = MenuSession{};
    identifyUser(t.con, s);
    EXPECT_EQ(s.owner, "ALICE");
    EXPECT_EQ(s.server, "ACCT1");
    EXPECT_EQ(s.connection, 12);
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(t.root()) / "12");
    EXPECT_FALSE(t.exists("12/CHOICE.BAT"));
    EXPECT_FALSE(t.exists("user.mnu"));
    EXPECT_EQ(t.exists(".whoami.lock"), !answered);
  }
}

TEST_F(StartUp, ANewWorkingDirectoryKeepsOtherUsersFromReplacingTheBatch) {
  whoami("You are user alice attached to server ACCT1, connection 9.");
  identifyUser(t.con, s);
  // In a directory with the sticky bit a file can be renamed or removed only by its owner, the
  // directory's owner or root, even when others may write there.
  EXPECT_NE(std::filesystem::status(t.root() + "/9").permissions() & std::filesystem::perms::sticky_bit,
            std::filesystem::perms::none);
}

// "Initializing menu" stands on the screen while a who-am-I that runs as a program does; one the
// program answers itself leaves nothing to wait for, and the first screen shown is the menu.
TEST_F(StartUp, TheNoticeIsShownWhileAWhoAmIRunsAndNotForOneAnsweredAtOnce) {
  t.writeFile("ALICE.MNU", testing::menuFileBytes({{"Mail", "", "mutt"}}));
  whoami("You are user alice attached to server ACCT1, connection 5.");
  for (const bool answered : {false, true}) {
    SCOPED_TRACE(answered ? "answered by the program" : "started as a program");
    if (answered) answerInProgram("You are user alice attached to server ACCT1, connection 5.\n");
    std::filesystem::current_path(t.root());
    std::vector<std::string> shown;
    t.term.onShow = [&](const TextScreen& screen) { shown.push_back(screen.rowText(1, 1, 23)); };
    s = MenuSession{};
    ASSERT_EQ(testing::runFlow([&] { startProgram(t.con, s); }), Outcome::ScriptEnded);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front() == "Initializing menu . . .", !answered);
    EXPECT_EQ(t.term.lastShown.rowText(6, 9, 4), "Mail");
    t.term.onShow = nullptr;
  }
}

TEST_F(StartUp, NobodyLoggedInLeavesTheNotLoggedInBatchInTheRoot) {
  const struct {
    std::string script;  // the network's whoami
    std::optional<std::string> answer;  // or the program's own answer
  } cases[] = {
      {"echo 'You are not attached to a server.'", std::nullopt},
      {"exit 1", std::nullopt},
      {"echo", std::nullopt},
      {"", "You are not attached to a server.\n"},
      {"", ""},
      {"", "You are user alice attached to server ACCT1\n, connection 12.\n"},
  };
  for (const auto& c : cases) {
    const std::string name = c.answer ? "answered: " + *c.answer : c.script;
    if (c.answer)
      answerInProgram(*c.answer, 1);
    else
      t.networkCommand("whoami", c.script);
    EXPECT_EQ(testing::runFlow([&] { identifyUser(t.con, s); }), Outcome::ProgramEnded) << name;
    EXPECT_EQ(t.readFile("choice.bat"),
              "@echo off\r\ncls\r\necho Corridor 1.0 can only run while a user is logged in.\r\ncd\\\r\n")
        << name;
    EXPECT_FALSE(t.exists("user.mnu"));
    std::filesystem::remove(t.root() + "/choice.bat");
  }
}

TEST_F(StartUp, RestoresThePlaceOfThePreviousRunOnce) {
  whoami("You are user alice attached to server ACCT1, connection 7.");
  std::vector<std::array<std::string, 3>> items = {{"One", "", "true"}, {"Two", "", "true"}, {"Tools", "", "SUB-MENU"}};
  t.writeFile("ALICE.MNU", testing::menuFileBytes(items));
  t.writeFile("ALICE.C", testing::menuFileBytes({{"Inner", "", "true"}, {"Deep", "", "true"}}, "Tools"));
  // The first three lines are the user, the extension of the menu that was open and the
  // highlighted item; the checks below find C and 2 in the session.
  t.writeFile("7/ALICE.tmp", "ALICE\r\nC\r\n 2 \r\n 7 \r\n 7 \r\n 7 \r\n 0 \r\n 0 \r\n 7 \r\n");
  EXPECT_EQ(testing::runFlow([&] { startProgram(t.con, s); }), Outcome::ScriptEnded);
  EXPECT_EQ(s.path, "C");
  EXPECT_EQ(s.highlight, 2);
  EXPECT_EQ(t.row(24, 1, 26), " Tools:  Your Selection?  ");
  // The file is used up by the restore, which is why the second start below falls back to the main
  // menu.
  EXPECT_FALSE(t.exists("7/ALICE.tmp"));

  // The next start, with no item run in between, is on the main menu.
  std::filesystem::current_path(t.root());
  // A fresh session shows that the menu and highlight come from start-up and not from values left
  // by the first run.
  MenuSession again;
  EXPECT_EQ(testing::runFlow([&] { startProgram(t.con, again); }), Outcome::ScriptEnded);
  EXPECT_EQ(again.path, "MNU");
  EXPECT_EQ(again.highlight, 1);
}

// The status the flow ended the program with; -1 when it did not end it.
template <class F>
int endStatus(F&& flow) {
  try {
    flow();
  } catch (const ProgramEnd& end) {
    // Only a ProgramEnd carries a status. Any other exception is swallowed and gives -1, the same
    // as a normal return.
    return end.status;
  } catch (...) {
  }
  return -1;
}

TEST_F(StartUp, AFailureBeforeOrAfterIdentificationIsNamedLoggedAndEndsAsAFailure) {
  struct Case {
    std::string what;
    std::string whoamiLine;
    // Run after the who-am-I script is set and before identification. The first case puts a
    // non-empty directory where choice.bat would go, the second a plain file where folder 12 would
    // go.
    std::function<void()> breakIt;
    std::string screen;      // the start of row 1
    std::vector<std::string> logged;
  } cases[] = {
      // No batch can be written where the not-logged-in one goes: the names are not known yet,
      // so the file and the reason stand in their place.
      {"no user, no batch", "You are not attached to a server.",
       [&] { std::filesystem::create_directories(t.root() + "/choice.bat/x"); },
       "choice.bat cannot be written in " + t.root() + ": ",
       {"not logged in", "user not yet known: choice.bat cannot be written in " + t.root()}},
      // The connection folder cannot be made: the rights message names the user and the server.
      {"no connection folder", "You are user alice attached to server ACCT1, connection 12.",
       [&] { t.writeFile("12", "a file in the folder's place"); },
       "ALICE does not have sufficient rights on ACCT1",
       {"ALICE: the connection folder " + t.root() + "/12 cannot be entered: "}},
  };
  for (const auto& c : cases) {
    std::filesystem::current_path(t.root());
    // The log is emptied so that the level check at the end of the round sees the entries of this
    // case alone.
    t.log.entries.clear();
    s = MenuSession{};
    whoami(c.whoamiLine);
    c.breakIt();
    EXPECT_EQ(endStatus([&] { identifyUser(t.con, s); }), FailedStatus) << c.what;
    // Just the beginning is compared, because the reason given by the system may follow it.
    EXPECT_EQ(t.row(1).substr(0, c.screen.size()), c.screen) << c.what;
    // With both names still empty the rights message would read like this, the second blank coming
    // from the row's padding.
    EXPECT_EQ(t.row(1).find(" does not have sufficient rights on  "), std::string::npos) << c.what;
    for (const std::string& line : c.logged) EXPECT_TRUE(t.logged(line)) << c.what << ": " << line;
    for (const auto& e : t.log.entries) EXPECT_EQ(e.level, LogLevel::Failure) << e.line;
  }
}

TEST_F(StartUp, NobodyLoggedInEndsAsAFailure) {
  t.networkCommand("whoami", "exit 1");
  // The status must report a failure even though the not-logged-in batch could be written.
  EXPECT_EQ(endStatus([&] { identifyUser(t.con, s); }), FailedStatus);
  EXPECT_TRUE(t.logged("not logged in: the who-am-I command named no user"));
}

}  // namespace
}  // namespace corridor
