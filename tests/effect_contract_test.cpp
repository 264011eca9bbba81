// What every effect that opens with the title panel owes the driver: the panel drawn over the old
// picture before the first poll, one poll a step, and a return on the first key with the key left
// in LastKey.
#include <gtest/gtest.h>

#include "saver/bouncing_figures.h"
#include "saver/field_effects.h"
#include "saver/last_key.h"
#include "saver/mirrored_figures.h"
#include "saver_rig.h"

namespace corridor {
namespace {

using testing::countColour;
using testing::Outcome;
using testing::SaverRig;

struct Effect {
  const char* name;
  void (*run)(Console&);
};
const Effect Effects[] = {
    {"bouncing line", runBouncingLine},       {"bouncing box", runBouncingBox},
    {"bouncing triangle", runBouncingTriangle}, {"bouncing ellipse", runBouncingEllipse},
    {"bouncing ball", runBouncingBall},       {"mirrored line", runMirroredLine},
    {"mirrored triangles", runMirroredTriangles}, {"sweeping lines", runSweepingLines},
    {"confetti", runConfetti},                {"ring bursts", runRingBursts},
    {"breathing ellipse", runBreathingEllipse},
};

TEST(EffectContract, PanelFirstOnePollAStepAndBackOnTheFirstKey) {
  for (const Effect& e : Effects) {
    SaverRig rig;
    rig.con.enterGraphics();
    rig.g().fillBox(0, 0, 639, 349, 4);
    int framePixels = 0, redInside = -1;
    rig.probeOnly([&](int poll) {
      if (poll == 1) {
        framePixels = countColour(rig.g(), 153, 60, 480, 61, 15) + countColour(rig.g(), 157, 64, 476, 65, 15);
        redInside = countColour(rig.g(), 159, 66, 474, 239, 4);
      }
      return KeyValue(poll == 30 ? "k" : "");
    });
    seedRandom(2001);
    EXPECT_EQ(testing::runFlow([&] { e.run(rig.con); }), Outcome::Returned) << e.name;
    EXPECT_EQ(rig.term.polls, 30) << e.name << ": one poll a step, back at the key";
    EXPECT_EQ(LastKey, "k") << e.name;
    // A figure's first step may cross the top edges.
    EXPECT_GT(framePixels, 2 * (328 + 320) - 40) << e.name << ": the panel's top edges at the first step";
    EXPECT_LT(redInside, 400) << e.name << ": the panel blacked out the old picture";
  }
}

}  // namespace
}  // namespace corridor
