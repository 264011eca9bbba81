// Start-up as a user meets it: cordo started in an 80x25 pseudo-terminal, its who-am-I, a state
// file to restore, 1,000 users, until the main screen is complete; against dialog --menu with 26
// items, whiptail where it is installed, a bare curses program that draws 80x25 and /bin/true,
// all interleaved in one run. Then the restart after an item that runs `true`, the resident sizes
// of the menu and of cordo while an item runs, and the writes of the first screen.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

#include "bench_support.h"

extern char** environ;

using namespace corridor::bench;
using corridor::testing::PtyOptions;
using corridor::testing::PtySession;

namespace {

constexpr int Runs = 25;

struct Contender {
  const char* name;
  std::vector<std::string> argv;
  PtyOptions options;
  std::function<bool(PtySession&)> complete;  // the first screen is all there
  std::function<void()> before = [] {};
  std::vector<double> seconds;
};

bool rowHas(PtySession& pty, int row, std::string_view text) { return pty.rowText(row).find(text) != std::string::npos; }

// The prompt line (row 24) with its clock: the last thing of the menu's first screen.
bool menuComplete(PtySession& pty, std::string_view prompt) {
  const std::string row = pty.rowText(24);
  const size_t end = row.find_last_not_of(' ');
  return row.find(prompt) != std::string::npos && end != std::string::npos && end >= 8 && row[end - 2] == ':' &&
         row[end - 5] == ':';
}

// Asked to end as a hang-up would, and waited for, so that the next start finds its connection free.
void finish(PtySession& pty) {
  pty.signal(SIGTERM);
  if (!pty.waitForExit(5)) pty.signal(SIGKILL);
}

double timeToComplete(Contender& c, std::optional<int>* pidOut = nullptr) {
  c.before();
  const auto start = std::chrono::steady_clock::now();
  PtySession pty(c.argv, c.options);
  for (;;) {
    pty.pump(0);
    if (c.complete(pty)) break;
    if (secondsSince(start) > 10) {
      std::fprintf(stderr, "startup_bench: %s never completed its first screen\n%s\n", c.name, pty.output().c_str());
      std::exit(1);
    }
    pty.pump(10);  // back as soon as output arrives
  }
  const double took = secondsSince(start);
  finish(pty);
  return took;
}

// A process of the program's: the first child of `parent` with that name in /proc.
int childNamed(int parent, const std::string& name) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = corridor::testing::readFileBytes(entry.path() / "stat");
    const size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    if (stat.substr(open + 1, close - open - 1) != name) continue;
    int ppid = 0;
    char state = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent) return std::stoi(pid);
  }
  return 0;
}

// A field of /proc/PID/status or /proc/PID/io, as a number.
long procField(int pid, const std::string& file, const std::string& field) {
  const std::string text = corridor::testing::readFileBytes("/proc/" + std::to_string(pid) + "/" + file);
  const size_t at = text.find("\n" + field + ":");
  return at == std::string::npos ? -1 : std::atol(text.c_str() + at + field.size() + 2);
}

bool installed(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

double spawnAndWait(const char* program) {
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  char* argv[] = {const_cast<char*>(program), nullptr};
  if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) return 0;
  int status = 0;
  waitpid(pid, &status, 0);
  return secondsSince(start);
}

// What a login's turns cost: the restart after an item that runs `true` (from the key that picks
// it to the menu complete again), the resident sizes of the first menu, of one after restarts
// (forked ahead), of cordo and of the next menu waiting while an item runs, and the menu's writes
// up to its first screen.
struct ResidentSize {
  long all = -1, written = -1;  // KiB
};
struct CordoTurns {
  std::vector<double> restarts;
  ResidentSize firstMenu, laterMenu, cordo, waitingMenu;
  long firstScreenWrites = -1;
};

// The turns of each of `cordos`, logged in side by side and interleaved turn by turn, so that
// the machine's moods fall on all alike.
std::optional<std::vector<CordoTurns>> measureCordoTurns(const std::vector<std::string>& cordos,
                                                         const PtyOptions& cordoOptions) {
  // What the process alone has written, the memory a login costs: the rest of its resident size
  // is pages of the program and library files, read from the page cache that every login shares.
  auto sizeOf = [](int pid) {
    return ResidentSize{procField(pid, "status", "VmRSS"), procField(pid, "smaps_rollup", "Private_Dirty")};
  };
  std::vector<std::unique_ptr<PtySession>> logins;
  std::vector<CordoTurns> turns(cordos.size());
  for (std::size_t c = 0; c < cordos.size(); ++c) {
    logins.push_back(std::make_unique<PtySession>(std::vector<std::string>{cordos[c]}, cordoOptions));
    PtySession& pty = *logins.back();
    if (!pty.waitUntil([&] { return menuComplete(pty, "Main Menu:  Your Selection?"); }, 10)) {
      std::fprintf(stderr, "startup_bench: %s never showed its main menu\n%s\n", cordos[c].c_str(), pty.output().c_str());
      return std::nullopt;
    }
    if (int menu = childNamed(pty.pid(), "corridor")) {
      turns[c].firstScreenWrites = procField(menu, "io", "syscw");
      turns[c].firstMenu = sizeOf(menu);
    }
  }
  for (int i = 0; i < Runs; ++i)
    for (std::size_t c = 0; c < cordos.size(); ++c) {
      PtySession& pty = *logins[c];
      pty.pump(50);
      const auto start = std::chrono::steady_clock::now();
      pty.sendKeys("a");
      pty.waitUntil([&] { return !rowHas(pty, 24, "Your Selection?"); }, 5);
      if (!pty.waitUntil([&] { return menuComplete(pty, "Main Menu:  Your Selection?"); }, 10)) {
        std::fprintf(stderr, "startup_bench: %s never came back after an item\n%s\n", cordos[c].c_str(), pty.output().c_str());
        return std::nullopt;
      }
      turns[c].restarts.push_back(secondsSince(start));
    }
  for (std::size_t c = 0; c < cordos.size(); ++c) {
    PtySession& pty = *logins[c];
    pty.pump(50);
    if (int menu = childNamed(pty.pid(), "corridor")) turns[c].laterMenu = sizeOf(menu);
    pty.sendKeys("d");
    // The item's program is cordo's child, or the shell's when a shell runs it.
    if (pty.waitUntil([&] { return childNamed(pty.pid(), "sleep") > 0 || childNamed(pty.pid(), "sh") > 0; }, 5)) {
      turns[c].cordo = sizeOf(pty.pid());
      // The next menu, forked ahead: cordo's fork until it runs.
      if (int waiting = childNamed(pty.pid(), "cordo")) turns[c].waitingMenu = sizeOf(waiting);
    }
    pty.waitUntil([&] { return menuComplete(pty, "Main Menu:  Your Selection?"); }, 10);
    finish(pty);
  }
  return turns;
}

}  // namespace

int main() {
  // A program just built has its pages dirty in the page cache until they are written back, and
  // they would count among what a process has written itself.
  ::sync();
  MenuRoot root(1000);
  // The login's main menu with an item that runs `true` and one that keeps running a while.
  std::ofstream(fs::path(root.path()) / (root.owner() + ".MNU"), std::ios::binary)
      << menuFile({{"Run true", "", "true"}, {"Tools", "", "SUB-MENU"}, {"List", "C:\\tmp", "ls"},
                   {"Wait", "", "sleep 2"}});
  // A login's runtime folder (/run/user/UID) is a tmpfs, where the hand-off's flushes cost
  // nothing; /dev/shm stands in for it where the temporary folder is on a disk.
  if (fs::is_directory("/dev/shm")) setenv("TMPDIR", "/dev/shm", 1);
  corridor::testing::TempFolder runtime("corridor-bench-runtime");
  unsetenv("TMPDIR");
  const std::string session = runtime.path() + "/corridor";

  PtyOptions cordoOptions;
  // cordo keeps its session folder under XDG_RUNTIME_DIR: one of the bench's own, never the user's.
  cordoOptions.env = {{"CORDO_ROOT", root.path()}, {"CORDO_AUDIO", "none"}, {"CORDO_GRAPHICS", "none"},
                      {"XDG_RUNTIME_DIR", runtime.path()}};
  const std::string cordo = BuildDir + "/cordo";
  {
    // The session folder as cordo makes it, before any state is left in it.
    PtySession first({cordo}, cordoOptions);
    if (!first.waitUntil([&] { return menuComplete(first, "Main Menu:  Your Selection?"); }, 10)) {
      std::fprintf(stderr, "startup_bench: cordo never showed its main menu\n%s\n", first.output().c_str());
      return 1;
    }
    finish(first);
  }

  std::vector<std::string> dialogArgv = {"dialog", "--menu", "Main Menu", "25", "80", "18"};
  for (char slot = 'A'; slot <= 'Z'; ++slot) dialogArgv.insert(dialogArgv.end(), {std::string(1, slot), std::string("Item ") + slot});
  std::vector<std::string> whiptailArgv = dialogArgv;
  whiptailArgv[0] = "whiptail";
  const auto cancelShown = [](PtySession& pty) {
    for (const std::string& line : pty.screenText())
      if (line.find("<Cancel>") != std::string::npos) return true;
    return false;
  };

  std::vector<Contender> contenders;
  const auto cordoContender = [&](const char* name, const std::string& program) {
    return Contender{name, {program}, cordoOptions, [](PtySession& pty) { return menuComplete(pty, "Tools:  Your Selection?"); },
                     [&] {
                       // Back on sub-menu B, slot 2, whichever connection the start takes.
                       for (int connection = 1; connection <= 3; ++connection) root.leaveStateIn(session, connection);
                     },
                     {}};
  };
  contenders.push_back(cordoContender("cordo", cordo));
  // Another build's cordo (CORDO_BENCH_COMPARE=its build folder), measured beside this one: the
  // figures of a change before and after it, in one run.
  const char* compareDir = std::getenv("CORDO_BENCH_COMPARE");
  const std::string compared = compareDir && *compareDir ? std::string(compareDir) + "/cordo" : "";
  contenders.push_back({"dialog --menu, 26 items", dialogArgv, {}, cancelShown, [] {}, {}});
  const bool haveWhiptail = installed("whiptail");
  if (haveWhiptail) contenders.push_back({"whiptail --menu, 26 items", whiptailArgv, {}, cancelShown, [] {}, {}});
  contenders.push_back({"bare curses draw of 80x25", {BuildDir + "/bare_curses_draw"}, {},
                        [](PtySession& pty) { return rowHas(pty, 25, "END of the bare draw"); }, [] {}, {}});
  if (!compared.empty()) contenders.push_back(cordoContender("cordo of CORDO_BENCH_COMPARE", compared));
  // The floor of any start: spawned and waited for, with no terminal of its own to set up.
  std::vector<double> trues;

  // Interleaved, so that the machine's moods fall on all alike.
  for (int i = 0; i < Runs; ++i) {
    for (auto& c : contenders) c.seconds.push_back(timeToComplete(c));
    trues.push_back(spawnAndWait("/bin/true"));
  }

  // The restart after an item that runs `true`: from the key that picks it to the menu complete
  // again; the resident sizes and the writes of the first screen on the way.
  // Both logins start on the main menu: no state of the starts above is left to restore.
  for (int connection = 1; connection <= 3; ++connection)
    fs::remove(fs::path(session) / std::to_string(connection) / (root.owner() + ".tmp"));
  std::vector<std::string> cordos = {cordo};
  if (!compared.empty()) cordos.push_back(compared);
  const auto measured = measureCordoTurns(cordos, cordoOptions);
  if (!measured) return 1;
  const CordoTurns* ownCordo = &measured->front();
  const CordoTurns* otherCordo = compared.empty() ? nullptr : &measured->back();
  const std::vector<double>& restarts = ownCordo->restarts;

  const double ours = median(contenders[0].seconds), dialog = median(contenders[1].seconds);
  const double bare = median(contenders[haveWhiptail ? 3 : 2].seconds);
  std::printf("start-up to a complete first screen, 80x25 (median of %d, interleaved):\n", Runs);
  for (const auto& c : contenders)
    std::printf("  %-46s %6.2f ms  %.2fx dialog\n", c.name, median(c.seconds) * 1e3, median(c.seconds) / dialog);
  if (!haveWhiptail) std::printf("  whiptail is not installed\n");
  std::printf("  %-46s %6.2f ms  %.2fx dialog\n", "/bin/true, spawned and waited for", median(trues) * 1e3,
              median(trues) / dialog);
  std::printf("cordo, 1,000 users, state restored / dialog:      %.2f (goal: at most 1.00)\n", ours / dialog);
  std::printf("cordo / the bare draw:                            %.2f (goal: at most 2.50)\n", ours / bare);
  const double restart = median(restarts);
  std::printf("restart after an item that runs true:             %.2f ms, %.2fx one dialog start (goal: at most 0.50)\n",
              restart * 1e3, restart / dialog);
  auto printSize = [](const char* what, const ResidentSize& size, const char* goal) {
    std::printf("%-50s%.1f MiB%s, %.1f MiB written\n", what, size.all / 1024.0, goal, size.written / 1024.0);
  };
  printSize("resident size of the first menu:", ownCordo->firstMenu, " (goal: at most 8)");
  printSize("resident size of a menu after restarts:", ownCordo->laterMenu, " (goal: at most 8)");
  printSize("resident size of cordo while an item runs:", ownCordo->cordo, " (goal: at most 4)");
  printSize("the next menu, waiting while an item runs:", ownCordo->waitingMenu, "");
  std::printf("write calls of the menu up to its first screen:   %ld (curses' own into the first screen, gathered\n"
              "  in memory and written to the terminal in one; goal: one for the screen)\n", ownCordo->firstScreenWrites);
  if (otherCordo) {
    const double otherStart = median(contenders.back().seconds), otherRestart = median(otherCordo->restarts);
    std::printf("CORDO_BENCH_COMPARE's cordo: first start %.2f ms (%.2fx dialog), restart %.2f ms (%.2fx dialog),\n"
                "  %ld writes up to the first screen; this build's first start and restart are %.2fx and %.2fx of it\n",
                otherStart * 1e3, otherStart / dialog, otherRestart * 1e3, otherRestart / dialog,
                otherCordo->firstScreenWrites, ours / otherStart, restart / otherRestart);
  }
  return 0;
}
