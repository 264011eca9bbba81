/*
 * Checks what the analogue and the digital clock share: turning a time into hand positions and
 * chimes, setting the time with the arrow keys, and the two text lines that scroll along rows 1
 * and 25. The first tests call these functions directly with tables of cases. The later ones run
 * each clock on a rig whose callback sees the screen at every key poll and supplies the keys.
 * Ticker rows drawn without a clock serve as the pattern that the rows under a running clock must
 * follow.
 */
#include "saver/clock_common.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "saver/analogue_clock.h"
#include "saver/digital_clock.h"
#include "saver/last_key.h"
#include "saver_rig.h"

namespace corridor {
namespace {

using testing::Outcome;
using testing::SaverRig;

const std::string ProductLine = "Quillmark Dreamscreens 1.0 ";
const std::string HotKeyLine = " Hot Keys:  A  C  I  M  O  S  T  X  0  4  -  ,  .  /  *  #  [  ";

// Both values are cut down to quarters, not rounded. At 10:44:59 the 59 seconds hold three whole
// quarters, giving 44.75 minutes, and the 44 minutes hold two, giving 10.5 hours. A chime needs
// second 0 exactly: 12:00:01 has none. Quarters are exact in a double, so plain equality works.
TEST(ClockCommon, TimeMovesInQuartersAndChimesOnTheHourAndHalfHour) {
  struct Case {
    TimeOfDay time;
    int seconds;
    double minutes, hours;
    const char* chime;
  } cases[] = {
      {{10, 44, 59}, 59, 44.75, 10.5, ""},
      {{10, 45, 0}, 0, 45, 10.75, ""},
      {{10, 45, 14}, 14, 45, 10.75, ""},
      {{0, 14, 59}, 59, 14.75, 0, ""},
      {{23, 59, 59}, 59, 59.75, 23.75, ""},
      {{12, 0, 0}, 0, 0, 12, "mbl2bgaddabg"},
      {{0, 0, 0}, 0, 0, 0, "mbl2bgaddabg"},
      {{12, 30, 0}, 0, 30, 12.5, "B"},
      {{12, 0, 15}, 15, 0.25, 12, ""},
      {{12, 0, 1}, 1, 0, 12, ""},
      {{12, 30, 14}, 14, 30, 12.5, ""},
      {{12, 15, 0}, 0, 15, 12.25, ""},
  };
  for (const Case& c : cases) {
    const ClockTime t = clockTimeOf(c.time);
    EXPECT_EQ(t.seconds, c.seconds) << dosTimeText(c.time);
    EXPECT_EQ(t.minutes, c.minutes) << dosTimeText(c.time);
    EXPECT_EQ(t.hours, c.hours) << dosTimeText(c.time);
    EXPECT_EQ(std::string(clockChimeAt(c.time)), c.chime) << dosTimeText(c.time);
  }
}

// The time is changed in place, and the result tells whether the key was an arrow. Up and Down
// carry into the hour; Left and Right leave the minutes alone.
TEST(ClockCommon, ArrowKeysSetTheTimeRoundTheDay) {
  struct Case {
    KeyValue key;
    HoursMinutes from, to;
    const char* what;
  } cases[] = {
      {keys::Up, {10, 30}, {10, 31}, "a minute later"},
      {keys::Up, {10, 59}, {11, 0}, "into the next hour"},
      {keys::Up, {23, 59}, {0, 0}, "past midnight"},
      {keys::Down, {10, 30}, {10, 29}, "a minute earlier"},
      {keys::Down, {10, 0}, {9, 59}, "into the hour before"},
      {keys::Down, {0, 0}, {23, 59}, "back past midnight"},
      {keys::Right, {10, 30}, {11, 30}, "an hour later"},
      {keys::Right, {23, 10}, {0, 10}, "an hour later past midnight"},
      {keys::Left, {10, 30}, {9, 30}, "an hour earlier"},
      {keys::Left, {0, 10}, {23, 10}, "an hour earlier past midnight"},
  };
  for (const Case& c : cases) {
    HoursMinutes t = c.from;
    EXPECT_TRUE(clockKeyMoves(c.key, t)) << c.what;
    EXPECT_EQ(t.hours, c.to.hours) << c.what;
    EXPECT_EQ(t.minutes, c.to.minutes) << c.what;
  }
  for (const KeyValue& other : {KeyValue("x"), keys::Enter, keys::Home, keys::PageUp, keys::function(1)}) {
    HoursMinutes t{10, 30};
    EXPECT_FALSE(clockKeyMoves(other, t));
    EXPECT_EQ(t.hours, 10);
    EXPECT_EQ(t.minutes, 30);
  }
}

// Only hours and minutes move. From 23:10:20.25, Right gives 00:10:20 on the same date, although
// midnight was passed, and the quarter second is kept so that the next tick comes when it would
// have come anyway.
TEST(ClockCommon, SettingTheClockKeepsTheSecondsAndTheDate) {
  struct Case {
    double from;
    KeyValue key;
    const char* time;
  } cases[] = {
      {23 * 3600 + 10 * 60 + 20.25, keys::Right, "00:10:20"},
      {5.5, keys::Down, "23:59:05"},
      {10 * 3600 + 59 * 60 + 30, keys::Up, "11:00:30"},
      {10 * 60 + 59, keys::Left, "23:10:59"},
  };
  for (const Case& c : cases) {
    SaverRig rig;
    rig.clock.date = {1994, 3, 5};
    rig.clock.now = c.from;
    EXPECT_TRUE(setClockByKey(rig.con, c.key));
    EXPECT_EQ(dosTimeText(rig.con.timeOfDay()), c.time);
    EXPECT_EQ(rig.con.today(), (Clock::Date{1994, 3, 5}));
    EXPECT_EQ(rig.clock.now - std::floor(rig.clock.now), c.from - std::floor(c.from)) << "the second runs on";
  }
  SaverRig rig;
  rig.clock.now = 3600;
  EXPECT_FALSE(setClockByKey(rig.con, "q"));
  EXPECT_EQ(dosTimeText(rig.con.timeOfDay()), "01:00:00");
}

// The rows as glyphs, the way a person reads them on the graphics screen.
std::vector<int> textRowPixels(const GraphicsScreen& g, int row) {
  std::vector<int> p;
  for (int y = 14 * (row - 1); y < 14 * row; ++y)
    for (int x = 0; x < GraphicsScreen::Width; ++x) p.push_back(g.pixel(x, y));
  return p;
}

TEST(ClockCommon, TickersScrollRoundTheirRows) {
  ClockTickers t = startClockTickers();
  std::vector<int> product, hotKeys;
  SaverRig rig;
  rig.con.enterGraphics();
  for (int i = 0; i < 200; ++i) {
    // The columns are noted before the call, which draws at them and only then moves on.
    product.push_back(t.product.column);
    hotKeys.push_back(t.hotKeys.column);
    drawAndAdvance(rig.con, t);
    ASSERT_GE(t.product.column, -79);
    ASSERT_GE(t.hotKeys.column, -79);
  }
  // One column a drawing: 28 - 54 = -26, and the next step, to -27, becomes 53.
  EXPECT_EQ(product[0], 28);
  EXPECT_EQ(product[54], -26);
  EXPECT_EQ(product[55], 53) << "at -27 it comes back in";
  EXPECT_EQ(product[55 + 80], 53) << "a round of 80 columns";
  // Two columns a drawing. The first pass runs over even columns and would reach -64; it is put
  // back to 17, an odd column, so later passes reach -63 exactly and return to 17 from there.
  EXPECT_EQ(hotKeys[0], 0);
  EXPECT_EQ(hotKeys[31], -62);
  EXPECT_EQ(hotKeys[32], 17) << "past -63 it comes back in";
  EXPECT_EQ(hotKeys[32 + 39], -61);
  EXPECT_EQ(hotKeys[32 + 40], 17) << "a round of 40 odd columns";

  // Drawn on the graphics screen: the product line from column 28 on row 1, the hot-key line
  // from its second character at column 1 of row 25 and its first at column 80.
  SaverRig drawn, expected;
  drawn.con.enterGraphics();
  expected.con.enterGraphics();
  ClockTickers first = startClockTickers();
  drawAndAdvance(drawn.con, first);
  expected.con.moveCursor(1, 28);
  expected.con.writeText(ProductLine);
  expected.con.moveCursor(25, 1);
  expected.con.writeText(HotKeyLine.substr(1));
  expected.con.moveCursor(25, 80);
  expected.con.writeText(HotKeyLine.substr(0, 1));
  EXPECT_EQ(textRowPixels(drawn.g(), 1), textRowPixels(expected.g(), 1));
  EXPECT_EQ(textRowPixels(drawn.g(), 25), textRowPixels(expected.g(), 25));
  // Without this, two blank rows would also compare as equal.
  EXPECT_GT(testing::countColour(drawn.g(), 0, 0, 639, 13, 15), 100) << "the product line shows";
}

struct ClockEffect {
  const char* name;
  std::function<void(Console&)> run;
};
const ClockEffect Clocks[] = {{"analogue", runAnalogueClock}, {"digital", runDigitalClock}};

TEST(ClockCommon, F1EndsEitherClockAndIsEnabledAgainAfter) {
  for (const ClockEffect& clock : Clocks) {
    SaverRig rig;
    int panels = 0;
    rig.con.setFunctionKeyAction(1, [&] { ++panels; });
    rig.con.enableFunctionKey(1);
    rig.con.enterGraphics();
    bool heldOff = true;
    // A single poll with F1 enabled makes this false for good, so the key has to be held off
    // throughout the run and not just at its start.
    rig.probeOnly([&](int poll) {
      heldOff = heldOff && !rig.con.functionKeyEnabled(1);
      return poll == 100 ? keys::function(1) : keys::None;
    });
    EXPECT_EQ(testing::runFlow([&] { clock.run(rig.con); }), Outcome::Returned) << clock.name;
    EXPECT_TRUE(heldOff) << clock.name;
    EXPECT_EQ(LastKey, keys::function(1)) << clock.name;
    EXPECT_EQ(panels, 0) << clock.name << ": F1 reached the clock as a key";
    EXPECT_TRUE(rig.con.functionKeyEnabled(1)) << clock.name;

    // Unwound from the middle of its glide, it gives F1 back all the same.
    SaverRig unwound;
    unwound.con.enableFunctionKey(1);
    unwound.con.enterGraphics();
    unwound.probeOnly([](int) { return keys::None; });
    // No key ever comes, so the poll limit ends the run from inside the clock, which never reaches
    // its normal return.
    unwound.term.maxPolls = 50;
    EXPECT_EQ(testing::runFlow([&] { clock.run(unwound.con); }), Outcome::ScriptEnded) << clock.name;
    EXPECT_TRUE(unwound.con.functionKeyEnabled(1)) << clock.name;
  }
}

// The rows 1 and 25 as they stand after each drawing of the tickers, from the first on.
std::vector<std::string> tickerRows(int drawings) {
  SaverRig ref;
  ref.con.enterGraphics();
  ClockTickers tickers = startClockTickers();
  std::vector<std::string> rows;
  for (int i = 0; i < drawings; ++i) {
    drawAndAdvance(ref.con, tickers);
    std::string r;
    for (int row : {1, 25})
      for (int p : textRowPixels(ref.g(), row)) r += static_cast<char>(p);
    rows.push_back(r);
  }
  return rows;
}

// Keys every few polls, so hands and digits are rebuilt often; the clock must keep clear of rows
// 1, 2 and 25 wherever it glides, and rows 1 and 25 show the tickers one drawing further each
// second.
TEST(ClockCommon, ClocksKeepOffTheTextRowsAndTickOverTheTickers) {
  const KeyValue keyCycle[] = {keys::Up, keys::Right, keys::Down, keys::Left};
  const std::vector<std::string> expected = tickerRows(400);
  for (const ClockEffect& clock : Clocks) {
    SaverRig rig;
    rig.clock.now = 8 * 3600 + 20 * 60;
    rig.con.enterGraphics();
    std::size_t drawing = 0;
    int strayRows = 0, rowTwoDirty = 0;
    rig.probeOnly([&](int poll) {
      std::string r;
      for (int row : {1, 25})
        for (int p : textRowPixels(rig.g(), row)) r += static_cast<char>(p);
      // The rows must show the current drawing or the one right after it. A skipped drawing, or a
      // hand or digit over the text, matches neither and counts as stray. The size check keeps the
      // look ahead inside the table.
      if (r != expected[drawing]) {
        if (drawing + 1 < expected.size() && r == expected[drawing + 1]) ++drawing;
        else ++strayRows;
      }
      rowTwoDirty += testing::countColour(rig.g(), 0, 14, 639, 27, 0) != 640 * 14;
      if (poll == 4000) return KeyValue("q");
      // Poll 37 gives Right, 74 Down, 111 Left and 148 Up, so each four keys cancel out and the
      // time stays near 8:20. By poll 4000 that makes 108 arrow keys, enough by themselves for the
      // more than 100 drawings expected below.
      return poll % 37 == 0 ? keyCycle[(poll / 37) % 4] : keys::None;
    });
    EXPECT_EQ(testing::runFlow([&] { clock.run(rig.con); }), Outcome::Returned) << clock.name;
    EXPECT_GT(drawing, 100u) << clock.name << ": once a second and after every key";
    EXPECT_EQ(strayRows, 0) << clock.name;
    EXPECT_EQ(rowTwoDirty, 0) << clock.name;
  }
}

}  // namespace
}  // namespace corridor
