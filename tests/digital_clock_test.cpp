#include "saver/digital_clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "saver/last_key.h"
#include "saver/segment_digit.h"
#include "saver_rig.h"

namespace corridor {
namespace {

using testing::Outcome;
using testing::SaverRig;

double at(int h, int m, double s) { return h * 3600 + m * 60 + s; }

// Which colon diagonal is lit: the first second lights lower left and upper right, the next
// upper left and lower right, and so on.
enum class Lit { LowerLeftUpperRight, UpperLeftLowerRight };

// The clock as it should stand with its anchor at (x, y), drawn on a blank screen.
void drawExpected(GraphicsScreen& g, int x, int y, const std::string& time, Lit lit) {
  const std::string digits = {time[0], time[1], time[3], time[4], time[6], time[7]};
  for (int i = 0; i < 6; ++i) drawSegmentDigit(g, x + DigitOffsets[i], y, digits[i] - '0');
  const int first = lit == Lit::UpperLeftLowerRight ? 11 : 0, second = 11 - first;
  g.fillBox(x + 106, y + 10, x + 110, y + 14, first);
  g.fillBox(x + 226, y + 74, x + 230, y + 78, first);
  g.fillBox(x + 106, y + 74, x + 110, y + 78, second);
  g.fillBox(x + 226, y + 10, x + 230, y + 14, second);
}

struct LitCorner {
  int x = GraphicsScreen::Width, y = GraphicsScreen::Height;
};
LitCorner litCorner(const GraphicsScreen& g) {
  LitCorner c;
  for (int y = 0; y < GraphicsScreen::Height; ++y)
    for (int x = 0; x < GraphicsScreen::Width; ++x)
      if (g.pixel(x, y) == 11) c.x = std::min(c.x, x), c.y = std::min(c.y, y);
  return c;
}

// True when the screen shows that clock, wherever the glide has taken it: the expected picture is
// placed by the top left of its lit pixels and compared over the whole block.
::testing::AssertionResult shows(const GraphicsScreen& screen, const std::string& time, Lit lit) {
  auto expected = std::make_unique<GraphicsScreen>();
  drawExpected(*expected, 100, 100, time, lit);
  const LitCorner e = litCorner(*expected), s = litCorner(screen);
  const int x = 100 + s.x - e.x, y = 100 + s.y - e.y;
  if (x < 2 || x > 288 || y < 40 || y > 240) return ::testing::AssertionFailure() << "anchor " << x << "," << y;
  expected = std::make_unique<GraphicsScreen>();
  drawExpected(*expected, x, y, time, lit);
  for (int py = y - 2; py <= y + 90; ++py)
    for (int px = x - 2; px <= x + 350; ++px)
      if (screen.pixel(px, py) != expected->pixel(px, py))
        return ::testing::AssertionFailure() << "differs at " << px - x << "," << py - y << " from the anchor";
  return ::testing::AssertionSuccess();
}

// The clock checked once in each second it shows (at the second poll of the second, when its
// pass has been drawn), and a key pressed after each check.
struct Shown {
  const char* time;
  Lit lit;
  KeyValue keyAfter;
};

void expectSeconds(double start, const std::vector<Shown>& script) {
  SaverRig rig;
  rig.clock.now = start;
  rig.con.enterGraphics();
  rig.term.maxPolls = 2000;
  std::string previous, checked;
  std::size_t next = 0;
  rig.probeOnly([&](int) {
    const std::string now = dosTimeText(rig.con.timeOfDay());
    const bool settled = now == previous && now != checked;
    previous = now;
    if (!settled) return keys::None;
    checked = now;
    const Shown& s = script[next];
    EXPECT_EQ(now, s.time);
    EXPECT_TRUE(shows(rig.g(), s.time, s.lit)) << s.time;
    return ++next == script.size() ? KeyValue("q") : s.keyAfter;
  });
  EXPECT_EQ(testing::runFlow([&] { runDigitalClock(rig.con); }), Outcome::Returned);
  EXPECT_EQ(next, script.size());
}

TEST(DigitalClock, ShowsTheTimeWithTheColonDiagonalsSwappingEverySecond) {
  expectSeconds(at(9, 5, 7.5), {
                                   {"09:05:07", Lit::LowerLeftUpperRight, keys::None},
                                   {"09:05:08", Lit::UpperLeftLowerRight, keys::None},
                                   {"09:05:09", Lit::LowerLeftUpperRight, keys::None},
                               });
}

TEST(DigitalClock, ArrowKeysSetTheTimeAndTheNextSecondShowsIt) {
  expectSeconds(at(10, 59, 29.5), {
                                      {"10:59:29", Lit::LowerLeftUpperRight, keys::None},
                                      {"10:59:30", Lit::UpperLeftLowerRight, keys::Up},
                                      {"11:00:30", Lit::LowerLeftUpperRight, keys::Right},
                                      {"12:00:30", Lit::UpperLeftLowerRight, keys::None},
                                      {"12:00:31", Lit::LowerLeftUpperRight, keys::None},
                                  });
  expectSeconds(at(23, 59, 58.5), {
                                      {"23:59:58", Lit::LowerLeftUpperRight, keys::Right},
                                      {"00:59:58", Lit::UpperLeftLowerRight, keys::None},
                                  });
}

// Set back, the clock goes on from the earlier time at its usual pace.
TEST(DigitalClock, KeepsTickingAfterTheTimeIsSetBack) {
  expectSeconds(at(10, 0, 30.5), {
                                     {"10:00:30", Lit::LowerLeftUpperRight, keys::Down},
                                     {"09:59:30", Lit::UpperLeftLowerRight, keys::Left},
                                     {"08:59:30", Lit::LowerLeftUpperRight, keys::None},
                                     {"08:59:31", Lit::UpperLeftLowerRight, keys::None},
                                 });
}

TEST(DigitalClock, GlideKeepsTheBlockOnTheScreenAndOffTheTextRows) {
  struct Case {
    DigitalClockGlide from, to;
    const char* what;
  } cases[] = {
      {{287, 100, 1, 1}, {288, 101, 1, 1}, "right to 288"},
      {{288, 100, 1, 1}, {287, 101, -1, 1}, "turns at 288"},
      {{2, 100, -1, 1}, {3, 101, 1, 1}, "turns at 2"},
      {{3, 100, -1, 1}, {2, 101, -1, 1}, "left to 2"},
      {{100, 240, 1, 1}, {101, 239, 1, -1}, "turns at 240"},
      {{100, 40, 1, -1}, {101, 41, 1, 1}, "turns at 40"},
      {{100, 239, 1, 1}, {101, 240, 1, 1}, "down to 240"},
  };
  for (const Case& c : cases) {
    DigitalClockGlide g = c.from;
    stepDigitalClock(g);
    EXPECT_EQ(g.x, c.to.x) << c.what;
    EXPECT_EQ(g.y, c.to.y) << c.what;
    EXPECT_EQ(g.dx, c.to.dx) << c.what;
    EXPECT_EQ(g.dy, c.to.dy) << c.what;
  }
  for (int x = 3; x <= 287; x += 41)
    for (int y = 41; y <= 240; y += 33) {
      DigitalClockGlide g{x, y, 1, 1};
      for (int i = 0; i < 2000; ++i) {
        stepDigitalClock(g);
        ASSERT_GE(g.x - 2, 0);
        ASSERT_LE(g.x + 350, 639);
        ASSERT_GE(g.y - 2, 28) << "below row 2";
        ASSERT_LE(g.y + 90, 335) << "above row 25";
      }
    }
}

}  // namespace
}  // namespace corridor
