// The real cordo and corridor in a pseudo-terminal, read through a real terminal emulator.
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

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = (std::filesystem::temp_directory_path() / ("corridor-e2e-" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ + "/root");
    std::filesystem::create_directories(root_ + "/net");
    write("root/userlist.mnu", "ALICE\r\n");
    write("root/ALICE.MNU", testing::menuFileBytes({{"Say hello", "", "echo hello-from-item~pause"},
                                                    {"Tools", "", "SUB-MENU"},
                                                    {"Ask", "", "read answer; echo you-said-$answer~pause"}}));
    script("net/whoami", "echo 'You are user ALICE attached to server ACCT1, connection 7.'");
    script("net/logout", "echo logged-out > '" + root_ + "/logged-out'");
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  void write(const std::string& rel, const std::string& bytes) { std::ofstream(root_ + "/" + rel, std::ios::binary) << bytes; }
  void script(const std::string& rel, const std::string& body) {
    write(rel, "#!/bin/sh\n" + body + "\n");
    std::filesystem::permissions(root_ + "/" + rel, std::filesystem::perms::owner_all);
  }
  bool exists(const std::string& rel) { return std::filesystem::exists(root_ + "/" + rel); }

  std::unique_ptr<PtySession> startCordo() {
    PtyOptions o;
    o.env = {{"CORDO_ROOT", root_ + "/root"}, {"CORDO_NETWORK", root_ + "/net"}, {"CORDO_AUDIO", "none"},
             {"CORDO_GRAPHICS", "none"}};
    return std::make_unique<PtySession>(std::vector<std::string>{CORRIDOR_BUILD_DIR "/cordo"}, o);
  }

  std::string root_;
};

TEST_F(EndToEnd, RunsAnItemAndComesBackOnTheSameMenuAndSlot) {
  auto pty = startCordo();
  ASSERT_TRUE(pty->waitForText("Your Selection?", 10)) << pty->output();
  EXPECT_NE(pty->rowText(1).find("Quillmark Corridor 1.0"), std::string::npos);
  EXPECT_NE(pty->rowText(3).find("ACCT1/ALICE, connection 7"), std::string::npos);
  EXPECT_NE(pty->rowText(6).find("[A]   Say hello"), std::string::npos);

  // The clock on row 24 runs.
  std::string clock = pty->rowText(24).substr(71, 8);
  ASSERT_TRUE(pty->waitUntil([&] { return pty->rowText(24).size() >= 79 && pty->rowText(24).substr(71, 8) != clock; }, 5));

  pty->sendKeys("a");
  ASSERT_TRUE(pty->waitForText("hello-from-item", 10)) << pty->output();
  ASSERT_TRUE(pty->waitForText("Press any key to continue . . .", 5));
  EXPECT_TRUE(exists("root/7/ALICE.tmp"));
  pty->sendKeys("x");
  ASSERT_TRUE(pty->waitForText("Your Selection?", 10));
  EXPECT_FALSE(exists("root/7/ALICE.tmp")) << "the state file is read and gone";

  // An item's program reads the terminal itself.
  pty->sendKeys("c");
  ASSERT_TRUE(pty->waitUntil([&] { return pty->rowText(1).find("Quillmark") == std::string::npos; }, 10));
  pty->sendKeys("corridor\r");
  ASSERT_TRUE(pty->waitForText("you-said-corridor", 10)) << pty->output();
  pty->sendKeys("x");
  ASSERT_TRUE(pty->waitForText("Your Selection?", 10));

  // Sub-menu and back, then leave the shell.
  pty->sendKeys("b");
  ASSERT_TRUE(pty->waitForText("Tools:  Your Selection?", 5));
  EXPECT_NE(pty->rowText(22).find("Previous"), std::string::npos);
  pty->sendKey(TermKey::Esc);
  ASSERT_TRUE(pty->waitForText("Main Menu:  Your Selection?", 5));
  pty->sendFunctionKey(7);
  ASSERT_TRUE(pty->waitForText("Type [Cordo] to return to the menu", 10)) << pty->output();
  EXPECT_EQ(pty->waitForExit(10), 0);
}

TEST_F(EndToEnd, LogoutRunsTheNetworkCommandAndEnds) {
  auto pty = startCordo();
  ASSERT_TRUE(pty->waitForText("Your Selection?", 10)) << pty->output();
  pty->sendFunctionKey(10);
  ASSERT_TRUE(pty->waitForText("Logout:  Are you sure?", 5));
  pty->sendKeys("n");
  ASSERT_TRUE(pty->waitUntil([&] { return pty->rowText(24).find("Are you sure") == std::string::npos; }, 5));
  pty->sendFunctionKey(10);
  ASSERT_TRUE(pty->waitForText("Logout:  Are you sure?", 5));
  pty->sendKeys("y");
  EXPECT_EQ(pty->waitForExit(10), 0);
  EXPECT_TRUE(exists("logged-out"));
}

TEST_F(EndToEnd, AHangUpRestoresTheTerminalAndEndsBothPrograms) {
  auto pty = startCordo();
  ASSERT_TRUE(pty->waitForText("Your Selection?", 10)) << pty->output();
  pty->hangUp();
  EXPECT_TRUE(pty->waitForExit(10).has_value());
  EXPECT_FALSE(exists("root/7/choice.bat"));
}

}  // namespace
}  // namespace corridor
