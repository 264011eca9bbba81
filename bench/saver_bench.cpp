// The saver in a pseudo-terminal of 640x480 pixels: for each effect and each way of showing it,
// presented frames a second, bytes a second written and the program's share of one core; and as the
// baseline, chafa turning the same frames (recorded as PNG files in the same run) into sixels.
// BENCH_SECONDS sets the seconds per effect (default 10).
#include <sys/ioctl.h>

#include <cstdio>
#include <functional>
#include <cstdlib>
#include <sstream>

#include "bench_support.h"

using namespace corridor::bench;
using corridor::testing::PtySession;

namespace {

struct Effect {
  const char* name;
  const char* key;
  const char* then = nullptr;  // a key a moment later, for an effect that goes on to another
};
// The tile shuffle slides the picture it finds, and mostly black tiles change nothing; "M" and then
// any key shuffles the logo wallpaper, which every slide changes.
const Effect Effects[] = {{"bouncing line", "/"},     {"bouncing box", "["},        {"bouncing ellipse", "0"},
                          {"bouncing triangle", "4"},  {"bouncing ball", "o"},       {"falling blocks", "-"},
                          {"confetti", "."},           {"sweeping lines", "#"},      {"mirrored line", "*"},
                          {"mirrored triangles", "x"}, {"breathing ellipse", "c"},   {"colour drips", "i"},
                          {"digital clock", "t"},      {"ring bursts", ","},         {"analogue clock", "a"},
                          {"spiral", "s"},             {"tile shuffle", "m", "q"}};

void chooseEffect(PtySession& pty, const Effect& e) {
  pty.sendKeys(e.key);
  if (e.then) {
    pty.pump(300);
    pty.sendKeys(e.then);
  }
}

double cpuSeconds(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream rest(all.substr(all.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i)
    if (i == 14 || i == 15) ticks += std::stol(field);
  return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Every presenter begins a frame by hiding the cursor; nothing else in the saver's output does.
std::size_t countFrames(const std::string& out, const std::string&) {
  const std::string mark = "\x1b[?25l";
  std::size_t n = 0;
  for (std::size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at + 1)) ++n;
  return n;
}

// Space, and frames coming. One saver start in eighteen picks "nothing" and ends at once, the
// menu drawn again; then Space once more.
bool startSaver(PtySession& pty, const std::function<std::size_t()>& frames) {
  for (int tries = 0; tries < 10; ++tries) {
    const std::size_t before = frames();
    pty.sendKeys(" ");
    if (pty.waitUntil([&] { return frames() > before; }, 2)) {
      pty.pump(300);
      const std::size_t shown = frames();
      pty.pump(300);
      if (frames() > shown) return true;
    }
    if (!pty.waitForText("Your Selection?", 2)) return false;
  }
  return false;
}

struct Figures {
  double fps = 0, bytesPerSecond = 0, core = 0;
  long peakKiB = 0;  // resident size at most, in the saver
};

long peakResidentKiB(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  long v = 0;
  while (status >> key)
    if (key == "VmHWM:" && status >> v) return v;
  return 0;
}

Figures measure(MenuRoot& root, const std::string& mode, const Effect& e, double seconds) {
  PtySession pty({BuildDir + "/corridor"}, corridorOptions(root, "none", mode));
  winsize ws{25, 80, 640, 480};
  ::ioctl(pty.masterFd(), TIOCSWINSZ, &ws);
  if (!pty.waitForText("Your Selection?", 10)) return {};
  // Frames must be coming before the count starts: a key that reached the menu instead, after a
  // saver run that had ended at once, leaves nothing to measure; then start it again.
  bool running = false;
  for (int attempt = 0; attempt < 3 && !running; ++attempt) {
    if (!startSaver(pty, [&] { return countFrames(pty.output(), mode); })) return {};
    chooseEffect(pty, e);
    pty.pump(500);
    const std::size_t before = countFrames(pty.output(), mode);
    pty.pump(500);
    running = countFrames(pty.output(), mode) > before;
  }
  if (!running) return {};
  const std::size_t bytes0 = pty.output().size();
  const std::size_t frames0 = countFrames(pty.output(), mode);
  const double cpu0 = cpuSeconds(pty.pid());
  auto start = std::chrono::steady_clock::now();
  while (secondsSince(start) < seconds) pty.pump(20);
  const double elapsed = secondsSince(start);
  Figures f;
  f.fps = static_cast<double>(countFrames(pty.output(), mode) - frames0) / elapsed;
  f.bytesPerSecond = static_cast<double>(pty.output().size() - bytes0) / elapsed;
  f.core = (cpuSeconds(pty.pid()) - cpu0) / elapsed;
  f.peakKiB = peakResidentKiB(pty.pid());
  return f;
}

// chafa, given the frames the program recorded, as files, writing sixels of the same size.
double chafaFramesPerSecond(MenuRoot& root, const Effect& e) {
  const std::string dir = root.path() + "/frames";
  fs::remove_all(dir);
  fs::create_directories(dir);
  {
    PtySession pty({BuildDir + "/corridor"}, corridorOptions(root, "none", "record:" + dir));
    if (!pty.waitForText("Your Selection?", 10)) return 0;
    const auto recorded = [&] {
      std::size_t n = 0;
      for (const auto& f : fs::directory_iterator(dir)) n += f.is_regular_file();
      return n;
    };
    if (!startSaver(pty, recorded)) return 0;
    chooseEffect(pty, e);
    auto start = std::chrono::steady_clock::now();
    while (secondsSince(start) < 2) pty.pump(20);
  }
  std::vector<std::string> files;
  for (const auto& f : fs::directory_iterator(dir)) files.push_back(f.path().string());
  if (files.empty()) return 0;
  std::string list;
  for (std::size_t i = 0; i < files.size() && i < 120; ++i) list += " '" + files[i] + "'";
  auto start = std::chrono::steady_clock::now();
  const std::string cmd = "chafa -f sixels --size 80x25 --animate off" + list + " > /dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return 0;
  return static_cast<double>(std::min<std::size_t>(files.size(), 120)) / secondsSince(start);
}

}  // namespace

int main() {
  const char* s = std::getenv("BENCH_SECONDS");
  const double seconds = s ? std::atof(s) : 10;
  MenuRoot root(10);
  std::printf("%-18s %-8s %9s %12s %8s %9s %16s\n", "effect", "mode", "frames/s", "bytes/s", "core", "peak KiB",
              "chafa sixel f/s");
  const char* only = std::getenv("BENCH_EFFECT");  // one effect by its hot key, when given
  for (const Effect& e : Effects) {
    if (only && std::string(only) != e.key) continue;
    double chafa = chafaFramesPerSecond(root, e);
    if (chafa == 0) chafa = chafaFramesPerSecond(root, e);  // the recording run showed nothing: once more
    for (const std::string mode : {"sixel", "kitty", "symbols"}) {
      Figures f = measure(root, mode, e, seconds);
      // A start that never got frames going measured nothing; once more from a fresh program.
      if (f.fps == 0) {
        std::fprintf(stderr, "%s in %s: no frames; measuring again\n", e.name, mode.c_str());
        f = measure(root, mode, e, seconds);
      }
      std::printf("%-18s %-8s %9.1f %12.0f %7.1f%% %9ld %16.1f\n", e.name, mode.c_str(), f.fps, f.bytesPerSecond,
                  f.core * 100, f.peakKiB, chafa);
    }
  }
  std::printf("goals: at least 30 frames a second for every effect, the program under a third of one core, "
              "resident size under 32768 KiB\n");
  return 0;
}
