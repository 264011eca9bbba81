// cordo as a login shell in a pseudo-terminal: leaving the menu for the command shell and coming
// back, sshd's commands, signal keys typed ahead, signals to cordo alone, and terminals corridor
// cannot drive.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "e2e_fixture.h"
#include "file_bytes.h"
#include "pty_harness.h"
#include "scripted_console.h"

namespace corridor {
namespace {

using testing::PtyOptions;
using testing::PtySession;

class LoginShell : public testing::CordoFixture {
 protected:
  void writeMenus() override {
    write("root/userlist.mnu", "ALICE\r\n");
    write("root/ALICE.MNU", testing::menuFileBytes({{"Quick", "", "true"},
                                                    {"Shell", "", "$SHELL"},
                                                    {"Term", "", "echo \"$TERM\" >> '" + dir_ + "/terms'"}},
                                                   "", false));
  }

  // A running child of `parent` by its program's name.
  static int childOf(int parent, const std::string& program) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      // A process may end while it is read: its stat then reads as empty.
      const std::string text = testing::readFileBytes((entry.path() / "stat").string());
      auto close = text.rfind(')');
      if (close == std::string::npos) continue;
      char state = 0;
      int ppid = 0;
      auto open = text.find('(');
      if (open == std::string::npos || text.substr(open + 1, close - open - 1) != program) continue;
      if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent && state != 'Z')
        return std::stoi(name);
    }
    return 0;
  }
  static bool gone(int pid) {
    const std::string text = testing::readFileBytes("/proc/" + std::to_string(pid) + "/stat");
    auto close = text.rfind(')');
    return text.empty() || (close != std::string::npos && text.substr(close + 2, 1) == "Z");
  }
};

TEST_F(LoginShell, LeavingTheMenuStartsTheShellWhereCordoBringsItBack) {
  const std::string home = dir_ + "/home";
  std::filesystem::create_directory(home);
  auto pty = startCordo(
      {.env = {{"CORDO_COMMAND_SHELL", "/bin/sh"}, {"PS1", "prompt$ "}, {"HOME", home}}, .args = {"-l"}});
  // A prompt the shell wrote after `from`: the normal screen the menu gives back still shows the
  // old ones, and keys typed before the shell reads are typed into the menu's raw modes.
  auto waitForPromptAfter = [&](std::size_t from) {
    return pty->waitUntil([&] { return pty->output().find("prompt$ ", from) != std::string::npos; }, 10);
  };
  ASSERT_TRUE(pty->waitForText("Your Selection?", 10)) << pty->output();
  pty->sendFunctionKey(7);
  ASSERT_TRUE(pty->waitForText("Type [Cordo] to return to the menu", 10)) << pty->output();
  ASSERT_TRUE(waitForPromptAfter(0)) << pty->output();
  pty->sendKeys("echo in-the-$((6*7))-shell \"$SHELL\"\r");
  ASSERT_TRUE(pty->waitForText("in-the-42-shell /bin/sh", 5)) << pty->output();
  // At home, as the login began.
  pty->sendKeys("echo \"at:$(pwd)\"\r");
  ASSERT_TRUE(pty->waitForText("at:" + home, 5)) << pty->output();
  // The demo's "Shell" item runs $SHELL: the command shell, never a menu inside the menu.
  pty->sendKeys("cordo\r");
  ASSERT_TRUE(pty->waitForText("Your Selection?", 10)) << pty->output();
  std::size_t before = pty->output().size();
  pty->sendKeys("b");
  ASSERT_TRUE(waitForPromptAfter(before)) << pty->output();
  pty->sendKeys("exit\r");
  ASSERT_TRUE(pty->waitForText("Your Selection?", 10)) << pty->output();
  // The inner cordo was started from a shell: leaving it returns there.
  before = pty->output().size();
  pty->sendFunctionKey(7);
  ASSERT_TRUE(waitForPromptAfter(before)) << pty->output();
  pty->sendKeys("exit 3\r");
  EXPECT_EQ(pty->waitForExit(10), 3) << "the login ends with its shell";
}

TEST_F(LoginShell, AKioskEndsTheLoginOnLeaving) {
  for (auto setting : {std::pair<std::string, std::string>{"CORDO_ON_LEAVE", "logout"}, {"CORDO_ALLOW_COMMANDS", "no"}}) {
    SCOPED_TRACE(setting.first);
    auto pty = startCordo({.env = {setting}, .args = {"--login"}});
    ASSERT_TRUE(pty->waitForText("Your Selection?", 10)) << pty->output();
    pty->sendFunctionKey(7);
    EXPECT_EQ(pty->waitForExit(10), 0);
  }
}

// As sshd runs scp, sftp, rsync and "ssh host cmd": no menu, no abort, the command's own status.
TEST_F(LoginShell, SshCommandsRunThroughMinusC) {
  auto pty = startCordo({.args = {"-c", "echo remote-$((2+3)); exit 4"}});
  EXPECT_EQ(pty->waitForExit(10), 4) << pty->output();
  EXPECT_NE(pty->output().find("remote-5"), std::string::npos) << pty->output();
  EXPECT_EQ(pty->output().find("terminate called"), std::string::npos);

  auto refused = startCordo({.env = {{"CORDO_ALLOW_COMMANDS", "no"}}, .args = {"-c", "echo remote"}});
  EXPECT_EQ(refused->waitForExit(10), 1);
  EXPECT_NE(refused->output().find("This account offers the menu only."), std::string::npos) << refused->output();
  EXPECT_EQ(refused->output().find("remote\r\n"), std::string::npos);
}

// Ctrl-C and Ctrl-\ typed at every moment just after an item is picked: while the menu ends, while
// the item runs and while the menu starts again. The item may be cut short; the login never is.
TEST_F(LoginShell, TypedAheadSignalKeysNeverEndTheLogin) {
  auto pty = startCordo({.args = {"-l"}});
  ASSERT_TRUE(pty->waitForText("Your Selection?", 10)) << pty->output();
  for (int round = 0; round < 40; ++round) {
    pty->sendKeys("a");
    std::this_thread::sleep_for(std::chrono::microseconds(round * 750));
    pty->sendKeys(round % 2 ? "\x03" : "\x1c");
    pty->pump(5);
    ASSERT_FALSE(pty->waitForExit(0.01).has_value()) << "round " << round << "\n" << pty->output();
  }
  // Whatever was typed ahead has been taken; the menu is there and works.
  ASSERT_TRUE(pty->waitUntil([&] {
    pty->pump(200);
    return pty->rowText(24).find("Your Selection?") != std::string::npos;
  }, 20)) << pty->output();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  pty->pump(100);
  ASSERT_NE(pty->rowText(24).find("Your Selection?"), std::string::npos);
  EXPECT_FALSE(pty->waitForExit(0.2).has_value());
  EXPECT_EQ(pty->output().find("without saying where it ended"), std::string::npos);
}

// cordo started from another program (not the terminal's session leader, whose end would hang up
// the menu by itself): a signal to cordo alone ends the menu program too, and the terminal is
// given back as it was.
TEST_F(LoginShell, ASignalToCordoAloneEndsTheMenuTooAndRestoresTheTerminal) {
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    auto pty = startCordo({.prefix = {"/bin/sh", "-c", "\"$0\" \"$@\"; echo cordo-ended-$?; stty -a; echo modes-told; sleep 5"},
                           .args = {"-l"}});
    ASSERT_TRUE(pty->waitForText("Your Selection?", 10)) << pty->output();
    const int cordo = childOf(pty->pid(), "cordo");
    ASSERT_GT(cordo, 0);
    const int menu = childOf(cordo, "corridor");
    ASSERT_GT(menu, 0);
    const size_t before = pty->output().size();
    kill(cordo, sig);
    const std::string ended = "cordo-ended-" + std::to_string(128 + sig);
    ASSERT_TRUE(pty->waitUntil([&] { return pty->output().find(ended, before) != std::string::npos; }, 10))
        << pty->output().substr(before);
    EXPECT_TRUE(pty->waitUntil([&] { return gone(menu); }, 5)) << "the menu program is left running";
    // The whole of stty's answer, which may come in pieces.
    ASSERT_TRUE(pty->waitUntil([&] { return pty->output().find("modes-told", before) != std::string::npos; }, 5));
    const std::string after = pty->output().substr(before);
    EXPECT_NE(after.find("\x1b[?1049l"), std::string::npos) << "the normal screen is back";
    EXPECT_NE(after.find("\x1b[?25h"), std::string::npos) << "the cursor is back";
    const std::string modes = after.substr(after.find("speed"));
    for (const std::string mode : {"icanon", "echo", "isig", "icrnl"}) {
      EXPECT_NE(modes.find(mode), std::string::npos) << mode;
      EXPECT_EQ(modes.find("-" + mode + " "), std::string::npos) << mode << " is back on\n" << modes;
    }
  }
}

// Asked to end while the user is in the command shell of a login: bash takes no SIGTERM when
// interactive, so cordo ends it as a hang-up would, again until it has ended, and the login ends.
TEST_F(LoginShell, ASignalToCordoEndsTheCommandShellOfALoginToo) {
  if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "needs /bin/bash";
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    auto pty = startCordo({.prefix = {"/bin/sh", "-c", "\"$0\" \"$@\"; echo cordo-ended-$?; sleep 5"},
                           .env = {{"CORDO_COMMAND_SHELL", "/bin/bash"}},
                           .args = {"-l"}});
    ASSERT_TRUE(pty->waitForText("Your Selection?", 10)) << pty->output();
    const int cordo = childOf(pty->pid(), "cordo");
    ASSERT_GT(cordo, 0);
    pty->sendFunctionKey(7);
    // The host's bashrc may set its own prompt: readline asking for bracketed paste is the sign.
    ASSERT_TRUE(pty->waitUntil([&] { return pty->output().find("\x1b[?2004h") != std::string::npos; }, 10))
        << pty->output();
    const int shell = childOf(cordo, "bash");
    ASSERT_GT(shell, 0);
    // At once: readline asks for bracketed paste before it takes the signals, so bash may miss the
    // first hang-up, and cordo must ask again.
    kill(cordo, sig);
    const std::string ended = "cordo-ended-" + std::to_string(128 + sig);
    ASSERT_TRUE(pty->waitForText(ended, 10)) << pty->output();
    EXPECT_TRUE(pty->waitUntil([&] { return gone(shell); }, 5)) << "the command shell is left running";
  }
}

// corridor itself, run by hand: every program answers --help and --version and does nothing else
// (the help comes first, so logout has logged nobody out);
// a terminal it cannot drive gets one line and a failure, never an abort.
TEST(ProgramStart, HelpVersionAndTerminalsItCannotUse) {
  testing::TempFolder folder("corridor-start");
  const std::string dir = folder.path();
  for (const char* program :
       {"corridor", "cordo", "network/whoami", "network/logout", "network/corridor-store", "corridor-admin"}) {
    for (const char* option : {"--help", "--version"}) {
      SCOPED_TRACE(std::string(program) + " " + option);
      const std::string out = dir + "/out";
      std::string command = std::string("cd '") + dir + "' && " + CORRIDOR_BUILD_DIR + "/" + program + " " + option +
                            " </dev/null >'" + out + "' 2>&1";
      int status = std::system(command.c_str());
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0);
      std::string text = testing::readFileBytes(out);
      if (std::string(option) == "--help") EXPECT_EQ(text.rfind("usage: ", 0), 0u) << text;
      else EXPECT_NE(text.find("(Corridor) 1.0\n"), std::string::npos) << text;
    }
  }

  // No terminal at all.
  const std::string err = dir + "/err";
  int status = std::system((std::string("cd '") + dir + "' && " + CORRIDOR_BUILD_DIR + "/corridor </dev/null >/dev/null 2>'" + err + "'").c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(testing::readFileBytes(err), "corridor: standard input and output must be a terminal\n");

  struct Case {
    std::string term;
    std::string says;
  };
  const Case cases[] = {
      {"dumb", "corridor: the terminal (TERM=dumb) cannot show a full screen"},
      {"", "corridor: the terminal (TERM=) cannot show a full screen"},
      {"no-such-terminal", "corridor: this host has no description of the terminal TERM=no-such-terminal"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.term);
    PtyOptions options;
    options.env = {{"TERM", k.term}};
    options.workingDir = dir;
    PtySession pty({CORRIDOR_BUILD_DIR "/corridor"}, options);
    EXPECT_EQ(pty.waitForExit(10), 1) << pty.output();
    EXPECT_NE(pty.output().find(k.says), std::string::npos) << pty.output();
    EXPECT_EQ(pty.output().find('\x1b'), std::string::npos) << "nothing of a full screen was sent";
  }
}

TEST_F(LoginShell, AnUnknownXtermRunsAsXtermAndSaysSo) {
  auto pty = startCordo({.env = {{"TERM", "xterm-no-such-variant"}}});
  ASSERT_TRUE(pty->waitForText("Your Selection?", 10)) << pty->output();
  EXPECT_NE(pty->output().find("corridor: this host has no description of TERM=xterm-no-such-variant; running as xterm"),
            std::string::npos);
  pty->sendFunctionKey(7);
  EXPECT_EQ(pty->waitForExit(10), 0);
}

// The menus of a login's turns, ended or not, that cordo has not yet reaped.
int menusOf(int cordo) {
  int found = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string text = testing::readFileBytes((entry.path() / "stat").string());
    const auto open = text.find('('), close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || text.substr(open + 1, close - open - 1) != "corridor")
      continue;
    char state = 0;
    int ppid = 0;
    if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == cordo) ++found;
  }
  return found;
}

// A restart starts the next menu while the last one may still be ending; the last one is reaped
// all the same, so that the menu on the screen is the only one cordo has.
TEST_F(LoginShell, EveryRestartLeavesOneMenuAndNoEndedOne) {
  auto pty = startCordo();
  ASSERT_TRUE(pty->waitForText("Your Selection?", 10)) << pty->output();
  for (int turn = 1; turn <= 5; ++turn) {
    const int last = childOf(pty->pid(), "corridor");
    pty->sendKeys("a");
    ASSERT_TRUE(pty->waitUntil(
        [&] {
          const int menu = childOf(pty->pid(), "corridor");
          return menu != 0 && menu != last && pty->rowText(24).find("Your Selection?") != std::string::npos;
        },
        10))
        << "turn " << turn << ":\n" << pty->output();
    EXPECT_TRUE(pty->waitUntil([&] { return menusOf(pty->pid()) == 1; }, 10)) << "turn " << turn;
  }
  pty->sendFunctionKey(7);
  EXPECT_EQ(pty->waitForExit(10), 0);
}

// cordo looks the terminal up once, before its first menu: every menu of the login still runs as
// xterm, while the commands the batches run keep the login's own TERM.
TEST_F(LoginShell, AnUnknownXtermRunsAsXtermInEveryMenuAndOnlyThere) {
  auto pty = startCordo({.env = {{"TERM", "xterm-no-such-variant"}}});
  ASSERT_TRUE(pty->waitForText("Your Selection?", 10)) << pty->output();
  for (int turn = 1; turn <= 2; ++turn) {
    pty->sendKeys("c");
    ASSERT_TRUE(pty->waitUntil([&] { return testing::readFileBytes(dir_ + "/terms").size() >= 22u * turn; }, 10))
        << pty->output();
    ASSERT_TRUE(pty->waitUntil([&] { return pty->rowText(24).find("Your Selection?") != std::string::npos; }, 10))
        << "the menu after turn " << turn << ":\n" << pty->output();
  }
  EXPECT_EQ(testing::readFileBytes(dir_ + "/terms"), "xterm-no-such-variant\nxterm-no-such-variant\n");
  pty->sendFunctionKey(7);
  EXPECT_EQ(pty->waitForExit(10), 0);
}

}  // namespace
}  // namespace corridor
