/*
 * Runs the analogue clock on a test rig with a settable time and judges it by the pixels and notes
 * it produces. A probe called when the clock polls for a key reads the screen, finds the face by
 * its ring and the hands by their colours, and then returns the next key; "q" ends the run.
 * Graphics mode has to be entered before the clock starts. The angle and glide calculations are
 * also tested directly, without a screen.
 */
#include "saver/analogue_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "saver/clock_common.h"
#include "saver/last_key.h"
#include "saver_rig.h"

namespace corridor {
namespace {

using testing::Outcome;
using testing::SaverRig;

// Seconds since midnight, the unit of the rig's clock: at(0, 1, 2.5) is 62.5.
double at(int h, int m, double s) { return h * 3600 + m * 60 + s; }

// The centre of the face: the middle of the brown outer ring, which nothing else is drawn in.
struct Centre {
  int x = 0, y = 0;
};
// Finds the smallest box around all pixels of colour 6. The limits start inside out, so the first
// such pixel sets all four. A ring from column 222 to 418 spans 196 and has its centre at 320.
Centre faceCentre(const GraphicsScreen& g) {
  int x1 = GraphicsScreen::Width, x2 = -1, y1 = GraphicsScreen::Height, y2 = -1;
  for (int y = 0; y < GraphicsScreen::Height; ++y)
    for (int x = 0; x < GraphicsScreen::Width; ++x)
      if (g.pixel(x, y) == 6) {
        x1 = std::min(x1, x), x2 = std::max(x2, x);
        y1 = std::min(y1, y), y2 = std::max(y2, y);
      }
  EXPECT_EQ(x2 - x1, 196) << "the ring is whole";
  return {(x1 + x2) / 2, (y1 + y2) / 2};
}

// Where the pixels of a hand's colour lie from the centre, as the eye sees it on the 4:3 display:
// 'U', 'D', 'L' or 'R', '?' when the colour is nowhere in the box.
char pointing(const GraphicsScreen& g, Centre c, int colour) {
  // Adds up the offsets of the hand's pixels; their mean points along the hand, because it extends
  // from the centre to one side.
  double sx = 0, sy = 0;
  int n = 0;
  for (int y = c.y - 80; y <= c.y + 80; ++y)
    for (int x = c.x - 105; x <= c.x + 105; ++x)
      if (g.pixel(x, y) == colour) sx += x - c.x, sy += y - c.y, ++n;
  if (n == 0) return '?';
  // Pixels are not square on the display, so the horizontal offset is scaled before it is compared
  // with the vertical one; otherwise a slanting hand could be assigned to the wrong side.
  const double dx = sx / n * GraphicsScreen::PixelAspect, dy = sy / n;
  if (std::fabs(dx) > std::fabs(dy)) return dx > 0 ? 'R' : 'L';
  return dy > 0 ? 'D' : 'U';
}
constexpr int HourHand = 11, MinuteHand = 5, SecondHand = 1;

TEST(AnalogueClock, HandAnglesMoveInQuarters) {
  struct Case {
    TimeOfDay time;
    int hourAngle, minuteAngle;
  } cases[] = {
      {{10, 44, 59}, 45, 91},   // 10.5 hours, 44.75 minutes
      {{10, 45, 0}, 37, 90},    // the hour hand moves on to 10.75
      {{0, 14, 59}, 360, 271},  // still hour 0, straight up
      {{23, 59, 59}, -353, 1},  // 23.75 hours: rounded down, not towards zero
      {{12, 0, 0}, 0, 360},
  };
  // The expected angles fit 360 - 30 * hours and 360 - 6 * minutes, rounded down. For 10.75 hours
  // that is 37.5, so 37; for 23.75 hours it is -352.5, so -353.
  for (const Case& c : cases) {
    const ClockTime t = clockTimeOf(c.time);
    EXPECT_EQ(hourHandAngle(t.hours), c.hourAngle) << dosTimeText(c.time);
    EXPECT_EQ(minuteHandAngle(t.minutes), c.minuteAngle) << dosTimeText(c.time);
  }
}

TEST(AnalogueClock, HandsShowTheTimeFromTheFirstSecond) {
  struct Case {
    double time;
    char hour, minute, second;
  } cases[] = {
      {at(0, 10, 30), 'U', 'R', 'D'},  // hour 0: the first pass draws it all the same
      {at(3, 30, 45), 'R', 'D', 'L'},
      {at(6, 45, 15), 'D', 'L', 'R'},
      {at(9, 0, 30), 'L', 'U', 'D'},
      {at(21, 0, 30), 'L', 'U', 'D'},
  };
  for (const Case& c : cases) {
    SaverRig rig;
    rig.clock.now = c.time + 0.1;
    rig.con.enterGraphics();
    std::string seen;
    // The probe runs once, because its "q" ends the clock. The picture it sees is therefore the
    // first one, where a hand not yet drawn would give '?'.
    rig.probeOnly([&](int) {
      const Centre centre = faceCentre(rig.g());
      seen = {pointing(rig.g(), centre, HourHand), pointing(rig.g(), centre, MinuteHand),
              pointing(rig.g(), centre, SecondHand)};
      return KeyValue("q");
    });
    EXPECT_EQ(testing::runFlow([&] { runAnalogueClock(rig.con); }), Outcome::Returned);
    EXPECT_EQ(seen, std::string({c.hour, c.minute, c.second})) << dosTimeText(rig.con.timeOfDay());
    EXPECT_EQ(LastKey, "q");
  }
}

TEST(AnalogueClock, ArrowKeysSetTheClockAndTheHandsFollowAtOnce) {
  struct Step {
    KeyValue key;  // pressed after the check before
    const char* time;
    char hour, minute;
  } steps[] = {
      {keys::None, "03:00:30", 'R', 'U'},
      {keys::Right, "04:00:30", 'R', 'U'},
      {keys::Right, "05:00:30", 'D', 'U'},
      {keys::Right, "06:00:30", 'D', 'U'},
      {keys::Down, "05:59:30", 'D', 'U'},
      {keys::Left, "04:59:30", 'D', 'U'},
      {keys::Left, "03:59:30", 'R', 'U'},
      {keys::Up, "04:00:30", 'R', 'U'},
      {keys::Right, "05:00:30", 'D', 'U'},
  };
  SaverRig rig;
  rig.clock.date = {1994, 3, 5};
  rig.clock.now = at(3, 0, 30.5);
  rig.con.enterGraphics();
  // Counts the checks made. It is raised before the next key is chosen, so a step's key leads to
  // that step's own time, and the None of the first step is never sent.
  std::size_t step = 0;
  std::vector<std::string> seen;
  rig.probeOnly([&](int) {
    // Each key starts a new second at once, so its hands are up by the next poll.
    const Centre centre = faceCentre(rig.g());
    seen.push_back(dosTimeText(rig.con.timeOfDay()) + " " + pointing(rig.g(), centre, HourHand) +
                   pointing(rig.g(), centre, MinuteHand));
    // Setting the time with the arrow keys must leave the date alone.
    EXPECT_EQ(rig.con.today(), (Clock::Date{1994, 3, 5}));
    if (++step == std::size(steps)) return KeyValue("q");
    return steps[step].key;
  });
  EXPECT_EQ(testing::runFlow([&] { runAnalogueClock(rig.con); }), Outcome::Returned);
  std::vector<std::string> expected;
  for (const Step& s : steps) expected.push_back(std::string(s.time) + " " + s.hour + s.minute);
  EXPECT_EQ(seen, expected);
}

TEST(AnalogueClock, ChimesOnceOnTheHourAndTheHalfHour) {
  struct Case {
    double from;
    const char* until;
    std::size_t notes;
  } cases[] = {
      {at(11, 59, 58.5), "12:00:03", 8},  // B G A D D A B G
      {at(12, 29, 58.5), "12:30:03", 1},
      {at(12, 0, 14.5), "12:00:18", 0},
  };
  for (const Case& c : cases) {
    SaverRig rig;
    rig.clock.now = c.from;
    rig.con.enterGraphics();
    // An empty key stands for no key, so the clock runs on until the wanted time is shown.
    rig.probeOnly([&](int) { return KeyValue(dosTimeText(rig.con.timeOfDay()) == c.until ? "q" : ""); });
    // Ends the run after a bounded number of polls should that time never appear.
    rig.term.maxPolls = 1000;
    EXPECT_EQ(testing::runFlow([&] { runAnalogueClock(rig.con); }), Outcome::Returned);
    rig.music.drain();
    // Stops here on a wrong count, so the notes read below by index do exist. The last case starts
    // 14.5 seconds into the hour and must stay silent.
    ASSERT_EQ(rig.sink.notes.size(), c.notes) << c.until;
    if (c.notes > 0) {
      EXPECT_NEAR(rig.sink.notes[0].frequency, 1976, 1) << "both begin with a B";
    }
    if (c.notes == 8) {
      EXPECT_NEAR(rig.sink.notes[3].frequency, 1175, 1) << "the fourth note a D";
    }
  }
}

TEST(AnalogueClock, GlideTurnsAtItsEdgesAndARebuildTurnsHigher) {
  struct Case {
    AnalogueClockGlide from;
    int bottom;
    AnalogueClockGlide to;
    const char* what;
  } cases[] = {
      {{300, 253, 1, 1}, GlideBottom, {301, 254, 1, 1}, "down to 254"},
      {{300, 254, 1, 1}, GlideBottom, {301, 253, 1, -1}, "turns at 254"},
      {{300, 243, 1, 1}, RebuildBottom, {301, 244, 1, 1}, "a rebuild reaches 244"},
      {{300, 244, 1, 1}, RebuildBottom, {301, 243, 1, -1}, "a rebuild at 244 turns at once"},
      {{300, 250, 1, -1}, RebuildBottom, {301, 251, 1, 1}, "and below it, even going up"},
      {{300, 109, 1, -1}, GlideBottom, {301, 110, 1, 1}, "turns at the top"},
      {{534, 200, 1, 1}, GlideBottom, {533, 201, -1, 1}, "turns at the right"},
      {{105, 200, -1, 1}, RebuildBottom, {106, 201, 1, 1}, "turns at the left"},
      {{533, 200, 1, 1}, GlideBottom, {534, 201, 1, 1}, "right to 534"},
  };
  // The edge is tested before the move: at 254 going down the direction turns first and the step
  // leads to 253. Sideways the box reaches 105 from the centre, so 534 + 105 = 639 is the last
  // column.
  for (const Case& c : cases) {
    AnalogueClockGlide g = c.from;
    stepAnalogueClock(g, c.bottom);
    EXPECT_EQ(g.cx, c.to.cx) << c.what;
    EXPECT_EQ(g.cy, c.to.cy) << c.what;
    EXPECT_EQ(g.dx, c.to.dx) << c.what;
    EXPECT_EQ(g.dy, c.to.dy) << c.what;
  }
  // Any mix of glide and rebuild steps keeps the box on the screen, below row 2 and above row 25.
  for (int seed = 1; seed <= 30; ++seed) {
    // A fixed seed for each round makes a failure repeatable.
    seedRandom(seed);
    AnalogueClockGlide g{randomPick(145, 494), randomPick(125, 224), 1, 1};
    for (int i = 0; i < 5000; ++i) {
      // About one step in four is a rebuild, so the lower limit keeps changing while the face is
      // under way.
      stepAnalogueClock(g, randomPick(1, 4) == 1 ? RebuildBottom : GlideBottom);
      ASSERT_GE(g.cx - 105, 0);
      ASSERT_LE(g.cx + 105, 639);
      ASSERT_GE(g.cy - 80, 28);
      ASSERT_LE(g.cy + 80, 335);
    }
  }
}

// The face at the first poll, seen through the box around its centre.
struct FirstPicture {
  Centre centre;
  std::unique_ptr<GraphicsScreen> screen = std::make_unique<GraphicsScreen>();
};
// Runs the clock up to its first poll and copies the screen, since the rig and its screen are gone
// when the function returns. `angleBefore` is set ahead of the clock, as an earlier effect might
// leave it.
FirstPicture firstPicture(double time, int angleBefore) {
  SaverRig rig;
  rig.clock.date = {1994, 3, 5};
  rig.clock.now = time;
  rig.con.enterGraphics();
  rig.g().setAngle(angleBefore);
  FirstPicture p;
  rig.probeOnly([&](int) {
    p.centre = faceCentre(rig.g());
    *p.screen = rig.g();
    return KeyValue("q");
  });
  EXPECT_EQ(testing::runFlow([&] { runAnalogueClock(rig.con); }), Outcome::Returned);
  return p;
}

TEST(AnalogueClock, DateWindowShowsTheDayMonthAndYearUpright) {
  EXPECT_EQ(faceDate({1994, 3, 5}), "05-03-94");
  // All hands up, clear of the date window.
  const double time = at(0, 1, 2.5);
  const FirstPicture upright = firstPicture(time, 0);
  const Centre c = upright.centre;
  // The expected date is drawn on a second screen with angle 0 and colour 7. Each of the eight
  // strings draws one character of "05-03-94" and moves the pen on to the next.
  auto reference = std::make_unique<GraphicsScreen>();
  runDrawing(*reference, "ta0c7");
  reference->movePenTo(c.x - 31, c.y + 25);
  for (const char* glyph : {"r5d8l5u8br9", "br5l5d4r5d4l5br9bu8", "bd8r2br4bu8", "r5d8l5u8br9", "r5d4l3br3d4l5br9bu8",
                            "bd8r2br4bu8", "bd8r5u8l5d4r5br4bu4", "d4r5bu4d8br4bu8"})
    runDrawing(*reference, glyph);
  // Counts the grey pixels of the reference, because two empty windows would match as well.
  int lit = 0;
  for (int y = c.y + 22; y <= c.y + 36; ++y)
    for (int x = c.x - 35; x <= c.x + 35; ++x) {
      ASSERT_EQ(upright.screen->pixel(x, y), reference->pixel(x, y)) << x - c.x << "," << y - c.y;
      lit += reference->pixel(x, y) == 7;
    }
  EXPECT_GT(lit, 60) << "05-03-94 in grey on black";

  // An angle left turned by the effect before changes neither the logo nor the date.
  const FirstPicture turned = firstPicture(time, 123);
  // The boxes are compared at the same screen positions, which has a meaning only if both faces
  // stand in the same place.
  ASSERT_EQ(turned.centre.x, c.x);
  ASSERT_EQ(turned.centre.y, c.y);
  for (int y = c.y - 80; y <= c.y + 80; ++y)
    for (int x = c.x - 105; x <= c.x + 105; ++x)
      ASSERT_EQ(turned.screen->pixel(x, y), upright.screen->pixel(x, y)) << x - c.x << "," << y - c.y;
}

}  // namespace
}  // namespace corridor
