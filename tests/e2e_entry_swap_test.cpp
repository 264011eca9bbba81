// F4 with the real cordo and corridor in a pseudo-terminal: an item and its sub-menu move to another
// letter, and the sub-menu opens from there.
#include <gtest/gtest.h>

#include "e2e_fixture.h"
#include "pty_harness.h"
#include "scripted_console.h"

namespace corridor {
namespace {

class EndToEndSwap : public testing::CordoFixture {
 protected:
  void writeMenus() override {
    write("root/userlist.mnu", "ALICE\r\n");
    write("root/ALICE.MNU", testing::menuFileBytes({{"Tools", "", "SUB-MENU"}, {"Say hello", "", "echo hello"}}));
    write("root/ALICE.A", testing::menuFileBytes({{"Inside tools", "", "true"}}, "Tools"));
  }
};

TEST_F(EndToEndSwap, F4MovesASubMenuItemToAFreeLetterAndItOpensFromThere) {
  auto pty = startCordo();
  ASSERT_TRUE(pty->waitForText("Main Menu:  Your Selection?", 10)) << pty->output();
  pty->sendFunctionKey(4);
  ASSERT_TRUE(pty->waitForText("Main Menu:  Entry to swap?", 5));
  pty->sendKeys("a");
  ASSERT_TRUE(pty->waitForText("Main Menu:  Swap entry [A] with?", 5));
  pty->sendKeys("z");
  // Z is the last slot of the right column (row 18); A is free now.
  ASSERT_TRUE(pty->waitUntil([&] { return pty->rowText(18).find("[Z]   Tools") != std::string::npos; }, 5))
      << pty->rowText(18);
  ASSERT_TRUE(pty->waitForText("Main Menu:  Your Selection?", 5));
  EXPECT_EQ(pty->rowText(6).find("Tools"), std::string::npos) << pty->rowText(6);
  EXPECT_TRUE(exists("root/ALICE.Z"));
  EXPECT_FALSE(exists("root/ALICE.A"));
  EXPECT_TRUE(exists("root/ALICE.MNU"));

  pty->sendKeys("z");
  ASSERT_TRUE(pty->waitForText("Tools:  Your Selection?", 5)) << pty->rowText(24);
  EXPECT_NE(pty->rowText(6).find("Inside tools"), std::string::npos) << pty->rowText(6);

  pty->sendFunctionKey(7);
  ASSERT_TRUE(pty->waitForText("Main Menu:  Your Selection?", 5));
  pty->sendFunctionKey(7);
  ASSERT_TRUE(pty->waitForText("Type [Cordo] to return to the menu", 10)) << pty->output();
  EXPECT_EQ(pty->waitForExit(10), 0);
}

}  // namespace
}  // namespace corridor
