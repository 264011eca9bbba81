// The bouncing figures: a line, a box, a triangle, an ellipse and a ball whose coordinates each
// wander between two walls and turn back there at a new random speed. Nothing is erased; every
// step draws the figure anew over the picture, so it leaves a ribbon of copies, and the black
// steps cut through what lies beneath.
#pragma once

#include <vector>

#include "console/console.h"

namespace corridor {

// The effects, each bound by the saver's rules: panel first, a poll into LastKey after every step,
// back to the driver on a key.
void runBouncingLine(Console& con);      // hot key "/"
void runBouncingBox(Console& con);       // "["
void runBouncingTriangle(Console& con);  // "4"
void runBouncingEllipse(Console& con);   // "0"
void runBouncingBall(Console& con);      // "O"

// What the effects are made of, step by step.

// A whole value held as a real, and its velocity in pixels per step, never 0.
struct BouncingCoordinate {
  double value = 0;
  double velocity = 1;
};

// Turns the velocity back when the next move would pass a wall: above `high` it becomes a new
// speed 1..maxSpeed downwards, and then, with that velocity, below `low` a new speed upwards.
// The coordinate itself moves only when the whole figure has been bounced.
void bounce(BouncingCoordinate& c, double low, double high, int maxSpeed);
// The same with the walls counted as reached when the next move lands on them.
void bounceAtWalls(BouncingCoordinate& c, double low, double high, int maxSpeed);

// Fifty steps in each of the colours 0 to 15, one step in 16 (drawn white), and round again.
struct ColourCycle {
  int colour = 0;
  int counter = 0;
};
// One step of the cycle; the colour to draw this step in.
int nextColour(ColourCycle& cycle);

// Points from (1, 1) to (right, bottom), each coordinate moving right or down at a speed 1..3:
// x1, y1, x2, y2, ...
std::vector<BouncingCoordinate> startPoints(int points, int right, int bottom);
// Bounces every coordinate within 0..right or 0..bottom at speeds 1..3, then moves them all.
void stepPoints(std::vector<BouncingCoordinate>& coordinates, int right, int bottom);

// The line's end points, the box's corners or the triangle's vertices, anywhere on the screen.
struct BouncingPoints {
  std::vector<BouncingCoordinate> coordinates;  // x1, y1, x2, y2, ...
  ColourCycle colour;
};
BouncingPoints startBouncingPoints(int points);
// Bounces every coordinate within the screen at speeds 1..3, moves them all and gives the colour.
int stepBouncingPoints(BouncingPoints& f);

// The ellipse swells and shrinks, turns from flat to tall, and keeps its centre about a radius off
// the edges.
struct BouncingEllipseState {
  BouncingCoordinate x, y, radius, numerator, denominator;  // the aspect is numerator / denominator
  ColourCycle colour;
};
BouncingEllipseState startBouncingEllipse();
int stepBouncingEllipse(BouncingEllipseState& e);

// The ball is a small circle, black most of the time, so it wipes a path with a sparse trail of
// coloured rings.
struct BouncingBallState {
  BouncingCoordinate x, y;
};
constexpr int BallRadius = 5;
BouncingBallState startBouncingBall();
int stepBouncingBall(BouncingBallState& b);

}  // namespace corridor
