// The saver's table of effects, and what every effect in it owes the driver: the panel drawn over
// the old picture before the first poll, one poll a step, and a return on the first key with the
// key left in LastKey.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "common/ascii.h"
#include "saver/effect_table.h"
#include "saver/last_key.h"
#include "saver/saver_driver.h"
#include "saver_rig.h"

namespace corridor {
namespace {

using testing::countColour;
using testing::Outcome;
using testing::SaverRig;

// The clocks clear the screen for their face instead of opening with the panel.
bool opensWithPanel(const SaverEffect& e) { return e.run != runAnalogueClock && e.run != runDigitalClock; }
bool isNothing(const SaverEffect& e) { return e.code == NothingRuns.code; }
// The M key's first key stops the shuffle of the picture only; the wallpaper is shuffled next.
int keysToReturn(const SaverEffect& e) { return isNothing(e) ? 0 : e.run == runShuffleThenWallpaper ? 2 : 1; }

TEST(EffectContract, PanelFirstOnePollAStepAndBackOnTheFirstKey) {
  for (const SaverEffect& e : SaverEffects) {
    SaverRig rig;
    rig.con.enterGraphics();
    rig.g().fillBox(0, 0, 639, 349, 4);
    LastKey = "q";  // the key of a previous run
    int framePixels = 0, redInside = -1;
    rig.probeOnly([&](int poll) {
      if (poll == 1) {
        framePixels = countColour(rig.g(), 153, 60, 480, 61, 15) + countColour(rig.g(), 157, 64, 476, 65, 15);
        redInside = countColour(rig.g(), 159, 66, 474, 239, 4);
      }
      return KeyValue(poll == 30 ? "k" : poll == 60 ? "W" : "");
    });
    seedRandom(2001);
    EXPECT_EQ(testing::runFlow([&] { e.run(rig.con); }), Outcome::Returned) << e.name;
    const int keys = keysToReturn(e);
    EXPECT_EQ(rig.term.polls, 30 * keys) << e.name << ": one poll a step, back at the key";
    EXPECT_EQ(LastKey, keys == 0 ? "q" : keys == 1 ? "k" : "W") << e.name;
    if (keys == 0 || !opensWithPanel(e)) continue;
    // A figure's first step may cross the top edges.
    EXPECT_GT(framePixels, 2 * (328 + 320) - 40) << e.name << ": the panel's top edges at the first step";
    EXPECT_LT(redInside, 400) << e.name << ": the panel blacked out the old picture";
  }
}

TEST(EffectTable, HotKeysNamesAndCodesAreEachUsedOnce) {
  std::set<char> hotKeys;
  std::set<std::string> names;
  std::set<int> codes;
  for (const SaverEffect& e : SaverEffects) {
    EXPECT_TRUE(names.insert(e.name).second) << "name " << e.name;
    EXPECT_TRUE(codes.insert(e.code).second) << "code " << e.code << " of " << e.name;
    EXPECT_NE(e.code, 0) << e.name << ": 0 is the code of a key that ends the saver";
    if (e.hotKey == 0) continue;
    EXPECT_TRUE(hotKeys.insert(e.hotKey).second) << "hot key " << e.hotKey;
    // Keys are upper-cased before the look-up, so a lower-case entry would never be found.
    EXPECT_EQ(upperAscii(e.hotKey), e.hotKey) << e.name;
  }
  // Only a key can bring the M key's double shuffle; the pick has its own wallpaper shuffle.
  for (const SaverEffect& e : SaverEffects) {
    EXPECT_EQ(e.picked, e.code != effectCodeOfKey("M")) << e.name;
  }
}

// The picture after the first 40 polls of a run from a black screen, the generator seeded as the
// saver seeds it for its pick; `viaSaver` reaches the entry through the saver driver, with the
// key in LastKey that a previous effect left and a pick that runs nothing.
std::array<std::uint8_t, GraphicsScreen::Width * GraphicsScreen::Height> pictureOf(const SaverEffect& e,
                                                                                    const KeyValue& viaSaver) {
  SaverRig rig;
  rig.enterGraphicsWithPick(NothingRuns.code);
  rig.probeOnly([](int) { return KeyValue(); });
  rig.term.maxPolls = 40;
  if (viaSaver.empty()) {
    seedRandom(rig.con.secondsSinceMidnight());
    EXPECT_EQ(pickSaverEffect().code, NothingRuns.code);
    EXPECT_EQ(testing::runFlow([&] { e.run(rig.con); }), isNothing(e) ? Outcome::Returned : Outcome::ScriptEnded) << e.name;
  } else {
    LastKey = viaSaver;
    EXPECT_EQ(testing::runFlow([&] { runSaver(rig.con); }), Outcome::ScriptEnded) << e.name;
  }
  return rig.g().pixels();
}

TEST(EffectTable, EveryHotKeyRunsItsOwnEntryAndEveryEntryItsOwnEffect) {
  std::vector<std::array<std::uint8_t, GraphicsScreen::Width * GraphicsScreen::Height>> pictures;
  for (const SaverEffect& e : SaverEffects) {
    pictures.push_back(pictureOf(e, ""));
    if (e.hotKey == 0) continue;
    for (const char key : {e.hotKey, lowerAscii(e.hotKey)}) {
      EXPECT_TRUE(pictureOf(e, std::string(1, key)) == pictures.back()) << "hot key " << key << " of " << e.name;
    }
  }
  // Two entries that ran the same effect would leave the same picture.
  for (std::size_t i = 0; i < pictures.size(); ++i)
    for (std::size_t j = i + 1; j < pictures.size(); ++j)
      EXPECT_FALSE(pictures[i] == pictures[j]) << SaverEffects[i].name << " and " << SaverEffects[j].name;
}

}  // namespace
}  // namespace corridor
