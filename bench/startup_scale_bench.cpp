// Start-up of the menu program as the user list grows (1,000, 100,000 and 1,000,000 users), and
// the start with its saver, sound and password libraries opened on first use against the same
// program with them linked in, loaded at every start. Interleaved in one run; the ratios are what
// counts.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "bench_support.h"

using namespace corridor::bench;
using corridor::testing::PtyOptions;
using corridor::testing::PtySession;

namespace {

constexpr int Runs = 21;
const std::string StateShown = "Tools:  Your Selection?";
const std::string MainShown = "Main Menu:  Your Selection?";

// What a process holds: the shared objects it has mapped, and its resident size.
struct Footprint {
  int objects = 0;
  long residentKiB = 0;
};

Footprint footprint(int pid) {
  Footprint f;
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::set<std::string> objects;
  for (std::string line; std::getline(maps, line);)
    if (auto slash = line.find('/'); slash != std::string::npos && line.find(".so", slash) != std::string::npos)
      objects.insert(line.substr(slash));
  f.objects = static_cast<int>(objects.size());
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) f.residentKiB = std::atol(line.c_str() + 6);
  return f;
}

// Seconds from the start of `argv` to `text` on its screen; what it held by then in `held` when
// given.
double timeToText(const std::vector<std::string>& argv, const PtyOptions& o, const std::string& text,
                  Footprint* held = nullptr) {
  const auto start = std::chrono::steady_clock::now();
  PtySession pty(argv, o);
  if (!pty.waitForText(text, 30)) {
    std::fprintf(stderr, "startup_scale_bench: %s never showed \"%s\"\n", argv[0].c_str(), text.c_str());
    std::exit(1);
  }
  const double seconds = secondsSince(start);
  if (held) *held = footprint(pty.pid());
  return seconds;
}

// A site of its own size: the menu root, and a runtime folder for cordo's session folder.
struct Site {
  Site(int users, int menus) : root(users, menus) {
    // The login last, where a search that stops at the name it looks for takes longest.
    const fs::path list = fs::path(root.path()) / "userlist.mnu";
    std::string names = corridor::testing::readFileBytes(list);
    const std::string mine = root.owner() + "\r\n";
    names.erase(names.find(mine), mine.size());
    std::ofstream(list, std::ios::binary) << names + mine;
    cordo.env = {{"CORDO_ROOT", root.path()}, {"CORDO_AUDIO", "auto"}, {"CORDO_GRAPHICS", "none"},
                 {"XDG_RUNTIME_DIR", runtime.path()}};
  }
  // corridor alone on the plain files of the root, a state to restore.
  double startCorridor(const std::string& program, Footprint* held = nullptr) {
    root.leaveState(1);
    return timeToText({BuildDir + "/" + program}, corridorOptions(root, "auto", "none"), StateShown, held);
  }
  // cordo as a login starts it, the menu through the store's helper.
  double startCordo() { return timeToText({BuildDir + "/cordo"}, cordo, MainShown); }

  MenuRoot root;
  corridor::testing::TempFolder runtime{"corridor-bench-runtime"};
  PtyOptions cordo;
};

}  // namespace

int main() {
  std::printf("making the menu roots (100,000 menu files, a list of 1,000,000 names) . . .\n");
  std::fflush(stdout);
  struct Size {
    const char* name;
    Site site;
    std::vector<double> alone, throughCordo;
  };
  // The million-user root has the menus of the first 100,000: the start reads only the login's.
  Size sizes[] = {{"1,000", Site(1000, -1), {}, {}},
                  {"100,000", Site(100000, -1), {}, {}},
                  {"1,000,000", Site(1000000, 100000), {}, {}}};
  Site& small = sizes[0].site;

  std::vector<double> lazy, eager;
  Footprint lazyHeld, eagerHeld;
  for (int i = 0; i < Runs; ++i) {
    // Paired and interleaved, so the machine's moods fall on all alike.
    lazy.push_back(small.startCorridor("corridor", &lazyHeld));
    eager.push_back(small.startCorridor("corridor-eager", &eagerHeld));
    for (Size& s : sizes) {
      s.alone.push_back(s.site.startCorridor("corridor"));
      s.throughCordo.push_back(s.site.startCordo());
    }
  }

  std::printf("start-up of corridor alone (state restored) and of cordo as a login starts it, median of %d:\n", Runs);
  const double aloneBase = median(sizes[0].alone), cordoBase = median(sizes[0].throughCordo);
  for (Size& s : sizes) {
    const double a = median(s.alone), c = median(s.throughCordo);
    std::printf("  %9s users: corridor %.2f ms (%.2fx the 1,000)   cordo %.2f ms (%.2fx the 1,000)\n", s.name, a * 1e3,
                a / aloneBase, c * 1e3, c / cordoBase);
  }
  std::printf("  budget: 100,000 users at most 1.20x the 1,000-user start\n");
  const double l = median(lazy), e = median(eager);
  std::printf("libraries opened on first use: %.2f ms; at the first screen %d shared objects, %ld KiB resident\n",
              l * 1e3, lazyHeld.objects, lazyHeld.residentKiB);
  std::printf("the same program with them linked in (before): %.2f ms; %d shared objects, %ld KiB resident\n", e * 1e3,
              eagerHeld.objects, eagerHeld.residentKiB);
  std::printf("ratio lazy/linked: %.2f\n", l / e);
  return 0;
}
