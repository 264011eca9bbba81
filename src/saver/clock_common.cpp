/*
 * Turns a time of day into hand positions and a chime, and arrow keys into a new time, for the
 * clock effects. Nothing is remembered here between calls: the time comes from the caller or the
 * console, and the caller keeps the tickers.
 */
#include "saver/clock_common.h"

#include <cmath>

#include "saver/clock_chimes.h"

namespace corridor {

namespace {

constexpr std::string_view ProductLine = "Quillmark Dreamscreens 1.0 ";
constexpr std::string_view HotKeyLine = " Hot Keys:  A  C  I  M  O  S  T  X  0  4  -  ,  .  /  *  #  [  ";
static_assert(ProductLine.size() == 27 && HotKeyLine.size() == 63);

}  // namespace

ClockTime clockTimeOf(const TimeOfDay& t) {
  ClockTime c;
  c.seconds = t.seconds;
  // Rounded down to quarters, which a double holds exactly, so callers can compare for change with
  // !=. 10:37:50 gives 37.75 minutes and 10.5 hours.
  c.minutes = t.minutes + std::floor(t.seconds / 15.0) / 4;
  c.hours = t.hours + std::floor(c.minutes / 15) / 4;
  return c;
}

std::string_view clockChimeAt(const TimeOfDay& t) {
  switch (chimeDueAt(t)) {
    case Chime::Hour: return HourChime;
    case Chime::HalfHour: return HalfHourChime;
    case Chime::None: break;
  }
  return {};
}

// Each call within a due second plays the tune again, so callers pace it.
void playClockChime(Console& con, const TimeOfDay& t) {
  const std::string_view chime = clockChimeAt(t);
  if (!chime.empty()) con.playMusic(chime);
}

ClockTickers startClockTickers() {
  return {{ProductLine, 1, 28, -1}, {HotKeyLine, 25, 0, -2}};
}

void drawAndAdvance(Console& con, ClockTickers& tickers) {
  drawAndAdvance(con, tickers.product);
  drawAndAdvance(con, tickers.hotKeys);
}

bool clockKeyMoves(const KeyValue& key, HoursMinutes& time) {
  int& h = time.hours;
  int& m = time.minutes;
  if (key == keys::Up) {
    if (++m == 60) {
      m = 0;
      ++h;
    }
  } else if (key == keys::Down) {
    if (--m < 0) {
      m = 59;
      --h;
    }
  } else if (key == keys::Right) {
    ++h;
  } else if (key == keys::Left) {
    --h;
  } else {
    return false;
  }
  // Minute carries arrive here too: Up at 23:59 makes hour 24, then 0; Down at 0:00 makes -1, then
  // 23.
  if (h == 24) h = 0;
  if (h < 0) h = 23;
  return true;
}

bool setClockByKey(Console& con, const KeyValue& key) {
  const TimeOfDay now = con.timeOfDay();
  HoursMinutes time{now.hours, now.minutes};
  if (!clockKeyMoves(key, time)) return false;
  // Only the program's own clock moves; the seconds run on as they were.
  con.setTimeOfDay({time.hours, time.minutes, now.seconds});
  return true;
}

}  // namespace corridor
