#include "shell/main_loop.h"

#include <string>

#include "console/dos_files.h"
#include "saver/idle_saver.h"
#include "shell/function_keys.h"
#include "shell/hand_off.h"
#include "menu/main_screen.h"
#include "menu/menu_choice.h"

namespace corridor {

namespace {

const std::string SelectionPrompt = ":  Your Selection?";
const std::string HourChime = "mbl2bgaddabg";
const std::string HalfHourChime = "mbB";
constexpr double IdleSeconds = 60;

// The chime flags stop a second play within the same second; they live for the whole run.
struct Chimes {
  bool hourDone = false;
  bool halfHourDone = false;
};

int digitsValue(std::string_view text) {
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    v = v * 10 + (c - '0');
  }
  return v;
}

void ringChimes(Console& con, Chimes& chimes, const std::string& time) {
  const int seconds = digitsValue(time.substr(6, 2));
  const int minutes = digitsValue(time.substr(3, 2));
  if (minutes == 0 && seconds == 0) {
    if (!chimes.hourDone) con.playMusic(HourChime);
    chimes.hourDone = true;
  } else {
    chimes.hourDone = false;
  }
  if (minutes == 30 && seconds == 0) {
    if (!chimes.halfHourDone) con.playMusic(HalfHourChime);
    chimes.halfHourDone = true;
  } else {
    chimes.halfHourDone = false;
  }
}

[[noreturn]] void runSaverFromLoop(Console& con, MenuSession& s) {
  runIdleSaver(con);
  drawMainScreen(con, s);
  goToMainLoopTop();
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
    const std::string time = con.timeOfDay();
    ringChimes(con, chimes, time);
    if (con.secondsSince(idleStart) > IdleSeconds) runSaverFromLoop(con, s);
    // The clock is drawn in the prompt's colours whatever the last highlight move left.
    con.setColours(s.colours.text(), s.colours.background());
    con.writeAt(24, 72, time);

    KeyValue key = con.pollKey();
    if (key.empty()) {
      con.waitForTick();
      continue;
    }
    key = toUpperAscii(key);
    if (key == keys::Space) runSaverFromLoop(con, s);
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
