#include "saver/digital_clock.h"

#include "saver/clock_common.h"
#include "saver/last_key.h"
#include "saver/saver_numbers.h"
#include "saver/segment_digit.h"

namespace corridor {

namespace {

constexpr int DotOn = 11;
constexpr int DotOff = 0;
// Neither on nor off, so that the first change puts the dots in step.
constexpr int DotStart = 13;

// The digits and the dots with a black margin of two pixels, which covers the edge of the last
// place when the block is put a pixel further on.
ImageBlock captureClock(GraphicsScreen& g, const DigitalClockGlide& at) {
  return g.captureBlock(at.x - 2, at.y - 2, at.x + 350, at.y + 90);
}

void glideWith(GraphicsScreen& g, DigitalClockGlide& at, const ImageBlock& block) {
  stepDigitalClock(at);
  g.putBlock(at.x - 2, at.y - 2, block);
}

void drawDigits(GraphicsScreen& g, const DigitalClockGlide& at, const TimeOfDay& t) {
  const int digits[6] = {t.hours / 10, t.hours % 10, t.minutes / 10, t.minutes % 10, t.seconds / 10, t.seconds % 10};
  for (int i = 0; i < 6; ++i) drawSegmentDigit(g, at.x + DigitOffsets[i], at.y, digits[i]);
}

int changed(int dot) { return dot > 0 ? DotOff : DotOn; }

void fillDot(GraphicsScreen& g, int x, int y, int colour) { g.fillBox(x, y, x + 4, y + 4, colour); }

// One diagonal of the two colons lit, the other dark; the lit one swaps every second.
void blinkDots(GraphicsScreen& g, const DigitalClockGlide& at, int& dot) {
  const int x = at.x, y = at.y;
  dot = changed(dot);
  fillDot(g, x + 106, y + 10, dot);
  dot = changed(dot);
  fillDot(g, x + 106, y + 74, dot);
  fillDot(g, x + 226, y + 10, dot);
  dot = changed(dot);
  fillDot(g, x + 226, y + 74, dot);
}

}  // namespace

void stepDigitalClock(DigitalClockGlide& glide) {
  if (glide.x + glide.dx > 288 || glide.x + glide.dx < 2) glide.dx = -glide.dx;
  if (glide.y + glide.dy > 240 || glide.y + glide.dy < 40) glide.dy = -glide.dy;
  glide.x += glide.dx;
  glide.y += glide.dy;
}

void runDigitalClock(Console& con) {
  GraphicsScreen& g = con.graphics();
  g.clearGraphics();
  FunctionKeyScope keys(con);
  keys.turnOff({1});  // F1 ends the clock like any other key
  int dot = DotStart;
  // The generator runs on from the driver's seed.
  DigitalClockGlide at;
  at.x = randomPick(3, 287);
  at.y = randomPick(41, 240);
  drawDigits(g, at, con.timeOfDay());
  ImageBlock block = captureClock(g, at);
  ClockTickers tickers = startClockTickers();

  for (;;) {
    playClockChime(con, con.timeOfDay());
    drawAndAdvance(con, tickers);
    glideWith(g, at, block);
    blinkDots(g, at, dot);
    const TimeOfDay t = con.timeOfDay();
    block = captureClock(g, at);
    glideWith(g, at, block);
    drawDigits(g, at, con.timeOfDay());
    block = captureClock(g, at);

    // An arrow key changes the time of day, so the next second starts at once and shows it.
    do {
      glideWith(g, at, block);
      if (pollIntoLastKey(con) && !setClockByKey(con, LastKey)) return;
    } while (con.timeOfDay() == t);
    glideWith(g, at, block);
  }
}

}  // namespace corridor
