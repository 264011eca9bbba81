#include "host/system_clock.h"

#include <gtest/gtest.h>
#include <time.h>

namespace corridor {
namespace {

Clock::Date machineDate() {
  time_t t = time(nullptr);
  tm local{};
  localtime_r(&t, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

bool sameDate(const Clock::Date& a, const Clock::Date& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

double machineSecondsSinceMidnight() {
  time_t t = time(nullptr);
  tm local{};
  localtime_r(&t, &local);
  return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

TEST(SystemClock, ReadsLocalTimeWithAFraction) {
  SystemClock clock;
  double s = clock.secondsSinceMidnight();
  EXPECT_GE(s, 0);
  EXPECT_LT(s, 86400);
  // Loose bound: only a clock read at a wrong offset (UTC instead of local, say) is far off.
  double machine = machineSecondsSinceMidnight();
  double diff = s - machine;
  if (diff > 43200) diff -= 86400;
  if (diff < -43200) diff += 86400;
  EXPECT_LT(std::abs(diff), 60);
  EXPECT_TRUE(sameDate(clock.today(), machineDate()) || machine < 60 || machine > 86340);
}

TEST(SystemClock, SettingTheTimeMovesOnlyItsOwnOffset) {
  SystemClock clock;
  Clock::Date date = clock.today();
  clock.setTimeOfDay(12, 34, 56);
  double s = clock.secondsSinceMidnight();
  EXPECT_GE(s, 12 * 3600 + 34 * 60 + 56);
  EXPECT_LT(s, 12 * 3600 + 35 * 60 + 56);
  EXPECT_TRUE(sameDate(clock.today(), date));  // the day it was set on

  clock.setTimeOfDay(0, 0, 0);
  EXPECT_LT(clock.secondsSinceMidnight(), 60);
  clock.setTimeOfDay(23, 59, 30);
  EXPECT_GE(clock.secondsSinceMidnight() + (clock.secondsSinceMidnight() < 60 ? 86400 : 0), 86370);

  // A second clock, like the machine itself, still reads the real time.
  SystemClock other;
  double diff = other.secondsSinceMidnight() - machineSecondsSinceMidnight();
  if (diff < -43200) diff += 86400;
  EXPECT_LT(std::abs(diff), 60);
}

}  // namespace
}  // namespace corridor
