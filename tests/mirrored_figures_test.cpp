#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "saver/last_key.h"
#include "saver/mirrored_figures.h"
#include "saver_rig.h"

namespace corridor {
namespace {

using testing::countColour;
using testing::Outcome;
using testing::SaverRig;

// The pixel a drawn coordinate lands on.
int drawnAt(double v) { return roundHalfEven(v); }

TEST(MirroredImages, CornersOfTheQuarterLandOnTheScreen) {
  struct Case {
    MirroredPoint p;
    int x[8], y[8];
    const char* what;
  } cases[] = {
      {{0, 0}, {0, 0, 639, 639, 0, 0, 639, 639}, {0, 0, 0, 0, 349, 349, 349, 349}, "the screen's corners"},
      // The exchanged image of the inner corner is about (318.6, 174.2): drawn on the corner itself.
      {{319, 174}, {319, 319, 320, 320, 319, 319, 320, 320}, {174, 174, 174, 174, 175, 175, 175, 175}, "inner corner"},
      {{319, 0}, {319, 0, 320, 639, 319, 0, 320, 639}, {0, 174, 0, 174, 349, 175, 349, 175}, "top right of the quarter"},
  };
  for (const Case& c : cases) {
    const auto images = mirroredImages(c.p);
    for (int m = 0; m < 8; ++m) {
      EXPECT_EQ(drawnAt(images[m].x), c.x[m]) << c.what << ", mapping " << m + 1;
      EXPECT_EQ(drawnAt(images[m].y), c.y[m]) << c.what << ", mapping " << m + 1;
    }
  }
  const auto corner = mirroredImages({319, 174});
  EXPECT_NEAR(corner[1].x, 318.58, 0.01);
  EXPECT_NEAR(corner[1].y, 174.23, 0.01);
}

TEST(MirroredImages, EveryPointOfTheQuarterIsDrawnOnTheScreenInItsOwnQuarter) {
  for (int x = 0; x <= QuarterRight; ++x)
    for (int y = 0; y <= QuarterBottom; ++y) {
      const auto images = mirroredImages({double(x), double(y)});
      for (int m = 0; m < 8; ++m) {
        const int dx = drawnAt(images[m].x), dy = drawnAt(images[m].y);
        // Mappings 3, 4, 7, 8 carry into the right half, 5 to 8 into the bottom half.
        const bool right = m % 4 >= 2, bottom = m >= 4;
        ASSERT_TRUE(right ? dx >= 320 && dx <= 639 : dx >= 0 && dx <= 319) << x << "," << y << " mapping " << m + 1;
        ASSERT_TRUE(bottom ? dy >= 175 && dy <= 349 : dy >= 0 && dy <= 174) << x << "," << y << " mapping " << m + 1;
      }
    }
}

TEST(MirroredFigure, StaysInTheQuarterAndMovesByItsBouncedVelocities) {
  for (int points : {2, 3}) {
    for (int seed = 1; seed <= 20; ++seed) {
      seedRandom(seed);
      MirroredFigure f = startMirroredFigure(points);
      ASSERT_EQ(f.coordinates.size(), 2u * points);
      EXPECT_TRUE(f.colour.colour >= 1 && f.colour.colour <= 16);
      for (std::size_t i = 0; i < f.coordinates.size(); ++i) {
        EXPECT_GE(f.coordinates[i].value, 1);
        EXPECT_LE(f.coordinates[i].value, i % 2 ? QuarterBottom : QuarterRight);
        EXPECT_TRUE(f.coordinates[i].velocity >= 1 && f.coordinates[i].velocity <= 3);
      }
      std::set<std::pair<std::size_t, int>> turns;  // coordinate, direction turned to
      for (int step = 0; step < 3000; ++step) {
        const MirroredFigure before = f;
        stepMirroredFigure(f);
        for (std::size_t i = 0; i < f.coordinates.size(); ++i) {
          const BouncingCoordinate& c = f.coordinates[i];
          ASSERT_GE(c.value, 0) << "coordinate " << i;
          ASSERT_LE(c.value, i % 2 ? QuarterBottom : QuarterRight) << "coordinate " << i;
          ASSERT_TRUE(std::fabs(c.velocity) >= 1 && std::fabs(c.velocity) <= 3);
          ASSERT_EQ(c.value, before.coordinates[i].value + c.velocity);
          if ((c.velocity > 0) != (before.coordinates[i].velocity > 0)) turns.insert({i, c.velocity > 0});
        }
      }
      EXPECT_EQ(turns.size(), 4u * points) << "every coordinate turned at both walls";
    }
  }
}

TEST(MirroredColour, FirstColourLasts24StepsThenEach25) {
  int changes = 0, boundaries = 0;
  for (int seed = 1; seed <= 10; ++seed) {
    seedRandom(seed);
    MirroredFigure f = startMirroredFigure(2);
    const int first = f.colour.colour;
    std::vector<int> colours{first};  // by step number, 0 for the start
    for (int step = 1; step <= 24 + 25 * 40; ++step) colours.push_back(stepMirroredFigure(f));
    for (int step = 1; step <= 24; ++step) ASSERT_EQ(colours[step], first) << "step " << step;
    for (int start = 25; start + 24 < int(colours.size()); start += 25) {
      for (int step = start; step < start + 25; ++step) {
        ASSERT_TRUE(colours[step] >= 1 && colours[step] <= 16);
        ASSERT_EQ(colours[step], colours[start]) << "seed " << seed << ", step " << step;
      }
      ++boundaries;
      changes += colours[start] != colours[start - 1];
    }
  }
  // A new pick repeats the old colour once in 16.
  EXPECT_GT(changes, boundaries * 8 / 10);
  EXPECT_LT(changes, boundaries);
}

// Lines are rounded to the nearest pixel with ties going one way, so a copy mirrored across the
// screen may take the neighbour of the mirrored pixel where its original took a tie. Symmetric up to
// rounding is judged so: every lit pixel of a step's copies has a lit pixel at, or next to, its
// mirror position about either middle line.
TEST(MirroredFigure, EachStepsCopiesAreSymmetricAboutBothMiddleLines) {
  for (int points : {2, 3}) {
    seedRandom(2003);
    MirroredFigure f = startMirroredFigure(points);
    for (int step = 0; step < 150; ++step) {
      stepMirroredFigure(f);
      GraphicsScreen g;
      drawMirroredFigure(g, f, 9);
      auto litNear = [&](int x, int y) {
        for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, 349); ++ny)
          for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, 639); ++nx)
            if (g.pixel(nx, ny) != 0) return true;
        return false;
      };
      for (int y = 0; y < 350; ++y)
        for (int x = 0; x < 640; ++x) {
          if (g.pixel(x, y) == 0) continue;
          ASSERT_TRUE(litNear(639 - x, y)) << points << " points, step " << step << ", pixel " << x << "," << y;
          ASSERT_TRUE(litNear(x, 349 - y)) << points << " points, step " << step << ", pixel " << x << "," << y;
        }
    }
  }
}

// The whole picture after many steps and colours, through the effect's own loop: steps overwrite
// one another, so the pixels a tie moved may show on one side only; they stay a small share. A
// copy drawn at a wrong place or in a wrong colour would make far more pixels differ from their
// mirror images.
struct Effect {
  const char* name;
  void (*run)(Console&);
};

TEST(MirroredEffects, ThePictureIsSymmetricAboutBothMiddleLines) {
  for (const Effect& e : {Effect{"line", runMirroredLine}, Effect{"triangles", runMirroredTriangles}}) {
    SaverRig rig;
    rig.con.enterGraphics();
    int lit = 0, offMirror = 0;
    std::set<int> colours;
    rig.probeOnly([&](int poll) {
      if (poll == 1) rig.g().clearGraphics();  // the panel and the first step's copies
      if (poll < 400) return KeyValue();
      const GraphicsScreen& g = rig.g();
      for (int y = 0; y < 350; ++y)
        for (int x = 0; x < 640; ++x) {
          const int c = g.pixel(x, y);
          lit += c != 0;
          colours.insert(c);
          offMirror += g.pixel(639 - x, y) != c;
          offMirror += g.pixel(x, 349 - y) != c;
        }
      return KeyValue("k");
    });
    seedRandom(2002);
    EXPECT_EQ(testing::runFlow([&] { e.run(rig.con); }), Outcome::Returned) << e.name;
    EXPECT_GT(lit, 640 * 350 / 4) << e.name << ": a dense weave";
    EXPECT_GT(colours.size(), 6u) << e.name << ": in many colours";
    EXPECT_LT(offMirror, 2 * lit / 50) << e.name << ": under 2% of the lit pixels differ from a mirror image";
  }
}

}  // namespace
}  // namespace corridor
