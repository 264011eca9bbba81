// Where the store says a session may work only on its own user's menus: F8 to another user, F9 of
// another user and a state file naming another user are refused, and a refusal changes nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/host_files.h"
#include "scripted_console.h"
#include "shell/main_loop.h"
#include "shell/startup.h"

namespace corridor {
namespace {

using testing::Outcome;
using testing::ScriptedConsole;

// The files of the menu root as a guarded store serves them to ALICE: every file, but her own
// user's menus only to work on.
struct OwnMenusOnly : HostFiles {
  bool mayWorkOn(std::string_view owner) override { return owner == "ALICE"; }
};

class OtherUsersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.writeFile("userlist.mnu", "ALICE\r\nBOB\r\n");
    t.networkCommand("whoami", "echo 'You are user alice attached to server ACCT1, connection 7.'");
    t.writeFile("ALICE.MNU", testing::menuFileBytes({{"Alice's", "", "true"}, {"Tools", "", "SUB-MENU"}}));
    t.writeFile("ALICE.B", testing::menuFileBytes({{"Inside", "", "pwd"}}, "Tools"));
    t.writeFile("BOB.MNU", testing::menuFileBytes({{"Bob's", "", "SUB-MENU"}}));
    t.writeFile("BOB.A", testing::menuFileBytes({{"Bob inside", "", "true"}}, "Bob's"));
  }
  Outcome start() {
    std::filesystem::current_path(t.root());
    s = MenuSession{};
    return testing::runFlow([&] { startProgram(con, s); });
  }
  // This test's console has a screen of its own.
  std::string row(int r, int c, int width) { return con.screen().rowText(r, c, width); }
  std::string promptLine() { return row(24, 2, 60); }

  ScriptedConsole t;
  OwnMenusOnly files;
  Console con{t.term, t.clock, t.music, files, t.runner, t.passwords};
  MenuSession s;
};

const std::string Refused = "Main Menu:  That is for administrators only.  Hit any key.";

TEST_F(OtherUsersTest, ChangingToAnotherUserIsRefusedOnThePromptLine) {
  t.term.key(keys::function(8)).key(keys::Esc).type("bob").key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ScriptEnded);  // the notice waits for its key
  EXPECT_EQ(promptLine().substr(0, Refused.size()), Refused);
  EXPECT_EQ(t.sink.beeps, 1);
  // A key ends the notice, and the session is where it was.
  t.term.key(keys::function(8)).key(keys::Esc).type("bob").key(keys::Enter).key("x");
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(s.owner, "ALICE");
  EXPECT_EQ(row(6, 9, 7), "Alice's");
  EXPECT_EQ(row(24, 1, 29), " Main Menu:  Your Selection? ");

  // Her own name is hers to change to.
  t.term.key(keys::function(8)).key(keys::Enter);
  ASSERT_EQ(testing::runFlow([&] { runMainLoop(con, s); }), Outcome::ScriptEnded);
  EXPECT_EQ(s.owner, "ALICE");
  EXPECT_EQ(row(24, 1, 29), " Main Menu:  Your Selection? ");
}

TEST_F(OtherUsersTest, DeletingAnotherUserIsRefusedAndDeletesNothing) {
  // A session that found itself on BOB's menus, however it got there.
  std::filesystem::current_path(t.root() + "/7");
  s = MenuSession{};
  s.owner = "BOB";
  s.server = "ACCT1";
  s.connection = 7;
  t.term.key(keys::function(9)).key("y");
  ASSERT_EQ(testing::runFlow([&] { runMainLoop(con, s); }), Outcome::ScriptEnded);
  EXPECT_EQ(t.sink.beeps, 1) << "the notice, which Y ended: no question was asked";
  EXPECT_EQ(row(24, 1, 29), " Main Menu:  Your Selection? ");
  EXPECT_EQ(t.readFile("userlist.mnu"), "ALICE\r\nBOB\r\n");
  EXPECT_TRUE(t.exists("BOB.MNU"));
  EXPECT_TRUE(t.exists("BOB.A"));
}

TEST_F(OtherUsersTest, AStateFileNamingAnotherUserIsNotRestored) {
  struct Case {
    std::string owner;
    bool restored;
  } cases[] = {{"BOB", false}, {"ALICE", true}};
  for (const Case& c : cases) {
    t.writeFile("7/ALICE.tmp", c.owner + "\r\nA\r\n 1 \r\n 7 \r\n 7 \r\n 7 \r\n 0 \r\n 0 \r\n 7 \r\n");
    t.writeFile("ALICE.A", testing::menuFileBytes({{"Alice deep", "", "true"}}, "Deep"));
    ASSERT_EQ(start(), Outcome::ScriptEnded) << c.owner;
    EXPECT_EQ(s.owner, "ALICE") << c.owner;
    EXPECT_EQ(s.path, c.restored ? "A" : "MNU") << c.owner;
    EXPECT_EQ(row(6, 9, c.restored ? 10 : 7), c.restored ? "Alice deep" : "Alice's") << c.owner;
    // A refused file is not ours to act on, nor to delete.
    EXPECT_EQ(t.exists("7/ALICE.tmp"), !c.restored) << c.owner;
  }
}

}  // namespace
}  // namespace corridor
