/*
 * Steps four full-screen effects through runPanelSteps, which calls a lambda for one step and then
 * polls. The sweeping lines and the ellipse keep their state in a local of the run function,
 * captured by reference so that it lasts from step to step; confetti and ring bursts carry nothing
 * over and pick afresh each time. The random picks share one generator, so their order decides
 * what a given seed produces.
 */
#include "saver/field_effects.h"

#include <cmath>

#include "console/random.h"
#include "saver/panel_steps.h"
#include "saver/saver_numbers.h"

namespace corridor {

namespace {

constexpr int Right = GraphicsScreen::Width - 1;
constexpr int Bottom = GraphicsScreen::Height - 1;

// The breathing ellipse: a radius far beyond the screen, so only the sides of the outline show.
constexpr double BreathCentreX = 319, BreathCentreY = 175;
constexpr double BreathRadius = 400;
constexpr float BreathReach = 175;
constexpr int BreathStepsPerColour = 50;

// A line that passed its edge jumps to a new place anywhere from 1 to `far`.
void renew(SweepingLine& line, int far) {
  line.position = randomPick(1, far);
  line.colour = randomPick(1, 16);
  line.speed = randomPick(2, 4);
}

}  // namespace

SweepingLinesState startSweepingLines() {
  SweepingLinesState s;
  s.right.colour = randomPick(1, 16);
  s.left.colour = randomPick(1, 16);
  s.down.colour = randomPick(1, 16);
  s.up.colour = randomPick(1, 16);
  s.right.position = randomPick(1, Right);
  s.left.position = randomPick(1, Right);
  s.down.position = randomPick(1, Bottom);
  s.up.position = randomPick(1, Bottom);
  for (SweepingLine* line : {&s.right, &s.left, &s.down, &s.up}) line->speed = randomPick(2, 4);
  return s;
}

void stepSweepingLines(GraphicsScreen& g, SweepingLinesState& s) {
  g.drawLine(s.right.position, 0, s.right.position, Bottom, s.right.colour);
  g.drawLine(s.left.position, 0, s.left.position, Bottom, s.left.colour);
  g.drawLine(0, s.down.position, Right, s.down.position, s.down.colour);
  g.drawLine(0, s.up.position, Right, s.up.position, s.up.colour);

  s.right.position += s.right.speed;
  // The line is drawn before it moves, so an outside position is replaced before the next drawing:
  // from 638 at speed 3 it reaches 641, past 639, and is renewed.
  if (s.right.position > Right) renew(s.right, Right);
  s.left.position -= s.left.speed;
  if (s.left.position < 0) renew(s.left, Right);
  s.down.position += s.down.speed;
  if (s.down.position > Bottom) renew(s.down, Bottom);
  s.up.position -= s.up.speed;
  if (s.up.position < 0) renew(s.up, Bottom);
}

void stepConfetti(GraphicsScreen& g) {
  const int x = randomPick(1, Right), y = randomPick(1, Bottom);
  g.drawLine(x, y, x, y, randomPick(1, 16));
  const int bx = randomPick(1, Right), by = randomPick(1, Bottom);
  g.drawLine(bx, by, bx, by, 0);
}

int takeRingColour(RingColour& c) {
  const int colour = static_cast<int>(std::floor(c.value));
  c.value += c.step;
  // From 15.6 with a step of 0.5 this ring gets 15, and the value, now 16.1, restarts at 1; colour
  // 16 needs a value of exactly 16.
  if (c.value > 16) c.value = 1;
  return colour;
}

// The colour is passed by value, so stepping it here leaves the caller's copy alone.
void drawRingBurst(GraphicsScreen& g, int x, int y, int rings, RingColour colour) {
  for (int r = 1; r <= rings; ++r) g.drawEllipse(x, y, r, takeRingColour(colour));
}

void stepBreathingEllipse(GraphicsScreen& g, BreathingEllipseState& s) {
  // At each end the swing turns back and loses 1 per cent.
  if (s.position + s.velocity > BreathReach || s.position + s.velocity < -BreathReach)
    s.velocity = -s.velocity + s.velocity * 0.01f;
  // At 175 with velocity 5 the next place would be 180, so the velocity turns to about -4.95 and
  // the position to 170.05; it never leaves -175 to 175.
  s.position += s.velocity;

  if (++s.counter == BreathStepsPerColour) {
    ++s.colour;
    s.counter = 1;
  }
  // Wraps before drawing, so 17 is never drawn; the initial 16 turns to 1 this way on the 49th
  // step.
  if (s.colour > 16) s.colour = 1;

  // The aspect is the reach over the position; at 0 there is no such ellipse to draw.
  if (s.position == 0) return;
  g.drawEllipse(BreathCentreX, BreathCentreY, BreathRadius, s.colour, BreathReach / s.position);
}

void runSweepingLines(Console& con) {
  SweepingLinesState s = startSweepingLines();
  runPanelSteps(con, [&s](GraphicsScreen& g) { stepSweepingLines(g, s); });
}

void runConfetti(Console& con) {
  runPanelSteps(con, [](GraphicsScreen& g) { stepConfetti(g); });
}

void runRingBursts(Console& con) {
  runPanelSteps(con, [](GraphicsScreen& g) {
    const int x = randomPick(0, Right - 1), y = randomPick(0, Bottom - 1);
    // A pick of 0 draws nothing, yet the step still ends in a poll.
    const int rings = randomPick(0, 39);
    RingColour colour;
    colour.value = randomPick(1, 16);
    colour.step = nextRandom();
    drawRingBurst(g, x, y, rings, colour);
  });
}

void runBreathingEllipse(Console& con) {
  BreathingEllipseState s;
  runPanelSteps(con, [&s](GraphicsScreen& g) { stepBreathingEllipse(g, s); });
}

}  // namespace corridor
