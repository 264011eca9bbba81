// cordo runs the menu linked into itself, forked for every turn: nothing of cordo's reaches the
// commands that cordo and the menu start, and the shipped who-am-I is answered by the menu. The
// next turn's menu is forked ahead and waits out the item; none outlives the login.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include <filesystem>
#include <sstream>

#include "common/ascii.h"
#include "e2e_fixture.h"
#include "pty_harness.h"
#include "scripted_console.h"
#include "test_accounts.h"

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
        {{"Descriptors", "", "ls -l /proc/self/fd > " + dir_ + "/item-fds"}, {"Direct", "", "ls -l /proc/self/fd"},
         {"Wait", "", "sleep 30"}});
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
  // The child of `parent` that ps names `name` (cordo's fork keeps cordo's name until it runs the
  // menu, which is named corridor); 0 when there is none.
  static int childNamed(int parent, const std::string& name) {
    std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
    for (int pid; children >> pid;) {
      std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
      std::string named;
      if (std::getline(comm, named) && named == name) return pid;
    }
    return 0;
  }
  static bool alive(int pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }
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

TEST_F(EndToEndResident, TheNextMenuWaitsOutTheItemAndItsCtrlCThenRuns) {
  auto pty = startCordo();
  ASSERT_TRUE(pty->waitForText("Main Menu:  Your Selection?", 10)) << pty->output();
  int waiting = 0;
  ASSERT_TRUE(pty->waitUntil([&] { return (waiting = childNamed(pty->pid(), "cordo")) > 0; }, 5))
      << "no menu was forked ahead";

  pty->sendKeys("c");
  ASSERT_TRUE(pty->waitUntil([&] { return childNamed(pty->pid(), "sleep") > 0; }, 10)) << pty->output();
  const size_t itemStart = pty->output().size();
  pty->sendKeys("\x03");  // ends the item, and nothing else of the login
  ASSERT_TRUE(pty->waitUntil([&] { return pty->rowText(24).find("Main Menu:  Your Selection?") != std::string::npos; }, 10))
      << pty->output().substr(itemStart);
  // Still the one that waited a while later, not one forked again after it ended on the item's
  // Ctrl-C (which would have lost the place it restored).
  pty->waitUntil([] { return false; }, 0.3);
  EXPECT_EQ(childNamed(pty->pid(), "corridor"), waiting)
      << "the menu forked ahead did not survive the Ctrl-C or was not the one that ran";
  EXPECT_NE(pty->rowText(6).find("Descriptors"), std::string::npos) << "the menu's files were read as always";
}

TEST_F(EndToEndResident, AMenuForkedAheadThatIsGoneIsForkedAnewAndNoneOutlivesTheLogin) {
  auto pty = startCordo();
  ASSERT_TRUE(pty->waitForText("Main Menu:  Your Selection?", 10)) << pty->output();
  int waiting = 0;
  ASSERT_TRUE(pty->waitUntil([&] { return (waiting = childNamed(pty->pid(), "cordo")) > 0; }, 5));
  ::kill(waiting, SIGKILL);

  const size_t before = pty->output().size();
  pty->sendKeys("b");
  ASSERT_TRUE(pty->waitUntil([&] { return pty->output().find("Main Menu:", before) != std::string::npos; }, 10))
      << pty->output().substr(before);
  ASSERT_TRUE(pty->waitUntil([&] { return pty->rowText(24).find("Your Selection?") != std::string::npos; }, 10));
  int next = 0;
  ASSERT_TRUE(pty->waitUntil([&] { return (next = childNamed(pty->pid(), "cordo")) > 0 && next != waiting; }, 5))
      << "no menu was forked ahead of the next turn";

  pty->sendFunctionKey(10);
  ASSERT_TRUE(pty->waitForText("Are you sure?", 5)) << pty->output();
  pty->sendKeys("y");
  ASSERT_TRUE(pty->waitForExit(10)) << pty->output();
  EXPECT_FALSE(alive(next)) << "the waiting menu outlived the login";
}

// The sound's file (or device) is opened by the menu whose turn it is, never by the one forked
// ahead: that one waits while the item runs, which may want the device itself, and while the menu
// before it still writes the file.
TEST_F(EndToEndResident, TheMenuForkedAheadOpensTheSoundOnlyAtItsTurn) {
  const std::string wav = dir_ + "/menu.wav";
  const auto holdsWav = [&](int pid) {
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
      if (std::filesystem::read_symlink(fd.path(), ec) == wav) return true;
    return false;
  };
  auto pty = startCordo({.audio = "wav:" + wav});
  ASSERT_TRUE(pty->waitForText("Main Menu:  Your Selection?", 10)) << pty->output();
  int waiting = 0;
  ASSERT_TRUE(pty->waitUntil([&] { return (waiting = childNamed(pty->pid(), "cordo")) > 0; }, 5));
  pty->sendKeys("c");
  ASSERT_TRUE(pty->waitUntil([&] { return childNamed(pty->pid(), "sleep") > 0; }, 10)) << pty->output();
  // Long past its making ready.
  pty->waitUntil([] { return false; }, 0.3);
  EXPECT_FALSE(holdsWav(waiting)) << "the waiting menu opened the sound while the item runs";

  pty->sendKeys("\x03");
  ASSERT_TRUE(pty->waitUntil([&] { return pty->rowText(24).find("Main Menu:  Your Selection?") != std::string::npos; }, 10))
      << pty->output();
  EXPECT_TRUE(holdsWav(waiting)) << "the menu of the turn plays its sound into the file";
}

// The first menu starts beside the store's helper and waits for its answer with the terminal set
// up: a helper that refuses the login ends it before its first screen, the terminal as it was.
TEST_F(EndToEndResident, AStoreThatRefusesTheLoginEndsTheFirstMenuBeforeItsScreen) {
  if (!testing::runningAsRoot()) GTEST_SKIP() << "needs root to give the menu root to another user";
  // The development store serves only a root of the user's own.
  ASSERT_EQ(::chown((dir_ + "/root").c_str(), 65534, 65534), 0);
  auto pty = startCordo();
  const auto status = pty->waitForExit(10);
  ASSERT_EQ(::chown((dir_ + "/root").c_str(), 0, 0), 0);
  ASSERT_TRUE(status) << pty->output();
  EXPECT_EQ(*status, 1);
  const std::string& out = pty->output();
  EXPECT_NE(out.find("not owned by you"), std::string::npos) << out;
  EXPECT_EQ(out.find("Initializing menu"), std::string::npos) << "the menu drew a screen the login never had";
  // Whatever curses set up it took down again before cordo said why.
  const size_t said = out.find("cordo: ");
  ASSERT_NE(said, std::string::npos) << out;
  const size_t entered = out.find("\x1b[?1049h");
  if (entered != std::string::npos) {
    EXPECT_LT(out.rfind("\x1b[?1049l", said), said) << out;
  }
}

}  // namespace
}  // namespace corridor
