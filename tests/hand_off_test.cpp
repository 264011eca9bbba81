#include <gtest/gtest.h>

#include <filesystem>

#include "scripted_console.h"
#include "shell/main_loop.h"
#include "shell/startup.h"

namespace corridor {
namespace {

using testing::Outcome;
using testing::ScriptedConsole;

// A registered user with a main menu of commands and a sub-menu tree three levels deep.
class HandOffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::current_path(t.root());
    t.writeFile("userlist.mnu", "ALICE\r\n");
    t.networkCommand("whoami", "echo 'You are user alice attached to server ACCT1, connection 7.'");
    t.writeFile("ALICE.MNU", testing::menuFileBytes({{"List", "C:\\DOS\\UTIL", "dir~ver"},
                                                     {"Plain", "", "ls"},
                                                     {"Trailing", "", "ls~"},
                                                     {"Tools", "", "SUB-MENU"},
                                                     {"Data", "/srv/data", "ls"}}));
  }
  Outcome start() {
    return testing::runFlow([&] { startProgram(t.con, s); });
  }
  std::string batch() { return t.readFile("7/choice.bat"); }

  ScriptedConsole t;
  MenuSession s;
};

TEST_F(HandOffTest, PickingAnItemWritesTheBatchAndTheStateAndEnds) {
  struct Case {
    KeyValue key;
    std::string batch;
  } cases[] = {
      {"a", "@echo off\r\ncd ..\r\nC:\r\ncd\\DOS\\UTIL\r\ndir\r\nver\r\ncls\r\ncordo\r\n"},
      {"B", "@echo off\r\ncd ..\r\nls\r\ncls\r\ncordo\r\n"},
      {"c", "@echo off\r\ncd ..\r\nls\r\n\r\ncls\r\ncordo\r\n"},
      // a folder of the host as such: cordo finds the drive that holds it
      {"e", "@echo off\r\ncd ..\r\ncd /srv/data\r\nls\r\ncls\r\ncordo\r\n"},
  };
  for (const auto& c : cases) {
    std::filesystem::current_path(t.root());
    s = MenuSession{};
    t.term.key(c.key);
    ASSERT_EQ(start(), Outcome::ProgramEnded) << c.key;
    EXPECT_EQ(batch(), c.batch) << c.key;
    int slot = toUpperAscii(c.key)[0] - 64;
    EXPECT_EQ(t.readFile("7/ALICE.tmp"), "ALICE\r\nMNU\r\n " + std::to_string(slot) +
                                             " \r\n 7 \r\n 7 \r\n 7 \r\n 0 \r\n 0 \r\n 7 \r\n");
    // The last screen, which stays on the terminal until the item's first command starts.
    const std::string loading = "Loading " + s.slot(slot).description + " . . .";
    EXPECT_EQ(t.row(1), loading + std::string(80 - loading.size(), ' ')) << c.key;
    for (int r = 2; r <= 25; ++r) EXPECT_EQ(t.row(r), std::string(80, ' ')) << c.key << " row " << r;
    EXPECT_EQ(t.term.lastShown.rowText(1, 1, 80), t.row(1)) << c.key << ": on the terminal before the end";
    // cordo runs what the batch says: nobody else may change it, nor the place it brings back.
    for (std::string f : {"7/choice.bat", "7/ALICE.tmp"})
      EXPECT_EQ(std::filesystem::status(t.root() + "/" + f).permissions() & std::filesystem::perms::all,
                std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
          << f;
  }
}

TEST_F(HandOffTest, EnterRunsTheHighlightedItem) {
  t.term.key(keys::Down).key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ProgramEnded);
  EXPECT_EQ(batch(), "@echo off\r\ncd ..\r\nls\r\ncls\r\ncordo\r\n");
}

TEST_F(HandOffTest, SubMenusNestThreeLevelsAndF7GoesBackToTheParentSlot) {
  // D opens ALICE.D, created with the item's description as its title.
  t.term.key("d");
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(s.path, "D");
  EXPECT_EQ(t.readFile("ALICE.D").substr(0, 7), "Tools\r\n");
  EXPECT_EQ(t.row(22, 53, 14), "Previous      ");

  // Two levels further down, a SUB-MENU item opens nothing.
  t.writeFile("ALICE.D", testing::menuFileBytes({{"x", "", "true"}, {"Deeper", "", "SUB-MENU"}}, "Tools"));
  t.writeFile("ALICE.DB", testing::menuFileBytes({{"y", "", "true"}, {"z", "", "true"}, {"Deepest", "", "SUB-MENU"}}, "Deeper"));
  t.writeFile("ALICE.DBC", testing::menuFileBytes({{"q", "", "true"}, {"Nowhere", "", "SUB-MENU"}}, "Deepest"));
  std::filesystem::current_path(t.root());
  s = MenuSession{};
  t.term.key("d").key("b").key("c").key("b");
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(s.path, "DBC");
  EXPECT_EQ(s.highlight, 1);
  EXPECT_EQ(t.row(1, 30, 22), "Quillmark Corridor 1.0");

  // F7 twice: back to D on B, then to the main menu on D with "  Exit" again; Esc likewise.
  t.term.key(keys::function(7));
  ASSERT_EQ(testing::runFlow([&] { runMainLoop(t.con, s); }), Outcome::ScriptEnded);
  EXPECT_EQ(s.path, "DB");
  EXPECT_EQ(s.highlight, 3);
  t.term.key(keys::function(7)).key(keys::Esc);
  ASSERT_EQ(testing::runFlow([&] { runMainLoop(t.con, s); }), Outcome::ScriptEnded);
  EXPECT_EQ(s.path, "MNU");
  EXPECT_EQ(s.title, "Main Menu");
  EXPECT_EQ(s.highlight, 4);
  EXPECT_EQ(t.row(22, 53, 14), "  Exit        ");
}

// A SUB-MENU item of a third-level menu opens nothing: the bar goes to the top (slot A, or the
// first slot in use after it) and the rest of the screen stays exactly as it was.
TEST_F(HandOffTest, AThirdLevelSubMenuItemOnlyMovesTheBarToTheTop) {
  struct Case {
    std::string name;
    std::vector<std::array<std::string, 3>> items;
    int top;
  } cases[] = {
      {"slot A in use", {{"q", "", "true"}, {"Nowhere", "", "SUB-MENU"}, {"r", "", "true"}}, 1},
      {"slot A free", {{"", "", ""}, {"r", "", "true"}, {"Nowhere", "", "SUB-MENU"}}, 2},
  };
  for (const Case& c : cases) {
    t.writeFile("ALICE.D", testing::menuFileBytes({{"Deeper", "", "SUB-MENU"}}, "Tools"));
    t.writeFile("ALICE.DA", testing::menuFileBytes({{"Deepest", "", "SUB-MENU"}}, "Deeper"));
    t.writeFile("ALICE.DAA", testing::menuFileBytes(c.items, "Deepest"));
    std::filesystem::current_path(t.root());
    s = MenuSession{};
    t.term.key("d").key("a").key("a");
    ASSERT_EQ(start(), Outcome::ScriptEnded) << c.name;
    ASSERT_EQ(s.path, "DAA") << c.name;
    ASSERT_EQ(s.highlight, c.top) << c.name;
    const TextScreen before = t.con.screen();

    const char nowhere = c.top == 1 ? 'b' : 'c';
    t.term.key(KeyValue(1, nowhere));
    ASSERT_EQ(testing::runFlow([&] { runMainLoop(t.con, s); }), Outcome::ScriptEnded) << c.name;
    EXPECT_EQ(s.path, "DAA") << c.name;
    EXPECT_EQ(s.highlight, c.top) << c.name;
    for (int r = 1; r <= 25; ++r)
      for (int col = 1; col <= 80; ++col) {
        if (r == 24 && col >= 72) continue;  // the clock
        const Cell& was = before.cell(r, col);
        const Cell& now = t.cell(r, col);
        EXPECT_TRUE(was.ch == now.ch && was.fg == now.fg && was.bg == now.bg)
            << c.name << ": row " << r << " column " << col << " changed";
      }
  }
}

TEST_F(HandOffTest, LeavingTheShellWritesOnlyTheBatch) {
  for (const KeyValue& key : {keys::function(7), keys::Esc}) {
    std::filesystem::current_path(t.root());
    s = MenuSession{};
    t.term.key(key);
    ASSERT_EQ(start(), Outcome::ProgramEnded);
    EXPECT_EQ(batch(), "@echo off\r\ncls\r\necho Type [Cordo] to return to the menu\r\ncd ..\r\nf:");
    EXPECT_FALSE(t.exists("7/ALICE.tmp"));
  }
}

TEST_F(HandOffTest, MemoryReportHandsOffAndComesBackToTheSameSlot) {
  t.term.key(keys::Down).key(keys::function(3));
  ASSERT_EQ(start(), Outcome::ProgramEnded);
  EXPECT_EQ(batch(), "@echo off\r\ncls\r\nmem/c | more\r\npause\r\ncd ..\r\ncordo");
  EXPECT_TRUE(t.exists("7/ALICE.tmp"));
  std::filesystem::current_path(t.root());
  s = MenuSession{};
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(s.highlight, 2);
  EXPECT_FALSE(t.exists("7/choice.bat"));
}

TEST_F(HandOffTest, LogoutAsksAndOnlyYLogsOut) {
  t.term.key(keys::function(10));
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(t.row(24, 2, 36), "Main Menu:  Logout:  Are you sure?  ");

  // "n", Esc and thirty seconds without an answer clear the question and stay.
  for (int i = 0; i < 3; ++i) {
    std::filesystem::current_path(t.root());
    s = MenuSession{};
    t.term.key(keys::function(10));
    if (i == 0) t.term.key("n");
    if (i == 1) t.term.key(keys::Esc);
    if (i == 2) t.term.pause(31).key(keys::Up);
    ASSERT_EQ(start(), Outcome::ScriptEnded) << i;
    EXPECT_EQ(t.row(24, 1, 36), " Main Menu:  Your Selection?        ") << i;
    EXPECT_FALSE(t.exists("7/choice.bat")) << i;
  }

  std::filesystem::current_path(t.root());
  s = MenuSession{};
  t.term.key(keys::function(10)).key("y");
  ASSERT_EQ(start(), Outcome::ProgramEnded);
  EXPECT_EQ(batch(), "@echo off\r\ncls\r\nlogout");
  EXPECT_FALSE(t.exists("7/ALICE.tmp"));
}

}  // namespace
}  // namespace corridor
