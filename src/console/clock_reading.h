// Clock readings as the program works with them, and the DOS shapes in which the user sees them.
// Inside, time and date stay numbers; only a screen or a drawing string turns them into text.
#pragma once

#include <string>

namespace corridor {

struct TimeOfDay {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

struct CalendarDate {
  int year = 0;
  int month = 0;
  int day = 0;
  friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

// The whole second a reading of seconds since midnight falls in.
TimeOfDay timeOfDayAt(double secondsSinceMidnight);

// "hh:mm:ss", as the menu's clock shows it.
std::string dosTimeText(const TimeOfDay& t);
// "hh:mm", the text saver's clock.
std::string hoursMinutesText(const TimeOfDay& t);
// "dd/mm/yyyy", the date in the status box.
std::string dosDateText(const CalendarDate& d);

}  // namespace corridor
