#include "shell/main_loop.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "console/dos_files.h"
#include "saver/clock_chimes.h"
#include "saver/idle_saver.h"
#include "shell/function_keys.h"
#include "shell/hand_off.h"
#include "shell/help_page.h"
#include "menu/main_screen.h"
#include "menu/menu_choice.h"

namespace corridor {

namespace {

const std::string SelectionPrompt = ":  Your Selection?";
const KeyValue HelpKey("?");
// The menu never waits for the half-hour note, whatever mode the player was left in.
const std::string MenuHalfHourChime = "mb" + std::string(HalfHourChime);
// Between chimes the menu without a clock wakes no more often than this, so that a wall clock
// set back does not hold a chime off for as long as it was set back.
constexpr double LongestQuietWait = 60;
// Past a moment by this much, so that the clock reads the moment itself when we wake.
constexpr double PastTheMoment = 0.002;
constexpr double ChimeInterval = 30 * 60;

// The chime last rung, so that a chime plays once in its second however many passes see it; it
// lives for the whole run.
struct Chimes {
  Chime rung = Chime::None;
};

void ringChimes(Console& con, Chimes& chimes, const TimeOfDay& time) {
  const Chime due = chimeDueAt(time);
  if (due != chimes.rung) {
    if (due == Chime::Hour) con.playMusic(HourChime);
    if (due == Chime::HalfHour) con.playMusic(MenuHalfHourChime);
  }
  chimes.rung = due;
}

[[noreturn]] void runSaverFromLoop(Console& con, MenuSession& s) {
  runIdleSaver(con);
  drawMainScreen(con, s);
  goToMainLoopTop();
}

// Between passes: with the clock shown, the next whole second, to draw it; without it, a key, the
// next chime or the saver's moment, whichever comes first, since nothing else changes on screen.
void waitBetweenPasses(Console& con, double idleStart) {
  if (con.showsClock()) {
    con.waitForTick();
    return;
  }
  const double now = con.secondsSinceMidnight();
  double wait = std::min(LongestQuietWait, ChimeInterval - std::fmod(now, ChimeInterval));
  if (const std::optional<int> idle = con.idleSaverSeconds()) wait = std::min(wait, *idle - con.secondsSince(idleStart));
  con.waitOrKey(std::max(0.0, wait) + PastTheMoment);
}

void loopTop(Console& con, MenuSession& s) {
  s.listMode = ListMode::Normal;
  s.moveBy = 0;
  moveHighlight(con, s, HighlightKind::Other);
  bindFunctionKeys(con, s);
  con.setColours(s.colours.text(), s.colours.background());
  con.writeAt(24, 1, " " + s.title + SelectionPrompt);
  con.moveCursor(1, 1);
}

[[noreturn]] void loopPasses(Console& con, MenuSession& s, Chimes& chimes) {
  const double idleStart = con.secondsSinceMidnight();
  for (;;) {
    const TimeOfDay time = con.timeOfDay();
    ringChimes(con, chimes, time);
    if (const std::optional<int> idle = con.idleSaverSeconds(); idle && con.secondsSince(idleStart) > *idle)
      runSaverFromLoop(con, s);
    if (con.showsClock()) {
      // The clock is drawn in the prompt's colours whatever the last highlight move left.
      con.setColours(s.colours.text(), s.colours.background());
      con.writeAt(24, 72, dosTimeText(time));
    }

    KeyValue key = pollMenuKey(con, s);
    if (key.empty()) {
      waitBetweenPasses(con, idleStart);
      continue;
    }
    key = toUpperAscii(key);
    if (key == keys::Space) runSaverFromLoop(con, s);
    if (key == HelpKey) {
      showHelpPage(con, s);
      goToMainLoopTop();
    }
    if (key == keys::Enter) key = KeyValue(1, slotLetter(s.highlight));
    if (key == keys::Esc) leaveMenu(con, s);
    if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') {
      s.moveBy = (key[0] - 64) - s.highlight;
      moveHighlight(con, s, HighlightKind::Other);
      runItem(con, s, key[0]);
      goToMainLoopTop();
    }
    // A cursor key moves the bar but does not renew the idle start.
    moveByKey(con, s, key);
  }
}

}  // namespace

void runMainLoop(Console& con, MenuSession& s) {
  Chimes chimes;
  for (;;) {
    try {
      loopTop(con, s);
      loopPasses(con, s, chimes);
    } catch (MainLoopTop&) {
    }
  }
}

}  // namespace corridor
