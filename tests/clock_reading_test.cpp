/*
 * Each row of these tables pairs an input with a hand-written answer: seconds since midnight
 * against hour, minute and second, then times and dates against their fixed-width text.
 */
#include "console/clock_reading.h"

#include <gtest/gtest.h>

namespace corridor {
namespace {

TEST(ClockReading, SecondsSinceMidnightFallInTheirWholeSecond) {
  struct Case {
    double seconds;
    TimeOfDay time;
  } cases[] = {
      {0, {0, 0, 0}},
      {0.999, {0, 0, 0}},
      {59.5, {0, 0, 59}},
      {60, {0, 1, 0}},
      {9 * 3600 + 15 * 60 + 7.25, {9, 15, 7}},
      {12 * 3600 + 30 * 60, {12, 30, 0}},
      {86399.999, {23, 59, 59}},
  };
  // The fraction is dropped, not rounded: 33307.25 seconds give 9:15:07, and 86399.999 stays at
  // 23:59:59 instead of reaching 24:00:00.
  for (const Case& c : cases) EXPECT_EQ(timeOfDayAt(c.seconds), c.time) << c.seconds;
}

TEST(ClockReading, TimeAndDateInTheShapesTheUserReads) {
  struct Case {
    TimeOfDay time;
    const char* full;
    const char* hoursMinutes;
  } times[] = {
      {{0, 0, 0}, "00:00:00", "00:00"},
      {{9, 5, 7}, "09:05:07", "09:05"},
      {{23, 59, 59}, "23:59:59", "23:59"},
  };
  // Every part is padded to two digits, so 9:05:07 reads 09:05:07.
  for (const Case& c : times) {
    EXPECT_EQ(dosTimeText(c.time), c.full);
    EXPECT_EQ(hoursMinutesText(c.time), c.hoursMinutes);
  }
  struct DateCase {
    CalendarDate date;
    const char* shown;
  } dates[] = {
      {{1994, 3, 5}, "05/03/1994"},  // day first, both padded
      {{1993, 12, 31}, "31/12/1993"},
      {{2026, 1, 10}, "10/01/2026"},
  };
  for (const DateCase& c : dates) EXPECT_EQ(dosDateText(c.date), c.shown);
}

}  // namespace
}  // namespace corridor
