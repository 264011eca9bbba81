#include "saver/segment_digit.h"

#include <array>
#include <cmath>

namespace corridor {

namespace {

constexpr int LitColour = 11, DarkColour = 0;

struct Segment {
  int x1, y1, x2, y2;  // offsets from the anchor, both corners included
};

// In the order they are drawn: top, middle, bottom, upper left, lower left, upper right, lower
// right. The outer corners of the figure belong to none of them.
constexpr std::array<Segment, 7> Segments{{
    {2, 0, 40, 2},
    {2, 41, 40, 43},
    {2, 82, 40, 84},
    {0, 3, 2, 40},
    {0, 44, 2, 81},
    {40, 3, 42, 40},
    {40, 44, 42, 81},
}};

// Bit i set: segment i of the table above is lit.
constexpr std::array<unsigned, 10> LitSegments{
    0b1111101,  // 0: top, bottom, both left, both right
    0b1100000,  // 1
    0b0110111,  // 2: top, middle, bottom, lower left, upper right
    0b1100111,  // 3
    0b1101010,  // 4: middle, upper left, both right
    0b1001111,  // 5: top, middle, bottom, upper left, lower right
    0b1011111,  // 6
    0b1100001,  // 7
    0b1111111,  // 8
    0b1101111,  // 9
};

unsigned litSegmentsOf(double d) {
  for (int digit = 0; digit <= 9; ++digit)
    if (d == digit) return LitSegments[digit];
  return 0;
}

}  // namespace

void drawSegmentDigit(GraphicsScreen& g, double x, double y, double d) {
  if (std::isnan(x) || std::isnan(y)) throw GraphicsError("segment digit: anchor is not a number");
  // The anchor is rounded first and the segments placed from it, so a half-pixel anchor moves
  // the whole figure, never single segments.
  const double ax = roundHalfEven(x), ay = roundHalfEven(y);
  const unsigned lit = litSegmentsOf(d);
  for (std::size_t i = 0; i < Segments.size(); ++i) {
    const Segment& s = Segments[i];
    g.fillBox(ax + s.x1, ay + s.y1, ax + s.x2, ay + s.y2, (lit >> i) & 1 ? LitColour : DarkColour);
  }
}

}  // namespace corridor
