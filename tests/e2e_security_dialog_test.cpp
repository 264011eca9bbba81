// F5 in the real cordo and corridor, read through a real terminal emulator.
#include <gtest/gtest.h>

#include "e2e_fixture.h"
#include "pty_harness.h"
#include "scripted_console.h"

namespace corridor {
namespace {

using testing::PtySession;
using testing::TermKey;

class EndToEndSecurity : public testing::CordoFixture {
 protected:
  void writeMenus() override {
    write("root/userlist.mnu", "ALICE\r\n");
    write("root/ALICE.MNU", testing::menuFileBytes({{"Say hello", "", "echo hello"}}));
  }
  // Leaving the shell from a protected main menu asks for the password first.
  void leaveWith(PtySession& pty, const std::string& password) {
    pty.sendFunctionKey(7);
    ASSERT_TRUE(pty.waitForText("Enter Current Password", 5)) << pty.output();
    pty.sendKeys(password + "\r");
    ASSERT_TRUE(pty.waitForText("Type [Cordo] to return to the menu", 10)) << pty.output();
    EXPECT_EQ(pty.waitForExit(10), 0);
  }
};

TEST_F(EndToEndSecurity, APasswordSetWithF5IsAskedForAtTheNextStart) {
  auto pty = startCordo();
  ASSERT_TRUE(pty->waitForText("Your Selection?", 10)) << pty->output();

  pty->sendFunctionKey(5);
  ASSERT_TRUE(pty->waitForText("SECURITY SETTINGS", 5)) << pty->output();
  // Beside item A: the corners at row 6, column 40 and row 13, column 66.
  EXPECT_TRUE(pty->waitUntil([&] {
    return pty->cell(6, 40).text == "\u2554" && pty->cell(8, 40).text == "\u255f" && pty->cell(13, 66).text == "\u255d";
  }, 5)) << pty->rowText(6) << "\n" << pty->rowText(13);
  pty->sendKeys(" ");
  ASSERT_TRUE(pty->waitUntil([&] { return pty->cell(10, 61).text == "x"; }, 5)) << pty->rowText(10);
  pty->sendKey(TermKey::Enter);
  ASSERT_TRUE(pty->waitForText("Enter New Password", 5)) << pty->output();
  pty->sendKeys("hush\r");
  ASSERT_TRUE(pty->waitForText("Repeat New Password", 5)) << pty->output();
  pty->sendKeys("hush\r");
  ASSERT_TRUE(pty->waitUntil([&] {
    return pty->rowText(12).find("Repeat New Password") == std::string::npos &&
           pty->rowText(24).find("Main Menu:  Your Selection?") != std::string::npos;
  }, 10)) << pty->output();
  const std::string menu = read("root/ALICE.MNU");
  ASSERT_FALSE(menu.empty());
  EXPECT_EQ(menu[0], '\x1d');
  EXPECT_EQ(menu.find("HUSH"), std::string::npos);
  leaveWith(*pty, "hush");

  // A new run asks before the menu can be used; in small letters or capitals alike.
  pty = startCordo();
  ASSERT_TRUE(pty->waitForText("Enter Current Password", 10)) << pty->output();
  EXPECT_EQ(pty->rowText(24).find("Your Selection?"), std::string::npos);
  pty->sendKeys("HUSH\r");
  ASSERT_TRUE(pty->waitForText("Main Menu:  Your Selection?", 10)) << pty->output();
  EXPECT_NE(pty->rowText(6).find("Say hello"), std::string::npos);
  leaveWith(*pty, "hush");
}

}  // namespace
}  // namespace corridor
