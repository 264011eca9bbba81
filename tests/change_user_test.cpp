#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "menu/menu_writer.h"
#include "scripted_console.h"
#include "shell/startup.h"
#include "host/sodium_password_hasher.h"

namespace corridor {
namespace {

using testing::Outcome;
using testing::ScriptedConsole;

// ALICE is logged in on connection 7, on her main menu with a sub-menu D; BOB is registered too.
class ChangeUserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.writeFile("userlist.mnu", "ALICE\r\nBOB\r\n");
    t.networkCommand("whoami", "echo 'You are user alice attached to server ACCT1, connection 7.'");
    t.writeFile("ALICE.MNU", testing::menuFileBytes({{"Alice's", "", "true"}, {"b", "", "true"}, {"c", "", "true"},
                                                     {"Tools", "", "SUB-MENU"}}));
    t.writeFile("ALICE.D", testing::menuFileBytes({{"Inside", "", "pwd"}}, "Tools"));
    t.writeFile("BOB.MNU", testing::menuFileBytes({{"Bob's", "", "SUB-MENU"}}));
    t.writeFile("BOB.A", testing::menuFileBytes({{"Bob inside", "", "true"}}, "Bob's"));
  }
  Outcome start() {
    std::filesystem::current_path(t.root());
    s = MenuSession{};
    return testing::runFlow([&] { startProgram(t.con, s); });
  }
  // F8, the field emptied, `name` typed and Enter.
  void changeTo(const std::string& name) { t.term.key(keys::function(8)).key(keys::Esc).type(name).key(keys::Enter); }
  std::string trimmed(const std::string& row) { return row.substr(0, row.find_last_not_of(' ') + 1); }
  std::string emptyMenu() {
    std::string m;
    for (int i = 0; i < 78; ++i) m += "\r\n";
    return m;
  }

  ScriptedConsole t;
  MenuSession s;
};

TEST_F(ChangeUserTest, AnEmptiedFieldChangesNothing) {
  t.term.key(keys::function(8));
  t.term.key(keys::Esc).key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(s.owner, "ALICE");
  EXPECT_EQ(t.row(24, 1, 29), " Main Menu:  Your Selection? ");
  EXPECT_EQ(t.row(24, 30, 40), std::string(40, ' ')) << "the field is wiped";
  EXPECT_EQ(s.clipboard, "ALICE") << "Esc cut the name into the clipboard";
  EXPECT_EQ(t.readFile("userlist.mnu"), "ALICE\r\nBOB\r\n");
}

TEST_F(ChangeUserTest, ThePromptShowsTheCurrentNameInTheField) {
  t.term.key(keys::function(8));
  ASSERT_EQ(start(), Outcome::ScriptEnded);  // waiting in the field
  EXPECT_EQ(t.row(24, 2, 20), "Change to user ALICE");
  EXPECT_EQ(t.cell(24, 17).bg, 7) << "the name is in the field";
  EXPECT_EQ(t.row(24, 26, 36), std::string(36, ' ')) << "59 blanks wiped the rest of the prompt line";
}

TEST_F(ChangeUserTest, TheOwnNameStartsOverOnTheMainMenu) {
  t.term.key("d").key(keys::function(8)).key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(s.owner, "ALICE");
  EXPECT_EQ(s.path, "MNU");
  EXPECT_EQ(s.title, "Main Menu");
  EXPECT_EQ(s.previousPath, "");
  EXPECT_EQ(t.row(6, 9, 7), "Alice's");
  EXPECT_NE(t.row(22).find("Exit"), std::string::npos);
  EXPECT_EQ(t.row(24, 1, 29), " Main Menu:  Your Selection? ");
  EXPECT_EQ(t.readFile("userlist.mnu"), "ALICE\r\nBOB\r\n");
}

TEST_F(ChangeUserTest, ARegisteredNameOpensThatUsersMenusWithoutRegistration) {
  t.term.key("d");
  changeTo("bob");
  t.term.key("a");  // Bob's sub-menu A
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(s.owner, "BOB");
  EXPECT_EQ(s.server, "ACCT1");
  EXPECT_EQ(s.connection, 7);
  EXPECT_EQ(s.path, "A");
  EXPECT_EQ(t.row(6, 9, 10), "Bob inside");
  EXPECT_NE(t.row(3).find("ACCT1/BOB, connection 7"), std::string::npos);
  EXPECT_EQ(t.readFile("userlist.mnu"), "ALICE\r\nBOB\r\n");
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(t.root()) / "7") << "the working directory stays";
}

TEST_F(ChangeUserTest, AnUnknownNameLeadsIntoRegistrationAndDecliningEnds) {
  changeTo("carol");
  ASSERT_EQ(start(), Outcome::ScriptEnded);  // at the registration prompt
  EXPECT_EQ(t.row(1, 1, 14), "Current Users:");
  EXPECT_EQ(t.row(2, 3, 10), " 1   ALICE");
  EXPECT_EQ(t.row(3, 3, 8), " 2   BOB");
  EXPECT_EQ(t.row(23, 1, 21), "Add user ACCT1/CAROL?");

  changeTo("carol");
  t.term.key("n");
  ASSERT_EQ(start(), Outcome::ProgramEnded);
  EXPECT_EQ(t.readFile("7/choice.bat"), "@echo off\r\ncls\r\ncd ..\r\nf:\r\n");
  EXPECT_EQ(t.readFile("userlist.mnu"), "ALICE\r\nBOB\r\n");
  EXPECT_FALSE(t.exists("CAROL.MNU"));
}

TEST_F(ChangeUserTest, AnUnknownNameAcceptedIsRegisteredWithTheChosenMenus) {
  changeTo("carol");
  t.term.key(keys::Enter).type("2").key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(s.owner, "CAROL");
  EXPECT_EQ(t.readFile("userlist.mnu"), "ALICE\r\nBOB\r\nCAROL\r\n");
  EXPECT_EQ(t.readFile("CAROL.MNU"), t.readFile("BOB.MNU"));
  EXPECT_EQ(t.readFile("CAROL.A"), t.readFile("BOB.A"));
  EXPECT_EQ(t.row(6, 9, 5), "Bob's");
  EXPECT_EQ(t.row(24, 1, 29), " Main Menu:  Your Selection? ");
}

// F8 can be used again and again in one run, also from inside another key's question, and that
// key works afterwards too.
TEST_F(ChangeUserTest, TheUserCanBeChangedAgainInTheSameRun) {
  changeTo("bob");
  changeTo("alice");
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(s.owner, "ALICE");
  EXPECT_EQ(t.row(6, 9, 7), "Alice's");

  t.term.key(keys::function(9));  // "Are you very sure?"
  changeTo("bob");
  t.term.key(keys::function(9));
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(t.row(24, 1, 37), " Delete user BOB:  Are you very sure?");
  EXPECT_EQ(t.readFile("userlist.mnu"), "ALICE\r\nBOB\r\n");
}

// At start-up no function key acts during the registration, and so it is after F8: F7 at "Add
// user" is just a key that accepts, and does not leave the shell on the previous user's menu.
TEST_F(ChangeUserTest, FunctionKeysDoNotActDuringTheRegistration) {
  changeTo("carol");
  t.term.key(keys::function(7)).key(keys::function(2)).key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(s.owner, "CAROL");
  EXPECT_EQ(t.readFile("CAROL.MNU"), emptyMenu() + " 7 \r\n 7 \r\n 7 \r\n 0 \r\n 0 \r\n 7 \r\n");
  EXPECT_FALSE(t.exists("7/choice.bat"));
  EXPECT_EQ(t.row(24, 1, 29), " Main Menu:  Your Selection? ");
}

TEST_F(ChangeUserTest, NamesThatCannotBeFileNamesChangeNothing) {
  for (std::string bad : {"..", "A/B", "A\\B", "A.B", "A*", "A?", "C:X", " ", "A B", "userlist", "user"}) {
    changeTo(bad);
    ASSERT_EQ(start(), Outcome::ScriptEnded) << bad;
    EXPECT_EQ(s.owner, "ALICE") << bad;
    EXPECT_EQ(t.row(24, 1, 29), " Main Menu:  Your Selection? ") << bad;
    EXPECT_EQ(t.row(24, 30, 40), std::string(40, ' ')) << bad;
    EXPECT_EQ(t.readFile("userlist.mnu"), "ALICE\r\nBOB\r\n") << bad;
  }
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(t.root()))
    files += e.is_regular_file() && e.path().filename().string()[0] != '.';
  EXPECT_EQ(files, 5) << "the list and the four menu files, nothing else";
}

TEST_F(ChangeUserTest, EightCharactersOfDosPunctuationMakeAName) {
  changeTo("$~!#%&_-");
  t.term.key(keys::Enter).key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(s.owner, "$~!#%&_-");
  EXPECT_EQ(t.readFile("userlist.mnu"), "$~!#%&_-\r\nALICE\r\nBOB\r\n");
  EXPECT_TRUE(t.exists("$~!#%&_-.MNU"));
}

// The field is eight wide: a ninth character typed is not taken, and the name is the first eight.
TEST_F(ChangeUserTest, ANinthCharacterDoesNotReachTheName) {
  changeTo("abcdefghi");
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(s.owner, "ABCDEFGH");
  EXPECT_EQ(t.row(23, 1, 24), "Add user ACCT1/ABCDEFGH?");
}

TEST_F(ChangeUserTest, ARefusedPasswordChangesNothing) {
  MenuSession m;
  m.owner = "ALICE";
  m.slot(1) = {"Alice's", "", "true"};
  m.passwordOn = true;
  m.password = hashPassword("SESAME");
  ASSERT_TRUE(writeMenuFile(t.con, m));
  t.term.type("sesame").key(keys::Enter);  // the menu's own password at start
  t.term.key(keys::function(8)).type("wrong").key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(trimmed(t.row(24, 2, 60)), "Main Menu:  Invalid Password.  Hit any key.");
  EXPECT_EQ(s.owner, "ALICE");
}

// Hand-edited names that are no file names are listed, but picking one copies nothing.
TEST_F(ChangeUserTest, AListedNameThatIsNoFileNameIsNeverCopiedFrom) {
  // Listed as 1 "*", 2 "..\BOB", 3 ALICE, 4 BOB.
  for (std::string answer : {"1", "2"}) {
    t.writeFile("userlist.mnu", "ALICE\r\n*\r\nBOB\r\n..\\BOB\r\n");
    for (std::string f : {"CAROL.MNU", "CAROL.A", "CAROL.D"}) std::filesystem::remove(t.root() + "/" + f);
    changeTo("carol");
    t.term.key(keys::Enter).type(answer).key(keys::Enter);
    ASSERT_EQ(start(), Outcome::ScriptEnded) << answer;
    EXPECT_EQ(t.readFile("userlist.mnu"), "*\r\n..\\BOB\r\nALICE\r\nBOB\r\nCAROL\r\n") << answer;
    EXPECT_EQ(t.readFile("CAROL.MNU"), emptyMenu() + " 7 \r\n 7 \r\n 7 \r\n 0 \r\n 0 \r\n 7 \r\n") << answer;
    EXPECT_FALSE(t.exists("CAROL.A")) << answer;
    EXPECT_FALSE(t.exists("CAROL.D")) << answer;
  }
}

// A list that is there but cannot be read: the prompt line says so, nobody is registered over it,
// and the list stays as it was.
TEST_F(ChangeUserTest, AListThatCannotBeChangedIsSaidAndLeftAlone) {
  struct Case {
    std::string what;
    std::function<void()> breakIt;
    std::function<void()> check;
  } cases[] = {
      {"a directory in its place",
       [&] {
         std::filesystem::remove(t.root() + "/userlist.mnu");
         std::filesystem::create_directories(t.root() + "/userlist.mnu/x");
       },
       [&] { EXPECT_TRUE(std::filesystem::is_directory(t.root() + "/userlist.mnu/x")); }},
      // Never waited on at the open, and never replaced.
      {"a pipe in its place",
       [&] {
         std::filesystem::remove_all(t.root() + "/userlist.mnu");
         ASSERT_EQ(::mkfifo((t.root() + "/userlist.mnu").c_str(), 0600), 0);
       },
       [&] { EXPECT_TRUE(std::filesystem::is_fifo(t.root() + "/userlist.mnu")); }},
  };
  for (const auto& c : cases) {
    c.breakIt();
    std::filesystem::remove(t.root() + "/ALICE.MNU");
    // A list that cannot be read says nothing of who is on it: no registration is offered over it.
    ASSERT_EQ(start(), Outcome::ScriptEnded) << c.what;  // the notice waits for a key
    EXPECT_EQ(trimmed(t.row(24, 2, 70)), "Main Menu:  The user list cannot be read.  Hit any key.") << c.what;
    EXPECT_EQ(t.row(3, 11, 14), std::string(14, ' ')) << c.what << ": no list of users was shown";
    EXPECT_FALSE(t.exists("ALICE.MNU")) << c.what << ": nothing was registered";
    EXPECT_TRUE(t.logged("the user list cannot be read")) << c.what;
    c.check();
  }
}

TEST_F(ChangeUserTest, AnUnwritableMenuRootIsSaidAndChangesNothing) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser may write anywhere";
  changeTo("carol");
  t.term.key(keys::Enter).key(keys::Enter);
  std::filesystem::current_path(t.root());
  s = MenuSession{};
  Outcome o = testing::runFlow([&] {
    identifyUser(t.con, s);
    std::filesystem::permissions(t.root(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    resumeAfterIdentification(t.con, s);
  });
  std::filesystem::permissions(t.root(), std::filesystem::perms::owner_all);
  ASSERT_EQ(o, Outcome::ScriptEnded);
  EXPECT_EQ(trimmed(t.row(24, 2, 70)), "Main Menu:  The user list cannot be written.  Hit any key.");
  EXPECT_EQ(t.readFile("userlist.mnu"), "ALICE\r\nBOB\r\n");
  EXPECT_FALSE(t.exists("CAROL.MNU"));
}

}  // namespace
}  // namespace corridor
