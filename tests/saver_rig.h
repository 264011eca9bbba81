// A console on the graphics screen for the saver's tests: scripted keys on a fake clock as
// everywhere, plus a probe that sees every poll of an effect (and may answer it with a key), so a
// test can look at the picture step by step.
#pragma once

#include <functional>
#include <string>

#include "console/random.h"
#include "saver/last_key.h"
#include "saver/saver_numbers.h"
#include "scripted_console.h"

namespace corridor::testing {

// The saver seeds its generator from the clock and picks its first effect from it; tests choose
// the clock reading that gives the pick they want.
inline int saverPickAt(double seconds) {
  seedRandom(seconds);
  return randomPick(1, 18);
}
// The first reading from `from` on, in whole seconds, whose pick is `code`.
inline double timeWithPick(int code, double from) {
  for (double t = from;; t += 1) {
    if (saverPickAt(t) == code) return t;
  }
}

class ProbeTerminal : public ScriptedTerminal {
 public:
  using ScriptedTerminal::ScriptedTerminal;
  KeyValue readKey() override {
    ++polls;
    // A runaway effect ends the test instead of hanging it.
    if (polls > maxPolls) throw ScriptEnded{};
    if (onPoll) {
      KeyValue k = onPoll(polls);
      if (!k.empty()) return k;
    }
    return ScriptedTerminal::readKey();
  }
  bool waitForKey(double seconds) override {
    const bool key = ScriptedTerminal::waitForKey(seconds);
    if (afterWait) afterWait();
    return key;
  }
  // Called at every poll with its number (from 1); a non-empty result is the key of that poll.
  std::function<KeyValue(int)> onPoll;
  // Called as every wait ends: a timer's wake-up a little early or late.
  std::function<void()> afterWait;
  int polls = 0;
  int maxPolls = 200000;
};

struct SaverRig {
  SaverRig() {
    LastKey.clear();
    term.graphicsAvailable = true;
  }
  GraphicsScreen& g() { return con.graphics(); }
  // Enters graphics with the clock set so that the saver's first random pick is `code`.
  void enterGraphicsWithPick(int code) {
    clock.now = timeWithPick(code, clock.now);
    con.enterGraphics();
  }
  // Keys that come from the probe alone: the waits between polls then just let time pass.
  void probeOnly(std::function<KeyValue(int)> probe) {
    term.runOutWaits = true;
    term.onPoll = std::move(probe);
  }

  FakeClock clock;
  ProbeTerminal term{clock};
  RecordingSink sink;
  MusicPlayer music{sink};
  HostFiles files;
  ShellCommandRunner runner{"/nonexistent"};
  SodiumPasswordHasher passwords;
  Console con{term, clock, music, files, runner, passwords};
};

// How many pixels of a rectangle (edges included) have the colour.
inline int countColour(const GraphicsScreen& g, int x1, int y1, int x2, int y2, int colour) {
  int n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) n += g.pixel(x, y) == colour;
  return n;
}

}  // namespace corridor::testing
