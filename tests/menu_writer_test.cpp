/*
 * Runs writeMenuFile against a scripted console and checks both the bytes it leaves in the menu
 * root and what it shows on the prompt line. Each test starts from a fresh session owned by
 * JSMITH, changes the fields it needs, writes, and then reads the file raw, split into lines, or
 * back through readMenuFile. A failed write waits for a key, so a test that needs the call to
 * return must queue one first.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "menu/menu_writer.h"
#include "scripted_console.h"
#include "menu/menu_files.h"

namespace corridor {
namespace {

using testing::menuFileBytes;
using testing::ScriptedConsole;

const std::string Hash = "$argon2id$v=19$m=7168,t=5,p=1$c2FsdA$aGFzaA";

std::vector<std::string> linesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t p = 0;
  // p always stands just past the last CR LF found, so it equals the size only when nothing
  // follows the final one. Empty input passes and gives no lines.
  for (std::size_t e; (e = bytes.find("\r\n", p)) != std::string::npos; p = e + 2) lines.push_back(bytes.substr(p, e - p));
  EXPECT_EQ(p, bytes.size()) << "every line ends with CR LF";
  return lines;
}

class MenuWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { s.owner = "JSMITH"; }
  ScriptedConsole t;
  MenuSession s;
};

TEST_F(MenuWriterTest, AnEmptyMainMenuIsItemLinesAndColoursOnly) {
  ASSERT_TRUE(writeMenuFile(t.con, s));
  EXPECT_EQ(t.readFile("JSMITH.MNU"), menuFileBytes({}));
  EXPECT_EQ(linesOf(t.readFile("JSMITH.MNU")).back(), " 7 ");
}

TEST_F(MenuWriterTest, ASubMenuBeginsWithItsTitle) {
  s.path = "BC";
  s.title = "Compilers";
  s.slot(2) = {"GCC", "C:\\usr\\bin", "gcc --version~pause"};
  s.colours.colour = {15, 14, 1, 4, 0, 3};
  ASSERT_TRUE(writeMenuFile(t.con, s));
  std::vector<std::string> lines = linesOf(t.readFile("JSMITH.BC"));
  // One title line, three lines for each of 26 slots and six colours: 1 + 78 + 6 = 85. Slot 2
  // therefore starts at index 1 + 3 = 4.
  ASSERT_EQ(lines.size(), 85u);
  EXPECT_EQ(lines[0], "Compilers");
  EXPECT_EQ(lines[4], "GCC");
  EXPECT_EQ(lines[5], "C:\\usr\\bin");
  EXPECT_EQ(lines[6], "gcc --version~pause");
  EXPECT_EQ(std::vector<std::string>(lines.end() - 6, lines.end()),
            (std::vector<std::string>{" 15 ", " 14 ", " 1 ", " 4 ", " 0 ", " 3 "}));
}

TEST_F(MenuWriterTest, AnOwnerOfMoreThanEightCharactersNamesTheFileWithEight) {
  s.owner = "VERYLONGNAME";
  ASSERT_TRUE(writeMenuFile(t.con, s));
  EXPECT_TRUE(t.exists("VERYLONG.MNU"));
}

TEST_F(MenuWriterTest, OnlySlotAIsProtectedAndOnlyWhileThePasswordIsOn) {
  s.slot(2) = {"Second", "", "ls"};
  s.passwordOn = true;
  s.password = Hash;
  ASSERT_TRUE(writeMenuFile(t.con, s));
  std::vector<std::string> lines = linesOf(t.readFile("JSMITH.MNU"));
  for (int i = 0; i < 3; ++i) {
    // The marker stands in clear and the rest of the line is scrambled. Unscrambled, it holds the
    // field, a separator and the hash, so an empty field leaves just the last two.
    ASSERT_EQ(lines[i][0], '\x1d') << "slot A is protected even when free";
    EXPECT_EQ(unscrambleText(lines[i].substr(1)), "\x1d" + Hash);
  }
  // A main menu has no title line, so slot 2 starts right after slot A's three lines.
  EXPECT_EQ(lines[3], "Second");

  s.passwordOn = false;
  s.password.clear();
  ASSERT_TRUE(writeMenuFile(t.con, s));
  EXPECT_EQ(t.readFile("JSMITH.MNU"), menuFileBytes({{}, {"Second", "", "ls"}}));
}

// A separator typed into a field must not cut the field short when the line is read back.
TEST_F(MenuWriterTest, ASeparatorInsideAProtectedFieldIsNotStoredAsOne) {
  // The literal is split because a hex escape takes every hex digit that follows, and b is one.
  s.slot(1) = {"a\x1d" "b", "", ""};
  s.passwordOn = true;
  s.password = Hash;
  ASSERT_TRUE(writeMenuFile(t.con, s));
  MenuSession back;
  back.owner = "JSMITH";
  readMenuFile(t.con, back);
  EXPECT_EQ(back.slot(1).description, "a?b");
  EXPECT_EQ(back.password, Hash);
}

TEST_F(MenuWriterTest, TheMessageShowsAndIsWipedOnThePromptLine) {
  s.path = "B";
  s.title = "Tools";
  // Filling the row with x shows which columns get written: 1 + 5 + 55 + 19 = 80.
  t.con.writeAt(24, 1, std::string(80, 'x'));
  ASSERT_TRUE(writeMenuFile(t.con, s));
  // The message (title + 55 characters) is overwritten by the title and 24 blanks, which leaves
  // the message's own trailing blanks: what is left is the title and 55 blanks.
  EXPECT_EQ(t.row(24), "x" + std::string("Tools") + std::string(55, ' ') + std::string(19, 'x'));
}

TEST_F(MenuWriterTest, AFileThatCannotBeWrittenTouchesNothingElse) {
  t.writeFile("JSMITH.B", "old sub-menu\r\n");
  // A directory holding the target name makes the write fail whatever the user's permissions.
  std::filesystem::create_directory(t.root() + "/JSMITH.MNU");
  s.slot(1) = {"Edited", "", "ls"};
  // The prompt line says so and waits for a key.
  EXPECT_EQ(testing::runFlow([&] { writeMenuFile(t.con, s); }), testing::Outcome::ScriptEnded);
  EXPECT_EQ(t.row(24, 2, 58), s.title + ":  The menu file cannot be written.  Hit any key.");
  t.term.key("x");
  EXPECT_FALSE(writeMenuFile(t.con, s));
  EXPECT_EQ(t.row(24, 2, 20), s.title + ":" + std::string(19 - s.title.size(), ' '));
  EXPECT_EQ(s.slot(1).description, "Edited");
  EXPECT_EQ(t.readFile("JSMITH.B"), "old sub-menu\r\n");
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(t.root())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 4) << "7, .net, JSMITH.B and the directory JSMITH.MNU: no stray temporary file";
}

TEST_F(MenuWriterTest, AnUnwritableMenuRootFailsWithoutHarm) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser may write anywhere";
  t.writeFile("JSMITH.MNU", "old\r\n");
  std::filesystem::permissions(t.root(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  t.term.key("x");
  bool written = writeMenuFile(t.con, s);
  // Restored before the checks, so the directory is writable again whatever they report.
  std::filesystem::permissions(t.root(), std::filesystem::perms::owner_all);
  EXPECT_FALSE(written);
  EXPECT_EQ(t.readFile("JSMITH.MNU"), "old\r\n");
}

}  // namespace
}  // namespace corridor
