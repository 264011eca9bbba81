// Start-up to a drawn main screen with a state file to restore, on a menu root of 1,000 users,
// against dialog --menu to its first screen; and the restart after an item, through cordo.
#include <unistd.h>

#include <cstdio>

#include "bench_support.h"
#include "store_client.h"

using namespace corridor::bench;
using corridor::testing::PtyOptions;
using corridor::testing::PtySession;

namespace {

constexpr int Runs = 25;

double timeToText(const std::vector<std::string>& argv, const PtyOptions& o, const std::string& text) {
  auto start = std::chrono::steady_clock::now();
  PtySession pty(argv, o);
  if (!pty.waitForText(text, 10)) {
    std::fprintf(stderr, "startup_bench: %s never showed \"%s\"\n", argv[0].c_str(), text.c_str());
    std::exit(1);
  }
  return secondsSince(start);
}

}  // namespace

int main() {
  MenuRoot root(1000);
  const PtyOptions corridor = corridorOptions(root, "auto", "none");
  PtyOptions dialog;
  const std::vector<std::string> dialogArgv = {"dialog", "--menu", "Main Menu", "20", "60", "10", "A", "Run true",
                                               "B", "Tools", "C", "List"};

  // The same start through the menu store, as cordo runs it: the helper started once for the login
  // over the same root, corridor in a session folder of its own with the helper's socket.
  corridor::testing::TempFolder sessionFolder("corridor-bench-session");
  storetest::StoreProcess store(BuildDir + "/network/corridor-store",
                                {"--root", root.path(), "--fd", "3", "--policy", "open"});
  if (!store.call(corridor::store::Op::Hello)) {
    std::fprintf(stderr, "startup_bench: the store helper did not answer\n");
    return 1;
  }
  PtyOptions throughStore = corridor;
  throughStore.workingDir = sessionFolder.path();
  throughStore.env.push_back({"CORDO_STORE_FD", "5"});
  auto startThroughStore = [&] {
    const auto start = std::chrono::steady_clock::now();
    PtySession pty(
        [&] {
          if (dup2(store.fd(), 5) != 5) return 126;
          const std::string program = BuildDir + "/corridor";
          execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
          return 127;
        },
        throughStore);
    if (!pty.waitForText("Tools:  Your Selection?", 10)) {
      std::fprintf(stderr, "startup_bench: corridor never came up through the store\n");
      std::exit(1);
    }
    return secondsSince(start);
  };

  std::vector<double> ours, theirs, stored;
  for (int i = 0; i < Runs; ++i) {
    // Paired and interleaved, so the machine's moods fall on both alike.
    root.leaveState(1);
    ours.push_back(timeToText({BuildDir + "/corridor"}, corridor, "Tools:  Your Selection?"));
    theirs.push_back(timeToText(dialogArgv, dialog, "Run true"));
    root.leaveStateIn(sessionFolder.path(), 1);
    stored.push_back(startThroughStore());
  }

  // A restart after an item: from the key that picks it to the menu drawn again.
  PtyOptions cordo;
  // cordo keeps its session folder under XDG_RUNTIME_DIR: one of the bench's own, never the user's.
  corridor::testing::TempFolder runtime("corridor-bench-runtime");
  cordo.env = {{"CORDO_ROOT", root.path()}, {"CORDO_AUDIO", "none"}, {"CORDO_GRAPHICS", "none"},
               {"XDG_RUNTIME_DIR", runtime.path()}};
  PtySession session({BuildDir + "/cordo"}, cordo);
  std::vector<double> restarts;
  if (!session.waitForText("Main Menu:  Your Selection?", 10)) return 1;
  for (int i = 0; i < Runs; ++i) {
    session.pump(50);
    auto start = std::chrono::steady_clock::now();
    session.sendKeys("a");
    session.waitUntil([&] { return session.rowText(24).find("Your Selection?") == std::string::npos; }, 5);
    if (!session.waitForText("Main Menu:  Your Selection?", 10)) return 1;
    restarts.push_back(secondsSince(start));
  }

  const double a = median(ours), b = median(theirs);
  std::printf("start-up to the main screen, 1,000 users, state restored: %.1f ms (median of %d)\n", a * 1e3, Runs);
  std::printf("dialog --menu to its first screen (baseline):              %.1f ms\n", b * 1e3);
  std::printf("ratio corridor/dialog: %.2f (budget: at most 1.00)\n", a / b);
  const double c = median(stored);
  std::printf("the same through the menu store:                           %.1f ms, ratio to dialog %.2f, "
              "store/plain %.2f\n", c * 1e3, c / b, c / a);
  std::printf("restart after an item through cordo: %.1f ms (median of %d)\n", median(restarts) * 1e3, Runs);
  return 0;
}
