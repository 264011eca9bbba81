// The mirrored figures: a line or a triangle bounces about the top-left quarter of the screen and
// every step is drawn eight times, mirrored into the four quarters and each copy again with its
// axes exchanged, so the copies weave a symmetric pattern that changes colour every 25 steps.
#pragma once

#include <array>
#include <vector>

#include "console/console.h"
#include "saver/bouncing_figures.h"

namespace corridor {

// The effects, each bound by the saver's rules: panel first, a poll into LastKey after every step,
// back to the driver on a key.
void runMirroredLine(Console& con);       // hot key "*"
void runMirroredTriangles(Console& con);  // "X"

// What the effects are made of, step by step.

// The quarter the figure moves in.
constexpr int QuarterRight = 319;
constexpr int QuarterBottom = 174;

struct MirroredPoint {
  double x = 0;
  double y = 0;
};

// The eight places a point of the quarter is drawn at, in drawing order: itself, its exchanged
// image, then both mirrored left to right, top to bottom and both ways. The exchanged image
// stretches y over the quarter's width and x over its height, so it stays in the quarter too.
// The drawing rounds the fractions.
std::array<MirroredPoint, 8> mirroredImages(MirroredPoint p);

// A colour 1..16 (16 drawn white) that lasts 25 steps; the first one 24.
struct MirroredColour {
  int colour = 1;
  int counter = 0;
};
int nextMirroredColour(MirroredColour& c);

// The line's end points or the triangle's vertices, inside the quarter.
struct MirroredFigure {
  std::vector<BouncingCoordinate> coordinates;  // x1, y1, x2, y2, ...
  MirroredColour colour;
};
MirroredFigure startMirroredFigure(int points);
// Bounces every coordinate within the quarter at speeds 1..3, moves them all and gives the colour.
int stepMirroredFigure(MirroredFigure& f);
// The figure's eight copies: its lines (all pairs of points, first to second, first to third,
// second to third) under each mapping in turn.
void drawMirroredFigure(GraphicsScreen& g, const MirroredFigure& f, int colour);

}  // namespace corridor
