#include "saver/segment_digit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace corridor {
namespace {

// Segments by name, as points well inside each box, in the order top, middle, bottom, upper
// left, lower left, upper right, lower right.
constexpr struct {
  int dx, dy;
} Inside[7] = {{21, 1}, {21, 42}, {21, 83}, {1, 21}, {1, 62}, {41, 21}, {41, 62}};

// "1" for a lit segment, "0" for a dark one, in that order.
std::string litPattern(const GraphicsScreen& g, int x, int y) {
  std::string s;
  for (const auto& p : Inside) {
    const int c = g.pixel(x + p.dx, y + p.dy);
    s += c == 11 ? '1' : c == 0 ? '0' : '?';
  }
  return s;
}

struct SegmentDigit : ::testing::Test {
  std::unique_ptr<GraphicsScreen> owned = std::make_unique<GraphicsScreen>();
  GraphicsScreen& g = *owned;
  // A background no segment uses, so every pixel drawn shows.
  void SetUp() override { g.fillBox(0, 0, 639, 349, 5); }
};

TEST_F(SegmentDigit, EachDigitLightsItsSegments) {
  const char* lit[10] = {"1011111", "0000011", "1110110", "1110011", "0101011",
                         "1111001", "1111101", "1000011", "1111111", "1111011"};
  for (int d = 0; d <= 9; ++d) {
    drawSegmentDigit(g, 100, 100, d);
    EXPECT_EQ(litPattern(g, 100, 100), lit[d]) << d;
  }
}

TEST_F(SegmentDigit, EightFillsEverySegmentBoxAndNothingElse) {
  drawSegmentDigit(g, 200, 50, 8);
  int lit = 0, other = 0;
  for (int y = 0; y < GraphicsScreen::Height; ++y)
    for (int x = 0; x < GraphicsScreen::Width; ++x) {
      if (g.pixel(x, y) == 11) ++lit;
      else if (g.pixel(x, y) != 5) ++other;
    }
  // Three bars of 39x3 and four of 3x38.
  EXPECT_EQ(lit, 3 * 39 * 3 + 4 * 3 * 38);
  EXPECT_EQ(other, 0);
  // The figure's outer corners and the gaps between segments belong to none of them.
  const struct {
    int dx, dy;
  } untouched[] = {{0, 0}, {1, 0}, {0, 2}, {1, 2}, {41, 0}, {42, 2}, {0, 84}, {1, 82},
                   {42, 84}, {41, 82}, {0, 41}, {0, 43}, {42, 42}, {-1, 0}, {43, 50}, {20, 85}};
  for (const auto& p : untouched) EXPECT_EQ(g.pixel(200 + p.dx, 50 + p.dy), 5) << p.dx << "," << p.dy;
  EXPECT_EQ(g.pixel(202, 50), 11);
  EXPECT_EQ(g.pixel(242, 131), 11);
}

TEST_F(SegmentDigit, AnythingButAWholeDigitBlanksTheFigure) {
  for (double d : {10.0, 2.5, -1.0, 8.000001, std::nan("")}) {
    drawSegmentDigit(g, 100, 100, 8);
    drawSegmentDigit(g, 100, 100, d);
    EXPECT_EQ(litPattern(g, 100, 100), "0000000") << d;
  }
}

TEST_F(SegmentDigit, ADigitReplacesTheOneUnderIt) {
  drawSegmentDigit(g, 10, 10, 8);
  drawSegmentDigit(g, 10, 10, 1);
  EXPECT_EQ(litPattern(g, 10, 10), "0000011");
  EXPECT_EQ(g.pixel(10 + 21, 10 + 1), 0);
}

TEST_F(SegmentDigit, TheAnchorIsRoundedHalvesToEven) {
  drawSegmentDigit(g, 0.5, 2.5, 8);  // anchored at (0, 2)
  EXPECT_EQ(g.pixel(2, 2), 11);
  EXPECT_EQ(g.pixel(2, 1), 5);
  drawSegmentDigit(g, 101.5, 100, 8);  // anchored at (102, 100)
  EXPECT_EQ(g.pixel(104, 100), 11);
  EXPECT_EQ(g.pixel(103, 100), 5);
}

}  // namespace
}  // namespace corridor
