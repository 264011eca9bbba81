#include "console/clock_reading.h"

#include <cmath>
#include <cstdio>

namespace corridor {

TimeOfDay timeOfDayAt(double secondsSinceMidnight) {
  const long s = static_cast<long>(std::floor(secondsSinceMidnight)) % 86400;
  return {static_cast<int>(s / 3600), static_cast<int>((s / 60) % 60), static_cast<int>(s % 60)};
}

// The fields are cut to their widths, so a stray value can never run past the shape.
std::string dosTimeText(const TimeOfDay& t) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hours % 100, t.minutes % 100, t.seconds % 100);
  return buf;
}

std::string hoursMinutesText(const TimeOfDay& t) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d", t.hours % 100, t.minutes % 100);
  return buf;
}

std::string dosDateText(const CalendarDate& d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.day % 100, d.month % 100, d.year % 10000);
  return buf;
}

}  // namespace corridor
