// What the console needs of the terminal it runs on. The real one (src/host/curses_terminal) talks
// to ncursesw; tests use a scripted one with keys that arrive at given times.
#pragma once

#include "console/clock_reading.h"
#include "console/graphics_screen.h"
#include "console/key_values.h"
#include "console/text_screen.h"

namespace corridor {

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Copy the screen model to the terminal (only what changed reaches the wire).
  virtual void show(const TextScreen& screen) = 0;
  // The next key the user typed, decoded into a key value, or empty at once when none is waiting.
  // Function keys come back as extended keys; the console decides what they do.
  virtual KeyValue readKey() = 0;
  // Wait until a key is waiting or `seconds` have passed, whichever is first. Never consumes a
  // key. Returns true when a key is waiting. Must not spin: an idle program sleeps here.
  virtual bool waitForKey(double seconds) = 0;
  // The 640x350 graphics screen: false where the terminal cannot show it. While it is entered the
  // console shows frames with showGraphics instead of the text screen; enterText removes the
  // picture, and the next show repaints the whole text screen.
  virtual bool enterGraphics() = 0;
  virtual void showGraphics(const GraphicsScreen& frame) = 0;
  virtual void enterText() = 0;
  // One short audible signal.
  virtual void bell() = 0;
  // The screen the program ends on, shown when it will read no more keys: the real terminal
  // leaves the full screen at once, leaving this one as its last.
  virtual void showLast(const TextScreen& screen) { show(screen); }
};

// Time of day as the program sees it: the host's local time plus an offset that setting the time
// moves, so the machine's clock is never touched.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual double secondsSinceMidnight() = 0;  // 0 <= s < 86400, with a fraction
  // Calendar date of the same moment.
  using Date = CalendarDate;
  virtual Date today() = 0;
  virtual void setTimeOfDay(int hours, int minutes, int seconds) = 0;
};

}  // namespace corridor
