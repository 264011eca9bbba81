/*
 * Runs the program on scripted keys and checks where a menu password is asked for and what a
 * refusal leaves behind. The fixture writes ALICE's menus to files, a test queues its keys on the
 * scripted terminal, and start() then runs the program until it ends or the keys run out. The
 * session, the screen, the log and the files in folder 7 show the result. Keys must be queued
 * before start(). Files stay in place between two starts in one test, while the session is made
 * new.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "menu/menu_writer.h"
#include "protected_menus.h"
#include "scripted_console.h"
#include "shell/startup.h"
#include "host/sodium_password_hasher.h"

namespace corridor {
namespace {

using testing::Outcome;
using testing::ScriptedConsole;

// ALICE with a main menu and a sub-menu D; either may carry the password SESAME.
class PasswordGateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.writeFile("userlist.mnu", "ALICE\r\n");
    t.networkCommand("whoami", "echo 'You are user alice attached to server ACCT1, connection 7.'");
    writeMenu("MNU", {{"List", "", "ls"}, {"Other", "", "true"}, {"Third", "", "true"}, {"Tools", "", "SUB-MENU"}},
              false);
    writeMenu("D", {{"Inside", "", "pwd"}}, false, "Tools");
  }
  // Writes a menu through the menu writer, as a password set with F5 leaves it.
  void writeMenu(const std::string& path, std::vector<std::array<std::string, 3>> items, bool protect,
                 const std::string& title = "") {
    // A failed ASSERT leaves this helper alone; the test that called it goes on.
    ASSERT_TRUE(testing::writeMenuThroughWriter(t, "ALICE", path, items, protect, title));
  }
  // Going back to the root and clearing s means that a second start in the same test can learn of
  // the first through the files, not through the old session.
  Outcome start() {
    std::filesystem::current_path(t.root());
    s = MenuSession{};
    return testing::runFlow([&] { startProgram(t.con, s); });
  }
  // The prompt line without its trailing blanks. On a blank row find_last_not_of gives npos, and
  // npos + 1 is 0, so the result is empty.
  std::string notice() {
    std::string r = t.row(24, 2, 60);
    return r.substr(0, r.find_last_not_of(' ') + 1);
  }

  ScriptedConsole t;
  MenuSession s;
};

TEST_F(PasswordGateTest, TheFileNeverHoldsThePassword) {
  writeMenu("MNU", {{"List", "", "ls"}}, true);
  std::string bytes = t.readFile("ALICE.MNU");
  EXPECT_EQ(bytes.find("SESAME"), std::string::npos);
  EXPECT_EQ(bytes[0], '\x1d');
}

TEST_F(PasswordGateTest, AProtectedFirstMenuAsksBeforeAnythingElse) {
  writeMenu("MNU", {{"List", "", "ls"}}, true);
  t.term.type("sesam").key(keys::Enter);
  // "sesam" is one letter short. The first menu has no parent to go back to, so a refusal ends the
  // program, and choice.bat takes the user to the command line.
  ASSERT_EQ(start(), Outcome::ProgramEnded);
  EXPECT_EQ(t.readFile("7/choice.bat"), "@echo off\r\ncls\r\necho Type [Cordo] to return to the menu\r\ncd ..\r\nf:");

  // Typed in small letters it is accepted, and the menu is there.
  t.term.type("sesame").key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_TRUE(s.passwordOn);
  EXPECT_EQ(t.row(6, 9, 4), "List");
  // The first run left this file behind, so its absence shows that the second start removed it.
  EXPECT_FALSE(t.exists("7/choice.bat"));
}

TEST_F(PasswordGateTest, ARefusedGateRunsNothing) {
  writeMenu("MNU", {{"List", "", "ls"}}, true);
  // The first password opens the menu. Key a then picks List, which asks again before its command
  // may run, and that second answer is the wrong one.
  t.term.type("sesame").key(keys::Enter).key("a").type("wrong").key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(notice(), "Main Menu:  Invalid Password.  Hit any key.");
  EXPECT_EQ(t.sink.beeps, 1);
  EXPECT_FALSE(t.exists("7/choice.bat"));

  t.term.type("sesame").key(keys::Enter).key("a").type("SESAME").key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ProgramEnded);
  // Once accepted, the batch file runs the item's command and then cordo, which brings the menu
  // back.
  EXPECT_EQ(t.readFile("7/choice.bat"), "@echo off\r\ncd ..\r\nls\r\ncls\r\ncordo\r\n");
}

TEST_F(PasswordGateTest, ARefusedPasswordIsLoggedWithoutWhatWasTyped) {
  writeMenu("MNU", {{"List", "", "ls"}}, true);
  t.term.type("sesame").key(keys::Enter).key("a").type("wrongword").key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_TRUE(t.logged("ALICE on ACCT1: a password was refused at Main Menu"));
  for (const auto& e : t.log.entries) {
    EXPECT_EQ(e.line.find("WRONGWORD"), std::string::npos) << e.line;
    // The line is upper-cased first, so the password is found in whatever case it was logged.
    EXPECT_EQ(toUpperAscii(e.line).find("SESAME"), std::string::npos) << e.line;
    EXPECT_EQ(e.line.find("$argon2"), std::string::npos) << e.line;
  }
}

// The log is read as UTF-8: a title's accents are logged as such, not as code page bytes.
TEST_F(PasswordGateTest, ARefusedPasswordIsLoggedWithTheMenusTitleInUtf8) {
  // Byte 0x82 is an e with an acute accent in the DOS code page; in UTF-8 the same letter is C3
  // A9.
  writeMenu("D", {{"Inside", "", "pwd"}}, true, "Caf\x82");
  // The right password opens the sub-menu; F2 inside it asks once more, and "no" is the answer
  // that gets logged.
  t.term.key("d").type("sesame").key(keys::Enter).key(keys::function(2)).type("no").key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_TRUE(t.logged("ALICE on ACCT1: a password was refused at Caf\xc3\xa9"));
}

TEST_F(PasswordGateTest, AProtectedSubMenuRefusedGoesBackToTheParentOnItsItem) {
  writeMenu("D", {{"Inside", "", "pwd"}}, true, "Tools");
  t.term.key("d").type("no").key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(s.path, "MNU");
  // Highlights count from 1, and Tools is the fourth item, the one key d picks.
  EXPECT_EQ(s.highlight, 4);
  // The main menu carries no password here, so the session must not keep the flag of the sub-menu
  // it failed to enter.
  EXPECT_FALSE(s.passwordOn);
  EXPECT_EQ(notice(), "Main Menu:  Invalid Password.  Hit any key.");
  // With the right password the sub-menu opens.
  t.term.key("d").type("sesame").key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(s.path, "D");
  EXPECT_EQ(t.row(6, 9, 6), "Inside");
}

TEST_F(PasswordGateTest, LeavingAProtectedMenuAsksForItsPassword) {
  // The items b and c are fillers that keep Tools in fourth place, where key d finds it.
  writeMenu("MNU", {{"List", "", "ls"}, {"b", "", "x"}, {"c", "", "x"}, {"Tools", "", "SUB-MENU"}}, true);
  // Into the unprotected sub-menu: the main menu's password again; refused, back on the main menu.
  t.term.type("sesame").key(keys::Enter).key("d").type("bad").key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(s.path, "MNU");
  EXPECT_TRUE(s.passwordOn) << "the menu returned to knows its password again";

  // Out of a protected sub-menu with F7: refused, the user stays in it on the same slot.
  writeMenu("MNU", {{"List", "", "ls"}, {"b", "", "x"}, {"c", "", "x"}, {"Tools", "", "SUB-MENU"}}, false);
  // Two items, so that Down can move to slot 2 and the test can tell a kept highlight from one set
  // back to 1.
  writeMenu("D", {{"Inside", "", "pwd"}, {"Two", "", "pwd"}}, true, "Tools");
  t.term.key("d").type("sesame").key(keys::Enter).key(keys::Down).key(keys::function(7)).type("x").key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(s.path, "D");
  EXPECT_EQ(s.highlight, 2);
  EXPECT_EQ(notice(), "Tools:  Invalid Password.  Hit any key.");
}

TEST_F(PasswordGateTest, ARestartAfterAHandOffAsksForNone) {
  writeMenu("D", {{"Inside", "", "pwd"}}, true, "Tools");
  // The password is typed twice, once to enter the sub-menu and once to run its item. That
  // hand-off ends the program and leaves the state file 7/ALICE.tmp.
  t.term.key("d").type("sesame").key(keys::Enter).key("a").type("sesame").key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ProgramEnded);
  ASSERT_TRUE(t.exists("7/ALICE.tmp"));
  // No keys are queued for this start. A password question would also end the script, so it is the
  // selection prompt checked below that shows none was asked.
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(s.path, "D");
  EXPECT_EQ(t.row(24, 1, 25), " Tools:  Your Selection? ");
}

}  // namespace
}  // namespace corridor
