#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "console/random.h"
#include "saver/idle_saver.h"
#include "saver/text_saver.h"
#include "saver/wrapped_text.h"
#include "scripted_console.h"

namespace corridor {
namespace {

using testing::FakeClock;
using testing::Outcome;
using testing::RecordingSink;
using testing::ScriptedTerminal;

// A scripted terminal that keeps every frame the console shows: the saver shows one per step.
class FilmingTerminal : public ScriptedTerminal {
 public:
  using ScriptedTerminal::ScriptedTerminal;
  void show(const TextScreen& screen) override {
    ScriptedTerminal::show(screen);
    frames.push_back(screen);
  }
  std::vector<TextScreen> frames;
};

struct SaverRig {
  SaverRig() {
    con.setColours(7, 0);
    // A screen full of dots, so that every blank the saver writes shows.
    for (int r = 1; r <= 25; ++r) con.writeAt(r, 1, std::string(80, '.'));
  }
  // Runs the saver for `steps` steps: the key arrives during the last one-second wait.
  Outcome run(int steps, const KeyValue& key = "k") {
    term.key(key, steps - 0.5);
    return testing::runFlow([&] { runTextSaver(con); });
  }
  FakeClock clock;
  FilmingTerminal term{clock};
  RecordingSink sink;
  MusicPlayer music{sink};
  HostFiles files;
  ShellCommandRunner runner{"/nonexistent"};
  SodiumPasswordHasher passwords;
  Console con{term, clock, music, files, runner, passwords};
};

std::string rowOf(const TextScreen& s, int row, int col = 1, int width = 80) { return s.rowText(row, col, width); }

struct Place {
  int row, col;
  std::string text;
};
// The clock "hh:mm" wherever it is on the screen; the tickers have no colon.
std::vector<Place> clocksOn(const TextScreen& s) {
  std::vector<Place> found;
  for (int r = 1; r <= 25; ++r) {
    std::string t = s.rowText(r);
    for (int c = 0; c + 5 <= 80; ++c) {
      auto d = [&](int i) { return std::isdigit(static_cast<unsigned char>(t[c + i])) != 0; };
      if (d(0) && d(1) && t[c + 2] == ':' && d(3) && d(4)) found.push_back({r, c + 1, t.substr(c, 5)});
    }
  }
  return found;
}

// The first seed whose start place satisfies `wanted`.
double seedFor(bool (*wanted)(int row, int col)) {
  for (int seed = 1; seed < 200000; ++seed) {
    seedRandom(seed);
    int row = static_cast<int>(std::floor(nextRandom() * 23)) + 1;
    int col = static_cast<int>(std::floor(nextRandom() * 73)) + 1;
    if (wanted(row, col)) return seed;
  }
  ADD_FAILURE() << "no seed found";
  return 0;
}

const std::string Top = "Quillmark Dreamscreens 1.0 ";
const std::string Bottom = " Monocrome Screensaver  ";

TEST(TextSaver, TickersScrollAlongTheTopAndBottomRows) {
  SaverRig rig;
  // A clock that keeps off the ticker rows from the start.
  seedRandom(seedFor([](int row, int col) { return row >= 3; }));
  ASSERT_EQ(rig.run(57), Outcome::Returned);
  const auto& f = rig.term.frames;
  ASSERT_EQ(f.size(), 58u) << "the start and one frame per step";

  // Step 1: the top line at 28, the bottom one at 0 with its leading blank at column 80.
  EXPECT_EQ(rowOf(f[1], 1, 28, 27), Top);
  EXPECT_EQ(rowOf(f[1], 25), "Monocrome Screensaver  " + std::string(56, '.') + " ");
  // Step 2: one column and two columns further left; the trailing blanks wipe what was left.
  EXPECT_EQ(rowOf(f[2], 1, 27, 29), Top + " .");
  EXPECT_EQ(rowOf(f[2], 25), "nocrome Screensaver  " + std::string(2, ' ') + std::string(54, '.') + " Mo");
  // Step 12: position -22; after it the position is -24 and jumps to 56, where step 13 draws.
  EXPECT_EQ(rowOf(f[12], 25, 1, 1), " ");
  EXPECT_EQ(rowOf(f[12], 25, 58, 23), Bottom.substr(0, 23));
  EXPECT_EQ(rowOf(f[13], 25, 56, 24), Bottom);
  EXPECT_EQ(rowOf(f[14], 25, 54, 26), Bottom + "  ");
  // The top line wraps through column 80 and jumps from -27 to 53.
  EXPECT_EQ(rowOf(f[55], 1, 54, 27), Top);
  EXPECT_EQ(rowOf(f[56], 1, 53, 27), Top);
  EXPECT_EQ(rowOf(f[57], 1, 52, 28), Top + " ");
  // One column per step on top, two at the bottom, all along.
  for (int k = 1; k <= 27; ++k) {
    EXPECT_EQ(rowOf(f[k], 1, 29 - k, 27), Top) << k;
  }
}

TEST(TextSaver, TheClockWandersDiagonallyAndBouncesWithinTheScreen) {
  SaverRig rig;
  seedRandom(1);
  const int startRow = static_cast<int>(std::floor(nextRandom() * 23)) + 1;
  const int startCol = static_cast<int>(std::floor(nextRandom() * 73)) + 1;
  seedRandom(1);
  ASSERT_EQ(rig.run(200), Outcome::Returned);
  const auto& f = rig.term.frames;
  ASSERT_EQ(f.size(), 201u);

  std::vector<Place> path;
  for (std::size_t k = 0; k < f.size(); ++k) {
    auto clocks = clocksOn(f[k]);
    ASSERT_EQ(clocks.size(), 1u) << "one clock, its old place wiped, at step " << k;
    path.push_back(clocks[0]);
  }
  EXPECT_EQ(path[0].row, startRow);
  EXPECT_EQ(path[0].col, startCol);
  int minRow = 99, maxRow = 0, minCol = 99, maxCol = 0;
  for (std::size_t k = 1; k < path.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(std::abs(path[k].row - path[k - 1].row), 1);
    EXPECT_EQ(std::abs(path[k].col - path[k - 1].col), 2);
    // The text is the time of the step: 09:15 for the first minute, then 09:16, ...
    EXPECT_EQ(path[k].text, "09:" + std::to_string(15 + k / 60));
    if (k >= 2) {
      // Eight blanks at the old place, as far as the row reaches.
      const Place& old = path[k - 1];
      const int width = std::min(8, 81 - old.col);
      EXPECT_EQ(rowOf(f[k], old.row, old.col, width), std::string(width, ' '));
      minRow = std::min(minRow, path[k].row);
      maxRow = std::max(maxRow, path[k].row);
    }
    minCol = std::min(minCol, path[k].col);
    maxCol = std::max(maxCol, path[k].col);
  }
  EXPECT_EQ(minRow, 3);
  EXPECT_EQ(maxRow, 24);
  EXPECT_GE(minCol, 1);
  EXPECT_LE(minCol, 2);
  EXPECT_GE(maxCol, 73);
  EXPECT_LE(maxCol, 74);
}

TEST(TextSaver, AClockStartingInTheCornerTurnsDownAndLeft) {
  SaverRig rig;
  seedRandom(seedFor([](int row, int col) { return row == 1 && col == 73; }));
  ASSERT_EQ(rig.run(3), Outcome::Returned);
  const auto& f = rig.term.frames;
  ASSERT_EQ(f.size(), 4u);
  auto at = [&](int k) { return std::pair{clocksOn(f[k]).at(0).row, clocksOn(f[k]).at(0).col}; };
  EXPECT_EQ(at(0), std::pair(1, 73));
  EXPECT_EQ(at(1), std::pair(2, 71));
  EXPECT_EQ(at(2), std::pair(3, 69));
  EXPECT_EQ(at(3), std::pair(4, 67));
}

TEST(TextSaver, AClockStartingLowTurnsUpAtRow24) {
  SaverRig rig;
  seedRandom(seedFor([](int row, int col) { return row == 23 && col == 1; }));
  ASSERT_EQ(rig.run(2), Outcome::Returned);
  const auto& f = rig.term.frames;
  EXPECT_EQ(clocksOn(f[1]).at(0).row, 24);
  EXPECT_EQ(clocksOn(f[2]).at(0).row, 23);
  EXPECT_EQ(clocksOn(f[2]).at(0).col, 5);
}

TEST(TextSaver, AKeyEndsItAndIsConsumed) {
  SaverRig rig;
  ASSERT_EQ(rig.run(4, "a"), Outcome::Returned);
  EXPECT_EQ(rig.term.frames.size(), 5u) << "no further step after the key";
  EXPECT_TRUE(rig.term.exhausted());
  EXPECT_EQ(rig.con.pollKey(), keys::None);
}

TEST(TextSaver, DrawsInTheColoursInForce) {
  SaverRig rig;
  rig.con.setColours(11, 1);
  ASSERT_EQ(rig.run(1), Outcome::Returned);
  const TextScreen& s = rig.con.screen();
  for (int c = 28; c <= 54; ++c) EXPECT_EQ(s.cell(1, c), (Cell{static_cast<std::uint8_t>(Top[c - 28]), 11, 1}));
}

TEST(TextSaver, EnabledFunctionKeysActAsEverywhere) {
  // An action that returns lets the saver go on; one that unwinds abandons it.
  SaverRig rig;
  int runs = 0;
  rig.con.setFunctionKeyAction(5, [&] { ++runs; });
  rig.con.enableFunctionKey(5);
  rig.term.key(keys::function(5), 1.5);
  ASSERT_EQ(rig.run(2), Outcome::Returned);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(rig.term.frames.size(), 5u) << "four steps: two before the action and two after";

  rig.con.setFunctionKeyAction(5, [] { goToMainLoopTop(); });
  rig.term.key(keys::function(5), 1.5);
  EXPECT_EQ(testing::runFlow([&] { runTextSaver(rig.con); }), Outcome::MainLoopTop);
}

TEST(IdleSaver, FallsBackToTheTextSaverWithoutGraphics) {
  SaverRig rig;
  rig.term.key("x", 2.5);
  bool graphics = true;
  EXPECT_EQ(testing::runFlow([&] { graphics = runIdleSaver(rig.con); }), Outcome::Returned);
  EXPECT_FALSE(graphics);
  EXPECT_TRUE(rig.term.exhausted());
  EXPECT_EQ(rowOf(rig.con.screen(), 1, 26, 27), Top) << "the tickers ran";

  rig.term.graphicsAvailable = true;
  rig.term.key("q", 0.5);  // a key that is not a hot key ends the graphics saver
  EXPECT_TRUE(runIdleSaver(rig.con));
  EXPECT_EQ(rowOf(rig.con.screen(), 1), std::string(80, ' ')) << "back from graphics to a blank screen";
}

TEST(WriteWrapped, WritesAroundTheRing) {
  struct Case {
    int column;
    std::string row;  // row 5 after writing "ABCDE" on dots
  } cases[] = {
      {1, "ABCDE" + std::string(75, '.')},
      {76, std::string(75, '.') + "ABCD."},
      {78, std::string(77, '.') + "AB."},
      {80, std::string(80, '.')},
      {0, "BCDE" + std::string(75, '.') + "A"},
      {-1, "CDE" + std::string(75, '.') + "AB"},
      {-4, std::string(75, '.') + "ABCDE"},
      {-10, std::string(69, '.') + "ABCDE" + std::string(6, '.')},
      {81, std::string(80, '.')},
      {-80, std::string(80, '.')},
  };
  for (const Case& c : cases) {
    SaverRig rig;
    writeWrapped(rig.con, "ABCDE", 5, c.column);
    EXPECT_EQ(rowOf(rig.con.screen(), 5), c.row) << c.column;
    EXPECT_EQ(rowOf(rig.con.screen(), 6), std::string(80, '.')) << c.column;
    EXPECT_EQ(rowOf(rig.con.screen(), 4), std::string(80, '.')) << c.column;
  }
}

TEST(WriteWrapped, ALongTextStaysOnItsRow) {
  std::string text;
  for (int i = 0; i < 100; ++i) text.push_back(static_cast<char>('a' + i % 26));
  for (int column : {-79, -40, 0, 1, 40}) {
    SaverRig rig;
    writeWrapped(rig.con, text, 5, column);
    EXPECT_EQ(rowOf(rig.con.screen(), 6), std::string(80, '.')) << column;
  }
}

TEST(Random, IsInTheUnitIntervalAndRepeatsFromASeed) {
  seedRandom(3600.25);
  std::vector<double> first;
  for (int i = 0; i < 1000; ++i) first.push_back(nextRandom());
  for (double r : first) {
    EXPECT_GE(r, 0.0);
    EXPECT_LT(r, 1.0);
  }
  seedRandom(3600.25);
  for (double r : first) EXPECT_EQ(nextRandom(), r);
  seedRandom(3600.5);
  EXPECT_NE(nextRandom(), first[0]) << "the fraction of the seed counts";
  // Picks of 0..17 reach every value.
  std::vector<int> seen(18);
  for (int i = 0; i < 2000; ++i) ++seen[static_cast<int>(nextRandom() * 18)];
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 0), 0);
}

}  // namespace
}  // namespace corridor
