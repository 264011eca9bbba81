// Four effects that work over the whole screen and erase only by drawing black: sweeping lines
// that leave stripes, confetti, bursts of concentric rings, and a huge ellipse around the centre
// that breathes in and out with a slowly dying swing.
#pragma once

#include "console/console.h"

namespace corridor {

// The effects, each bound by the saver's rules: panel first, a poll into LastKey after every step,
// back to the driver on a key.
void runSweepingLines(Console& con);     // hot key "#"
void runConfetti(Console& con);          // "."
void runRingBursts(Console& con);        // ","
void runBreathingEllipse(Console& con);  // "C"

// What the effects are made of, step by step.

// A full-length line one pixel wide that moves 2 to 4 pixels a step. When it passes its far edge
// it jumps to a random new place with a new colour and speed rather than entering at an edge.
struct SweepingLine {
  int position = 0;  // x of a vertical line, y of a horizontal one
  int speed = 2;
  int colour = 1;    // 1..16, 16 drawn white
};
struct SweepingLinesState {
  SweepingLine right, left, down, up;  // drawn in this order
};
SweepingLinesState startSweepingLines();
// Draws the four lines where they are, then moves them, renewing those that passed an edge.
void stepSweepingLines(GraphicsScreen& g, SweepingLinesState& s);

// One pixel of a random colour and one black one, never in column 0 or row 0.
void stepConfetti(GraphicsScreen& g);

// The colour of a burst's rings: a real value whose whole part is the colour, stepped on by a
// fraction after every ring and back to 1 once it passes 16.
struct RingColour {
  double value = 1;
  double step = 0;
};
// The colour of this ring; steps the value on for the next.
int takeRingColour(RingColour& c);
// Rings of radius 1 to `rings` around (x, y); none for 0 rings.
void drawRingBurst(GraphicsScreen& g, int x, int y, int rings, RingColour colour);

// The ellipse's half width swings between -175 and 175 and loses 1 per cent at every turn; its
// colour stays white at first and then runs through 1 to 16, 49 steps each.
struct BreathingEllipseState {
  float position = 0;
  float velocity = 5;
  int colour = 16;
  int counter = 1;
};
// Moves the swing, counts the colour and draws the ellipse; a step that lands exactly on 0, where
// the ellipse has no shape, draws nothing.
void stepBreathingEllipse(GraphicsScreen& g, BreathingEllipseState& s);

}  // namespace corridor
