// The digital clock: the time of day in six large seven-segment digits with blinking colon dots,
// gliding over the screen with the tickers on the top and bottom rows. The picture is one captured
// block, put back a pixel further on at every pass of the glide; the digits are drawn once a second.
#pragma once

#include "console/console.h"

namespace corridor {

// Hot key "T". Clears the screen; the arrow keys set the time of day and the clock goes on; any
// other key, F1 included, ends it and stays in LastKey.
void runDigitalClock(Console& con);

// The top-left anchor of the digits and its step, one pixel each way.
struct DigitalClockGlide {
  int x = 0, y = 0;
  int dx = 1, dy = 1;
};
// Moves the anchor a step, turning so that x stays within 2..288 and y within 40..240.
void stepDigitalClock(DigitalClockGlide& glide);

// The left edges of the six digits from the anchor: two for the hours, the minutes, the seconds.
constexpr int DigitOffsets[6] = {2, 52, 122, 172, 242, 292};

}  // namespace corridor
