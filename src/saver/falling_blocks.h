// Falling blocks and colour drips: a new small square drops in at the top every step, at a random
// place and colour, and moves down one band of 5 pixels per step. The falling blocks black out the
// band a square has left, so they fall like coloured rain and pile up only along the bottom edge;
// the drips erase nothing, so every square paints a stripe down its whole path.
#pragma once

#include <array>

#include "console/console.h"

namespace corridor {

// The effects, each bound by the saver's rules: panel first, a poll into LastKey after every step,
// back to the driver on a key.
void runFallingBlocks(Console& con);  // hot key "-"
void runColourDrips(Console& con);    // "I"

// What the effects are made of, step by step.

constexpr int BandHeight = 5;
constexpr int Bands = GraphicsScreen::Height / BandHeight;  // 70

// The square in each band: its left edge (0: no square) and its colour (1..16, 16 drawn white).
// The square of band i covers (left, 5i)-(left + 5, 5i + 5), a pixel into the next band. Slot 70
// only holds a square on its way out; it is never drawn.
struct FallTable {
  std::array<int, Bands + 1> left{};
  std::array<int, Bands + 1> colour{};
};

// Moves every square of bands 1 to 69 down a band and draws it where it was, blacking out the band
// above it and its own top two rows: the square seen is 6 by 4 with black above it. Band 69 is
// never blacked out, so the last place of every square stays on the screen.
void fallOneBand(GraphicsScreen& g, FallTable& t);
// The same from band 0 on, drawing the squares only: each one paints a stripe as it falls.
void dripOneBand(GraphicsScreen& g, FallTable& t);

}  // namespace corridor
