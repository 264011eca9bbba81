/*
 * Checks moving figures at two levels: the arithmetic of positions, speeds and colours without a
 * screen, then whole effects drawn on a test rig. The lower tests start a figure, step it many
 * times and check after each step that its state is in range. The effect tests give the rig a
 * callback that gets the number of the key poll, may look at the pixels, and returns a key when
 * the effect is to end. Speeds after a turn are random, so ranges are checked rather than exact
 * paths.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>

#include "saver/bouncing_figures.h"
#include "saver/last_key.h"
#include "saver_rig.h"

namespace corridor {
namespace {

using testing::countColour;
using testing::Outcome;
using testing::SaverRig;

// bounce() changes only the velocity and leaves the move to its caller, so the value must come
// back untouched. From 637 at speed 3 the next move would end at 640, past 639, so the speed turns
// to between -3 and -1; from 638 at speed 1 it ends on 639 and nothing changes. In the last row
// both walls are 5: the upper one turns the speed negative, and the lower one must then see that
// new speed to turn it back.
TEST(Bounce, TurnsAtTheWallsWithANewSpeed) {
  struct Case {
    double value, velocity, low, high;
    int lowest, highest;  // the velocity afterwards lies in this range
    const char* what;
  } cases[] = {
      {639, 1, 0, 639, -3, -1, "at the right edge moving right: turns at once"},
      {638, 1, 0, 639, 1, 1, "lands on the wall: goes on"},
      {637, 3, 0, 639, -3, -1, "would pass the wall"},
      {1, -2, 0, 639, 1, 3, "would pass the left wall"},
      {1, -1, 0, 639, -1, -1, "lands on the left wall: goes on"},
      {5, 1, 5, 5, 1, 3, "no room: turned down, then up again"},
  };
  for (const Case& c : cases) {
    for (int trial = 0; trial < 50; ++trial) {
      BouncingCoordinate b{c.value, c.velocity};
      bounce(b, c.low, c.high, 3);
      EXPECT_EQ(b.value, c.value) << c.what;
      EXPECT_GE(b.velocity, c.lowest) << c.what;
      EXPECT_LE(b.velocity, c.highest) << c.what;
      EXPECT_EQ(b.velocity, std::floor(b.velocity)) << c.what;
    }
  }
  // Reaching a wall is enough for the ellipse's walls.
  for (int trial = 0; trial < 50; ++trial) {
    // With the wall at 175, 174 + 1 reaches it and turns, where bounce() would let the figure
    // land. Below, 98 + 1 stays short of 100 and goes on.
    BouncingCoordinate r{174, 1};
    bounceAtWalls(r, 1, 175, 5);
    EXPECT_TRUE(r.velocity <= -1 && r.velocity >= -5);
    BouncingCoordinate p{2, -1};
    bounceAtWalls(p, 1, 100, 5);
    EXPECT_TRUE(p.velocity >= 1 && p.velocity <= 5);
    BouncingCoordinate q{98, 1};
    bounceAtWalls(q, 1, 100, 5);
    EXPECT_EQ(q.velocity, 1);
  }
}

TEST(ColourCycle, FiftyStepsAColourThenOneWhiteStep) {
  ColourCycle cycle;
  // The -1 fills index 0, so that colours[step] is the colour of that step, counted from 1.
  std::vector<int> colours{-1};  // by step number
  for (int step = 1; step <= 1700; ++step) colours.push_back(nextColour(cycle));
  for (int step = 1; step <= 50; ++step) EXPECT_EQ(colours[step], 0) << step;
  for (int c = 1; c <= 15; ++c)
    for (int step = 50 * c + 1; step <= 50 * c + 50; ++step) EXPECT_EQ(colours[step], c) << step;
  EXPECT_EQ(colours[801], 16) << "white once";
  for (int step = 802; step <= 850; ++step) EXPECT_EQ(colours[step], 0) << step;
  EXPECT_EQ(colours[851], 1);
  // Sixteen colours of 50 steps make a round of 800. The comparison leaves out the start because
  // step 1 is 0 while its counterpart 801 is 16; the white of 801 does come back at 1601.
  for (int step = 51; step + 800 <= 1700; ++step) EXPECT_EQ(colours[step], colours[step + 800]) << step;
}

TEST(BouncingPoints, StayOnTheScreenAndMoveByTheirBouncedVelocities) {
  for (int points : {2, 3}) {
    for (int seed = 1; seed <= 20; ++seed) {
      seedRandom(seed);
      BouncingPoints f = startBouncingPoints(points);
      ASSERT_EQ(f.coordinates.size(), 2u * points);
      for (std::size_t i = 0; i < f.coordinates.size(); ++i) {
        const BouncingCoordinate& c = f.coordinates[i];
        EXPECT_GE(c.value, 1);
        EXPECT_LE(c.value, i % 2 ? 349 : 639);
        EXPECT_TRUE(c.velocity >= 1 && c.velocity <= 3) << "every point starts moving right and down";
      }
      std::set<int> turnedAt;
      for (int step = 0; step < 3000; ++step) {
        const BouncingPoints before = f;
        stepBouncingPoints(f);
        for (std::size_t i = 0; i < f.coordinates.size(); ++i) {
          const BouncingCoordinate& c = f.coordinates[i];
          const double high = i % 2 ? 349 : 639;
          ASSERT_GE(c.value, 0) << "coordinate " << i;
          ASSERT_LE(c.value, high) << "coordinate " << i;
          ASSERT_TRUE(std::fabs(c.velocity) >= 1 && std::fabs(c.velocity) <= 3);
          // The speed is settled first and the move made with it. Moving by the old speed would
          // carry a point past the wall it is about to turn at.
          ASSERT_EQ(c.value, before.coordinates[i].value + c.velocity);
          // A speed that has become positive means a turn at the low wall, entered as 0; one that
          // has become negative means the high wall, entered as 1.
          if ((c.velocity > 0) != (before.coordinates[i].velocity > 0)) turnedAt.insert(c.velocity > 0 ? 0 : 1);
        }
      }
      EXPECT_EQ(turnedAt.size(), 2u) << "turned at both walls";
    }
  }
}

TEST(BouncingEllipse, RadiusAndAspectStayInTheirRanges) {
  for (int seed = 1; seed <= 20; ++seed) {
    seedRandom(seed);
    BouncingEllipseState e = startBouncingEllipse();
    EXPECT_TRUE(e.radius.value >= 1 && e.radius.value <= 174);
    std::set<double> radii;
    for (int step = 0; step < 3000; ++step) {
      stepBouncingEllipse(e);
      ASSERT_TRUE(e.radius.value >= 1 && e.radius.value <= 174) << e.radius.value;
      ASSERT_TRUE(e.numerator.value >= 1 && e.numerator.value <= 99) << e.numerator.value;
      ASSERT_TRUE(e.denominator.value >= 1 && e.denominator.value <= 99) << e.denominator.value;
      for (const BouncingCoordinate* c : {&e.x, &e.y, &e.radius, &e.numerator, &e.denominator})
        ASSERT_TRUE(std::fabs(c->velocity) >= 1 && std::fabs(c->velocity) <= 5);
      radii.insert(e.radius.value);
    }
    EXPECT_GT(radii.size(), 100u) << "it swells and shrinks";
  }
}

TEST(BouncingEllipse, ALargeRadiusLeavesTheCentreShakingAboutTheMiddle) {
  seedRandom(7);
  BouncingEllipseState e = startBouncingEllipse();
  e.y = {175, 1};
  int turns = 0;
  for (int step = 0; step < 200; ++step) {
    e.radius = {174, -1};  // held near the largest radius: 173 after each step's move
    const double before = e.y.velocity;
    stepBouncingEllipse(e);
    // The walls meet at 174 and 176; a turn and a turn back may carry the centre a few pixels on.
    ASSERT_TRUE(e.y.value >= 170 && e.y.value <= 185) << e.y.value;
    // Only the signs before and after are compared, so a turn and a turn back within one step
    // count as none.
    turns += (before > 0) != (e.y.velocity > 0);
  }
  EXPECT_GT(turns, 60);
}

TEST(BouncingBall, StaysInsideItsWallsAndIsMostlyBlack) {
  seedRandom(11);
  BouncingBallState b = startBouncingBall();
  std::vector<int> count(16);
  constexpr int Steps = 35000;
  for (int step = 0; step < Steps; ++step) {
    const int colour = stepBouncingBall(b);
    ASSERT_TRUE(colour >= 0 && colour <= 13) << colour;
    ++count[colour];
    // The walls stand 4 pixels in from the screen edges, 639 - 4 = 635 and 349 - 4 = 345. Steps 0
    // to 3 are not held to them.
    if (step > 3) {
      ASSERT_TRUE(b.x.value >= 4 && b.x.value <= 635) << b.x.value;
      ASSERT_TRUE(b.y.value >= 4 && b.y.value <= 345) << b.y.value;
    }
    ASSERT_TRUE(std::fabs(b.x.velocity) >= 1 && std::fabs(b.x.velocity) <= 3);
  }
  // Of 35 equal shares black has 22 and colours 1 to 13 have one each: about 22000 and 1000 of the
  // 35000 steps, with 700 and 291 allowed either way.
  EXPECT_NEAR(count[0], Steps * 22 / 35, Steps / 50);
  for (int c = 1; c <= 13; ++c) EXPECT_NEAR(count[c], Steps / 35, Steps / 120) << c;
}

// The five effects as the driver runs them.
struct Effect {
  const char* name;
  void (*run)(Console&);
  bool cycles;  // drawn in the colour cycle
};
const Effect Effects[] = {
    {"line", runBouncingLine, true},         {"box", runBouncingBox, true},    {"triangle", runBouncingTriangle, true},
    {"ellipse", runBouncingEllipse, true},   {"ball", runBouncingBall, false},
};

bool outsidePanel(int x, int y) { return x < 153 || x > 480 || y < 60 || y > 245; }

TEST(BouncingEffects, TheFirstFiftyStepsAreBlackThenBlue) {
  for (const Effect& e : Effects) {
    if (!e.cycles) continue;
    SaverRig rig;
    rig.con.enterGraphics();
    // Starting at -1 makes the test fail if poll 50 never comes; 0 would pass without a look at
    // the screen.
    int litOutsideAt50 = -1;
    std::set<int> coloursAt60;
    rig.probeOnly([&](int poll) {
      if (poll == 50 || poll == 60) {
        int lit = 0;
        for (int y = 0; y < 350; ++y)
          for (int x = 0; x < 640; ++x)
            if (outsidePanel(x, y) && rig.g().pixel(x, y) != 0) {
              ++lit;
              coloursAt60.insert(rig.g().pixel(x, y));
            }
        if (poll == 50) litOutsideAt50 = lit;
      }
      return KeyValue(poll == 60 ? "k" : "");
    });
    seedRandom(1002);
    EXPECT_EQ(testing::runFlow([&] { e.run(rig.con); }), Outcome::Returned) << e.name;
    EXPECT_EQ(litOutsideAt50, 0) << e.name << ": only the cut through the panel shows";
    EXPECT_EQ(coloursAt60, std::set<int>{1}) << e.name << ": steps 51 to 60 in blue";
  }
}

TEST(BouncingEffects, TheBallWipesAPathWithColouredRings) {
  SaverRig rig;
  rig.con.enterGraphics();
  // On a black screen the wiped path could not be told from the ground, so the screen is first
  // filled with colour 4.
  rig.g().fillBox(0, 0, 639, 349, 4);
  rig.probeOnly([&](int poll) { return KeyValue(poll == 600 ? "k" : ""); });
  seedRandom(1003);
  EXPECT_EQ(testing::runFlow([&] { runBouncingBall(rig.con); }), Outcome::Returned);
  std::set<int> colours;
  int black = 0;
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x)
      if (outsidePanel(x, y)) {
        colours.insert(rig.g().pixel(x, y));
        black += rig.g().pixel(x, y) == 0;
      }
  EXPECT_GT(black, 600 * 4) << "a black path";
  // The ground's 4 and the path's black are among the colours counted here.
  EXPECT_GT(colours.size(), 6u) << "rings of several colours";
  EXPECT_EQ(colours.count(14) + colours.count(15), 0u) << "never yellow or white";
}

}  // namespace
}  // namespace corridor
