/*
 * Keeps coordinates that drift between walls and draws a line, box, triangle, ellipse or ball from
 * them at each step. A run function builds the state, then gives runPanelSteps a lambda that steps
 * the state first and draws from the moved values in the colour the step returned. The state is a
 * local captured by reference, so the lambda must not outlive the call.
 */
#include "saver/bouncing_figures.h"

#include <algorithm>

#include "saver/panel_steps.h"
#include "saver/saver_numbers.h"

namespace corridor {

namespace {

constexpr int Right = GraphicsScreen::Width - 1;
constexpr int Bottom = GraphicsScreen::Height - 1;
constexpr int FigureSpeed = 3;
constexpr int EllipseSpeed = 5;

void move(BouncingCoordinate& c) { c.value += c.velocity; }

BouncingCoordinate startAt(double value, int maxSpeed) { return {value, static_cast<double>(randomPick(1, maxSpeed))}; }

double at(const BouncingPoints& f, int i) { return f.coordinates[i].value; }

}  // namespace

// The second test sees the velocity the first may have just set. Landing exactly on a wall is
// allowed: with `high` 100, a value of 97 at velocity 3 moves on to 100, while 98 is turned back.
void bounce(BouncingCoordinate& c, double low, double high, int maxSpeed) {
  if (c.value + c.velocity > high) c.velocity = -randomPick(1, maxSpeed);
  if (c.value + c.velocity < low) c.velocity = randomPick(1, maxSpeed);
}

void bounceAtWalls(BouncingCoordinate& c, double low, double high, int maxSpeed) {
  if (c.value + c.velocity >= high) c.velocity = -randomPick(1, maxSpeed);
  if (c.value + c.velocity <= low) c.velocity = randomPick(1, maxSpeed);
}

// The wrap is tested before the counter, which is why 16 lasts one step. From a fresh cycle, call
// 801 gives 16 and leaves the counter at 1; call 802 gives 0 with that counter running on, so
// colour 0 has 49 steps in later rounds.
int nextColour(ColourCycle& cycle) {
  if (cycle.colour == 16) cycle.colour = 0;
  if (cycle.counter == 50) {
    ++cycle.colour;
    cycle.counter = 0;
  }
  ++cycle.counter;
  return cycle.colour;
}

std::vector<BouncingCoordinate> startPoints(int points, int right, int bottom) {
  std::vector<BouncingCoordinate> coordinates;
  for (int p = 0; p < points; ++p) {
    coordinates.push_back({static_cast<double>(randomPick(1, right)), 1});
    coordinates.push_back({static_cast<double>(randomPick(1, bottom)), 1});
  }
  // Every coordinate starts moving right or down.
  for (BouncingCoordinate& c : coordinates) c.velocity = randomPick(1, FigureSpeed);
  return coordinates;
}

void stepPoints(std::vector<BouncingCoordinate>& coordinates, int right, int bottom) {
  // Even places are x and turn at `right`, odd ones are y and turn at `bottom`.
  for (std::size_t i = 0; i < coordinates.size(); ++i) bounce(coordinates[i], 0, i % 2 ? bottom : right, FigureSpeed);
  for (BouncingCoordinate& c : coordinates) move(c);
}

BouncingPoints startBouncingPoints(int points) {
  BouncingPoints f;
  f.coordinates = startPoints(points, Right, Bottom);
  return f;
}

int stepBouncingPoints(BouncingPoints& f) {
  stepPoints(f.coordinates, Right, Bottom);
  return nextColour(f.colour);
}

BouncingEllipseState startBouncingEllipse() {
  BouncingEllipseState e;
  e.x = startAt(randomPick(1, Right), EllipseSpeed);
  e.y = startAt(randomPick(1, Bottom), EllipseSpeed);
  e.radius = startAt(randomPick(1, 174), EllipseSpeed);
  e.numerator = startAt(randomPick(1, 99), EllipseSpeed);
  e.denominator = startAt(randomPick(1, 99), EllipseSpeed);
  return e;
}

int stepBouncingEllipse(BouncingEllipseState& e) {
  // The radius moves before the centre, whose walls depend on it. Moves that would land on a wall
  // are turned back, so after a step both parts of the aspect are 2 to 99 and the division when
  // drawing never meets 0.
  bounceAtWalls(e.radius, 1, 175, EllipseSpeed);
  move(e.radius);
  bounceAtWalls(e.numerator, 1, 100, EllipseSpeed);
  bounceAtWalls(e.denominator, 1, 100, EllipseSpeed);
  move(e.numerator);
  move(e.denominator);
  // The centre keeps clear of the edges by the radius it has now.
  const double r = e.radius.value;
  // The centre starts anywhere and these walls shift, so it can lie beyond one and is then sent
  // inward: with r = 100 and x = 50 the low wall is 101, so x climbs 1 to 5.
  bounceAtWalls(e.x, r + 1, Right - r, EllipseSpeed);
  bounceAtWalls(e.y, r + 1, Bottom - r, EllipseSpeed);
  move(e.x);
  move(e.y);
  return nextColour(e.colour);
}

BouncingBallState startBouncingBall() {
  BouncingBallState b;
  b.x.value = randomPick(1, Right);
  b.y.value = randomPick(1, Bottom);
  b.x.velocity = randomPick(1, FigureSpeed);
  b.y.velocity = randomPick(1, FigureSpeed);
  return b;
}

int stepBouncingBall(BouncingBallState& b) {
  bounce(b.x, 4, Right - 4, FigureSpeed);
  bounce(b.y, 4, Bottom - 4, FigureSpeed);
  // Black with a chance of 22 in 35, otherwise one of the colours 1 to 13.
  const int colour = std::max(0, randomPick(0, 34) - 21);
  move(b.x);
  move(b.y);
  return colour;
}

void runBouncingLine(Console& con) {
  BouncingPoints f = startBouncingPoints(2);
  runPanelSteps(con, [&f](GraphicsScreen& g) {
    const int colour = stepBouncingPoints(f);
    g.drawLine(at(f, 0), at(f, 1), at(f, 2), at(f, 3), colour);
  });
}

void runBouncingBox(Console& con) {
  BouncingPoints f = startBouncingPoints(2);
  runPanelSteps(con, [&f](GraphicsScreen& g) {
    const int colour = stepBouncingPoints(f);
    g.drawBox(at(f, 0), at(f, 1), at(f, 2), at(f, 3), colour);
  });
}

void runBouncingTriangle(Console& con) {
  BouncingPoints f = startBouncingPoints(3);
  runPanelSteps(con, [&f](GraphicsScreen& g) {
    const int colour = stepBouncingPoints(f);
    // The vertices are the pairs (0, 1), (2, 3) and (4, 5); one colour for all three sides keeps
    // the outline whole.
    g.drawLine(at(f, 0), at(f, 1), at(f, 2), at(f, 3), colour);
    g.drawLine(at(f, 0), at(f, 1), at(f, 4), at(f, 5), colour);
    g.drawLine(at(f, 2), at(f, 3), at(f, 4), at(f, 5), colour);
  });
}

void runBouncingEllipse(Console& con) {
  BouncingEllipseState e = startBouncingEllipse();
  runPanelSteps(con, [&e](GraphicsScreen& g) {
    const int colour = stepBouncingEllipse(e);
    g.drawEllipse(e.x.value, e.y.value, e.radius.value, colour, e.numerator.value / e.denominator.value);
  });
}

void runBouncingBall(Console& con) {
  BouncingBallState b = startBouncingBall();
  runPanelSteps(con, [&b](GraphicsScreen& g) {
    const int colour = stepBouncingBall(b);
    g.drawEllipse(b.x.value, b.y.value, BallRadius, colour);
  });
}

}  // namespace corridor
