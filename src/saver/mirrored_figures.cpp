/*
 * Bounces a few points inside the top-left quarter and draws the lines between them in eight
 * symmetric copies. The two effects differ only in the number of points they pass to runMirrored,
 * whose step moves the figure and counts the colour before it draws.
 */
#include "saver/mirrored_figures.h"

#include "saver/panel_steps.h"
#include "saver/saver_numbers.h"

namespace corridor {

namespace {

constexpr int Right = GraphicsScreen::Width - 1;
constexpr int Bottom = GraphicsScreen::Height - 1;
constexpr int ColourSteps = 25;

MirroredPoint pointOf(const MirroredFigure& f, std::size_t p) {
  return {f.coordinates[2 * p].value, f.coordinates[2 * p + 1].value};
}

void runMirrored(Console& con, int points) {
  MirroredFigure f = startMirroredFigure(points);
  runPanelSteps(con, [&f](GraphicsScreen& g) {
    const int colour = stepMirroredFigure(f);
    drawMirroredFigure(g, f, colour);
  });
}

}  // namespace

std::array<MirroredPoint, 8> mirroredImages(MirroredPoint p) {
  // The coordinates are doubles, so nothing is lost to integer division: y 174 becomes x 318.6,
  // and x 319 becomes y 174.2.
  const double ex = p.y * Right / Bottom, ey = p.x * Bottom / Right;
  return {{{p.x, p.y},
           {ex, ey},
           {Right - p.x, p.y},
           {Right - ex, ey},
           {p.x, Bottom - p.y},
           {ex, Bottom - ey},
           {Right - p.x, Bottom - p.y},
           {Right - ex, Bottom - ey}}};
}

int nextMirroredColour(MirroredColour& c) {
  // Counting before the test puts the first new pick on the 25th call; it may give the same colour
  // again.
  if (++c.counter == ColourSteps) {
    c.colour = randomPick(1, 16);
    c.counter = 0;
  }
  return c.colour;
}

MirroredFigure startMirroredFigure(int points) {
  MirroredFigure f;
  f.coordinates = startPoints(points, QuarterRight, QuarterBottom);
  f.colour.colour = randomPick(1, 16);
  return f;
}

int stepMirroredFigure(MirroredFigure& f) {
  stepPoints(f.coordinates, QuarterRight, QuarterBottom);
  return nextMirroredColour(f.colour);
}

void drawMirroredFigure(GraphicsScreen& g, const MirroredFigure& f, int colour) {
  std::vector<std::array<MirroredPoint, 8>> images;
  for (std::size_t p = 0; p < f.coordinates.size() / 2; ++p) images.push_back(mirroredImages(pointOf(f, p)));
  // Lines join only images with the same m, which keeps the copies apart: two points give 8 lines
  // a step, three give 24.
  for (std::size_t m = 0; m < 8; ++m)
    for (std::size_t a = 0; a < images.size(); ++a)
      for (std::size_t b = a + 1; b < images.size(); ++b)
        g.drawLine(images[a][m].x, images[a][m].y, images[b][m].x, images[b][m].y, colour);
}

void runMirroredLine(Console& con) { runMirrored(con, 2); }

void runMirroredTriangles(Console& con) { runMirrored(con, 3); }

}  // namespace corridor
