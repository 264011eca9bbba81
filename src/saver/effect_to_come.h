// A stand-in for the effects still to be written (falling blocks, confetti, sweeping lines, the
// mirrored figures, the breathing ellipse, colour drips, ring bursts, the clocks and the spiral),
// so that a random pick or a hot key of theirs behaves as an effect: panel, polls, and a return on
// a key.
#pragma once

#include "console/console.h"

namespace corridor {

// Draws the title panel and then only polls, a step at a time, until a key (left in LastKey).
void runEffectToCome(Console& con);

}  // namespace corridor
