#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "saver/idle_saver.h"
#include "saver/last_key.h"
#include "saver/saver_driver.h"
#include "saver_rig.h"
#include "shell/main_loop.h"
#include "menu/main_screen.h"

namespace corridor {
namespace {

using testing::countColour;
using testing::Outcome;
using testing::SaverRig;

Outcome runSaverFlow(SaverRig& rig) {
  return testing::runFlow([&] { runSaver(rig.con); });
}

// Red paint over the inside of the title panel, which only a fresh panel removes at once.
void scribbleOnPanel(GraphicsScreen& g) { g.fillBox(160, 67, 470, 238, 4); }
int scribbleLeft(const GraphicsScreen& g) { return countColour(g, 160, 67, 470, 238, 4); }

// The red left in the panel at every poll, and the first poll at which it was all gone again.
struct ScribbleWatch {
  std::vector<int> left{0};  // by poll number
  int wipedAt() const {
    for (std::size_t p = 2; p < left.size(); ++p)
      if (left[p - 1] > 10000 && left[p] == 0) return static_cast<int>(p);
    return 0;
  }
};

TEST(SaverDriver, LooksKeysUpAsHotKeys) {
  struct Case {
    KeyValue key;
    int code;
  } cases[] = {
      {"/", 1},  {"[", 2},  {"0", 3},  {"4", 4},  {"-", 5},  {"O", 6},  {"o", 6},   {".", 7},
      {"#", 8},  {"*", 9},  {"X", 10}, {"x", 10}, {"C", 11}, {"c", 11}, {"I", 12},  {"i", 12},
      {"T", 13}, {"t", 13}, {",", 14}, {"A", 15}, {"a", 15}, {"S", 16}, {"s", 16},  {"M", 100},
      {"m", 100}, {"W", 0}, {"w", 0},  {"", 0},   {"1", 0},  {"]", 0},  {keys::Enter, 0},
      {keys::Esc, 0}, {keys::Up, 0}, {keys::function(2), 0}, {keys::function(1), 0},
      // An extended key whose scan code is a hot key's character is still an extended key.
      {keys::extended('O'), 0}, {keys::extended('M'), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(effectCodeOfKey(c.key), c.code) << "key of " << c.key.size() << " bytes: " << c.key;
}

TEST(SaverDriver, PicksEighteenOutcomesEquallyAndAsEverForAClockReading) {
  // Readings and the effects they have always opened with, so saved seeds keep their effect.
  struct Case {
    double seconds;
    int code;
  } cases[] = {{0, 3}, {1, 15}, {2.5, 6}, {118, 17}, {145, 18}, {3600, 13}, {43200.25, 7}, {86399.75, 11}};
  for (const Case& c : cases) {
    seedRandom(c.seconds);
    EXPECT_EQ(pickSaverEffect().code, c.code) << c.seconds;
  }
  // 17 and 18 are the two outcomes that are no effect of their own.
  seedRandom(118);
  EXPECT_EQ(pickSaverEffect().run, NothingRuns.run);
  seedRandom(145);
  EXPECT_EQ(pickSaverEffect().run, WallpaperShuffle.run);
  std::map<int, int> counts;
  for (int s = 0; s < 3600; ++s) {
    seedRandom(s);
    const int code = pickSaverEffect().code;
    ++counts[code];
    // The tests choose their clock readings by the same pick.
    ASSERT_EQ(code, testing::saverPickAt(s)) << s;
  }
  ASSERT_EQ(counts.size(), 18u);
  for (int code = 1; code <= 18; ++code) {
    EXPECT_GT(counts[code], 150) << code;
    EXPECT_LT(counts[code], 250) << code;
  }
}

TEST(SaverDriver, HotKeysSwitchEffectsUntilAnotherKeyEndsTheSaver) {
  // Each hot key but M starts its effect, which the W after it ends (M is the test below).
  for (const char* hot : {"/", "[", "0", "4", "-", "O", "o", ".", "#", "*", "X", "x", "C", "c", "I", "i", "T", "t",
                          ",", "A", "a", "S", "s"}) {
    SaverRig rig;
    rig.enterGraphicsWithPick(1);
    rig.term.key(hot, 0.5).key("W", 0.5);
    EXPECT_EQ(runSaverFlow(rig), Outcome::Returned) << hot;
    EXPECT_TRUE(rig.term.exhausted()) << hot << " ended the saver";
    EXPECT_EQ(LastKey, "W") << hot;
  }
}

TEST(SaverDriver, AnyOtherKeyEndsTheSaverAndIsConsumed) {
  for (const KeyValue& key : {KeyValue("W"), KeyValue("w"), keys::Enter, keys::Esc, keys::Up, keys::function(2),
                              KeyValue("q"), keys::function(10)}) {
    SaverRig rig;
    // Whatever the caller had bound to F2 to F10 stays quiet while the saver runs.
    int actions = 0;
    for (int n = 2; n <= 10; ++n) {
      rig.con.setFunctionKeyAction(n, [&actions] { ++actions; });
      rig.con.enableFunctionKey(n);
    }
    rig.enterGraphicsWithPick(1);
    rig.term.key(key, 0.5).key("z", 0.5);
    bool onlyF1 = true;
    rig.term.onPoll = [&](int) {
      onlyF1 = onlyF1 && rig.con.functionKeyEnabled(1);
      for (int n = 2; n <= 10; ++n) onlyF1 = onlyF1 && !rig.con.functionKeyEnabled(n);
      return KeyValue();
    };
    EXPECT_EQ(runSaverFlow(rig), Outcome::Returned);
    EXPECT_EQ(LastKey, key);
    EXPECT_EQ(actions, 0);
    EXPECT_FALSE(rig.term.exhausted()) << "the key after it is left for the caller";
    EXPECT_TRUE(onlyF1) << "while the saver runs, F1 is on and F2 to F10 are off";
    // The caller finds its keys as it left them.
    EXPECT_FALSE(rig.con.functionKeyEnabled(1));
    for (int n = 2; n <= 10; ++n) EXPECT_TRUE(rig.con.functionKeyEnabled(n)) << "F" << n;
  }
}

// F1 shows the panel only while the saver runs; the caller's own F1 acts again once it has
// returned, and also once it was unwound from the middle of an effect.
TEST(SaverDriver, TheCallersF1IsBackAfterTheSaver) {
  for (bool unwound : {false, true}) {
    SaverRig rig;
    int callers = 0;
    rig.con.setFunctionKeyAction(1, [&callers] { ++callers; });
    rig.con.enableFunctionKey(1);
    rig.enterGraphicsWithPick(1);
    rig.term.key(keys::function(1), 0.5);
    if (unwound) {
      rig.term.maxPolls = 2000;
      EXPECT_EQ(runSaverFlow(rig), Outcome::ScriptEnded);
    } else {
      rig.term.key("W", 0.5);
      EXPECT_EQ(runSaverFlow(rig), Outcome::Returned);
    }
    EXPECT_EQ(callers, 0) << unwound << ": F1 in the saver is the panel's";
    rig.con.enterText();
    rig.term.onPoll = [](int) { return keys::function(1); };
    EXPECT_EQ(rig.con.pollKey(), keys::None) << unwound;
    EXPECT_EQ(callers, 1) << unwound;
  }
}

TEST(SaverDriver, F1RedrawsThePanelAndTheEffectGoesOn) {
  SaverRig rig;
  rig.enterGraphicsWithPick(1);
  ScribbleWatch watch;
  rig.term.onPoll = [&](int poll) {
    if (poll == 10) scribbleOnPanel(rig.g());
    watch.left.push_back(scribbleLeft(rig.g()));
    return KeyValue();
  };
  rig.term.key(keys::function(1), 1.0).key("W", 0.5);
  EXPECT_EQ(runSaverFlow(rig), Outcome::Returned);
  EXPECT_TRUE(rig.term.exhausted()) << "F1 did not end the saver";
  EXPECT_EQ(LastKey, "W");
  // The poll that reads F1 draws the panel; the next step shows it whole.
  EXPECT_GT(watch.wipedAt(), 55);
  EXPECT_GT(rig.term.polls, watch.wipedAt() + 20) << "the effect went on after F1";
}

TEST(SaverDriver, AnEffectsOwnHotKeyRestartsIt) {
  for (const char* own : {"/", "[", "4", "0", "o"}) {
    const int code = effectCodeOfKey(own);
    SaverRig rig;
    rig.enterGraphicsWithPick(code);
    ScribbleWatch watch;
    rig.term.onPoll = [&](int poll) {
      if (poll == 10) scribbleOnPanel(rig.g());
      watch.left.push_back(scribbleLeft(rig.g()));
      return KeyValue();
    };
    rig.term.key(own, 1.0).key("W", 0.5);
    EXPECT_EQ(runSaverFlow(rig), Outcome::Returned) << own;
    EXPECT_TRUE(rig.term.exhausted()) << own;
    EXPECT_GT(watch.wipedAt(), 55) << own << ": a fresh panel, so the effect started again";
  }
}

TEST(SaverDriver, APickOfSeventeenEndsAtOnceOnTheKeyOfThePreviousRun) {
  SaverRig rig;
  rig.enterGraphicsWithPick(1);
  rig.term.key("q", 0.5);
  ASSERT_EQ(runSaverFlow(rig), Outcome::Returned);
  const int polls = rig.term.polls;

  // The next run picks 17: nothing runs and the q that ended the last run ends this one too.
  rig.con.enterText();
  rig.clock.now = testing::timeWithPick(17, rig.clock.now + 60);
  rig.term.key("x", 0.5);
  bool graphics = false;
  EXPECT_EQ(testing::runFlow([&] { graphics = runIdleSaver(rig.con); }), Outcome::Returned);
  EXPECT_TRUE(graphics);
  EXPECT_EQ(rig.term.polls, polls) << "no poll";
  EXPECT_EQ(LastKey, "q");
  EXPECT_FALSE(rig.term.exhausted()) << "the x is left for the menu";
  EXPECT_EQ(rig.con.screen().rowText(1, 1, 80), std::string(80, ' ')) << "back on a blank text screen";

  // The first run of the process finds LastKey empty, which ends it as well.
  SaverRig first;
  first.enterGraphicsWithPick(17);
  EXPECT_EQ(runSaverFlow(first), Outcome::Returned);
  EXPECT_EQ(first.term.polls, 0);
  EXPECT_EQ(LastKey, "");
}

TEST(SaverDriver, APickOfEighteenShufflesTheWallpaper) {
  SaverRig rig;
  rig.enterGraphicsWithPick(18);
  rig.g().fillBox(0, 0, 639, 349, 4);
  int blueAtFirstPoll = 0, shadowAtFirstPoll = 0;
  rig.term.onPoll = [&](int poll) {
    if (poll == 1) {
      blueAtFirstPoll = countColour(rig.g(), 0, 0, 639, 349, 1);
      shadowAtFirstPoll = countColour(rig.g(), 636, 0, 639, 349, 8);
    }
    return KeyValue(poll == 1 ? "W" : "");
  };
  EXPECT_EQ(runSaverFlow(rig), Outcome::Returned);
  EXPECT_EQ(rig.term.polls, 1) << "the wallpaper itself does not poll";
  EXPECT_GT(blueAtFirstPoll, 100000) << "the blue field";
  EXPECT_GT(shadowAtFirstPoll, 2 * 300) << "the shadow on the right (less what the first hole covers)";
  EXPECT_EQ(countColour(rig.g(), 0, 0, 639, 349, 4), 0) << "the wallpaper cleared the red";
}

TEST(SaverDriver, MShufflesThePictureThenTheWallpaper) {
  SaverRig rig;
  rig.enterGraphicsWithPick(1);
  std::vector<int> blue{0};
  rig.term.onPoll = [&](int) {
    blue.push_back(countColour(rig.g(), 0, 0, 639, 349, 1));
    return KeyValue();
  };
  // The k that stops the first shuffle brings the wallpaper; the W that stops the second ends all.
  rig.term.key("m", 0.5).key("k", 2.0).key("W", 2.0);
  EXPECT_EQ(runSaverFlow(rig), Outcome::Returned);
  EXPECT_TRUE(rig.term.exhausted());
  EXPECT_EQ(LastKey, "W");
  int jumps = 0, firstJump = 0;
  for (std::size_t p = 2; p < blue.size(); ++p)
    if (blue[p] > blue[p - 1] + 100000) {
      ++jumps;
      firstJump = static_cast<int>(p);
    }
  EXPECT_EQ(jumps, 1) << "one wallpaper";
  EXPECT_GT(firstJump, 60 * 2) << "after the first shuffle";
  EXPECT_GT(static_cast<int>(blue.size()) - firstJump, 60) << "and the second shuffle ran on it";
}

// The timer wakes a step a little early or late and each step's drawing takes a time of its own, so
// a frame goes out a little less than a step after the one before now and then: each still reaches
// the terminal, and however fast the steps come, no more than 60 frames a second do.
TEST(SaverPacing, EveryStepsFrameGoesOutAndNeverMoreThanSixtyASecond) {
  struct Case {
    double pace;
    double wantFramesPerSecond;
  } cases[] = {{60, 60}, {50, 50}, {120, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pace);
    SaverRig rig;
    rig.con.setPace(c.pace);
    rig.enterGraphicsWithPick(1);  // the bouncing line: every step moves it
    const double start = rig.clock.now;
    unsigned noise = 7;
    const auto microseconds = [&](unsigned most) {
      noise = noise * 1103515245u + 12345u;
      return (noise >> 16) % most * 1e-6;
    };
    rig.term.afterWait = [&] { rig.clock.now += microseconds(3000) - 1.5e-3; };  // up to 1.5 ms either way
    rig.probeOnly([&](int) {
      rig.clock.advance(microseconds(2000));  // the step's drawing, up to 2 ms
      return KeyValue(rig.clock.now - start >= 10 ? "W" : "");
    });
    EXPECT_EQ(runSaverFlow(rig), Outcome::Returned);
    const double seconds = rig.clock.now - start;
    EXPECT_NEAR(rig.term.frames / seconds, c.wantFramesPerSecond, c.wantFramesPerSecond * 0.02)
        << rig.term.frames << " frames of " << rig.term.polls << " steps in " << seconds << " s";
  }
}

TEST(IdleSaver, RunsTheGraphicsSaverAndComesBackToABlankTextScreen) {
  SaverRig rig;
  rig.con.setColours(7, 0);
  rig.con.writeAt(5, 5, "menu");
  rig.clock.now = testing::timeWithPick(2, rig.clock.now);
  rig.term.key(keys::Esc, 1.0);
  bool graphics = false;
  EXPECT_EQ(testing::runFlow([&] { graphics = runIdleSaver(rig.con); }), Outcome::Returned);
  EXPECT_TRUE(graphics);
  EXPECT_FALSE(rig.con.inGraphics());
  EXPECT_GT(rig.term.frames, 30);
  EXPECT_EQ(rig.con.screen().rowText(5, 1, 80), std::string(80, ' '));
  EXPECT_EQ(LastKey, keys::Esc);
}

TEST(IdleSaver, SpaceInTheMainLoopStartsTheSaverAndItsKeyNeverReachesTheMenu) {
  testing::ScriptedConsole t;
  t.term.graphicsAvailable = true;
  LastKey.clear();
  MenuSession s;
  s.owner = "ALICE";
  s.server = "ACCT1";
  s.connection = 7;
  s.slot(1) = {"Alpha", "", "echo picked-A"};
  s.slot(2) = {"Bravo", "", "echo picked-B"};
  drawMainScreen(t.con, s);
  // The Space arrives a tenth of a second from now, and the saver seeds its pick from that moment.
  double start = t.clock.now;
  while (testing::saverPickAt(start + 0.1) != 1) start += 1;
  t.clock.now = start;
  t.term.key(keys::Space).key("b", 1.0);

  EXPECT_EQ(testing::runFlow([&] { runMainLoop(t.con, s); }), Outcome::ScriptEnded);
  EXPECT_GT(t.term.frames, 0) << "the graphics saver ran";
  EXPECT_EQ(LastKey, "b");
  EXPECT_FALSE(t.exists("7/choice.bat")) << "the b picked nothing";
  bool menuShown = false;
  for (int r = 1; r <= 25; ++r) menuShown = menuShown || t.row(r).find("Bravo") != std::string::npos;
  EXPECT_TRUE(menuShown) << "the main screen is back";
  EXPECT_EQ(s.highlight, 1);
}

}  // namespace
}  // namespace corridor
