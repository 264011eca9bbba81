// What the two clock effects share: the time in the steps the hands move by, the chimes on the hour
// and the half hour, the two tickers and the arrow keys that set the time.
#pragma once

#include <string>
#include <string_view>

#include "console/console.h"
#include "saver/wrapped_text.h"

namespace corridor {

// The time of day as the hands show it: the seconds; the minutes in quarters of a minute; the
// hours in quarters of an hour (0 to 23.75).
struct ClockTime {
  int seconds = 0;
  double minutes = 0;
  double hours = 0;
};
ClockTime clockTimeOf(const TimeOfDay& t);

// The tune due at this moment, or empty: the long chime on the hour, one note on the half hour.
std::string_view clockChimeAt(const TimeOfDay& t);
void playClockChime(Console& con, const TimeOfDay& t);

// The product line along the top row and the hot keys along the bottom row.
struct ClockTickers {
  Ticker product;
  Ticker hotKeys;
};
ClockTickers startClockTickers();
void drawAndAdvance(Console& con, ClockTickers& tickers);

// The time an arrow key sets: Up and Down a minute later or earlier, Right and Left an hour,
// round the 24 hours. False for any other key.
struct HoursMinutes {
  int hours;
  int minutes;
};
bool clockKeyMoves(const KeyValue& key, HoursMinutes& time);
// Sets the clock for an arrow key, keeping the seconds and the date; false for any other key,
// which ends the clock.
bool setClockByKey(Console& con, const KeyValue& key);

}  // namespace corridor
