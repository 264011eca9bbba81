// F8 and F9 in the real cordo and corridor, read through a real terminal emulator.
#include <gtest/gtest.h>

#include "e2e_fixture.h"
#include "pty_harness.h"
#include "scripted_console.h"

namespace corridor {
namespace {

using testing::PtySession;
using testing::TermKey;

class EndToEndUsers : public testing::CordoFixture {
 protected:
  // The login is in small letters, and there is no network logout here.
  void writeNetwork() override { whoami("alice"); }
  void writeMenus() override {
    write("root/userlist.mnu", "ALICE\r\n");
    write("root/ALICE.MNU", testing::menuFileBytes({{"Say hello", "", "echo hello~pause"}, {"Tools", "", "SUB-MENU"}}));
    write("root/ALICE.B", testing::menuFileBytes({{"Inner", "", "true"}}, "Tools"));
  }
  // F8, the field emptied with Esc (given time to be told from the start of an escape sequence),
  // the name typed and Enter.
  void changeTo(PtySession& pty, const std::string& name) {
    pty.sendFunctionKey(8);
    ASSERT_TRUE(pty.waitForText("Change to user ALICE", 5)) << pty.rowText(24);
    pty.sendKey(TermKey::Esc);
    ASSERT_TRUE(pty.waitUntil([&] { return pty.rowText(24).find("ALICE") == std::string::npos; }, 5));
    pty.sendKeys(name + "\r");
  }
};

TEST_F(EndToEndUsers, ChangeToANewUserRegistersThemAndF9DeletesThem) {
  auto pty = startCordo();
  ASSERT_TRUE(pty->waitForText("Main Menu:  Your Selection?", 10)) << pty->output();
  changeTo(*pty, "bob");
  ASSERT_TRUE(pty->waitForText("Add user ACCT1/BOB?", 5)) << pty->output();
  EXPECT_EQ(pty->rowText(1), "Current Users:");
  EXPECT_EQ(pty->rowText(2), "   1   ALICE");
  pty->sendKeys("y");
  ASSERT_TRUE(pty->waitForText("Read menu from user?", 5));
  pty->sendKeys("1\r");
  ASSERT_TRUE(pty->waitForText("Main Menu:  Your Selection?", 10)) << pty->output();
  EXPECT_NE(pty->rowText(3).find("ACCT1/BOB, connection 7"), std::string::npos) << pty->rowText(3);
  EXPECT_NE(pty->rowText(6).find("[A]   Say hello"), std::string::npos) << "Alice's menus copied";
  EXPECT_EQ(read("root/userlist.mnu"), "ALICE\r\nBOB\r\n");
  EXPECT_EQ(read("root/BOB.B"), read("root/ALICE.B"));

  pty->sendFunctionKey(9);
  ASSERT_TRUE(pty->waitForText("Delete user BOB:  Are you very sure?", 5));
  pty->sendKeys("n");
  ASSERT_TRUE(pty->waitForText("Main Menu:  Your Selection?", 5));
  EXPECT_TRUE(exists("root/BOB.MNU"));

  pty->sendFunctionKey(9);
  ASSERT_TRUE(pty->waitForText("Delete user BOB:  Are you very sure?", 5));
  pty->sendKeys("Y");
  // The program ends in the menu root and leaves no batch: cordo has nothing to run and ends.
  EXPECT_EQ(pty->waitForExit(10), 0) << pty->output();
  EXPECT_EQ(read("root/userlist.mnu"), "ALICE\r\n");
  EXPECT_FALSE(exists("root/BOB.MNU"));
  EXPECT_FALSE(exists("root/BOB.B"));
  EXPECT_TRUE(exists("root/ALICE.MNU"));
  EXPECT_TRUE(exists("root/ALICE.B"));
}

TEST_F(EndToEndUsers, DecliningTheRegistrationAfterF8LeavesTheShell) {
  auto pty = startCordo();
  ASSERT_TRUE(pty->waitForText("Main Menu:  Your Selection?", 10)) << pty->output();
  pty->sendKeys("b");
  ASSERT_TRUE(pty->waitForText("Tools:  Your Selection?", 5));
  // A name that cannot be a file name changes nothing.
  changeTo(*pty, "a.b");
  ASSERT_TRUE(pty->waitForText("Tools:  Your Selection?", 5)) << pty->rowText(24);
  EXPECT_EQ(pty->rowText(24).find("Change to user"), std::string::npos);

  changeTo(*pty, "carol");
  ASSERT_TRUE(pty->waitForText("Add user ACCT1/CAROL?", 5)) << pty->output();
  pty->sendKeys("n");
  EXPECT_EQ(pty->waitForExit(10), 0) << pty->output();
  EXPECT_EQ(read("root/userlist.mnu"), "ALICE\r\n");
  EXPECT_FALSE(exists("root/CAROL.MNU"));
}

}  // namespace
}  // namespace corridor
