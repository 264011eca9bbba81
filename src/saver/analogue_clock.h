// The analogue clock: a round face with hour, minute and second hands and the date, gliding over
// the screen and bouncing off invisible edges, with the tickers on the top and bottom rows. The
// picture is kept in four stacked layers of the clock's box (face; with the hour hand; with the
// minute hand; with the second hand), so a pass of the glide puts one block and each hand is drawn
// only when it moves.
#pragma once

#include <string>
#include <string_view>

#include "console/console.h"

namespace corridor {

// Hot key "A". Clears the screen; the arrow keys set the time of day and the clock goes on; any
// other key, F1 included, ends it and stays in LastKey.
void runAnalogueClock(Console& con);

// The centre of the face and its step, one pixel each way.
struct AnalogueClockGlide {
  int cx = 0, cy = 0;
  int dx = 1, dy = 1;
};
// Moves the centre a step, turning at the edges; `bottom` is where it turns going down.
void stepAnalogueClock(AnalogueClockGlide& glide, int bottom);
// The glide turns a pixel above the bottom; the step of a hand rebuild turns ten pixels higher.
constexpr int GlideBottom = 255;
constexpr int RebuildBottom = 245;

// The turn angles ("ta") of the hands, in degrees counter-clockwise from straight up.
int hourHandAngle(double hours);
int minuteHandAngle(double minutes);

// The date as the face shows it, "dd-mm-yy".
std::string faceDate(const Clock::Date& d);
// The drawing string of a character of the face date, from the top-left corner of its cell to
// that of the next; empty for a character the face has no glyph for.
std::string_view faceDateGlyph(char c);

}  // namespace corridor
