// The saver in a pseudo-terminal of 640x480 and of 1024x768 pixels: for each effect and each way of
// showing it, presented frames a second, bytes a second written and the program's share of one
// core; through a link of 1 Mbit/s (a reader that takes 125 kB a second and answers as a terminal
// does), the frames a second that arrive and the time from the key that ends the saver to the menu
// arriving; and as the baseline, chafa turning the same frames (recorded as PNG files in the same
// run) into sixels. BENCH_SECONDS sets the seconds per effect (default 10); BENCH_EFFECT=KEY and
// BENCH_MODE=sixel|kitty|symbols measure one effect or one way of showing.
#include <poll.h>
#include <sys/ioctl.h>

#include <algorithm>

#include <cstdio>
#include <functional>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "bench_support.h"
#include "host/graphics_presenter.h"
#include "recorded_frame.h"

using namespace corridor::bench;
using corridor::GraphicsScreen;
using corridor::TerminalGeometry;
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

struct Size {
  unsigned short width, height;
};
const Size Sizes[] = {{640, 480}, {1024, 768}};

// The link of 1 Mbit/s: what the program wrote, read at most 125 kB a second; the device
// attributes asked after each frame answered as they arrive, as the terminal at the far end does.
class SlowLink {
 public:
  explicit SlowLink(int fd) : fd_(fd), start_(std::chrono::steady_clock::now()) {}
  // Takes in what the link carries during `seconds`.
  void run(double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      // A link idle for a while sends no faster for it: no more than kBurst of credit is kept.
      const double now = secondsSince(start_);
      credit_ = std::min(kBurst, credit_ + (now - last_) * kBytesPerSecond);
      last_ = now;
      const double allowed = credit_;
      if (allowed < 1024) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 2) <= 0) continue;
      char buffer[8192];
      const ssize_t n = ::read(fd_, buffer, std::min<std::size_t>(sizeof buffer, static_cast<std::size_t>(allowed)));
      if (n <= 0) return;
      const std::size_t before = received_.size();
      received_.append(buffer, static_cast<std::size_t>(n));
      credit_ -= static_cast<double>(n);
      for (std::size_t at = received_.find("\x1b[c", before > 2 ? before - 2 : 0); at != std::string::npos;
           at = received_.find("\x1b[c", at + 1)) {
        static const char answer[] = "\x1b[?62;4c";
        if (::write(fd_, answer, sizeof answer - 1) < 0) return;
      }
    }
  }
  const std::string& received() const { return received_; }

 private:
  static constexpr double kBytesPerSecond = 125000;
  static constexpr double kBurst = 4096;
  int fd_;
  std::chrono::steady_clock::time_point start_;
  double credit_ = 0, last_ = 0;
  std::string received_;
};

struct LinkFigures {
  double fps = 0, keyToMenuMs = 0;
};

Figures measure(MenuRoot& root, const std::string& mode, const Effect& e, double seconds, Size size,
                LinkFigures* link = nullptr) {
  PtySession pty({BuildDir + "/corridor"}, corridorOptions(root, "none", mode));
  winsize ws{25, 80, size.width, size.height};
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
  if (link) {
    // From here on only the slow link reads what the program writes.
    SlowLink slow(pty.masterFd());
    slow.run(1);  // what was on its way when the link slowed down
    const std::size_t frames1 = countFrames(slow.received(), mode);
    const auto linkStart = std::chrono::steady_clock::now();
    slow.run(seconds);
    link->fps = static_cast<double>(countFrames(slow.received(), mode) - frames1) / secondsSince(linkStart);
    const std::size_t mark = slow.received().size();
    pty.sendKeys("w");
    const auto key = std::chrono::steady_clock::now();
    while (slow.received().find("Selection?", mark) == std::string::npos && secondsSince(key) < 10) slow.run(0.005);
    link->keyToMenuMs = secondsSince(key) * 1000;
  }
  return f;
}

// The same recorded frames through a presenter, as if shown at 60 a second: bytes a second, where
// the pacing and the terminal lose nothing, so that runs compare without the effects' chance.
double replayedBytesPerSecond(const std::vector<std::string>& files, const std::string& mode, Size size, bool whole) {
  const TerminalGeometry g{80, 25, size.width / 80, size.height / 25};
  auto presenter = mode == "kitty" ? corridor::makeKittyPresenter() : corridor::makeSixelPresenter(whole);
  if (!presenter) return 0;
  std::size_t bytes = 0, frames = 0;
  GraphicsScreen frame;
  for (const std::string& file : files) {
    if (!readRecordedFrame(file, frame)) continue;
    if (whole) presenter->screenBlanked();
    bytes += presenter->present(frame, g).size();
    ++frames;
  }
  return frames ? static_cast<double>(bytes) * 60 / static_cast<double>(frames) : 0;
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
  const std::vector<std::string> files = recordedFrames(dir);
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
  // "replay B/s": the frames chafa was given, through the presenter at 60 a second; "whole B/s":
  // the same sent whole every frame, the baseline.
  std::printf("%-18s %-8s %9s %9s %12s %8s %9s %10s %11s %10s %11s %11s\n", "effect", "mode", "pixels", "frames/s",
              "bytes/s", "core", "peak KiB", "1M frames/s", "1M key ms", "chafa f/s", "replay B/s", "whole B/s");
  const char* only = std::getenv("BENCH_EFFECT");  // one effect by its hot key, when given
  const char* onlyMode = std::getenv("BENCH_MODE");  // one way of showing, when given
  for (const Effect& e : Effects) {
    if (only && std::string(only) != e.key) continue;
    double chafa = chafaFramesPerSecond(root, e);
    if (chafa == 0) chafa = chafaFramesPerSecond(root, e);  // the recording run showed nothing: once more
    std::vector<std::string> recorded = recordedFrames(root.path() + "/frames");
    // BENCH_REPLAY_DIR keeps each effect's frames the first time and replays those from then on, so
    // that two builds' presenters compare on the same frames.
    if (const char* keep = std::getenv("BENCH_REPLAY_DIR")) {
      std::string name = e.name;
      std::replace(name.begin(), name.end(), ' ', '-');
      const std::string dir = std::string(keep) + "/" + name;
      if (recordedFrames(dir).empty()) {
        fs::create_directories(dir);
        for (const std::string& file : recorded) fs::copy_file(file, dir + "/" + fs::path(file).filename().string());
      }
      recorded = recordedFrames(dir);
    }
    for (const Size size : Sizes)
      for (const std::string mode : {"sixel", "kitty", "symbols"}) {
        if (onlyMode && mode != onlyMode) continue;
        // Through the slow link too, for the ways of showing that send pictures.
        LinkFigures link;
        LinkFigures* slow = mode == "symbols" ? nullptr : &link;
        Figures f = measure(root, mode, e, seconds, size, slow);
        // A start that never got frames going measured nothing; once more from a fresh program.
        if (f.fps == 0) {
          std::fprintf(stderr, "%s in %s: no frames; measuring again\n", e.name, mode.c_str());
          f = measure(root, mode, e, seconds, size, slow);
        }
        const std::string pixels = std::to_string(size.width) + "x" + std::to_string(size.height);
        if (slow)
          std::printf("%-18s %-8s %9s %9.1f %12.0f %7.1f%% %9ld %10.1f %11.0f %10.1f %11.0f %11.0f\n", e.name,
                      mode.c_str(), pixels.c_str(), f.fps, f.bytesPerSecond, f.core * 100, f.peakKiB, link.fps,
                      link.keyToMenuMs, chafa, replayedBytesPerSecond(recorded, mode, size, false),
                      replayedBytesPerSecond(recorded, mode, size, true));
        else
          std::printf("%-18s %-8s %9s %9.1f %12.0f %7.1f%% %9ld %10s %11s %10.1f\n", e.name, mode.c_str(), pixels.c_str(),
                      f.fps, f.bytesPerSecond, f.core * 100, f.peakKiB, "-", "-", chafa);
        std::fflush(stdout);
      }
  }
  std::printf("goals: 60 frames a second for every effect; at most 1000000 bytes a second in kitty and sixel; "
              "the program under 10%% of one core; resident size under 32768 KiB; through 1 Mbit/s at least 30 "
              "frames a second where the changes fit, and the menu back within 150 ms of the key\n");
  return 0;
}
