// The host's local time, shifted by an offset that setting the time of day moves; the machine's
// clock is never touched.
#pragma once

#include "console/terminal.h"

namespace corridor {

class SystemClock : public Clock {
 public:
  // The host's time zone is read here, not at the first reading of the clock.
  SystemClock();
  double secondsSinceMidnight() override;
  Date today() override;
  // Today's date at the given time from now on; the offset may be negative.
  void setTimeOfDay(int hours, int minutes, int seconds) override;

 private:
  double offset_ = 0;  // seconds added to the machine's time
};

}  // namespace corridor
