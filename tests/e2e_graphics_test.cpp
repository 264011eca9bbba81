// The saver's graphics in the real corridor, in a pseudo-terminal: recorded frames, kitty and sixel
// pictures that follow the window, a picture taken away before the program ends on a signal, and
// auto on a terminal without pixels.
#include <gtest/gtest.h>
#include <signal.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <regex>
#include <thread>

#include "console/console.h"
#include "e2e_fixture.h"
#include "host/curses_terminal.h"
#include "png_reader.h"
#include "pty_harness.h"
#include "scripted_console.h"

namespace corridor {
namespace {

namespace fs = std::filesystem;
using testing::PtyOptions;
using testing::PtySession;

constexpr const char* MenuPrompt = "Your Selection?";

class EndToEndGraphics : public testing::CordoFixture {
 protected:
  // The login is in small letters, and there is no network logout here.
  void writeNetwork() override { whoami("alice"); }
  void writeMenus() override {
    write("root/userlist.mnu", "ALICE\r\n");
    write("root/ALICE.MNU", testing::menuFileBytes({{"Say hello", "", "echo hello"}}));
  }

  // corridor itself, started in the menu root as cordo starts it, without cordo around it.
  std::unique_ptr<PtySession> start(const std::string& graphics) {
    PtyOptions o;
    o.workingDir = dir_ + "/root";
    o.env = {{"CORDO_NETWORK", dir_ + "/net"}, {"CORDO_AUDIO", "none"}, {"CORDO_GRAPHICS", graphics}};
    return std::make_unique<PtySession>(std::vector<std::string>{CORRIDOR_BUILD_DIR "/corridor"}, o);
  }

  static void setPixels(PtySession& pty, int rows, int cols, int width, int height) {
    winsize ws{static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), static_cast<unsigned short>(width),
               static_cast<unsigned short>(height)};
    ::ioctl(pty.masterFd(), TIOCSWINSZ, &ws);
  }

  // Space starts the saver; its first effect is a random one, and one pick in eighteen is none at
  // all, which ends the saver at once: then Space again. `shown` says a frame is out.
  static bool startSaver(PtySession& pty, const std::function<bool()>& shown) {
    for (int attempt = 0; attempt < 4; ++attempt) {
      pty.sendKeys(" ");
      if (pty.waitUntil(shown, 3)) return true;
    }
    return false;
  }

  std::size_t frameFiles() const {
    std::size_t n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir_ + "/frames", ec))
      n += e.path().filename().string().rfind("frame-", 0) == 0;
    return n;
  }
};

TEST_F(EndToEndGraphics, RecordWritesTheFramesShownAndTheMenuComesBack) {
  auto pty = start("record:" + dir_ + "/frames");
  ASSERT_TRUE(pty->waitForText(MenuPrompt, 10)) << pty->output();
  ASSERT_TRUE(startSaver(*pty, [&] { return frameFiles() > 0; }));
  pty->sendKeys("/");  // the bouncing line: a new frame at every step
  const std::size_t before = frameFiles();
  ASSERT_TRUE(pty->waitUntil([&] { return frameFiles() >= before + 5; }, 10));
  pty->sendKeys("w");
  ASSERT_TRUE(pty->waitForText(MenuPrompt, 10)) << "the menu drawn again";
  EXPECT_NE(pty->rowText(6).find("Say hello"), std::string::npos) << pty->rowText(6);

  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir_ + "/frames")) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 6u);
  EXPECT_EQ(files.front().filename(), "frame-000001.png");
  EXPECT_EQ(files.back().filename().string(), "frame-" + std::string(6 - std::to_string(files.size()).size(), '0') +
                                                   std::to_string(files.size()) + ".png")
      << "numbered in order, none missing";
  testing::Png last = testing::decodePng(testing::readFileBytes(files.back().string()));
  testing::Png earlier = testing::decodePng(testing::readFileBytes(files[files.size() - 4].string()));
  ASSERT_TRUE(last.ok && earlier.ok);
  EXPECT_EQ(last.width, 640);
  EXPECT_EQ(last.height, 350);
  EXPECT_EQ(last.palette.size(), 16u);
  EXPECT_NE(last.pixels, earlier.pixels) << "the line moved";
  EXPECT_EQ(pty->output().find("\x1b_G"), std::string::npos) << "nothing but black on the terminal";
  EXPECT_EQ(pty->output().find("\x1bP"), std::string::npos);
}

// The clocks set the program's own time of day, which the menu's clock goes on showing.
TEST_F(EndToEndGraphics, TheTimeSetInAClockStaysForTheMenuClock) {
  auto pty = start("record:" + dir_ + "/frames");
  ASSERT_TRUE(pty->waitForText(MenuPrompt, 10)) << pty->output();
  ASSERT_TRUE(startSaver(*pty, [&] { return frameFiles() > 0; }));
  pty->sendKeys("a");
  const std::size_t before = frameFiles();
  ASSERT_TRUE(pty->waitUntil([&] { return frameFiles() >= before + 5; }, 10)) << "the clock glides";
  const std::time_t now = std::time(nullptr);
  const int hour = std::localtime(&now)->tm_hour;
  pty->sendKeys("\x1bOC");  // Right (the keypad form curses asks for): an hour later
  pty->pump(200);
  pty->sendKeys("\x1bOC");
  pty->pump(200);
  pty->sendKeys("q");
  ASSERT_TRUE(pty->waitForText(MenuPrompt, 10)) << "the menu drawn again";
  // The clock stands at the end of the prompt line.
  std::string clock;
  ASSERT_TRUE(pty->waitUntil([&] {
    for (int row = 0; row < 25 && clock.empty(); ++row) {
      const std::string text = pty->rowText(row);
      std::smatch m;
      if (text.find(MenuPrompt) != std::string::npos && std::regex_search(text, m, std::regex("(\\d\\d):\\d\\d:\\d\\d")))
        clock = m[1];
    }
    return !clock.empty();
  }, 5)) << pty->output();
  const int shown = std::stoi(clock);
  // Two hours on; a third if the real hour turned meanwhile.
  EXPECT_TRUE(shown == (hour + 2) % 24 || shown == (hour + 3) % 24) << "at hour " << hour << ": " << clock;
  EXPECT_EQ(std::time(nullptr) / 3600 - now / 3600 <= 1, true) << "the machine's clock is untouched";
}

TEST_F(EndToEndGraphics, EndingOnASignalInsideTheSaverDeletesTheKittyPictureFirst) {
  auto pty = start("kitty");
  ASSERT_TRUE(pty->waitForText(MenuPrompt, 10)) << pty->output();
  ASSERT_TRUE(startSaver(*pty, [&] { return pty->output().find("\x1b_Ga=T") != std::string::npos; }));
  pty->signal(SIGTERM);
  auto status = pty->waitForExit(10);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 128 + SIGTERM);
  const std::string& out = pty->output();
  const std::size_t lastFrame = out.rfind("\x1b_Ga=T");
  const std::size_t deletion = out.rfind("\x1b_Ga=d");
  const std::size_t normalScreen = out.rfind("\x1b[?1049l");
  ASSERT_NE(deletion, std::string::npos);
  EXPECT_GT(deletion, lastFrame);
  ASSERT_NE(normalScreen, std::string::npos);
  EXPECT_LT(deletion, normalScreen) << "deleted while the picture's screen was still up";
}

// A saver whose frames take longer than its steps never waits for a key, where a hang-up shows;
// and under cordo no SIGHUP reaches the program when the terminal goes. Here the signal is held
// back, and the frames go out without a wait: the failing writes must end the program.
int framesWithoutWaits() {
  sigset_t hangUp;
  sigemptyset(&hangUp);
  sigaddset(&hangUp, SIGHUP);
  sigprocmask(SIG_BLOCK, &hangUp, nullptr);
  CursesTerminal t;
  t.setGraphics(GraphicsMode::Kitty);
  if (!t.enterGraphics()) return 2;
  GraphicsScreen g;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  try {
    for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
      g.drawLine(i % 640, 0, 639 - i % 640, 349, i % 16);
      t.showGraphics(g);
      t.readKey();
    }
  } catch (const ProgramEnd& end) {
    return end.status;
  }
  return 3;  // never noticed
}

TEST_F(EndToEndGraphics, AFrameTheTerminalNoLongerTakesEndsTheProgramAsAHangUp) {
  PtySession pty(framesWithoutWaits);
  ASSERT_TRUE(pty.waitUntil([&] { return pty.output().find("\x1b_Ga=T") != std::string::npos; }, 5));
  pty.hangUp();
  auto status = pty.waitForExit(10);
  ASSERT_TRUE(status.has_value()) << "still drawing for a terminal that went away";
  EXPECT_EQ(*status, 128 + SIGHUP);
}

// What the program has written and nobody read yet, read here past the emulated terminal, which
// so never answers what it asks.
std::string unreadOutput(PtySession& pty) {
  std::string bytes;
  char buffer[65536];
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{pty.masterFd(), POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) break;
    const ssize_t n = ::read(pty.masterFd(), buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

std::size_t framesIn(const std::string& bytes) {
  std::size_t n = 0;
  for (std::size_t at = bytes.find("\x1b[?25l"); at != std::string::npos; at = bytes.find("\x1b[?25l", at + 1)) ++n;
  return n;
}

// A terminal that takes nothing in for a while (a stalled link) gets one frame, not a queue of
// them; and the key typed meanwhile is read while that frame waits, so the picture goes at once.
TEST_F(EndToEndGraphics, ATerminalThatTakesNothingInGetsOneFrameAndTheKeyStillEndsTheSaver) {
  auto pty = start("kitty");
  ASSERT_TRUE(pty->waitForText(MenuPrompt, 10)) << pty->output();
  ASSERT_TRUE(startSaver(*pty, [&] { return pty->output().find("\x1b_Ga=T") != std::string::npos; }));
  pty->sendKeys("/");  // the bouncing line: a small change at every step
  pty->pump(500);
  const std::string stalled = (std::this_thread::sleep_for(std::chrono::milliseconds(800)), unreadOutput(*pty));
  EXPECT_GE(framesIn(stalled), 1u);
  EXPECT_LE(framesIn(stalled), 2u) << "frames queued for a terminal that has not taken the one before";
  pty->sendKeys("w");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::string after = unreadOutput(*pty);
  EXPECT_NE(after.find("\x1b_Ga=d"), std::string::npos) << "the picture taken away";
  EXPECT_LE(framesIn(after), 1u);
}

// The size of the sixel image placed last, from its raster attributes, and the column it went to.
struct SixelPlacement {
  int col = 0, width = 0, height = 0;
};
SixelPlacement lastSixel(const std::string& out, std::size_t from) {
  static const std::regex placed("\x1b\\[1;(\\d+)H\x1bP[0-9;]*q\"1;1;(\\d+);(\\d+)");
  SixelPlacement p;
  const std::string tail = out.substr(from);
  for (auto it = std::sregex_iterator(tail.begin(), tail.end(), placed); it != std::sregex_iterator(); ++it)
    p = {std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3])};
  return p;
}

TEST_F(EndToEndGraphics, ASixelPictureIsFittedAgainWhenTheWindowChanges) {
  auto pty = start("sixel");
  setPixels(*pty, 25, 80, 640, 400);  // cells of 8x16
  ASSERT_TRUE(pty->waitForText(MenuPrompt, 10)) << pty->output();
  ASSERT_TRUE(startSaver(*pty, [&] { return lastSixel(pty->output(), 0).height > 0; }));
  // 512x384: the 24 rows above the last, at 4:3, from the ninth column.
  SixelPlacement first = lastSixel(pty->output(), 0);
  EXPECT_EQ(first.col, 9);
  EXPECT_EQ(first.width, 512);
  EXPECT_EQ(first.height, 384);

  const std::size_t mark = pty->output().size();
  setPixels(*pty, 30, 100, 1000, 600);  // cells of 10x20
  // Frames sent before the change was noticed may still be on their way.
  ASSERT_TRUE(pty->waitUntil([&] {
    const int h = lastSixel(pty->output(), mark).height;
    return h > 0 && h != first.height;
  }, 10));
  // 768x576 (29 rows of 20, to a whole band of six) at x = 116: the twelfth column, 6 pixels in.
  SixelPlacement after = lastSixel(pty->output(), mark);
  EXPECT_EQ(after.col, 12);
  EXPECT_EQ(after.width, 6 + 768);
  EXPECT_EQ(after.height, 576);
  pty->sendKeys("w");
  EXPECT_TRUE(pty->waitForText(MenuPrompt, 10));
}

TEST_F(EndToEndGraphics, AutoOnATerminalWithoutPixelsRunsTheTextSaverUndisturbedByTheAnswers) {
  // libvterm answers the device attributes without sixels and ignores the kitty query.
  auto pty = start("auto");
  ASSERT_TRUE(pty->waitForText(MenuPrompt, 10)) << pty->output();
  pty->sendKeys(" ");
  ASSERT_TRUE(pty->waitUntil([&] { return pty->output().find("\x1b[c") != std::string::npos; }, 5)) << "asked";
  ASSERT_TRUE(pty->waitForText("Screensaver", 5)) << "the text saver's ticker";
  pty->pump(1200);  // long past the answers: had they been taken for a key, the saver would be over
  EXPECT_NE(pty->rowText(25).find("Screensaver"), std::string::npos) << pty->rowText(25);
  EXPECT_EQ(pty->output().find("\x1b_Ga=T"), std::string::npos);
  pty->sendKeys("w");
  EXPECT_TRUE(pty->waitForText(MenuPrompt, 10));
}

}  // namespace
}  // namespace corridor
