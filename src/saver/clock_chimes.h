// The chimes the clock rings, in the menu and in the clock effects alike: the long chime on the
// hour, one note on the half hour.
#pragma once

#include <string_view>

#include "console/clock_reading.h"

namespace corridor {

enum class Chime { None, Hour, HalfHour };

constexpr Chime chimeDueAt(const TimeOfDay& t) {
  if (t.seconds != 0) return Chime::None;
  if (t.minutes == 0) return Chime::Hour;
  if (t.minutes == 30) return Chime::HalfHour;
  return Chime::None;
}

// The hour's chime switches the player to background with half notes, and the half-hour note
// plays in whatever mode and length are then in force.
inline constexpr std::string_view HourChime = "mbl2bgaddabg";
inline constexpr std::string_view HalfHourChime = "B";

}  // namespace corridor
