#include "saver/spiral.h"

#include <cmath>
#include <string>

#include "console/random.h"
#include "saver/last_key.h"
#include "saver/saver_numbers.h"
#include "saver/title_panel.h"

namespace corridor {

namespace {

constexpr int Colours = 15;  // the count runs up to 15 periods: colours 1 to 16

int pick(int n) { return static_cast<int>(std::floor(nextRandom() * n)); }

// A dash two pixels long, `radius` out from the centre in the direction `degrees`.
std::string dashDrawing(const SpiralState& s, int degrees) {
  return "c" + numberText(s.colour) + "bm" + numberText(s.x) + "," + numberText(s.y) + "ta" + numberText(degrees) +
         "bu" + numberText(s.radius) + "u1";
}

}  // namespace

double sectorWidth(const SpiralState& s) { return 360.0 / s.sectors; }

double sectorStart(const SpiralState& s) { return 1 + s.sector * 360.0 / s.sectors; }

void pickSpiral(SpiralState& s) {
  s.count = pick(15) + 1;
  s.period = pick(200) + 1;
  s.radius = pick(200);
  s.x = pick(638) + 1;
  s.y = pick(349) + 1;
  s.sectors = pick(15) + 4;
  s.sector = 0;
}

void countSpiralDash(SpiralState& s) {
  if (++s.count > Colours * s.period) s.count = 1;
  s.colour = s.count / s.period + 1;
}

void drawSpiralSector(GraphicsScreen& g, SpiralState& s) {
  // The whole degrees t = start, start + 1, ... while t stays within the arc's width less one.
  const double width = sectorWidth(s);
  const int first = static_cast<int>(std::floor(sectorStart(s)));
  for (int i = 0; i <= width - 1; ++i) {
    runDrawing(g, dashDrawing(s, first + i));
    countSpiralDash(s);
  }
}

void advanceSpiral(SpiralState& s) {
  --s.radius;
  s.sector = (s.sector + 1) % s.sectors;
  if (s.radius < 1) pickSpiral(s);
}

void runSpiral(Console& con) {
  drawTitlePanel(con);
  seedRandom(con.secondsSinceMidnight());
  SpiralState s;
  pickSpiral(s);
  for (;;) {
    drawSpiralSector(con.graphics(), s);
    if (pollIntoLastKey(con)) return;
    advanceSpiral(s);
  }
}

}  // namespace corridor
