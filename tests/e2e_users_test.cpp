// F8 and F9 in the real cordo and corridor, read through a real terminal emulator.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "pty_harness.h"
#include "scripted_console.h"

namespace corridor {
namespace {

using testing::PtyOptions;
using testing::PtySession;
using testing::TermKey;

class EndToEndUsers : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = (std::filesystem::temp_directory_path() / ("corridor-e2e-users-" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ + "/root");
    std::filesystem::create_directories(root_ + "/net");
    write("root/userlist.mnu", "ALICE\r\n");
    write("root/ALICE.MNU", testing::menuFileBytes({{"Say hello", "", "echo hello~pause"}, {"Tools", "", "SUB-MENU"}}));
    write("root/ALICE.B", testing::menuFileBytes({{"Inner", "", "true"}}, "Tools"));
    std::ofstream(root_ + "/net/whoami") << "#!/bin/sh\necho 'You are user alice attached to server ACCT1, connection 7.'\n";
    std::filesystem::permissions(root_ + "/net/whoami", std::filesystem::perms::owner_all);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  void write(const std::string& rel, const std::string& bytes) { std::ofstream(root_ + "/" + rel, std::ios::binary) << bytes; }
  std::string read(const std::string& rel) {
    std::ifstream in(root_ + "/" + rel, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  bool exists(const std::string& rel) { return std::filesystem::exists(root_ + "/" + rel); }

  std::unique_ptr<PtySession> startCordo() {
    PtyOptions o;
    o.env = {{"CORDO_ROOT", root_ + "/root"}, {"CORDO_NETWORK", root_ + "/net"}, {"CORDO_AUDIO", "none"},
             {"CORDO_GRAPHICS", "none"}};
    return std::make_unique<PtySession>(std::vector<std::string>{CORRIDOR_BUILD_DIR "/cordo"}, o);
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

  std::string root_;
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
