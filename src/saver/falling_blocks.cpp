#include "saver/falling_blocks.h"

#include "saver/panel_steps.h"
#include "saver/saver_numbers.h"

namespace corridor {

namespace {

constexpr int Side = 5;  // a square spans left to left + 5, 6 pixels
constexpr int RightmostLeft = 635;

void moveDown(FallTable& t, int band) {
  t.left[band + 1] = t.left[band];
  t.colour[band + 1] = t.colour[band];
}

void drawSquare(GraphicsScreen& g, int left, int top, int colour) {
  g.fillBox(left, top, left + Side, top + Side, colour);
}

// A new square at a random place and colour enters the table at `band`, to be drawn next step.
void dropSquare(FallTable& t, int band) {
  t.left[band] = randomPick(0, RightmostLeft);
  t.colour[band] = randomPick(1, 16);
}

template <class Fall>
void runFall(Console& con, int firstBand, Fall fall) {
  FallTable t;
  runPanelSteps(con, [&](GraphicsScreen& g) {
    fall(g, t);
    dropSquare(t, firstBand);
  });
}

}  // namespace

void fallOneBand(GraphicsScreen& g, FallTable& t) {
  for (int band = Bands - 1; band >= 1; --band) {
    moveDown(t, band);
    const int left = t.left[band];
    if (left == 0) continue;  // an empty slot, or a square that falls unseen
    const int top = band * BandHeight;
    drawSquare(g, left, top, t.colour[band]);
    g.fillBox(left, top - BandHeight, left + Side, top + 1, 0);
  }
}

void dripOneBand(GraphicsScreen& g, FallTable& t) {
  for (int band = Bands - 1; band >= 0; --band) {
    moveDown(t, band);
    const int left = t.left[band];
    if (left > 0) drawSquare(g, left, band * BandHeight, t.colour[band]);
  }
}

void runFallingBlocks(Console& con) { runFall(con, 1, fallOneBand); }

void runColourDrips(Console& con) { runFall(con, 0, dripOneBand); }

}  // namespace corridor
