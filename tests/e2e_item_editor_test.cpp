// F2 with the real cordo and corridor in a pseudo-terminal: an item added, run, and the menu back.
#include <gtest/gtest.h>

#include "e2e_fixture.h"
#include "pty_harness.h"
#include "scripted_console.h"

namespace corridor {
namespace {

using testing::PtySession;

class EndToEndItemEditor : public testing::CordoFixture {
 protected:
  void writeMenus() override {
    write("root/userlist.mnu", "ALICE\r\n");
    write("root/ALICE.MNU", testing::menuFileBytes({{"Say hello", "", "echo hello-from-item~pause"}}));
  }
  bool rowHas(PtySession& pty, int row, const std::string& text) {
    return pty.rowText(row).find(text) != std::string::npos;
  }
};

TEST_F(EndToEndItemEditor, AnItemAddedWithF2RunsAndTheMenuComesBackWithIt) {
  auto pty = startCordo();
  ASSERT_TRUE(pty->waitForText("Main Menu:  Your Selection?", 10)) << pty->output();

  pty->sendFunctionKey(2);
  ASSERT_TRUE(pty->waitForText("Main Menu:  Choice to Edit?", 5)) << pty->output();
  pty->sendKeys("c");
  ASSERT_TRUE(pty->waitForText("Leave Description Blank to Delete Item", 5));
  pty->sendKeys("Greet\r");
  ASSERT_TRUE(pty->waitForText("Default Directory:", 5));
  EXPECT_TRUE(rowHas(*pty, 2, "Menu Item:          C"));
  EXPECT_TRUE(rowHas(*pty, 4, "Greet"));
  pty->sendKeys("\r");
  ASSERT_TRUE(pty->waitForText("Enter [SUB-MENU] as the command line to create a sub-menu.", 5));
  EXPECT_TRUE(rowHas(*pty, 9, "Command Line:"));
  // Not the batch's own echo: the shell runs this one and works out the number.
  pty->sendKeys("printf 'Greeted-%s\\n' $((6*7))~pause\r");
  ASSERT_TRUE(pty->waitUntil([&] { return rowHas(*pty, 8, "[C]   Greet") && rowHas(*pty, 24, "Your Selection?"); }, 5))
      << pty->output();
  // Stored as typed: the shell is case-sensitive.
  EXPECT_NE(read("root/ALICE.MNU").find("\r\nGreet\r\n\r\nprintf 'Greeted-%s\\n' $((6*7))~pause\r\n"), std::string::npos);

  pty->sendKeys("c");
  ASSERT_TRUE(pty->waitForText("Greeted-42", 10)) << pty->output();
  ASSERT_TRUE(pty->waitForText("Press any key to continue . . .", 5));
  pty->sendKeys("x");
  ASSERT_TRUE(pty->waitForText("Main Menu:  Your Selection?", 10)) << pty->output();
  EXPECT_TRUE(rowHas(*pty, 8, "[C]   Greet"));
  EXPECT_EQ(pty->cell(8, 9).bg, 7) << "back on the item that ran";

  pty->sendFunctionKey(7);
  ASSERT_TRUE(pty->waitForText("Type [Cordo] to return to the menu", 10)) << pty->output();
  EXPECT_EQ(pty->waitForExit(10), 0);
}

// Every turn of the login starts the menu afresh: what one run kept (the line editor's clipboard)
// is gone after an item has run, though it lasts for the whole of the run that filled it.
TEST_F(EndToEndItemEditor, NothingOfOneRunIsLeftForTheNext) {
  auto pty = startCordo();
  ASSERT_TRUE(pty->waitForText("Main Menu:  Your Selection?", 10)) << pty->output();
  auto editEmptySlot = [&] {
    pty->sendFunctionKey(2);
    ASSERT_TRUE(pty->waitForText("Main Menu:  Choice to Edit?", 5)) << pty->output();
    pty->sendKeys("c");
    ASSERT_TRUE(pty->waitForText("Leave Description Blank to Delete Item", 5));
  };
  auto shown = [&](const std::string& text) {
    for (const std::string& line : pty->screenText())
      if (line.find(text) != std::string::npos) return true;
    return false;
  };
  auto leaveBlank = [&] {
    pty->sendKeys("\r");
    ASSERT_TRUE(pty->waitUntil([&] { return rowHas(*pty, 24, "Main Menu:  Your Selection?"); }, 5)) << pty->output();
  };
  editEmptySlot();
  pty->sendKeys("Scratch");
  ASSERT_TRUE(pty->waitUntil([&] { return shown("Scratch"); }, 5));
  pty->sendKeys("\x1b");  // cut into the clipboard
  ASSERT_TRUE(pty->waitUntil([&] { return !shown("Scratch"); }, 5));
  leaveBlank();
  editEmptySlot();
  pty->sendKeys("\x1b");  // pasted: the clipboard lasts the run
  ASSERT_TRUE(pty->waitUntil([&] { return shown("Scratch"); }, 5)) << "the clipboard within one run";
  pty->sendKeys("\x1b");
  ASSERT_TRUE(pty->waitUntil([&] { return !shown("Scratch"); }, 5));
  leaveBlank();

  pty->sendKeys("a");
  ASSERT_TRUE(pty->waitForText("Press any key to continue . . .", 10)) << pty->output();
  pty->sendKeys("x");
  ASSERT_TRUE(pty->waitUntil([&] { return rowHas(*pty, 24, "Main Menu:  Your Selection?"); }, 10)) << pty->output();
  editEmptySlot();
  pty->sendKeys("\x1b");
  pty->pump(200);
  EXPECT_FALSE(shown("Scratch")) << "the clipboard of the run before";
  leaveBlank();
}

}  // namespace
}  // namespace corridor
