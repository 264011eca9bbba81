/*
 * These tests drive the moving-line, confetti, ring and ellipse effects in two ways. Some pass a
 * state and a bare screen to a single step or drawing call, then look at the new state and the
 * pixels. Others run a whole effect through the rig, whose probe is called at each poll, answers
 * with an empty key to keep the effect going, and ends it with "k". Where chance matters, the
 * random generator is seeded first, so each run repeats exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "console/random.h"
#include "saver/field_effects.h"
#include "saver/last_key.h"
#include "saver_rig.h"

namespace corridor {
namespace {

using testing::countColour;
using testing::Outcome;
using testing::SaverRig;

// SweepingLines

TEST(SweepingLines, AMoverIsRenewedOnlyOncePastItsEdge) {
  struct Case {
    // A pointer to member lets one loop body test all four directions; the other three lines keep
    // their harmless start at 100.
    SweepingLine SweepingLinesState::*mover;
    int position, speed;
    int far;      // the renewed position's range is 1..far
    int landing;  // where it goes when not renewed; -1 when it must be renewed
    const char* what;
  } cases[] = {
      {&SweepingLinesState::right, 637, 2, 639, 639, "right: lands on the last column"},
      {&SweepingLinesState::right, 637, 3, 639, -1, "right: passes it"},
      {&SweepingLinesState::left, 2, 2, 639, 0, "left: lands on column 0"},
      {&SweepingLinesState::left, 1, 2, 639, -1, "left: passes it"},
      {&SweepingLinesState::down, 345, 4, 349, 349, "down: lands on the last row"},
      {&SweepingLinesState::down, 349, 2, 349, -1, "down: passes it"},
      {&SweepingLinesState::up, 3, 3, 349, 0, "up: lands on row 0"},
      {&SweepingLinesState::up, 3, 4, 349, -1, "up: passes it"},
  };
  GraphicsScreen g;
  for (const Case& c : cases) {
    // A renewed line gets random values, so many seeds test their ranges, while a line that only
    // lands on its edge must come through unchanged with every seed.
    for (int seed = 1; seed <= 40; ++seed) {
      seedRandom(seed);
      SweepingLinesState s{{100, 2, 3}, {100, 2, 3}, {100, 2, 3}, {100, 2, 3}};
      s.*c.mover = {c.position, c.speed, 7};
      stepSweepingLines(g, s);
      const SweepingLine& m = s.*c.mover;
      if (c.landing >= 0) {
        EXPECT_EQ(m.position, c.landing) << c.what;
        EXPECT_EQ(m.speed, c.speed) << c.what;
        EXPECT_EQ(m.colour, 7) << c.what;
      } else {
        EXPECT_TRUE(m.position >= 1 && m.position <= c.far) << c.what << ": " << m.position;
        EXPECT_TRUE(m.speed >= 2 && m.speed <= 4) << c.what;
        // Colour 16 is allowed here although pixels end at 15; it shows as 15 on the screen.
        EXPECT_TRUE(m.colour >= 1 && m.colour <= 16) << c.what;
      }
    }
  }
}

TEST(SweepingLines, ARenewedLineIsDrawnAtItsNewPlaceAndTheOldStripeStays) {
  int checked = 0;
  for (int seed = 1; seed <= 10; ++seed) {
    GraphicsScreen g;
    seedRandom(seed);
    // The right-moving line is drawn at 637 and then moves: 637 + 3 = 640 is past 639, so this
    // step also renews it. Its new place is first drawn by the second step.
    SweepingLinesState s{{637, 3, 14}, {20, 2, 2}, {100, 2, 3}, {200, 2, 5}};
    stepSweepingLines(g, s);
    const SweepingLine renewed = s.right;
    ASSERT_NE(renewed.position, 640);
    stepSweepingLines(g, s);
    // Near the right edge the new line could cover columns 637 to 639, which are checked below.
    // Column 18 is where the left-moving line stands in the second step, 20 - 2.
    if (renewed.position >= 636 || renewed.position == 18) continue;  // it would hide what we look for
    ++checked;
    // The downward line is drawn at 100 and 102, the upward one at 200 and 198; in those rows a
    // crossing may have either line's colour.
    const std::vector<int> crossings{100, 102, 200, 198};  // the horizontal lines of both steps
    for (int y = 0; y < 350; ++y) {
      if (std::find(crossings.begin(), crossings.end(), y) != crossings.end()) continue;
      ASSERT_EQ(g.pixel(637, y), 14) << "the old stripe, row " << y;
      ASSERT_EQ(g.pixel(renewed.position, y), std::min(renewed.colour, 15)) << "the new line, row " << y;
      ASSERT_EQ(g.pixel(638, y), 0) << "nothing entered at the edge";
      ASSERT_EQ(g.pixel(639, y), 0);
    }
  }
  // Skipped seeds must not leave the test with nothing checked.
  EXPECT_GE(checked, 5);
}

TEST(SweepingLines, MovingLinesLeaveEvenlySpacedStripes) {
  GraphicsScreen g;
  seedRandom(3);
  // No line reaches an edge in 20 steps, so none is renewed: the right-moving one is drawn at 10,
  // 14 and so on to 86, and the left-moving one stays beyond column 540.
  SweepingLinesState s{{10, 4, 6}, {600, 3, 6}, {120, 2, 6}, {300, 3, 6}};
  for (int step = 0; step < 20; ++step) stepSweepingLines(g, s);
  // Along row 340, below every horizontal line, the right-moving line's stripes stand 4 apart.
  for (int x = 10; x < 90; ++x) EXPECT_EQ(g.pixel(x, 340), (x - 10) % 4 == 0 ? 6 : 0) << x;
}

// Confetti

TEST(Confetti, NeverTouchesColumnZeroOrRowZero) {
  SaverRig rig;
  rig.con.enterGraphics();
  GraphicsScreen& g = rig.g();
  g.fillBox(0, 0, 639, 349, 4);
  g.drawLine(0, 0, 639, 0, 9);
  g.drawLine(0, 0, 0, 349, 9);
  constexpr int Steps = 40000;
  rig.probeOnly([&](int poll) { return KeyValue(poll == Steps ? "k" : ""); });
  seedRandom(2002);
  EXPECT_EQ(testing::runFlow([&] { runConfetti(rig.con); }), Outcome::Returned);
  EXPECT_EQ(countColour(g, 0, 0, 639, 0, 9), 640) << "row 0";
  EXPECT_EQ(countColour(g, 0, 0, 0, 349, 9), 350) << "column 0";
  // Its neighbours and the far edges are in reach, in black and in colours, white among them.
  for (const auto& [x1, y1, x2, y2] : {std::array{1, 1, 1, 349}, std::array{1, 1, 639, 1},
                                       std::array{639, 1, 639, 349}, std::array{1, 349, 639, 349}}) {
    EXPECT_GT(countColour(g, x1, y1, x2, y2, 0), 0) << x1 << "," << y1;
    // Fewer pixels of the fill colour 4 than the edge has in all means that something was drawn on
    // it.
    EXPECT_LT(countColour(g, x1, y1, x2, y2, 4), (x2 - x1 + 1) * (y2 - y1 + 1)) << x1 << "," << y1;
  }
  std::vector<int> seen(16);
  // Stopping at column 152 keeps clear of the panel, whose frame starts at 153.
  for (int y = 1; y < 350; ++y)
    for (int x = 1; x < 153; ++x) ++seen[g.pixel(x, y)];
  for (int c = 0; c < 16; ++c) EXPECT_GT(seen[c], 0) << "colour " << c;
}

// RingBursts

TEST(RingBursts, ColourStepsByItsFractionAndStartsOverAtOne) {
  struct Case {
    double value, step;
    std::vector<int> colours;
    const char* what;
  } cases[] = {
      {16.4, 0.7, {16, 1, 1, 2, 3, 3}, "white, then past 16: back to blue"},
      {16, 0, {16, 16, 16}, "no step: one colour"},
      {15.5, 0.5, {15, 16, 1, 1, 2}, "16 itself is kept"},
      {1, 0.99, {1, 1, 2, 3, 4}, "nearly a colour a ring"},
      {3, 0.25, {3, 3, 3, 3, 4}, "broad bands"},
  };
  for (const Case& c : cases) {
    // The limit is tested after the step is added, not before the colour is taken. So 16.4 still
    // gives 16, then 17.1 restarts at exactly 1, followed by 1.7, 2.4, 3.1 and 3.8. In the third
    // case 15.5 + 0.5 = 16 is kept, and 16.5 restarts.
    RingColour colour{c.value, c.step};
    std::vector<int> got;
    for (std::size_t i = 0; i < c.colours.size(); ++i) got.push_back(takeRingColour(colour));
    EXPECT_EQ(got, c.colours) << c.what;
  }
}

TEST(RingBursts, RingsLieOnePixelApartInTheirColours) {
  GraphicsScreen g;
  drawRingBurst(g, 100, 100, 0, {5, 0.5});
  EXPECT_EQ(countColour(g, 0, 0, 639, 349, 0), 640 * 350) << "no rings, nothing drawn";

  // The four rings take colours 16, 1, 1 and 2 from the centre outwards, and 16 is drawn as 15.
  // The centre pixel stays black.
  drawRingBurst(g, 100, 100, 4, {16.4, 0.7});
  // Along the row through the centre: white, then blue rings, then green.
  EXPECT_EQ(g.pixel(100, 100), 0);
  EXPECT_EQ(g.pixel(101, 100), 15);
  EXPECT_EQ(g.pixel(99, 100), 15);
  EXPECT_EQ(g.pixel(102, 100), 1);
  EXPECT_EQ(g.pixel(103, 100), 1);
  EXPECT_EQ(g.pixel(104, 100), 2);
  EXPECT_EQ(g.pixel(105, 100), 0);
  // Round on the display: the outermost ring is about 3 pixels high.
  EXPECT_EQ(g.pixel(100, 97), 2);
  EXPECT_EQ(countColour(g, 0, 0, 639, 95, 2) + countColour(g, 0, 104, 639, 349, 2), 0);
}

// BreathingEllipse

TEST(BreathingEllipse, FirstStepIsAWhiteCurvePairElevenPixelsEitherSide) {
  SaverRig rig;
  rig.con.enterGraphics();
  std::vector<int> litAbovePanel;  // x of every lit pixel above the panel
  int left = -1, right = -1;
  rig.probeOnly([&](int poll) {
    if (poll == 1) {
      for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 640; ++x)
          if (rig.g().pixel(x, y) != 0) {
            EXPECT_EQ(rig.g().pixel(x, y), 15);
            litAbovePanel.push_back(x);
          }
      // The curves stand 11 pixels either side of column 319 in the middle row: 308 and 330.
      left = rig.g().pixel(308, 175);
      right = rig.g().pixel(330, 175);
    }
    return KeyValue(poll == 1 ? "k" : "");
  });
  EXPECT_EQ(testing::runFlow([&] { runBreathingEllipse(rig.con); }), Outcome::Returned);
  EXPECT_EQ(left, 15);
  EXPECT_EQ(right, 15);
  EXPECT_EQ(litAbovePanel.size(), 2u * 60) << "two pixels a row";
  for (int x : litAbovePanel) EXPECT_TRUE(x >= 308 && x <= 330 && x != 319) << x;
}

TEST(BreathingEllipse, TurnsAtTheEndsLosingOnePerCentAndCyclesItsColour) {
  GraphicsScreen g;
  BreathingEllipseState s;
  // The starting state fills index 0, so the index equals the number of steps taken.
  std::vector<BreathingEllipseState> after{s};  // by step number
  for (int step = 1; step <= 200; ++step) {
    stepBreathingEllipse(g, s);
    after.push_back(s);
  }
  for (int step = 1; step <= 35; ++step) EXPECT_FLOAT_EQ(after[step].position, 5.0f * step);
  // Position 175 is still allowed, but 180 is not. The step then turns the velocity to -5 * 0.99 =
  // -4.95 and moves from the old position: 175 - 4.95 = 170.05.
  EXPECT_FLOAT_EQ(after[36].velocity, -4.95f);
  EXPECT_FLOAT_EQ(after[36].position, 170.05f);
  int turn = 37;
  while (turn < 200 && after[turn].velocity < 0) ++turn;
  ASSERT_LT(turn, 200);
  EXPECT_EQ(turn, 106) << "at -171.5 it would pass -175";
  EXPECT_FLOAT_EQ(after[turn].velocity, 4.9005f);
  // After 70 steps of -4.95 the position is 175 - 346.5 = -171.5. The tolerance allows for float
  // rounding summed over those steps.
  EXPECT_NEAR(after[turn].position, -171.5f + 4.9005f, 1e-3);

  for (int step = 1; step <= 48; ++step) EXPECT_EQ(after[step].colour, 16) << step;
  // The colour changes at steps 49 and 98, and after 16 it goes back to 1.
  for (int step = 49; step <= 97; ++step) EXPECT_EQ(after[step].colour, 1) << step;
  EXPECT_EQ(after[98].colour, 2);
}

TEST(BreathingEllipse, AStepThatLandsOnZeroDrawsNothing) {
  GraphicsScreen g;
  // The step moves before it draws, so -5 + 5 puts the drawing at exactly 0; the next step draws
  // at 5, like the effect's first step.
  BreathingEllipseState s{-5, 5, 3, 1};
  stepBreathingEllipse(g, s);
  EXPECT_EQ(s.position, 0);
  EXPECT_EQ(countColour(g, 0, 0, 639, 349, 0), 640 * 350);
  stepBreathingEllipse(g, s);
  EXPECT_EQ(g.pixel(308, 175), 3) << "the swing goes on from there";
  EXPECT_EQ(g.pixel(330, 175), 3);
}

TEST(BreathingEllipse, NegativePositionsDrawTheWideShape) {
  GraphicsScreen g;
  BreathingEllipseState s{-170, -5, 9, 1};  // p -175, aspect -1: a circle of radius 400
  stepBreathingEllipse(g, s);
  // The farthest corner is about 364 pixels from the centre at 319, 175, so a radius of 400
  // encloses the whole screen.
  EXPECT_EQ(countColour(g, 0, 0, 639, 349, 9), 0) << "wholly off the screen";
  // Velocity 0 holds the position at -100; the ellipse then reaches from row 175 - 100 = 75 to row
  // 275.
  s = {-100, 0, 9, 1};  // aspect -1.75, q 0.25: 100 pixels high either side
  stepBreathingEllipse(g, s);
  EXPECT_EQ(g.pixel(319, 75), 9);
  EXPECT_EQ(g.pixel(319, 275), 9);
  EXPECT_EQ(countColour(g, 0, 0, 639, 74, 9), 0);
}

}  // namespace
}  // namespace corridor
