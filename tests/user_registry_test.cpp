/*
 * Drives runRegistryCheck with queued keys and user files in a scripted console, then reads back
 * the screen and the files. A listed user passes silently; another is shown the list, asked
 * whether to be added, and may give the number of a user whose menus are copied. Keys must be
 * queued before the check runs, because a flow that wants more than it was given ends as
 * ScriptEnded, which some tests use to stop at a prompt and look at it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "scripted_console.h"
#include "users/user_registry.h"

namespace corridor {
namespace {

using testing::Outcome;
using testing::ScriptedConsole;

class RegistryCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s.owner = "DAVE";
    s.server = "ACCT1";
  }
  Outcome check() {
    return testing::runFlow([&] { runRegistryCheck(t.con, s); });
  }
  ScriptedConsole t;
  MenuSession s;
};

TEST_F(RegistryCheckTest, ARegisteredUserPassesWithoutAWord) {
  t.writeFile("userlist.mnu", "ANNA\r\nDAVE\r\n");
  // Starting from a blank screen makes any text printed on row 1 show up.
  t.con.clearScreen();
  ASSERT_EQ(check(), Outcome::Returned);
  EXPECT_EQ(t.row(1), std::string(80, ' '));
}

TEST_F(RegistryCheckTest, TheRegistrationScreenListsTheUsersAndCopiesTheChosenMenus) {
  // The list is out of order and has an empty line. Sorted and without it, ANNA is 1, BOB 2 and
  // CAROL 3, so the typed 2 means BOB.
  t.writeFile("userlist.mnu", "CAROL\r\nANNA\r\n\r\nBOB\r\n");
  t.writeFile("BOB.MNU", testing::menuFileBytes({{"Bob's", "", "true"}}));
  t.writeFile("BOB.A", testing::menuFileBytes({{"Sub", "", "true"}}, "Title"));
  // Shares BOB's first letters, but DAVE.MNU must still equal BOB.MNU.
  t.writeFile("BOBBY.MNU", "not Bob's\r\n");
  t.term.key(keys::Enter).type("2").key(keys::Enter);
  ASSERT_EQ(testing::runFlow([&] {
              runRegistryCheck(t.con, s);
            }),
            Outcome::Returned);
  EXPECT_EQ(t.readFile("userlist.mnu"), "ANNA\r\nBOB\r\nCAROL\r\nDAVE\r\n");
  EXPECT_EQ(t.readFile("DAVE.MNU"), t.readFile("BOB.MNU"));
  EXPECT_EQ(t.readFile("DAVE.A"), t.readFile("BOB.A"));
  EXPECT_EQ(t.row(1, 1, 19), "Creating user . . .");
  EXPECT_TRUE(t.logged("registered DAVE on ACCT1"));
}

// The default menus an administrator named are the answer offered: Enter copies them, Esc clears
// the answer for an empty menu, and a default that is no registered user offers nothing.
TEST_F(RegistryCheckTest, OffersTheDefaultMenusAsTheAnswer) {
  std::string empty;
  for (int i = 0; i < 78; ++i) empty += "\r\n";
  // ZOE has a menu file but is not in the list, so her name offers nothing.
  const struct {
    std::string defaults, keys;
    bool copied;
  } cases[] = {{"BOB\n", "", true}, {"BOB\n", "\x1b", false}, {"ZOE\n", "", false}, {"", "", false}};
  // A completed pass registers DAVE and writes his menu, so each pass puts the list back and
  // removes that menu first.
  for (const auto& c : cases) {
    t.writeFile("userlist.mnu", "ANNA\r\nBOB\r\nCAROL\r\n");
    t.writeFile("BOB.MNU", testing::menuFileBytes({{"Bob's", "", "true"}}));
    t.writeFile("ZOE.MNU", testing::menuFileBytes({{"Zoe's", "", "true"}}));
    t.writeFile(".defaults", c.defaults);
    std::filesystem::remove(t.root() + "/DAVE.MNU");
    const auto answer = [&] {
      t.term.key(keys::Enter);
      if (!c.keys.empty()) t.term.key(keys::Esc);
    };
    // The first run stops in the field so that the offer can be read; the second repeats the same
    // keys and adds the Enter that accepts. BOB's number in the sorted list is 2.
    answer();
    ASSERT_EQ(check(), Outcome::ScriptEnded) << c.defaults;  // waiting in the answer's field
    EXPECT_EQ(t.row(24, 22, 3).find('2') != std::string::npos, c.copied) << t.row(24, 22, 3);
    answer();
    t.term.key(keys::Enter);
    ASSERT_EQ(check(), Outcome::Returned) << c.defaults;
    EXPECT_EQ(t.readFile("DAVE.MNU"), c.copied ? t.readFile("BOB.MNU") : empty) << c.defaults;
  }
}

TEST_F(RegistryCheckTest, LaysOutTheListInGroupsOfTwenty) {
  std::string list;
  // Twenty-one users, one more than a group holds: U20 ends on row 21 and U21 starts again on row
  // 2, 17 columns to the right.
  for (int i = 1; i <= 21; ++i) list += "U" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "\r\n";
  t.writeFile("userlist.mnu", list);
  ASSERT_EQ(check(), Outcome::ScriptEnded);  // waiting at "Add user"
  EXPECT_EQ(t.row(1, 1, 14), "Current Users:");
  EXPECT_EQ(t.row(2, 3, 8), " 1   U01");
  EXPECT_EQ(t.row(21, 3, 8), " 20  U20");
  EXPECT_EQ(t.row(2, 20, 8), " 21  U21");
  EXPECT_EQ(t.row(23, 1, 20), "Add user ACCT1/DAVE?");
  EXPECT_EQ(t.con.screen().cursorCol(), 21);
}

TEST_F(RegistryCheckTest, AnEmptyOrMissingListStartsTheUserWithAnEmptyMenu) {
  // With nobody listed no answer can name a user, not even 1, so all of them lead to the empty
  // menu of 78 line ends.
  for (std::string answer : {"", "0", "9", "x", "1"}) {
    std::filesystem::remove(t.root() + "/userlist.mnu");
    std::filesystem::remove(t.root() + "/DAVE.MNU");
    t.term.key(keys::Esc).type(answer).key(keys::Enter);
    ASSERT_EQ(check(), Outcome::Returned) << answer;
    EXPECT_EQ(t.readFile("userlist.mnu"), "DAVE\r\n");
    std::string empty;
    for (int i = 0; i < 78; ++i) empty += "\r\n";
    EXPECT_EQ(t.readFile("DAVE.MNU"), empty) << answer;
  }
}

TEST_F(RegistryCheckTest, NDeclinesWithTheFourLineBatch) {
  for (KeyValue no : {KeyValue("n"), KeyValue("N")}) {
    t.writeFile("userlist.mnu", "ANNA\r\n");
    t.term.key(no);
    ASSERT_EQ(check(), Outcome::ProgramEnded);
    EXPECT_EQ(t.readFile("7/choice.bat"), "@echo off\r\ncls\r\ncd ..\r\nf:\r\n");
    // Declining leaves the list as it was and creates no menu.
    EXPECT_EQ(t.readFile("userlist.mnu"), "ANNA\r\n");
    EXPECT_FALSE(t.exists("DAVE.MNU"));
  }
}

TEST(IsPlainFileName, AcceptsOnlyWhatCanBeAFileBaseName) {
  // Eight characters is the longest name accepted; the nine-letter one below fails on length
  // alone.
  for (std::string ok : {"ALICE", "A1_B-C", "X", "ABCDEFGH"}) EXPECT_TRUE(isPlainFileName(ok)) << ok;
  for (std::string bad : {"", "ABCDEFGHI", "A.B", "A/B", "A\\B", "C:", "A B", "A*", "A?", ".."})
    EXPECT_FALSE(isPlainFileName(bad)) << bad;
}

}  // namespace
}  // namespace corridor
