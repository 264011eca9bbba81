/*
 * Each reading adds offset_ to the real-time clock and splits the sum into local calendar fields
 * and a fraction of a second; setting the time stores the offset that makes later readings run on
 * from the wanted time.
 */
#include "host/system_clock.h"

#include <time.h>

#include <cmath>

namespace corridor {

namespace {

struct Moment {
  tm local;
  double fraction;
};

double machineSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

Moment localMoment(double seconds) {
  // Rounding down keeps the fraction in 0..1 before 1970 too: -0.25 gives second -1 and 0.75.
  double whole = std::floor(seconds);
  time_t t = static_cast<time_t>(whole);
  Moment m{};
  localtime_r(&t, &m.local);
  m.fraction = seconds - whole;
  return m;
}

}  // namespace

SystemClock::SystemClock() { tzset(); }

double SystemClock::secondsSinceMidnight() {
  Moment m = localMoment(machineSeconds() + offset_);
  // A leap second (tm_sec 60) stays inside the day.
  double s = m.local.tm_hour * 3600.0 + m.local.tm_min * 60.0 + m.local.tm_sec + m.fraction;
  // 23:59:60.5 sums to 86400.5 and comes back as the largest double below 86400.
  return s < 86400.0 ? s : std::nextafter(86400.0, 0.0);
}

Clock::Date SystemClock::today() {
  Moment m = localMoment(machineSeconds() + offset_);
  return {m.local.tm_year + 1900, m.local.tm_mon + 1, m.local.tm_mday};
}

void SystemClock::setTimeOfDay(int hours, int minutes, int seconds) {
  double now = machineSeconds();
  Moment m = localMoment(now + offset_);
  // mktime works out the moment of that time on the shifted day, daylight saving included.
  m.local.tm_hour = hours;
  m.local.tm_min = minutes;
  m.local.tm_sec = seconds;
  m.local.tm_isdst = -1;
  time_t target = mktime(&m.local);
  if (target == static_cast<time_t>(-1)) return;
  // The fraction in `now` goes into the offset, so the set second starts at its beginning: target
  // 4600 at 1000.25 gives 3599.75.
  offset_ = static_cast<double>(target) - now;
}

}  // namespace corridor
