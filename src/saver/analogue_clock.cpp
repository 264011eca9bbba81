#include "saver/analogue_clock.h"

#include <cmath>
#include <cstdio>

#include "console/random.h"
#include "saver/clock_common.h"
#include "saver/last_key.h"
#include "saver/logo_strokes.h"
#include "saver/saver_numbers.h"

namespace corridor {

namespace {

// The box holds the whole face with a margin, so a layer put a pixel further on covers the last.
constexpr int HalfWidth = 105;
constexpr int HalfHeight = 80;

constexpr int Ring = 7, OuterRing = 6, Dial = 9, Shadow = 0, HourMark = 15, Logo = 7, DateInk = 7;
constexpr int HourHandColour = 11, MinuteHandColour = 5, SecondHandColour = 1;

// Five units wide, eight high, each ending where the next cell begins.
constexpr struct {
  char c;
  std::string_view strokes;
} DateGlyphs[] = {
    {'0', "r5d8l5u8br9"},
    {'1', "br5d8bu8br4"},
    {'2', "r5d4l5d4r5bu8br4"},
    {'3', "r5d4l3br3d4l5br9bu8"},
    {'4', "d4r5bu4d8br4bu8"},
    {'5', "br5l5d4r5d4l5br9bu8"},
    {'6', "br5l5d4r5d4l5u4bu4br9"},
    {'7', "r5d8br4bu8"},
    {'8', "bd4d4r5u4l5u4r5d4br4bu4"},
    {'9', "bd8r5u8l5d4r5br4bu4"},
    {'-', "bd8r2br4bu8"},
};

// A hand is a kite: a tail behind the centre, two sides and a tip, with its side strokes at these
// angles off the hand and of these lengths.
struct HandShape {
  int wideAngle, narrowAngle;
  int sideLength, tipLength;
};
constexpr HandShape HourHand{45, 20, 23, 47};
constexpr HandShape MinuteHand{30, 8, 17, 62};

std::string turn(int angle) { return "ta" + numberText(angle); }
int leftOf(int angle) { return angle < 0 ? angle + 360 : angle; }
int rightOf(int angle) { return angle > 360 ? angle - 360 : angle; }

// From the centre to the tail, round the kite, and back to the centre.
std::string handStrokes(int a, const HandShape& s) {
  const std::string side = std::to_string(s.sideLength), tip = std::to_string(s.tipLength);
  return turn(a) + "d14" + turn(leftOf(a - s.wideAngle)) + "u" + side + turn(rightOf(a + s.narrowAngle)) + "u" + tip +
         turn(leftOf(a - s.narrowAngle)) + "d" + tip + turn(rightOf(a + s.wideAngle)) + "d" + side + turn(a) + "u14";
}

// The shadow a little down and right, then the hand over it, filled from `fill` along the hand.
void drawHand(GraphicsScreen& g, const AnalogueClockGlide& at, int shadowOffset, int colour, const std::string& strokes,
              std::string_view fill) {
  g.movePenTo(at.cx + shadowOffset, at.cy + shadowOffset);
  runDrawing(g, "c" + numberText(Shadow) + strokes + "bu5");
  g.movePenTo(at.cx, at.cy);
  runDrawing(g, "c" + numberText(colour) + strokes + "bu5");
  runDrawing(g, std::string(fill) + "p" + numberText(colour) + "," + numberText(colour));
}

void drawFace(Console& con, const AnalogueClockGlide& at) {
  GraphicsScreen& g = con.graphics();
  const int cx = at.cx, cy = at.cy;
  g.drawEllipse(cx, cy, 99, Ring);
  runDrawing(g, "p" + numberText(Dial) + "," + numberText(Ring));
  g.drawEllipse(cx + 1, cy + 1, 95, Shadow);
  g.drawEllipse(cx + 1, cy + 1, 94, Shadow);
  g.drawEllipse(cx, cy, 96, Ring);
  g.drawEllipse(cx, cy, 95, Ring);
  g.drawEllipse(cx, cy, 98, OuterRing);
  g.drawEllipse(cx, cy, 97, OuterRing);

  // The angle may still be turned by the effect before, and the logo and date stand upright.
  runDrawing(g, "ta0");
  g.movePenTo(cx - 29, cy - 32);
  runDrawing(g, "c" + numberText(Shadow));
  runDrawing(g, LogoStrokes);
  g.movePenTo(cx - 30, cy - 33);
  runDrawing(g, "c" + numberText(Logo));
  runDrawing(g, LogoStrokes);

  g.fillBox(cx - 35, cy + 22, cx + 35, cy + 36, Shadow);
  runDrawing(g, "c" + numberText(DateInk));
  g.movePenTo(cx - 31, cy + 25);
  for (char c : faceDate(con.today())) runDrawing(g, faceDateGlyph(c));

  // Each mark is drawn 65 pixels out along its hour and the pen comes back to the centre.
  for (const auto& [offset, colour] : {std::pair{2, Shadow}, std::pair{0, HourMark}}) {
    g.movePenTo(cx + offset, cy + offset);
    for (int i = 1; i <= 12; ++i) runDrawing(g, turn(i * 30) + "bu65c" + numberText(colour) + "l1d5r2u5l1d5bd60");
  }
}

ImageBlock captureBox(GraphicsScreen& g, const AnalogueClockGlide& at) {
  return g.captureBlock(at.cx - HalfWidth, at.cy - HalfHeight, at.cx + HalfWidth, at.cy + HalfHeight);
}

// A step, then the layer at the new place.
void glideWith(GraphicsScreen& g, AnalogueClockGlide& at, int bottom, const ImageBlock& layer) {
  stepAnalogueClock(at, bottom);
  g.putBlock(at.cx - HalfWidth, at.cy - HalfHeight, layer);
}

}  // namespace

void stepAnalogueClock(AnalogueClockGlide& glide, int bottom) {
  if (glide.cx + glide.dx >= 535 || glide.cx + glide.dx <= 104) glide.dx = -glide.dx;
  if (glide.cy + glide.dy >= bottom || glide.cy + glide.dy <= 108) glide.dy = -glide.dy;
  glide.cx += glide.dx;
  glide.cy += glide.dy;
}

int hourHandAngle(double hours) { return static_cast<int>(std::floor(360 - 30 * hours)); }
int minuteHandAngle(double minutes) { return static_cast<int>(std::floor(360 - 6 * minutes)); }

std::string faceDate(const Clock::Date& d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%02d", d.day % 100, d.month % 100, d.year % 100);
  return buf;
}

std::string_view faceDateGlyph(char c) {
  for (const auto& glyph : DateGlyphs)
    if (glyph.c == c) return glyph.strokes;
  return {};
}

void runAnalogueClock(Console& con) {
  GraphicsScreen& g = con.graphics();
  g.clearGraphics();
  FunctionKeyScope keys(con);
  keys.turnOff({1});  // F1 ends the clock like any other key
  seedRandom(con.secondsSinceMidnight());
  AnalogueClockGlide at;
  at.cx = randomPick(145, 494);
  at.cy = randomPick(125, 224);
  drawFace(con, at);
  const ImageBlock face = captureBox(g, at);
  ImageBlock withHour, withMinute, withSecond;
  ClockTickers tickers = startClockTickers();

  // The first pass builds both hands whatever the time, so an hour of 0 shows too.
  bool firstPass = true, minuteDue = false;
  double hourShown = 0, minuteShown = 0;
  for (;;) {
    const TimeOfDay t = con.timeOfDay();
    const ClockTime now = clockTimeOf(t);
    playClockChime(con, t);

    if (firstPass || now.hours != hourShown) {
      glideWith(g, at, RebuildBottom, face);
      drawHand(g, at, 2, HourHandColour, handStrokes(hourHandAngle(now.hours), HourHand), "bu30");
      withHour = captureBox(g, at);
      hourShown = now.hours;
      minuteDue = true;
      firstPass = false;
    }
    if (minuteDue || now.minutes != minuteShown) {
      minuteDue = false;
      glideWith(g, at, RebuildBottom, withHour);
      drawHand(g, at, 1, MinuteHandColour, handStrokes(minuteHandAngle(now.minutes), MinuteHand), "");
      withMinute = captureBox(g, at);
      minuteShown = now.minutes;
    }

    glideWith(g, at, GlideBottom, withMinute);
    // A bar two pixels wide from behind the centre to near the rim, with a line down its middle.
    g.movePenTo(at.cx, at.cy);
    const int seconds = con.timeOfDay().seconds;
    runDrawing(g, "c" + numberText(SecondHandColour) + turn(360 - 6 * seconds) + "bd7l1u72r2d72l1nu72");
    withSecond = captureBox(g, at);
    drawAndAdvance(con, tickers);

    // An arrow key changes the time of day, so the next second starts at once with the new hands.
    do {
      glideWith(g, at, GlideBottom, withSecond);
      if (pollIntoLastKey(con) && !setClockByKey(con, LastKey)) return;
    } while (con.timeOfDay() == t);
  }
}

}  // namespace corridor
