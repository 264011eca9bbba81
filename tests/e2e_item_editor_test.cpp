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

}  // namespace
}  // namespace corridor
