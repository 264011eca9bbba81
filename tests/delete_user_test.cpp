#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "scripted_console.h"
#include "shell/startup.h"
#include "users/delete_user.h"

namespace corridor {
namespace {

using testing::Outcome;
using testing::ScriptedConsole;

// BOB is logged in on connection 7 with a main menu, a sub-menu tree and a stray file of his base
// name; BOBBY's files share the first letters of his name.
class DeleteUserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.writeFile("userlist.mnu", "ALICE\r\nBOB\r\nBOBBY\r\n");
    t.networkCommand("whoami", "echo 'You are user bob attached to server ACCT1, connection 7.'");
    t.writeFile("ALICE.MNU", testing::menuFileBytes({{"Alice's", "", "true"}}));
    t.writeFile("BOB.MNU", testing::menuFileBytes({{"Bob's", "", "true"}, {"Tools", "", "SUB-MENU"}}));
    t.writeFile("BOB.B", testing::menuFileBytes({{"Inner", "", "true"}}, "Tools"));
    t.writeFile("BOB.BA", testing::menuFileBytes({{"Deeper", "", "true"}}, "Inner"));
    t.writeFile("BOB.TXT", "notes\r\n");
    t.writeFile("BOBBY.MNU", testing::menuFileBytes({{"Bobby's", "", "true"}}));
    t.writeFile("BOBBY.A", testing::menuFileBytes({{"Bobby inside", "", "true"}}, "Sub"));
  }
  Outcome start() {
    std::filesystem::current_path(t.root());
    s = MenuSession{};
    return testing::runFlow([&] { startProgram(t.con, s); });
  }
  // The names of the files in the menu root, our own hidden ones left out.
  std::set<std::string> rootFiles() {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(t.root())) {
      std::string n = e.path().filename().string();
      if (e.is_regular_file() && n[0] != '.') names.insert(n);
    }
    return names;
  }
  const std::set<std::string> everyFile{"userlist.mnu", "ALICE.MNU", "BOB.MNU", "BOB.B", "BOB.BA",
                                        "BOB.TXT",      "BOBBY.MNU", "BOBBY.A"};

  ScriptedConsole t;
  MenuSession s;
};

TEST_F(DeleteUserTest, AsksOnAClearedScreen) {
  t.term.key(keys::function(9));
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(t.row(24), " Delete user BOB:  Are you very sure?" + std::string(43, ' '));
  for (int r = 1; r <= 23; ++r) EXPECT_EQ(t.row(r), std::string(80, ' ')) << r;
}

TEST_F(DeleteUserTest, YesDeletesTheNameAndEveryFileOfTheUserAndEndsInTheRoot) {
  for (KeyValue yes : {KeyValue("y"), KeyValue("Y")}) {
    SetUp();
    t.term.key("b").key(keys::function(9)).key(yes);  // from inside a sub-menu
    ASSERT_EQ(start(), Outcome::ProgramEnded) << yes;
    EXPECT_EQ(t.readFile("userlist.mnu"), "ALICE\r\nBOBBY\r\n") << yes;
    EXPECT_EQ(rootFiles(), (std::set<std::string>{"userlist.mnu", "ALICE.MNU", "BOBBY.MNU", "BOBBY.A"})) << yes;
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(t.root())) << yes;
    EXPECT_FALSE(t.exists("choice.bat")) << yes;
    EXPECT_FALSE(t.exists("7/choice.bat")) << yes;
    EXPECT_FALSE(t.exists("7/BOB.tmp")) << yes;
  }
}

TEST_F(DeleteUserTest, AnyOtherAnswerRedrawsTheMenuAndChangesNothing) {
  struct Case {
    std::string what;
    std::function<void()> answer;
  } cases[] = {
      {"n", [&] { t.term.key("n"); }},
      {"Esc", [&] { t.term.key(keys::Esc); }},
      {"an extended key", [&] { t.term.key(keys::Delete); }},
      {"Enter on item A", [&] { t.term.key(keys::Enter); }},
      {"half a minute of nothing", [&] { t.term.pause(31).key(keys::Down); }},
  };
  for (const auto& c : cases) {
    t.term.key(keys::function(9));
    c.answer();
    ASSERT_EQ(start(), Outcome::ScriptEnded) << c.what;
    EXPECT_EQ(s.owner, "BOB") << c.what;
    EXPECT_EQ(t.row(6, 9, 5), "Bob's") << c.what;
    EXPECT_EQ(t.row(24, 1, 29), " Main Menu:  Your Selection? ") << c.what;
    EXPECT_EQ(t.readFile("userlist.mnu"), "ALICE\r\nBOB\r\nBOBBY\r\n") << c.what;
    EXPECT_EQ(rootFiles(), everyFile) << c.what;
  }
}

// Enter is not a yes, wherever the bar stands: the menu key reader would make it the letter Y when
// the bar is on slot Y.
TEST_F(DeleteUserTest, EnterWithTheBarOnYDeletesNothing) {
  std::vector<std::array<std::string, 3>> items(25);
  items[0] = {"Bob's", "", "true"};
  items[24] = {"Yes-man", "", "true"};
  t.writeFile("BOB.MNU", testing::menuFileBytes(items));
  t.term.key(keys::End).key(keys::function(9)).key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(s.highlight, 25);
  EXPECT_EQ(t.readFile("userlist.mnu"), "ALICE\r\nBOB\r\nBOBBY\r\n");
  EXPECT_TRUE(t.exists("BOB.MNU"));
}

TEST_F(DeleteUserTest, TheOnlyUserLeavesAnEmptyListAndTheNextStartOffersRegistration) {
  t.writeFile("userlist.mnu", "BOB\r\n");
  t.term.key(keys::function(9)).key("y");
  ASSERT_EQ(start(), Outcome::ProgramEnded);
  EXPECT_TRUE(t.exists("userlist.mnu"));
  EXPECT_EQ(t.readFile("userlist.mnu"), "");

  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(t.row(1, 1, 14), "Current Users:");
  EXPECT_EQ(t.row(2), std::string(80, ' '));
  EXPECT_EQ(t.row(23, 1, 19), "Add user ACCT1/BOB?");
}

// Another user is deleted by changing to that user first.
TEST_F(DeleteUserTest, AfterAChangeOfUserTheOtherUserIsDeleted) {
  t.term.key(keys::function(8)).key(keys::Esc).type("bobby").key(keys::Enter);
  t.term.key(keys::function(9)).key("y");
  ASSERT_EQ(start(), Outcome::ProgramEnded);
  EXPECT_EQ(t.readFile("userlist.mnu"), "ALICE\r\nBOB\r\n");
  EXPECT_EQ(rootFiles(), (std::set<std::string>{"userlist.mnu", "ALICE.MNU", "BOB.MNU", "BOB.B", "BOB.BA", "BOB.TXT"}));
}

// Names a hand edited into the list, which are no file names, stay on it: deletion removes only
// the entries equal to the user's name.
TEST_F(DeleteUserTest, OnlyTheUsersOwnEntriesGo) {
  t.writeFile("userlist.mnu", "BOB\r\n*\r\nALICE\r\nbob\r\nBOB\r\n..\\BOB\r\n");
  t.term.key(keys::function(9)).key("y");
  ASSERT_EQ(start(), Outcome::ProgramEnded);
  EXPECT_EQ(t.readFile("userlist.mnu"), "*\r\n..\\BOB\r\nALICE\r\nbob\r\n");
}

// The list cannot be written (or is there and cannot be read): the prompt line says so and the user
// keeps the name and every file.
TEST_F(DeleteUserTest, AListThatCannotBeChangedKeepsTheUser) {
  ASSERT_EQ(start(), Outcome::ScriptEnded);  // in the main loop
  std::filesystem::remove(t.root() + "/userlist.mnu");
  std::filesystem::create_directories(t.root() + "/userlist.mnu/x");
  t.term.key("y");
  ASSERT_EQ(testing::runFlow([&] { runDeleteUser(t.con, s); }), Outcome::ScriptEnded);  // at the notice
  std::string notice = t.row(24, 2, 70);
  EXPECT_EQ(notice.substr(0, notice.find_last_not_of(' ') + 1), "Main Menu:  The user list cannot be written.  Hit any key.");
  EXPECT_EQ(t.row(6, 9, 5), "Bob's") << "on the main screen";
  EXPECT_EQ(rootFiles(), (std::set<std::string>{"ALICE.MNU", "BOB.MNU", "BOB.B", "BOB.BA", "BOB.TXT", "BOBBY.MNU",
                                                "BOBBY.A"}));
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(t.root()) / "7");
}

TEST_F(DeleteUserTest, AnUnwritableMenuRootKeepsTheUser) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser may write anywhere";
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  std::filesystem::permissions(t.root(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  t.term.key("y");
  Outcome o = testing::runFlow([&] { runDeleteUser(t.con, s); });
  std::filesystem::permissions(t.root(), std::filesystem::perms::owner_all);
  ASSERT_EQ(o, Outcome::ScriptEnded);
  EXPECT_EQ(t.readFile("userlist.mnu"), "ALICE\r\nBOB\r\nBOBBY\r\n");
  EXPECT_EQ(rootFiles(), everyFile);
}

}  // namespace
}  // namespace corridor
