/*
 * Checks the graphics screen by drawing on it and reading the pixels back: lines, boxes, ellipses,
 * fills, image blocks and glyphs, with the rounding and clipping they share. Each screen test
 * starts from a new screen and relies on its pixels being 0, so a colour not used before marks
 * what one call drew. Two helpers scan the whole screen, one counting a colour and one finding its
 * bounds, so exact numbers also expose stray pixels. The drawing calls share a pen, a current
 * colour and a version, and several tests check how a call leaves them for the next.
 */
#include "console/graphics_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace corridor {
namespace {

// The screen is 224 KB: kept off the test's stack.
std::unique_ptr<GraphicsScreen> freshScreen() { return std::make_unique<GraphicsScreen>(); }

int countColour(const GraphicsScreen& g, int colour) {
  int n = 0;
  for (auto p : g.pixels()) n += p == colour;
  return n;
}

// Starts inside out, so the first matching pixel replaces all four bounds. If the colour is
// nowhere on the screen, left stays at Width and right at -1, which no real shape can match.
struct Extent {
  int left = GraphicsScreen::Width, top = GraphicsScreen::Height, right = -1, bottom = -1;
};

// The bounds are inclusive: a single pixel at (5, 5) gives left and right both 5, so a width is
// right - left + 1.
Extent extentOf(const GraphicsScreen& g, int colour) {
  Extent e;
  for (int y = 0; y < GraphicsScreen::Height; ++y)
    for (int x = 0; x < GraphicsScreen::Width; ++x)
      if (g.pixel(x, y) == colour) {
        e.left = std::min(e.left, x);
        e.right = std::max(e.right, x);
        e.top = std::min(e.top, y);
        e.bottom = std::max(e.bottom, y);
      }
  return e;
}

// The pen is kept in 1/256 of a pixel and rests on the middle of a pixel, hence the 128. For pixel
// 320 that is 320 * 256 + 128 = 82048.
void expectPenAtPixel(const GraphicsScreen& g, int x, int y) {
  EXPECT_EQ(g.pen().x256, x * 256 + 128);
  EXPECT_EQ(g.pen().y256, y * 256 + 128);
}

// A plain "add a half and truncate" would turn 0.5 into 1 and 2.5 into 3. Values beyond an int
// must stop at its limits, since converting them directly is undefined. The lowest int is written
// as a subtraction because 2147483648 does not fit an int.
TEST(RoundHalfEven, RoundsHalvesToTheEvenNeighbour) {
  const struct {
    double in;
    int out;
  } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
               {0.49, 0}, {0.51, 1}, {2.4999, 2}, {-0.51, -1}, {7, 7}, {1e30, 2147483647}, {-1e30, -2147483647 - 1}};
  for (const auto& c : cases) EXPECT_EQ(roundHalfEven(c.in), c.out) << c.in;
}

// Everything reset should restore is first moved away from its starting value, the box covering
// all 640 x 350 pixels. The version must differ from the one before: a reset that put it back
// unchanged would hide the cleared screen from anyone comparing versions.
TEST(GraphicsScreen, ResetIsTheStateAfterEnteringGraphics) {
  auto g = freshScreen();
  g->fillBox(0, 0, 639, 349, 4);
  g->setAngle(90);
  g->movePenTo(3, 4);
  const auto before = g->version();
  g->reset();
  EXPECT_EQ(countColour(*g, 0), GraphicsScreen::Width * GraphicsScreen::Height);
  EXPECT_EQ(g->currentColour(), 15);
  EXPECT_EQ(g->textColour(), 15);
  expectPenAtPixel(*g, 320, 175);
  EXPECT_EQ(g->angle(), 0);
  EXPECT_NE(g->version(), before);
}

TEST(GraphicsScreen, VersionChangesWithEveryDrawing) {
  auto g = freshScreen();
  auto v = g->version();
  // The smallest possible drawing, a single pixel, must already count as a change.
  g->drawLine(1, 1, 1, 1, 3);
  EXPECT_NE(g->version(), v);
  v = g->version();
  g->clearGraphics();
  EXPECT_NE(g->version(), v);
}

TEST(GraphicsScreen, CoordinatesRoundHalvesToEven) {
  const struct {
    double x, y;
    int px, py;
  } cases[] = {{0.5, 0.5, 0, 0}, {1.5, 2.5, 2, 2}, {10.49, 10.51, 10, 11}, {3.5, 4.5, 4, 4}};
  for (const auto& c : cases) {
    auto g = freshScreen();
    // With both ends equal the line is one pixel, so its place shows the rounding directly: (1.5,
    // 2.5) lands on (2, 2) and (10.49, 10.51) on (10, 11).
    g->drawLine(c.x, c.y, c.x, c.y, 9);
    EXPECT_EQ(countColour(*g, 9), 1);
    EXPECT_EQ(g->pixel(c.px, c.py), 9) << c.x << "," << c.y;
  }
}

TEST(GraphicsScreen, LineFromAPointToItselfSetsOnePixel) {
  auto g = freshScreen();
  g->drawLine(100, 50, 100, 50, 5);
  EXPECT_EQ(countColour(*g, 5), 1);
  EXPECT_EQ(g->pixel(100, 50), 5);
}

// The direction matters where a line passes exactly between two pixels. From (5, 5) to (6, 7) the
// middle row has x = 5.5, and a tie broken by the direction of travel would choose 5 one way and 6
// the other.
TEST(GraphicsScreen, LinesIncludeBothEndsAreUnbrokenAndTheSameEitherWayRound) {
  const struct {
    int x1, y1, x2, y2;
  } cases[] = {{10, 10, 60, 10}, {10, 10, 10, 60}, {10, 10, 60, 60}, {10, 10, 60, 23},
               {10, 10, 23, 60}, {60, 10, 10, 41}, {0, 349, 639, 0}, {5, 5, 6, 7}};
  for (const auto& c : cases) {
    auto forward = freshScreen(), backward = freshScreen();
    forward->drawLine(c.x1, c.y1, c.x2, c.y2, 2);
    backward->drawLine(c.x2, c.y2, c.x1, c.y1, 2);
    SCOPED_TRACE(std::to_string(c.x1) + "," + std::to_string(c.y1) + "-" + std::to_string(c.x2) + "," +
                 std::to_string(c.y2));
    EXPECT_EQ(forward->pixels(), backward->pixels());
    EXPECT_EQ(forward->pixel(c.x1, c.y1), 2);
    EXPECT_EQ(forward->pixel(c.x2, c.y2), 2);
    // One pixel per step of the longer axis, each touching the one before.
    const int steps = std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1));
    // For (10, 10) to (60, 23) the longer axis takes 50 steps, so 51 pixels. More would mean
    // doubled pixels at the stairs, fewer a gap.
    EXPECT_EQ(countColour(*forward, 2), steps + 1);
    const Extent e = extentOf(*forward, 2);
    EXPECT_EQ(e.left, std::min(c.x1, c.x2));
    EXPECT_EQ(e.right, std::max(c.x1, c.x2));
    EXPECT_EQ(e.top, std::min(c.y1, c.y2));
    EXPECT_EQ(e.bottom, std::max(c.y1, c.y2));
  }
}

// 15 is the highest colour, and a larger one becomes 15 instead of being reduced to its low bits,
// where 16 would turn into 0 and draw nothing visible. Line, box, fill and ellipse are each tried,
// so the rule must hold in all four.
TEST(GraphicsScreen, ColoursAbove15DrawWhite) {
  auto g = freshScreen();
  g->drawLine(0, 0, 10, 0, 16);
  g->drawBox(0, 2, 10, 5, 99);
  g->fillBox(0, 7, 10, 9, 16);
  g->drawEllipse(100, 100, 10, 16);
  for (auto p : g->pixels()) ASSERT_TRUE(p == 0 || p == 15);
  EXPECT_EQ(g->pixel(5, 0), 15);
  EXPECT_EQ(g->pixel(0, 3), 15);
  EXPECT_EQ(g->pixel(5, 8), 15);
  EXPECT_EQ(g->pixel(110, 100), 15);
}

TEST(GraphicsScreen, NegativeColourIsAnError) {
  auto g = freshScreen();
  EXPECT_THROW(g->drawLine(0, 0, 1, 1, -1), GraphicsError);
  EXPECT_THROW(g->setCurrentColour(-3), GraphicsError);
}

// Clipping drops what lies outside; it must not pull it to the edge. The fill from -50 to 5 keeps
// columns and rows 0 to 5, so 6 * 6 = 36 pixels. A box clamped to the screen would show a frame
// along the edges, which the count of 0 for colour 6 rules out.
TEST(GraphicsScreen, DrawingOffTheScreenIsClipped) {
  auto g = freshScreen();
  g->drawLine(-100, 175, 800, 175, 3);
  EXPECT_EQ(countColour(*g, 3), GraphicsScreen::Width);
  g->fillBox(-50, -50, 5, 5, 4);
  EXPECT_EQ(countColour(*g, 4), 36);
  g->fillBox(700, 400, 900, 500, 6);
  g->drawBox(-10, -10, 700, 400, 6);  // every side off the screen
  EXPECT_EQ(countColour(*g, 6), 0);
  g->drawEllipse(0, 0, 50, 7, -1);  // the quarter in the screen's corner
  EXPECT_EQ(g->pixel(50, 0), 7);
  EXPECT_EQ(g->pixel(0, 50), 7);
}

// These ends lie far outside an int, and even their distance would overflow one, yet the visible
// part must be exact. Stepping along such a line pixel by pixel would practically never finish.
// The huge ellipse just has to return. NaN has no nearest pixel, so it is an error.
TEST(GraphicsScreen, FarAwayCoordinatesNeitherOverflowNorTakeLong) {
  auto g = freshScreen();
  g->drawLine(-1e15, 100, 1e15, 100, 5);
  EXPECT_EQ(countColour(*g, 5), GraphicsScreen::Width);
  g->drawLine(320, -1e12, 320, 1e12, 6);
  EXPECT_EQ(g->pixel(320, 0), 6);
  EXPECT_EQ(g->pixel(320, 349), 6);
  g->fillBox(-1e300, -1e300, 1e300, 1e300, 1);
  EXPECT_EQ(countColour(*g, 1), GraphicsScreen::Width * GraphicsScreen::Height);
  g->drawEllipse(320, 175, 1e9, 2);
  EXPECT_THROW(g->drawLine(std::nan(""), 0, 1, 1, 1), GraphicsError);
}

TEST(GraphicsScreen, BoxesCoverTheSamePixelsWithTheirCornersInAnyOrder) {
  const struct {
    double x1, y1, x2, y2;
  } orders[] = {{10, 20, 50, 40}, {50, 40, 10, 20}, {50, 20, 10, 40}, {10, 40, 50, 20}};
  auto outlined = freshScreen(), filled = freshScreen();
  outlined->drawBox(10, 20, 50, 40, 4);
  filled->fillBox(10, 20, 50, 40, 4);
  // Both corners belong to the box: 10 to 50 is 41 columns and 20 to 40 is 21 rows. The outline is
  // two rows of 41 plus two columns of 19, the corners being counted with the rows: 120 pixels.
  EXPECT_EQ(countColour(*outlined, 4), 2 * 41 + 2 * 19);
  EXPECT_EQ(outlined->pixel(30, 30), 0);
  EXPECT_EQ(countColour(*filled, 4), 41 * 21);
  for (const auto& o : orders) {
    auto box = freshScreen(), fill = freshScreen();
    box->drawBox(o.x1, o.y1, o.x2, o.y2, 4);
    fill->fillBox(o.x1, o.y1, o.x2, o.y2, 4);
    EXPECT_EQ(box->pixels(), outlined->pixels());
    EXPECT_EQ(fill->pixels(), filled->pixels());
  }
}

TEST(GraphicsScreen, DegenerateBoxesAreLinesOrAPixel) {
  auto g = freshScreen();
  g->drawBox(5, 5, 5, 5, 2);
  EXPECT_EQ(countColour(*g, 2), 1);
  g->drawBox(10, 10, 20, 10, 3);
  EXPECT_EQ(countColour(*g, 3), 11);
}

// An aspect above 1 narrows the horizontal radius by 256 / aspect steps; any other shrinks the
// vertical one by aspect * 256 steps. The low byte of the rounded steps, over 256, is the factor:
// 3.0 gives 85 steps and 100 * 85 / 256 = 33.2, so 33. A nonzero multiple of 256 counts as 1, but
// zero steps stay 0 and flatten the ellipse to a line. The centre and radius keep the outline on
// the screen, so clipping cannot distort the measured extent.
TEST(GraphicsScreen, EllipseRadiiFollowTheAspectRules) {
  const struct {
    std::optional<double> aspect;
    int horizontal, vertical;
  } cases[] = {
      {std::nullopt, 100, 73},  // 100 * 187/256 = 73.05
      {2.0, 50, 100},
      {3.0, 33, 100},           // q = 85/256
      {1.0, 100, 100},          // 256 has a low byte of 0: q = 1
      {0.5, 100, 50},
      {-0.5, 100, 50},          // low byte of -128 is 128
      {-1.0, 100, 100},
      {-1.75, 100, 25},         // -448: low byte 64
      {0.0, 100, 0},
      {1000.0, 0, 100},         // 256/1000 rounds to no steps at all
      {1.001, 100, 100},        // 255.74 rounds to 256, counted as 1
  };
  for (const auto& c : cases) {
    auto g = freshScreen();
    g->drawEllipse(320, 175, 100, 14, c.aspect);
    const Extent e = extentOf(*g, 14);
    SCOPED_TRACE(c.aspect ? std::to_string(*c.aspect) : "none");
    EXPECT_EQ(e.left, 320 - c.horizontal);
    EXPECT_EQ(e.right, 320 + c.horizontal);
    EXPECT_EQ(e.top, 175 - c.vertical);
    EXPECT_EQ(e.bottom, 175 + c.vertical);
  }
}

TEST(GraphicsScreen, EllipseOutlinesAreClosed) {
  // A fill from outside must not reach the centre: the outline has no gap a 4-connected walk
  // could pass.
  const std::optional<double> aspects[] = {std::nullopt, 2.0, -1.0, -1.75, 0.1, 7.0, 0.9};
  // The largest radius still fits: 175 + 171 = 346 is above the last row, 349. An outline cut off
  // by the edge would not test its own closure.
  for (double r : {3.0, 5.0, 37.0, 160.0, 171.0}) {
    for (auto aspect : aspects) {
      auto g = freshScreen();
      g->drawEllipse(320, 175, r, 7, aspect);
      g->movePenTo(0, 0);
      g->paint(9, 7);
      // The test is "not 9" and not "still 0" because a very flat ellipse runs through its own
      // centre. With radius 3 and aspect 0.1 the vertical radius is 3 * 26 / 256 = 0.3, which
      // rounds to 0, so the centre has the border colour 7.
      EXPECT_NE(g->pixel(320, 175), 9) << r << " " << (aspect ? std::to_string(*aspect) : "none");
    }
  }
}

// The sign is judged after rounding: -0.4 becomes 0 and draws the centre, while -1 is refused.
TEST(GraphicsScreen, EllipseRadiusRoundsAndMustNotBeNegative) {
  auto g = freshScreen();
  g->drawEllipse(50, 50, 0.5, 3);  // rounds to 0: the centre alone
  EXPECT_EQ(countColour(*g, 3), 1);
  EXPECT_EQ(g->pixel(50, 50), 3);
  g->drawEllipse(100, 100, -0.4, 4);
  EXPECT_EQ(countColour(*g, 4), 1);
  EXPECT_THROW(g->drawEllipse(50, 50, -1, 3), GraphicsError);
}

// The pen ends on the last point as the caller gave it, not on a sorted corner: the box from (50,
// 60) to (5, 6) leaves it at (5, 6). It rests on the rounded pixel, so 70.5 becomes 70. Capturing
// and putting a block move the pen but leave the colour at 5.
TEST(GraphicsScreen, EachOperationLeavesTheCurrentPointAndColour) {
  auto g = freshScreen();
  g->drawLine(10, 10, 30, 40, 2);
  expectPenAtPixel(*g, 30, 40);
  EXPECT_EQ(g->currentColour(), 2);
  g->drawBox(50, 60, 5, 6, 3);
  expectPenAtPixel(*g, 5, 6);
  EXPECT_EQ(g->currentColour(), 3);
  g->fillBox(1, 2, 70.5, 80.5, 4);
  expectPenAtPixel(*g, 70, 80);
  EXPECT_EQ(g->currentColour(), 4);
  g->drawEllipse(200, 150, 20, 5);
  expectPenAtPixel(*g, 200, 150);
  EXPECT_EQ(g->currentColour(), 5);
  ImageBlock b = g->captureBlock(300, 200, 240, 180);
  expectPenAtPixel(*g, 240, 180);
  g->putBlock(7, 9, b);
  expectPenAtPixel(*g, 7, 9);
  EXPECT_EQ(g->currentColour(), 5);
}

TEST(GraphicsScreen, PaintFillsTheFourConnectedRegionUpToTheBorder) {
  auto g = freshScreen();
  // A staircase of border pixels that touch only at their corners: a 4-connected fill stops at
  // it, one that also stepped diagonally would leak through.
  g->drawLine(0, 100, 100, 0, 7);
  // Pixels of other colours, and of the fill colour itself, do not bound the fill.
  g->drawLine(5, 5, 20, 5, 1);
  g->drawLine(5, 8, 20, 8, 4);
  g->movePenTo(10, 10);
  g->paint(1, 7);
  EXPECT_EQ(g->currentColour(), 1);
  EXPECT_EQ(g->pixel(0, 0), 1);
  EXPECT_EQ(g->pixel(10, 6), 1);
  EXPECT_EQ(g->pixel(10, 8), 1);
  EXPECT_EQ(g->pixel(49, 49), 1);
  EXPECT_EQ(g->pixel(51, 51), 0);
  EXPECT_EQ(g->pixel(639, 349), 0);
  EXPECT_EQ(countColour(*g, 7), 101);
  // The region is exactly the triangle above the staircase: x + y < 100.
  EXPECT_EQ(countColour(*g, 1), 5050);
}

// The scan-line fill against the plainest 4-connected walk, over screens scattered with border
// pixels dense enough to make ragged regions.
TEST(GraphicsScreen, PaintMatchesAPlainFourConnectedWalk) {
  // A fixed seed makes a failing round repeatable. The share of border pixels grows from 0.30 to
  // 0.55 over the six rounds, from mostly open screens to small, closed pockets.
  std::mt19937 random(20240611);
  for (int round = 0; round < 6; ++round) {
    auto g = freshScreen();
    std::bernoulli_distribution wall(0.3 + 0.05 * round);
    std::uniform_int_distribution<int> other(0, 15);
    for (int y = 0; y < GraphicsScreen::Height; ++y)
      for (int x = 0; x < GraphicsScreen::Width; ++x) g->plot(x, y, wall(random) ? 7 : other(random) % 7);
    const int sx = 320, sy = 175;
    // The start must not be a border pixel, or paint would fill nothing and the round would
    // compare little.
    g->plot(sx, sy, 0);
    std::vector<char> reached(GraphicsScreen::Width * GraphicsScreen::Height, 0);
    std::vector<std::pair<int, int>> todo{{sx, sy}};
    reached[sy * GraphicsScreen::Width + sx] = 1;
    while (!todo.empty()) {
      auto [x, y] = todo.back();
      todo.pop_back();
      const int dx[] = {1, -1, 0, 0}, dy[] = {0, 0, 1, -1};
      for (int k = 0; k < 4; ++k) {
        const int nx = x + dx[k], ny = y + dy[k];
        if (nx < 0 || ny < 0 || nx >= GraphicsScreen::Width || ny >= GraphicsScreen::Height) continue;
        const int i = ny * GraphicsScreen::Width + nx;
        if (reached[i] || g->pixel(nx, ny) == 7) continue;
        // Marked when queued, not when taken out, so a pixel seen from several neighbours is
        // queued once.
        reached[i] = 1;
        todo.emplace_back(nx, ny);
      }
    }
    // Built before paint runs, with the unreached pixels keeping their colours, so a leak into a
    // closed pocket fails as surely as a missed pixel. The index i works for both because the
    // pixels are stored row by row.
    auto expected = g->pixels();
    for (std::size_t i = 0; i < expected.size(); ++i)
      if (reached[i]) expected[i] = 3;
    g->movePenTo(sx, sy);
    g->paint(3, 7);
    EXPECT_EQ(g->pixels(), expected) << "round " << round;
  }
}

TEST(GraphicsScreen, PaintOfTheWholeScreenAndItsCornerCases) {
  auto g = freshScreen();
  // A maze of long walls, filled without recursion.
  for (int x = 2; x < GraphicsScreen::Width; x += 4) {
    // Walls alternate between a gap in the bottom row (x = 2, 10, ...) and one in the top row (x =
    // 6, 14, ...). The fill has to run up and down corridor after corridor to reach the last
    // column, and a single missed one leaves pixels of 0.
    g->drawLine(x, x % 8 == 2 ? 0 : 1, x, x % 8 == 2 ? 348 : 349, 7);
  }
  g->movePenTo(0, 0);
  g->paint(2, 7);
  EXPECT_EQ(countColour(*g, 0), 0);

  auto h = freshScreen();
  h->drawLine(0, 0, 639, 0, 7);
  // A start on the border still makes 3 the current colour, whereas a start off the screen leaves
  // even the colour alone.
  h->movePenTo(10, 0);  // on the border: nothing to fill
  h->paint(3, 7);
  EXPECT_EQ(countColour(*h, 3), 0);
  EXPECT_EQ(h->currentColour(), 3);
  h->movePenTo(-1, 5);  // off the screen: nothing happens at all
  h->paint(5, 7);
  EXPECT_EQ(countColour(*h, 5), 0);
  EXPECT_EQ(h->currentColour(), 3);
}

TEST(GraphicsScreen, ImageBlocksRoundTripAndMustFitWhenPut) {
  auto g = freshScreen();
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 64; ++x) g->plot(100 + x, 100 + y, (x * 7 + y * 3) % 16);
  ImageBlock block = g->captureBlock(100, 100, 163, 149);
  EXPECT_EQ(block.width, 64);
  EXPECT_EQ(block.height, 50);
  ImageBlock reversed = g->captureBlock(163, 149, 100, 100);
  EXPECT_EQ(reversed.pixels, block.pixels);

  // A backdrop for spotting spills: the block covers x 310 to 373 and y 60 to 109, and the pixels
  // just beyond must stay 9.
  g->fillBox(300, 50, 400, 120, 9);
  g->putBlock(310, 60, block);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(g->pixel(310 + x, 60 + y), (x * 7 + y * 3) % 16);
  EXPECT_EQ(g->pixel(309, 60), 9);
  EXPECT_EQ(g->pixel(374, 60), 9);
  EXPECT_EQ(g->pixel(310, 110), 9);

  // 576 + 64 - 1 = 639 and 300 + 50 - 1 = 349, so one more in either direction no longer fits.
  // Unlike lines and boxes, a block is refused, not clipped. The position is rounded first: -0.6
  // becomes -1 and fails, -0.5 becomes 0 and passes.
  g->putBlock(576, 300, block);  // touches the right and bottom edges exactly
  EXPECT_EQ(g->pixel(639, 349), block.pixels.back());
  const struct {
    double x, y;
  } outside[] = {{577, 300}, {576, 301}, {-1, 0}, {0, -1}, {1000, 1000}, {-0.6, 0}};
  for (const auto& p : outside) EXPECT_THROW(g->putBlock(p.x, p.y, block), GraphicsError) << p.x << "," << p.y;
  g->putBlock(-0.5, 0, block);  // rounds to 0
  EXPECT_THROW(g->captureBlock(600, 0, 640, 10), GraphicsError);
  // Four pixels are promised and three given; it must be refused before anything reads past the
  // end.
  ImageBlock broken{2, 2, {1, 2, 3}};
  EXPECT_THROW(g->putBlock(0, 0, broken), GraphicsError);
}

// Rows and columns count from 1 and a cell is 8 x 14, so row 2, column 3 starts at x = (3 - 1) * 8
// = 16 and y = (2 - 1) * 14 = 14. The letter is drawn in 15 although the fill left the current
// colour at 4: text has its own colour. The cell's background becomes 0, so old text needs no
// erasing first.
TEST(GraphicsScreen, AGlyphReplacesItsWholeCell) {
  auto g = freshScreen();
  g->fillBox(0, 0, 639, 349, 4);
  g->drawGlyph(2, 3, 'A');  // x 16..23, y 14..27
  // Terminus 'A': a rounded top, the bar on the sixth row of the letter.
  const std::string expected[14] = {
      "........", "........", "..####..", ".#....#.", ".#....#.", ".#....#.", ".#....#.",
      ".######.", ".#....#.", ".#....#.", ".#....#.", ".#....#.", "........", "........",
  };
  for (int r = 0; r < 14; ++r) {
    std::string row;
    for (int c = 0; c < 8; ++c) {
      const int p = g->pixel(16 + c, 14 + r);
      ASSERT_TRUE(p == 0 || p == 15);
      row += p == 15 ? '#' : '.';
    }
    EXPECT_EQ(row, expected[r]) << "row " << r;
  }
  EXPECT_EQ(g->pixel(15, 14), 4);
  EXPECT_EQ(g->pixel(24, 14), 4);
  EXPECT_EQ(g->pixel(16, 13), 4);
  EXPECT_EQ(g->pixel(16, 28), 4);

  g->drawGlyph(2, 3, ' ');
  for (int r = 0; r < 14; ++r)
    for (int c = 0; c < 8; ++c) EXPECT_EQ(g->pixel(16 + c, 14 + r), 0);
  // The grid is 350 / 14 = 25 rows by 640 / 8 = 80 columns. Were row 0 moved to row 1 instead of
  // ignored, the blank part of the cell would turn pixel (0, 0) from 4 to 0.
  g->drawGlyph(0, 1, 'A');  // outside the grid: nothing
  g->drawGlyph(26, 1, 'A');
  g->drawGlyph(1, 81, 'A');
  EXPECT_EQ(g->pixel(0, 0), 4);
}

TEST(GraphicsScreen, FrameGlyphsJoinAcrossCells) {
  auto g = freshScreen();
  g->drawGlyph(1, 1, 201);  // top-left double corner
  g->drawGlyph(1, 2, 205);  // double horizontal
  g->drawGlyph(1, 3, 187);  // top-right double corner
  g->drawGlyph(2, 1, 186);  // double vertical
  // The rows of the double line that leave the corner's right edge go on through the next cell
  // and into the other corner.
  int joinedRows = 0;
  for (int y = 0; y < 14; ++y) {
    const bool left = g->pixel(7, y) == 15, right = g->pixel(8, y) == 15;
    EXPECT_EQ(left, right) << y;
    EXPECT_EQ(g->pixel(15, y) == 15, g->pixel(16, y) == 15) << y;
    joinedRows += left;
  }
  // Blank glyphs would pass the comparisons above as well; exactly two joined rows prove that a
  // double line is really there.
  EXPECT_EQ(joinedRows, 2);
  // The corner's legs go down into the vertical below it, column for column.
  int joinedColumns = 0;
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(g->pixel(x, 13) == 15, g->pixel(x, 14) == 15) << x;
    joinedColumns += g->pixel(x, 13) == 15;
  }
  EXPECT_EQ(joinedColumns, 2);
  EXPECT_EQ(countColour(*g, 15) > 0, true);
}

TEST(GraphicsScreen, GlyphZeroIsBlankAndBlockIsFull) {
  auto g = freshScreen();
  g->drawGlyph(1, 1, 0);
  g->drawGlyph(1, 2, 219);
  EXPECT_EQ(countColour(*g, 15), 8 * 14);
  // The full cell has 112 pixels, and the leftmost at x = 8 places them in the second cell, so
  // glyph 0 added none to the first.
  EXPECT_EQ(extentOf(*g, 15).left, 8);
}

}  // namespace
}  // namespace corridor
