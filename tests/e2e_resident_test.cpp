// cordo runs the menu linked into itself, forked for every turn: nothing of cordo's reaches the
// commands that cordo and the menu start, and the shipped who-am-I is answered by the menu.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "common/ascii.h"
#include "e2e_fixture.h"
#include "pty_harness.h"
#include "scripted_console.h"

namespace corridor {
namespace {

class EndToEndResident : public testing::CordoFixture {
 protected:
  void writeNetwork() override {
    // The network's who-am-I notes the descriptors it was started with.
    script("net/whoami", "ls -l /proc/$$/fd > '" + dir_ + "/whoami-fds'\n"
                         "echo 'You are user ALICE attached to server ACCT1, connection 7.'");
    script("net/logout", "true");
  }
  void writeMenus() override {
    write("root/userlist.mnu", "ALICE\r\n" + loginOwner() + "\r\n");
    const std::string menu = testing::menuFileBytes(
        {{"Descriptors", "", "ls -l /proc/self/fd > " + dir_ + "/item-fds"}, {"Direct", "", "ls -l /proc/self/fd"}});
    write("root/ALICE.MNU", menu);
    write("root/" + loginOwner() + ".MNU", menu);
  }
  // The login's name as the shipped who-am-I says it: in capitals, cut to eight.
  static std::string loginOwner() {
    const passwd* pw = getpwuid(getuid());
    return toUpperAscii(pw ? pw->pw_name : std::to_string(getuid())).substr(0, 8);
  }
  // What a listing of /proc/PID/fd shows that a command must not have: a socket or pipe of
  // cordo's or the menu's, or the session folder itself. What the test itself was started with
  // reaches everything it starts, cordo too, and is not cordo's.
  std::string leaks(const std::string& listing) {
    auto inherited = [](const std::string& line, const std::string& target) {
      const size_t arrow = line.find(" -> "), space = line.rfind(' ', arrow - 1);
      std::error_code ec;
      const auto own = std::filesystem::read_symlink("/proc/self/fd/" + line.substr(space + 1, arrow - space - 1), ec);
      return !ec && own.string() == target;
    };
    std::istringstream lines(listing);
    std::string found;
    for (std::string line; std::getline(lines, line);) {
      const size_t arrow = line.find(" -> ");
      if (arrow == std::string::npos) continue;
      const std::string target = line.substr(arrow + 4);
      if ((target.rfind("socket:", 0) == 0 || target.rfind("pipe:", 0) == 0 || target == dir_ + "/run/corridor") &&
          !inherited(line, target))
        found += line + "\n";
    }
    return found;
  }
  bool shown(testing::PtySession& pty, const std::string& text) {
    for (const std::string& line : pty.screenText())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(EndToEndResident, NothingOfCordoOrTheMenuReachesTheCommandsTheyStart) {
  auto pty = startCordo();
  ASSERT_TRUE(pty->waitForText("Main Menu:  Your Selection?", 10)) << pty->output();
  const std::string whoamiFds = read("whoami-fds");
  ASSERT_NE(whoamiFds.find(" 0 -> "), std::string::npos) << whoamiFds;
  EXPECT_EQ(leaks(whoamiFds), "") << "the network's who-am-I, started by the menu";

  pty->sendKeys("a");  // through the shell: it redirects
  ASSERT_TRUE(pty->waitUntil([&] { return exists("item-fds") && pty->rowText(24).find("Your Selection?") != std::string::npos; }, 10))
      << pty->output();
  const std::string itemFds = read("item-fds");
  ASSERT_NE(itemFds.find(" 0 -> "), std::string::npos) << itemFds;
  EXPECT_EQ(leaks(itemFds), "") << "an item run through the shell";

  const size_t before = pty->output().size();
  pty->sendKeys("b");  // started directly by cordo
  ASSERT_TRUE(pty->waitUntil([&] { return pty->output().find("Main Menu:", before) != std::string::npos; }, 10))
      << pty->output().substr(before);
  const std::string direct = pty->output().substr(before);
  ASSERT_NE(direct.find(" 0 -> "), std::string::npos) << direct;
  EXPECT_EQ(leaks(direct), "") << "an item started directly";
}

TEST_F(EndToEndResident, TheShippedWhoAmIIsAnsweredByTheMenuItself) {
  auto pty = startCordo({.env = {{"CORDO_NETWORK", CORRIDOR_BUILD_DIR "/network"}}});
  ASSERT_TRUE(pty->waitForText("Main Menu:  Your Selection?", 10)) << pty->output();
  EXPECT_TRUE(shown(*pty, loginOwner() + ", connection ")) << pty->output();
  EXPECT_FALSE(exists("whoami-fds")) << "the network folder's own who-am-I never ran";
  EXPECT_FALSE(exists("run/corridor/user.mnu")) << "the capture is gone once read";
}

}  // namespace
}  // namespace corridor
