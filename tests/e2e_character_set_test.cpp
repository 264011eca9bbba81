// The menus' character set with the real cordo and corridor in a pseudo-terminal: accents typed on
// a UTF-8 terminal reach the menu file as code page 437 bytes, show again after the restart and
// run as UTF-8; a menu file written as UTF-8 shows as written.
#include <gtest/gtest.h>

#include <cstdlib>

#include "e2e_fixture.h"
#include "pty_harness.h"
#include "scripted_console.h"

namespace corridor {
namespace {

using testing::PtySession;

class EndToEndCharacterSet : public testing::CordoFixture {
 protected:
  void writeMenus() override { write("root/userlist.mnu", "ALICE\r\n"); }
  bool rowHas(PtySession& pty, int row, const std::string& text) {
    return pty.rowText(row).find(text) != std::string::npos;
  }
};

TEST_F(EndToEndCharacterSet, TypedAccentsAreStoredInCodePage437AndShowAgain) {
  write("root/ALICE.MNU", testing::menuFileBytes({}));
  auto pty = startCordo({.audio = "bell"});
  ASSERT_TRUE(pty->waitForText("Main Menu:  Your Selection?", 10)) << pty->output();

  pty->sendFunctionKey(2);
  ASSERT_TRUE(pty->waitForText("Main Menu:  Choice to Edit?", 5)) << pty->output();
  pty->sendKeys("a");
  ASSERT_TRUE(pty->waitForText("Leave Description Blank to Delete Item", 5));
  // The euro sign is not in the code page: the bell, and the field goes on without it.
  pty->sendKeys("Caf\u00e9 \u20accr\u00e8me\r");
  ASSERT_TRUE(pty->waitForText("Default Directory:", 5)) << pty->output();
  EXPECT_TRUE(rowHas(*pty, 4, "Caf\u00e9 cr\u00e8me")) << pty->rowText(4);
  pty->sendKeys("\r");
  ASSERT_TRUE(pty->waitForText("Command Line:", 5));
  pty->sendKeys("echo \u00a1Ol\u00e9! \u2554\u2550\u2557~pause\r");
  ASSERT_TRUE(pty->waitUntil([&] { return rowHas(*pty, 24, "Your Selection?"); }, 5)) << pty->output();
  EXPECT_TRUE(rowHas(*pty, 6, "[A]   Caf\u00e9 cr\u00e8me")) << pty->rowText(6);
  EXPECT_NE(pty->output().find('\a'), std::string::npos) << "the refused character rang the bell";

  const std::string file = read("root/ALICE.MNU");
  EXPECT_EQ(file.rfind("Caf\x82 cr\x8ame\r\n\r\necho \xad" "Ol\x82! \xc9\xcd\xbb~pause\r\n", 0), 0u) << file;

  // Run it: the shell gets UTF-8, and the menu comes back from its file with the accents.
  pty->sendKeys("a");
  ASSERT_TRUE(pty->waitForText("\u00a1Ol\u00e9! \u2554\u2550\u2557", 10)) << pty->output();
  ASSERT_TRUE(pty->waitForText("Press any key to continue . . .", 5));
  pty->sendKeys("x");
  ASSERT_TRUE(pty->waitForText("Main Menu:  Your Selection?", 10)) << pty->output();
  EXPECT_TRUE(rowHas(*pty, 6, "[A]   Caf\u00e9 cr\u00e8me")) << pty->rowText(6);

  pty->sendFunctionKey(7);
  ASSERT_TRUE(pty->waitForText("Type [Cordo] to return to the menu", 10)) << pty->output();
  EXPECT_EQ(pty->waitForExit(10), 0);
}

TEST_F(EndToEndCharacterSet, AMenuFileWrittenAsUtf8ShowsAsWritten) {
  // As a Linux editor leaves it: UTF-8, line ends of its own, a character the code page lacks.
  std::string file = "Caf\xc3\xa9 cr\xc3\xa8me\necho ok\n\n\xe2\x82\xac 5 \xc2\xa3\n\n\n";
  for (int i = 6; i < 78; ++i) file += "\n";
  write("root/ALICE.MNU", file);
  auto pty = startCordo();
  ASSERT_TRUE(pty->waitForText("Main Menu:  Your Selection?", 10)) << pty->output();
  EXPECT_TRUE(rowHas(*pty, 6, "[A]   Caf\u00e9 cr\u00e8me")) << pty->rowText(6);
  EXPECT_TRUE(rowHas(*pty, 7, "[B]   \u25a0 5 \u00a3")) << pty->rowText(7);
  pty->sendFunctionKey(7);
  ASSERT_TRUE(pty->waitForText("Type [Cordo] to return to the menu", 10)) << pty->output();
  EXPECT_EQ(pty->waitForExit(10), 0);
}

// A folder of the host with an accent in its name, as a menu file holds it in code page 437, is the
// folder the item runs in.
TEST_F(EndToEndCharacterSet, AnItemRunsInAFolderWithAnAccentInItsName) {
  const std::string folder = dir_ + "/r\xc3\xa9mi";
  ASSERT_EQ(std::system(("mkdir '" + folder + "'").c_str()), 0);
  write("root/ALICE.MNU", testing::menuFileBytes({{"Where", dir_ + "/r\x82mi", "pwd~pause"}}));
  auto pty = startCordo();
  ASSERT_TRUE(pty->waitForText("Main Menu:  Your Selection?", 10)) << pty->output();
  pty->sendKeys("a");
  ASSERT_TRUE(pty->waitForText("Press any key to continue . . .", 10)) << pty->output();
  EXPECT_NE(pty->output().find(folder + "\r\n"), std::string::npos) << pty->output();
  pty->sendKeys("x");
  ASSERT_TRUE(pty->waitForText("Main Menu:  Your Selection?", 10)) << pty->output();
  pty->sendFunctionKey(7);
  ASSERT_TRUE(pty->waitForText("Type [Cordo] to return to the menu", 10)) << pty->output();
  EXPECT_EQ(pty->waitForExit(10), 0);
}

// A terminal in Latin-1, as ncursesw decodes it: é arrives as its one byte, is stored as code page
// 437's, and goes back to the terminal as Latin-1's.
TEST_F(EndToEndCharacterSet, ATerminalInLatin1TypesAndShowsAccents) {
  const std::string locales = dir_ + "/locales";
  const std::string make = "localedef -f ISO-8859-1 -i fr_FR '" + locales + "/fr_FR.ISO-8859-1' >/dev/null 2>&1";
  ASSERT_EQ(std::system(("mkdir -p '" + locales + "' && " + make).c_str()), 0) << "localedef (package locales)";
  write("root/ALICE.MNU", testing::menuFileBytes({{"Cr\x8ame", "", "true"}}));
  auto pty = startCordo({.env = {{"LOCPATH", locales}, {"LC_ALL", "fr_FR.ISO-8859-1"}}});
  ASSERT_TRUE(pty->waitForText("Main Menu:  Your Selection?", 10)) << pty->output();
  EXPECT_NE(pty->output().find("Cr\xe8me"), std::string::npos) << "shown in Latin-1";

  pty->sendFunctionKey(2);
  ASSERT_TRUE(pty->waitForText("Main Menu:  Choice to Edit?", 5)) << pty->output();
  pty->sendKeys("b");
  ASSERT_TRUE(pty->waitForText("Leave Description Blank to Delete Item", 5));
  pty->sendKeys("Caf\xe9\r\r\r");
  ASSERT_TRUE(pty->waitUntil([&] { return read("root/ALICE.MNU").find("\r\nCaf\x82\r\n") != std::string::npos; }, 5))
      << read("root/ALICE.MNU");
  ASSERT_TRUE(pty->waitUntil([&] { return pty->output().find("Caf\xe9") != std::string::npos; }, 5)) << pty->output();

  pty->sendFunctionKey(7);
  ASSERT_TRUE(pty->waitForText("Type [Cordo] to return to the menu", 10)) << pty->output();
  EXPECT_EQ(pty->waitForExit(10), 0);
}

// Setting the terminal up sends each mode once, in the first screen's writes: the alternate
// screen is entered once and not left again before the menu stands, and a terminal whose line
// drawing needs its character set named first (screen's "enacs") has it named before any of it.
TEST_F(EndToEndCharacterSet, TheTerminalIsSetUpOnceAndItsLineDrawingNamedFirst) {
  write("root/ALICE.MNU", testing::menuFileBytes({{"Mail", "", "true"}}));
  for (const char* term : {"screen", "xterm-256color"}) {
    SCOPED_TRACE(term);
    auto pty = startCordo({.env = {{"TERM", term}, {"LC_ALL", "C"}}});
    ASSERT_TRUE(pty->waitForText("Main Menu:  Your Selection?", 10)) << pty->output();
    const std::string out = pty->output();
    const size_t entered = out.find("\x1b[?1049h");
    ASSERT_NE(entered, std::string::npos);
    EXPECT_EQ(out.find("\x1b[?1049l"), std::string::npos) << "the alternate screen was left again";
    EXPECT_EQ(out.find("\x1b[?1049h", entered + 1), std::string::npos) << "entered twice";
    const size_t drawing = out.find('\x0e');  // the line drawing shifted in
    if (std::string(term) == "screen") {
      ASSERT_NE(drawing, std::string::npos) << "the boxes are drawn with the terminal's line drawing";
      const size_t named = out.find("\x1b)0");
      EXPECT_LT(named, drawing) << "the line drawing set named before it is used";
    }
    pty->sendFunctionKey(7);
    ASSERT_TRUE(pty->waitForText("Type [Cordo] to return to the menu", 10)) << pty->output();
    EXPECT_EQ(pty->waitForExit(10), 0);
  }
}

}  // namespace
}  // namespace corridor
