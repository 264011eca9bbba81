// The spiral: rings of short dashes that wind inwards around random centres, one arc a step, in
// slowly cycling colours. Spirals pile up over whatever is on the screen; nothing is cleared.
#pragma once

#include "console/console.h"

namespace corridor {

// Hot key "S". Panel first, reseeds the generator from the clock, a poll into LastKey after every
// arc, back to the driver on a key.
void runSpiral(Console& con);

// What the effect is made of, arc by arc.

// One spiral and the colour that runs on from spiral to spiral. The circle is cut into `sectors`
// equal arcs of 360/sectors degrees, so an arc may start at a fractional angle; the start of arc
// `sector` is 1 + sector * 360/sectors degrees, worked out afresh rather than summed, so the
// arcs never drift past a full turn.
struct SpiralState {
  int x = 0, y = 0;
  int radius = 0;
  int sectors = 4;  // 4..18: arcs of 90 down to 20 degrees
  int sector = 0;
  int period = 1;   // dashes per colour
  int count = 1;    // dashes counted towards the colour
  int colour = 0;   // 0 for the very first dash, then 1..16 (16 drawn white)
};

double sectorWidth(const SpiralState& s);
double sectorStart(const SpiralState& s);

// A new spiral at a random place, size, period and width, starting at 1 degree; the colour goes on.
void pickSpiral(SpiralState& s);
// One arc: a two-pixel dash at the radius for every whole degree from the arc's start, each in the
// colour counted so far, the count going on after each dash.
void drawSpiralSector(GraphicsScreen& g, SpiralState& s);
// A pixel further in and an arc further round; a new spiral once the centre is reached.
void advanceSpiral(SpiralState& s);
// The colour count after one dash: a new colour every `period` dashes, through 1 to 16.
void countSpiralDash(SpiralState& s);

}  // namespace corridor
