// A menu file that is there but cannot be read is said so, and no change of that menu stores it:
// the empty menu on the screen must never replace the user's real items.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "menu/menu_files.h"
#include "menu/menu_writer.h"
#include "scripted_console.h"
#include "shell/main_loop.h"
#include "users/open_menu.h"

namespace corridor {
namespace {

using testing::menuFileBytes;
using testing::Outcome;
using testing::ScriptedConsole;

const std::string Items = menuFileBytes({{"Mail", "", "mutt"}, {"Tools", "", "SUB-MENU"}});
const std::string ToolsItems = menuFileBytes({{"Inside", "", "pwd"}}, "Tools");
const std::string CannotRead = "Main Menu:  The menu file cannot be read.  Hit any key.";
const std::string NotWritten = "Main Menu:  The menu file was not read, so it is not written.  Hit any key.";

class UnreadMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s.owner = "JSMITH";
    s.server = "ACCT1";
    s.connection = 7;
    t.writeFile("JSMITH.MNU", Items);
    t.writeFile("JSMITH.B", ToolsItems);
  }
  void refuse() { t.files.unreadable = "..\\JSMITH.MNU"; }

  ScriptedConsole t;
  MenuSession s;
};

TEST_F(UnreadMenuTest, OnlyAFileKnownToBeMissingCountsAsRead) {
  struct Case {
    const char* what;
    bool refused, directory, missing;
    bool read;
  } cases[] = {
      {"a file read", false, false, false, true},
      {"a missing file, made anew", false, false, true, true},
      {"a file the store refuses", true, false, false, false},
      {"a name that is not a file", false, true, false, false},
  };
  for (const Case& c : cases) {
    for (bool reread : {false, true}) {
      ScriptedConsole t;
      MenuSession s;
      s.owner = "JSMITH";
      if (c.directory) std::filesystem::create_directory(t.root() + "/JSMITH.MNU");
      else if (!c.missing) t.writeFile("JSMITH.MNU", Items);
      if (c.refused) t.files.unreadable = "..\\JSMITH.MNU";
      s.menuRead = !c.read;
      s.slot(1).description = "From the previous menu";
      reread ? rereadMenuFile(t.con, s) : readMenuFile(t.con, s);
      EXPECT_EQ(s.menuRead, c.read) << c.what << (reread ? " (reread)" : "");
      if (!c.read) {
        EXPECT_TRUE(s.slot(1).isFree()) << c.what;
      }
      if (c.refused) {
        EXPECT_EQ(t.readFile("JSMITH.MNU"), Items) << c.what;
      }
    }
  }
}

TEST_F(UnreadMenuTest, TheWriterRefusesAMenuNotRead) {
  s.menuRead = false;
  s.slot(1) = {"Empty in memory", "", ""};
  const Outcome out = testing::runFlow([&] { EXPECT_FALSE(writeMenuFile(t.con, s)); });
  EXPECT_EQ(out, Outcome::ScriptEnded) << "the notice waits for its key";
  EXPECT_EQ(t.row(24, 2, NotWritten.size()), NotWritten);
  EXPECT_EQ(t.readFile("JSMITH.MNU"), Items);
}

TEST_F(UnreadMenuTest, OpeningTheMenuSaysSoOnThePromptLine) {
  refuse();
  const Outcome out = testing::runFlow([&] { openMenu(t.con, s); });
  EXPECT_EQ(out, Outcome::ScriptEnded);
  EXPECT_EQ(t.row(24, 2, CannotRead.size()), CannotRead);
  EXPECT_EQ(t.row(3, 1).find("Mail"), std::string::npos);

  // A key takes the notice away, and the menu is empty.
  ScriptedConsole u;
  u.writeFile("JSMITH.MNU", Items);
  u.files.unreadable = "..\\JSMITH.MNU";
  MenuSession v = s;
  u.term.key("x");
  EXPECT_EQ(testing::runFlow([&] { openMenu(u.con, v); }), Outcome::Returned);
  EXPECT_EQ(u.row(24, 2, 10), "Main Menu:");
  EXPECT_EQ(u.row(24, 12).find_first_not_of(' '), std::string::npos);
  for (const MenuItem& item : v.slots) EXPECT_TRUE(item.isFree());
}

// F2, F4, F5 and F6 each change the menu file (F2 and F4 its sub-menu files too): each says why
// it does nothing, and every file stays as it was.
TEST_F(UnreadMenuTest, NoChangeOfTheMenuStoresIt) {
  for (int key : {2, 4, 5, 6}) {
    for (bool typeOn : {false, true}) {
      ScriptedConsole t;
      t.writeFile("JSMITH.MNU", Items);
      t.writeFile("JSMITH.B", ToolsItems);
      t.files.unreadable = "..\\JSMITH.MNU";
      MenuSession s = this->s;
      t.term.key("x");  // the notice of the open
      ASSERT_EQ(testing::runFlow([&] { openMenu(t.con, s); }), Outcome::Returned);
      t.term.key(keys::function(key));
      // Then what the flow would store, had it run: an item on A, a swap of A and B, the boxes
      // accepted.
      if (typeOn) t.term.type("aNew\r\r\rb\r\r\r");
      EXPECT_EQ(testing::runFlow([&] { runMainLoop(t.con, s); }), Outcome::ScriptEnded) << "F" << key;
      if (!typeOn) {
        EXPECT_EQ(t.row(24, 2, NotWritten.size()), NotWritten) << "F" << key;
      }
      EXPECT_EQ(t.readFile("JSMITH.MNU"), Items) << "F" << key;
      EXPECT_EQ(t.readFile("JSMITH.B"), ToolsItems) << "F" << key;
      EXPECT_TRUE(s.slot(1).isFree()) << "F" << key;
    }
  }
}

// Once the file reads again, the next open of the menu may be changed as any other.
TEST_F(UnreadMenuTest, AMenuReadAgainMayBeChanged) {
  refuse();
  t.term.key("x");
  ASSERT_EQ(testing::runFlow([&] { openMenu(t.con, s); }), Outcome::Returned);
  EXPECT_FALSE(s.menuRead);
  t.files.unreadable.clear();
  ASSERT_EQ(testing::runFlow([&] { openMenu(t.con, s); }), Outcome::Returned);
  EXPECT_TRUE(s.menuRead);
  EXPECT_EQ(s.slot(1).description, "Mail");
  EXPECT_TRUE(writeMenuFile(t.con, s));
  EXPECT_EQ(t.readFile("JSMITH.MNU"), Items);
}

}  // namespace
}  // namespace corridor
