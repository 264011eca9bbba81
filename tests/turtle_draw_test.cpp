/*
 * Runs short drawing strings through runDrawing on a GraphicsScreen and compares the pixels, pen,
 * colour and angle they leave. Each test starts with a fresh screen, but within a test the pen,
 * colour and angle carry over from one string to the next, so the order of the calls matters. Most
 * checks look at painted pixels through the fixture's counts and spans; those on rotation also
 * read the pen in 256ths of a pixel, where rounding shows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "console/graphics_screen.h"

namespace corridor {
namespace {

struct Turtle : ::testing::Test {
  std::unique_ptr<GraphicsScreen> owned = std::make_unique<GraphicsScreen>();
  // Binds to the object above, so `owned` must stay declared before it.
  GraphicsScreen& g = *owned;

  int count(int colour) const {
    return static_cast<int>(std::count(g.pixels().begin(), g.pixels().end(), colour));
  }
  // The pixels of `colour` in column x (or row y), as their lowest and highest coordinate.
  std::pair<int, int> columnSpan(int x, int colour) const {
    // A colour missing from the column yields (1000, -1). Only the extremes are kept, so a gap
    // inside the span goes unnoticed here.
    int lo = 1000, hi = -1;
    for (int y = 0; y < GraphicsScreen::Height; ++y)
      if (g.pixel(x, y) == colour) lo = std::min(lo, y), hi = std::max(hi, y);
    return {lo, hi};
  }
  std::pair<int, int> rowSpan(int y, int colour) const {
    int lo = 1000, hi = -1;
    for (int x = 0; x < GraphicsScreen::Width; ++x)
      if (g.pixel(x, y) == colour) lo = std::min(lo, x), hi = std::max(hi, x);
    return {lo, hi};
  }
  void expectPen(int x, int y) const {
    EXPECT_EQ(g.pen().x(), x);
    EXPECT_EQ(g.pen().y(), y);
  }
};

TEST_F(Turtle, StartsAtTheCentreAndMovesInTheFourDirections) {
  runDrawing(g, "u10");
  EXPECT_EQ(columnSpan(320, 15), std::make_pair(165, 175));
  expectPen(320, 165);
  // From (320, 165): right to 325, down to 168, left to 323.
  runDrawing(g, "r5d3l2");
  expectPen(323, 168);
  EXPECT_EQ(g.pixel(325, 165), 15);
  EXPECT_EQ(g.pixel(325, 168), 15);
  EXPECT_EQ(g.pixel(323, 168), 15);
}

TEST_F(Turtle, ANumberBelongsToACommandOnlyWhenNoLetterFollows) {
  runDrawing(g, "bm100,100 ud14");  // up 1, then down 14
  EXPECT_EQ(columnSpan(100, 15), std::make_pair(99, 113));
  expectPen(100, 113);
}

TEST_F(Turtle, BlanksTabsAndCaseDoNotMatter) {
  runDrawing(g, "c 8bm 131, 12");
  EXPECT_EQ(g.currentColour(), 8);
  expectPen(131, 12);
  EXPECT_EQ(count(8), 0);
  runDrawing(g, " B\tM 20 , 30 C\t3 R 1 0 ");  // digits split by a blank still make one number
  expectPen(30, 30);
  EXPECT_EQ(rowSpan(30, 3), std::make_pair(20, 30));
}

TEST_F(Turtle, PrefixesApplyToTheNextMovementOnly) {
  // N draws and then puts the pen back: 200 - 72 = 128 is painted, yet the pen stays at 200.
  runDrawing(g, "bm200,200 nu72");
  EXPECT_EQ(columnSpan(200, 15), std::make_pair(128, 200));
  expectPen(200, 200);
  runDrawing(g, "bu65");
  expectPen(200, 135);
  // The 73 pixels are those of the 72-long stroke, both ends included; the blank move added none.
  EXPECT_EQ(count(15), 73);
  // Pending across a colour command, then used up.
  runDrawing(g, "bc4r10r5");
  expectPen(215, 135);
  EXPECT_EQ(rowSpan(135, 4), std::make_pair(210, 215));
  // A prefix at the end of a string is dropped.
  runDrawing(g, "b");
  // Had the B stayed pending, this stroke would leave no pixels.
  runDrawing(g, "d5");
  EXPECT_EQ(columnSpan(215, 4), std::make_pair(135, 140));
}

TEST_F(Turtle, ColourCommandAndColourAbove15) {
  // 16 becomes 15, not 0 as it would if the number wrapped.
  runDrawing(g, "c16r3");
  EXPECT_EQ(g.currentColour(), 15);
  runDrawing(g, "C2L3");
  EXPECT_EQ(g.currentColour(), 2);
  EXPECT_EQ(rowSpan(175, 2), std::make_pair(320, 323));
}

TEST_F(Turtle, AngleSettings) {
  // Negative angles have 360 added, so -30 gives 330 and -360 gives 0, while +360 is kept as 360.
  const struct {
    const char* text;
    int angle;
  } cases[] = {{"ta-30", 330}, {"ta30", 30}, {"ta+45", 45}, {"ta-360", 0}, {"ta360", 360}, {"TA 0", 0}, {"t a - 90", 270}};
  for (const auto& c : cases) {
    runDrawing(g, c.text);
    EXPECT_EQ(g.angle(), c.angle) << c.text;
  }
}

TEST_F(Turtle, RotatedMovesAreCorrectedForThePixelAspect) {
  runDrawing(g, "ta90");
  runDrawing(g, "bm100,100 r10");  // up the screen, shortened to 7.3 pixels
  EXPECT_EQ(count(15), 8);
  EXPECT_EQ(columnSpan(100, 15).second, 100);
  EXPECT_GE(columnSpan(100, 15).first, 92);
  EXPECT_LE(columnSpan(100, 15).first, 93);
  runDrawing(g, "c2bm300,100 u10");  // to the left, stretched to 13.7 pixels
  const auto span = rowSpan(100, 2);
  EXPECT_EQ(span.second, 300);
  EXPECT_GE(span.first, 286);
  EXPECT_LE(span.first, 287);
  EXPECT_EQ(count(2), 300 - span.first + 1);
}

TEST_F(Turtle, AChainOfRotatedMovesDoesNotDrift) {
  runDrawing(g, "ta33 bm200,200");
  const GraphicsScreen::Pen start = g.pen();
  runDrawing(g, "r50d50l50u50");
  // Opposite sides must cancel to the exact 256th, so there is no tolerance.
  EXPECT_EQ(g.pen().x256, start.x256);
  EXPECT_EQ(g.pen().y256, start.y256);
  // Fifty small steps land where one long one does, within a pixel.
  runDrawing(g, "br1br1br1br1br1br1br1br1br1br1br1br1br1br1br1br1br1br1br1br1br1br1br1br1br1"
                "br1br1br1br1br1br1br1br1br1br1br1br1br1br1br1br1br1br1br1br1br1br1br1br1br1");
  const GraphicsScreen::Pen small = g.pen();
  g.pen() = start;
  runDrawing(g, "br50");
  // 256 units are one pixel, which leaves fifty steps about 5 units of rounding each.
  EXPECT_LE(std::abs(small.x256 - g.pen().x256), 256);
  EXPECT_LE(std::abs(small.y256 - g.pen().y256), 256);
}

TEST_F(Turtle, AbsoluteMoveIsNeverRotatedAndSetsHalfFractions) {
  runDrawing(g, "ta33c0");
  runDrawing(g, "bm 100, 100");
  // The added 128 is half of 256, which puts the pen in the middle of the pixel.
  EXPECT_EQ(g.pen().x256, 100 * 256 + 128);
  EXPECT_EQ(g.pen().y256, 100 * 256 + 128);
  runDrawing(g, "c5r20");  // the stroke after it is rotated: up and to the right
  EXPECT_LT(g.pen().y(), 100);
  EXPECT_GT(g.pen().x(), 110);
}

TEST_F(Turtle, SignedMoveIsRelativeAndRotated) {
  runDrawing(g, "bm100,100 m+10,-5");
  expectPen(110, 95);
  EXPECT_EQ(g.pixel(100, 100), 15);
  EXPECT_EQ(g.pixel(110, 95), 15);
  runDrawing(g, "bm100,100 bm-10,5");
  expectPen(90, 105);
  // The minus before the 5 does not count, so this goes to the absolute point (10, -5), above the
  // screen.
  runDrawing(g, "bm100,100 m10,-5");  // only a sign right after M makes it relative
  expectPen(10, -5);
  runDrawing(g, "ta90 bm100,100 bm+10,0");
  EXPECT_EQ(g.pen().x(), 100);
  EXPECT_LT(g.pen().y(), 100);
}

TEST_F(Turtle, PaintFillsAroundThePenAndTakesItsColour) {
  g.drawBox(20, 20, 80, 80, 7);
  g.drawBox(150, 150, 160, 160, 7);
  runDrawing(g, "bm50,50p 1, 7");
  EXPECT_EQ(g.currentColour(), 1);
  // The box outline runs from 20 to 80, so its inside is 21 to 79, or 59 pixels each way.
  EXPECT_EQ(count(1), 59 * 59);
  EXPECT_EQ(g.pixel(50, 50), 1);
  EXPECT_EQ(g.pixel(10, 10), 0);
  EXPECT_EQ(g.pixel(155, 155), 0);
}

TEST_F(Turtle, DrawingStringsStartWhereTheLastOperationEnded) {
  // The ellipse leaves the pen at its centre, which is where the paint starts; a line leaves it at
  // its second end.
  g.drawEllipse(200, 150, 30, 7);
  runDrawing(g, "p2,7");
  EXPECT_EQ(g.pixel(200, 150), 2);
  EXPECT_EQ(g.pixel(215, 150), 2);
  EXPECT_EQ(g.pixel(250, 150), 0);

  g.clearGraphics();
  g.drawLine(10, 10, 30, 40, 6);
  runDrawing(g, "c9u");
  EXPECT_EQ(g.pixel(30, 40), 9);
  EXPECT_EQ(g.pixel(30, 39), 9);
  expectPen(30, 39);
}

TEST_F(Turtle, MovesOffTheScreenAreClippedAndTheirPenKept) {
  // The pen runs on to x = 650 and comes back to 630. Stopped at the edge, 639, it would end at
  // 619.
  runDrawing(g, "bm630,10 r20 d5 l20");
  EXPECT_EQ(rowSpan(10, 15), std::make_pair(630, 639));
  expectPen(630, 15);
  runDrawing(g, "bm5,5 u99999 u99999 r99999");
  runDrawing(g, "p3,15");  // the pen is off the screen: nothing happens
  EXPECT_EQ(count(3), 0);
}

TEST_F(Turtle, MalformedStringsAreReportedErrors) {
  // Covers missing numbers and commas, angles beyond 360 either way, a six-digit number (five
  // digits are accepted above) and stray characters. The last string fails although its first
  // command is valid.
  const char* bad[] = {"x", "c", "c-1", "cx", "p1", "p1,", "p1 7", "p,7", "m10", "m10,", "m,5", "mx",
                       "ta", "ta400", "ta-361", "t30", "u123456", "u,", "u+", "1", ";", "bm10,10;", "u5 ?"};
  for (const char* text : bad) EXPECT_THROW(runDrawing(g, text), GraphicsError) << text;
}

}  // namespace
}  // namespace corridor
