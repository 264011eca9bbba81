/*
 * Checks the screen saver that draws a spiral as arcs of short dashes, one arc between two key
 * polls. The functions behind it share one SpiralState: pickSpiral fills it from the random
 * numbers, drawSpiralSector draws the arc of the current sector and counts its dashes through to a
 * colour, and advanceSpiral shrinks the radius and moves to the next sector or a new spiral. One
 * test runs the whole saver on a rig and predicts its first spiral by seeding the generator with
 * the rig's clock. The others set the state by hand and step through it, so they depend on the
 * order draw, then advance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "console/random.h"
#include "saver/last_key.h"
#include "saver/saver_numbers.h"
#include "saver/spiral.h"
#include "saver_rig.h"

namespace corridor {
namespace {

using testing::Outcome;
using testing::SaverRig;

constexpr double Pi = 3.14159265358979323846;

// The panel covers columns 153 to 480 and rows 60 to 245, edges included.
bool outsidePanel(int x, int y) { return x < 153 || x > 480 || y < 60 || y > 245; }

// Where the first dash of a spiral lands: the radius out from the centre at 1 degree, rotated
// counter-clockwise with the display's aspect.
struct Point {
  // Fractions of a pixel are kept here; the users cut them off with a cast or std::floor.
  double x, y;
};
// Tests the four corners of a 7 by 7 square around the point. That is enough because the panel is
// larger than the square in both directions, so the two cannot overlap without a corner of the
// square lying inside.
bool clearOfPanel(Point p) {
  const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
  return outsidePanel(x - 3, y - 3) && outsidePanel(x + 3, y + 3) && outsidePanel(x - 3, y + 3) &&
         outsidePanel(x + 3, y - 3);
}
// At 1 degree the dash is almost straight above the centre: with radius 100 it is 99.98 pixels up
// and 1.75 to the left before the aspect is applied. The added 0.5 measures from the middle of the
// centre pixel.
Point firstDash(const SpiralState& s) {
  const double t = 1 * Pi / 180;
  return {s.x + 0.5 - s.radius * std::sin(t) / GraphicsScreen::PixelAspect, s.y + 0.5 - s.radius * std::cos(t)};
}

TEST(Spiral, DrawsThePanelFirstThenItsFirstDashInBlackAndReturnsOnAKey) {
  SaverRig rig;
  // A clock reading whose first spiral is big enough, and its first dash clear of the panel.
  SpiralState expected;
  for (int tries = 0;; ++tries) {
    ASSERT_LT(tries, 2000);
    // The prediction holds as long as runSpiral seeds from the same clock reading and picks its
    // spiral before drawing any other random number.
    seedRandom(rig.clock.now);
    expected = SpiralState{};
    pickSpiral(expected);
    const Point d = firstDash(expected);
    if (expected.radius >= 100 && d.x > 3 && d.x < 636 && d.y > 3 && d.y < 346 && clearOfPanel(d))
      break;
    rig.clock.now += 1;
  }
  rig.con.enterGraphics();
  // A coloured ground makes the black dash visible; on a black screen the search for colour 0
  // below would match everywhere.
  rig.g().fillBox(0, 0, 639, 349, 4);
  std::vector<Point> black;
  int framePixels = 0;
  rig.probeOnly([&](int poll) {
    // By the first poll one arc has been drawn, so the panel and the black first dash are both on
    // the screen and later arcs have not yet crossed them.
    if (poll == 1) {
      framePixels = testing::countColour(rig.g(), 153, 60, 480, 61, 15);
      for (int y = 0; y < 350; ++y)
        for (int x = 0; x < 640; ++x)
          if (outsidePanel(x, y) && rig.g().pixel(x, y) == 0) black.push_back({double(x), double(y)});
    }
    return KeyValue(poll == 5 ? "k" : "");
  });
  EXPECT_EQ(testing::runFlow([&] { runSpiral(rig.con); }), Outcome::Returned);
  EXPECT_EQ(rig.term.polls, 5) << "one poll an arc, back at the key";
  EXPECT_EQ(LastKey, "k");
  // Rows 60 and 61 across 328 columns make 656 pixels, of which up to 29 may be in another colour.
  EXPECT_GT(framePixels, 2 * 328 - 30) << "the panel before the first arc";
  ASSERT_FALSE(black.empty()) << "the first dash is black";
  EXPECT_LE(black.size(), 2u);
  const Point d = firstDash(expected);
  for (const Point& p : black) {
    EXPECT_NEAR(p.x, std::floor(d.x), 1.0);
    // The row gets more slack than the column because the dash itself runs one step further up
    // from the predicted point.
    EXPECT_NEAR(p.y, std::floor(d.y), 2.0);
  }
}

TEST(Spiral, ColourChangesEveryPeriodOfDashesThroughOneToSixteen) {
  SpiralState fast;
  fast.period = 1;
  std::vector<int> colours;
  for (int dash = 0; dash < 17; ++dash) {
    countSpiralDash(fast);
    colours.push_back(fast.colour);
  }
  // The values fit a count that starts at 1 and a colour of count / period + 1. The first dash
  // makes the count 2 and the colour 3, the fourteenth makes them 15 and 16, and the fifteenth
  // takes the count back to 1 and the colour to 2.
  EXPECT_EQ(colours, (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 2, 3, 4}))
      << "a new colour every dash; the count starts over past 15";

  SpiralState slow;
  slow.period = 200;
  std::vector<int> changesAt;  // dash numbers after which the colour is new
  int last = slow.colour;
  for (int dash = 1; dash <= 3200; ++dash) {
    countSpiralDash(slow);
    ASSERT_TRUE(slow.colour >= 1 && slow.colour <= 16) << slow.colour;
    if (slow.colour != last) changesAt.push_back(dash);
    last = slow.colour;
  }
  std::vector<int> expected{1};  // from the very first dash's 0
  // With period 200 colour 2 comes when the count reaches 200, at dash 199, and colour 16 at dash
  // 2999. Dash 3000 already starts the count over, so colour 16 lasts for a single dash.
  for (int c = 2; c <= 16; ++c) expected.push_back(200 * (c - 1) - 1);
  expected.push_back(3000);  // past 15 periods: back to 1
  expected.push_back(3199);
  EXPECT_EQ(changesAt, expected);
}

// The dashes of an arc as the drawing strings make them, for whole degrees first..last.
void drawDashes(GraphicsScreen& g, const SpiralState& s, int first, int last, int firstColour, int colour) {
  // Every dash starts again from the centre: move there without drawing, turn to the angle, go out
  // by the radius without drawing, then draw one step.
  for (int t = first; t <= last; ++t)
    runDrawing(g, "c" + numberText(t == first ? firstColour : colour) + "bm" + numberText(s.x) + "," + numberText(s.y) +
                      "ta" + numberText(t) + "bu" + numberText(s.radius) + "u1");
}

TEST(Spiral, AFractionalWidthPutsTheDashesAtTheWholeAnglesOfEachArc) {
  // A seventh of a circle is 51.43 degrees. Sector 3 starts at 3 * 51.43 + 1 = 155.29, cut to 155,
  // and has 51 dashes up to 205. Angle 154 therefore falls in the gap between two arcs, as 257
  // does.
  struct Case {
    int sector, first, last;
  } cases[] = {{0, 1, 51}, {1, 52, 102}, {2, 103, 153}, {3, 155, 205}, {4, 206, 256}, {5, 258, 308}, {6, 309, 359}};
  SpiralState s;
  s.x = 320, s.y = 175, s.radius = 120, s.sectors = 7, s.period = 200, s.colour = 5;
  for (const Case& c : cases) {
    ASSERT_EQ(s.sector, c.sector);
    s.count = 2;  // the first dash in the colour it finds, the others in colour 1
    // Taken before drawing, since drawSpiralSector leaves the colour of its last dash in the
    // state.
    const int colour = s.colour;
    GraphicsScreen drawn, wanted;
    drawSpiralSector(drawn, s);
    drawDashes(wanted, s, c.first, c.last, colour, 1);
    EXPECT_TRUE(drawn.pixels() == wanted.pixels()) << "arc " << c.sector;
    EXPECT_EQ(s.count, 2 + c.last - c.first + 1) << "arc " << c.sector;
    ++s.radius;  // the same radius for every arc
    advanceSpiral(s);
  }
  EXPECT_EQ(s.sector, 0) << "a full turn brings the arcs back to 1 degree";
}

TEST(Spiral, EveryWidthTurnsWithinAFullCircle) {
  GraphicsScreen g;
  for (int sectors = 4; sectors <= 18; ++sectors) {
    SpiralState s;
    // Radius 150 outlasts the 18 arcs of the widest case, so advanceSpiral does not pick a new
    // spiral in the middle of a turn.
    s.x = 320, s.y = 175, s.radius = 150, s.sectors = sectors, s.period = 7;
    int dashes = 0;
    for (int sector = 0; sector < sectors; ++sector) {
      const int before = s.count;
      EXPECT_NO_THROW(drawSpiralSector(g, s)) << sectors << " arcs";
      // The count runs from 1 to 105 and starts over, so the difference is taken modulo 105. From
      // 100, an arc of 90 dashes ends at 85, and (85 - 100 + 105) % 105 gives 90 again. This works
      // because no arc here has 105 dashes or more.
      dashes += (s.count - before + 15 * 7) % (15 * 7);
      advanceSpiral(s);
    }
    EXPECT_EQ(s.sector, 0);
    EXPECT_EQ(dashes, sectors * static_cast<int>(std::floor(360.0 / sectors))) << sectors << " arcs";
  }
}

TEST(Spiral, TheCentreEndsASpiralAndANewOneTakesOver) {
  struct Case {
    int radius;
    bool renewed;
  } cases[] = {{0, true}, {1, true}, {2, false}};
  for (const Case& c : cases) {
    SpiralState s;
    s.x = 100, s.y = 300, s.radius = c.radius, s.sectors = 4, s.sector = 2, s.period = 200, s.count = 2, s.colour = 5;
    GraphicsScreen g;
    drawSpiralSector(g, s);
    if (c.radius == 0) {
      // Ninety dashes from the centre itself: a small blot on it.
      for (int y = 0; y < 350; ++y)
        for (int x = 0; x < 640; ++x)
          if (g.pixel(x, y) != 0) {
            EXPECT_TRUE(std::abs(x - 100) <= 2 && std::abs(y - 300) <= 2) << x << "," << y;
          }
      EXPECT_EQ(g.pixel(100, 300), 1) << "the last dashes are in colour 1";
    }
    // The same seed is set twice: first to see what pickSpiral would choose, then to have
    // advanceSpiral choose it.
    seedRandom(77);
    SpiralState picked = s;
    pickSpiral(picked);
    seedRandom(77);
    const int colour = s.colour;
    advanceSpiral(s);
    if (c.renewed) {
      EXPECT_EQ(s.x, picked.x) << c.radius;
      EXPECT_EQ(s.radius, picked.radius) << c.radius;
      EXPECT_EQ(s.sectors, picked.sectors) << c.radius;
      EXPECT_EQ(s.sector, 0) << "a new spiral starts at 1 degree";
      EXPECT_EQ(sectorStart(s), 1);
    } else {
      EXPECT_EQ(s.radius, 1);
      EXPECT_EQ(s.sector, 3);
      EXPECT_EQ(s.x, 100);
    }
    EXPECT_EQ(s.colour, colour) << "the colour goes on";
  }
}

TEST(Spiral, NewSpiralsStayInTheirRanges) {
  for (int seed = 1; seed <= 300; ++seed) {
    seedRandom(seed);
    SpiralState s;
    // Colour and sector start away from zero so that the checks can tell the sector, which is
    // reset, from the colour, which is kept.
    s.colour = 9;
    s.sector = 3;
    pickSpiral(s);
    EXPECT_TRUE(s.radius >= 0 && s.radius <= 199);
    EXPECT_TRUE(s.x >= 1 && s.x <= 638);
    EXPECT_TRUE(s.y >= 1 && s.y <= 349);
    EXPECT_TRUE(s.sectors >= 4 && s.sectors <= 18);
    EXPECT_TRUE(s.period >= 1 && s.period <= 200);
    EXPECT_TRUE(s.count >= 1 && s.count <= 15);
    EXPECT_EQ(s.sector, 0);
    EXPECT_EQ(s.colour, 9);
  }
}

}  // namespace
}  // namespace corridor
