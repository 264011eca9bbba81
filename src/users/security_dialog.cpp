#include "users/security_dialog.h"

#include <optional>
#include <string>
#include <utility>

#include "menu/menu_writer.h"
#include "saver/idle_saver.h"
#include "menu/main_screen.h"
#include "menu/box_frame.h"
#include "users/password.h"
#include "console/password_hash.h"

namespace corridor {

namespace {

const std::string DialogTitle = "SECURITY SETTINGS";
const std::string PasswordOnLabel = "Password on:";
const std::string CheckBox = "[ ]";
const std::string AcceptButton = "<Accept>";
const std::string CancelButton = "<Cancel>";
const std::string EnterNewPassword = "Enter New Password";
const std::string RepeatNewPassword = "Repeat New Password";

constexpr int Plain = 7, Bright = 15, Black = 0;
// The right and bottom edges, counted from the left and top ones.
constexpr int RightEdge = 26, BottomEdge = 7;
// What of the menu title fits before the check box.
constexpr int TitleShown = 14;

enum class Focus { Accept, Cancel };

struct Dialog {
  int top = 0, left = 0;
  bool check = false;
  Focus focus = Focus::Accept;
};

// Beside the highlighted item: its top edge on the item's row for the upper half of a column, its
// bottom edge there for the lower half, always over the other column so the item stays in view.
Dialog placeBeside(int h) {
  Dialog d;
  if (h <= 6) {
    d.top = h + 5, d.left = 40;
  } else if (h <= 13) {
    d.top = h - 2, d.left = 40;
  } else if (h <= 19) {
    d.top = h - 8, d.left = 14;
  } else {
    d.top = h - 15, d.left = 14;
  }
  return d;
}

void drawDialog(Console& con, const MenuSession& s, const Dialog& d) {
  con.setColours(Plain, Black);
  drawBoxFrame(con, {d.top, d.left, d.top + BottomEdge, d.left + RightEdge}, d.top + 2);
  con.writeAt(d.top + 1, d.left + 5, DialogTitle);
  con.writeAt(d.top + 3, d.left + 3, PasswordOnLabel);
  con.writeAt(d.top + 4, d.left + 5, s.title.substr(0, TitleShown));
  con.writeAt(d.top + 4, d.left + 20, CheckBox);
}

void drawSettings(Console& con, const Dialog& d) {
  con.setColours(Plain, Black);
  con.writeAt(d.top + 4, d.left + 21, d.check ? "x" : " ");
  con.setColours(d.focus == Focus::Accept ? Bright : Plain, Black);
  con.writeAt(d.top + 6, d.left + 3, AcceptButton);
  con.setColours(d.focus == Focus::Cancel ? Bright : Plain, Black);
  con.writeAt(d.top + 6, d.left + 16, CancelButton);
  con.setColours(Plain, Black);
}

// A key, or the empty key once more than the saver's time has passed without one.
KeyValue waitForDialogKey(Console& con) {
  const double noted = con.secondsSinceMidnight();
  for (;;) {
    KeyValue key = con.pollKey();
    if (!key.empty()) return key;
    if (const std::optional<int> idle = con.idleSaverSeconds(); idle && con.secondsSince(noted) > *idle)
      return keys::None;
    con.waitForTick();
  }
}

// Space, Tab, Esc or Enter; the empty key after the saver's time without a key. Any other key is
// ignored and starts that time again.
KeyValue readDialogKey(Console& con) {
  for (;;) {
    KeyValue key = waitForDialogKey(con);
    if (key.empty() || key == keys::Space || key == keys::Tab || key == keys::Esc || key == keys::Enter) return key;
  }
}

[[noreturn]] void closeUnchanged(Console& con, MenuSession& s) {
  drawMainScreen(con, s);
  goToMainLoopTop();
}

// The saver after its time without a key. Back from graphics the dialog is shown again as it was;
// the text saver has worn the dialog away with the menu, so the dialog closes.
void runSaverFromDialog(Console& con, MenuSession& s) {
  const bool graphicsRan = runIdleSaver(con);
  drawMainScreen(con, s);
  if (!graphicsRan) goToMainLoopTop();
}

[[noreturn]] void setNewPassword(Console& con, MenuSession& s) {
  // The boxes' own answers mean nothing here: only the two entries are compared.
  const std::string entry = runPasswordBox(con, s, EnterNewPassword, "").entry;
  const std::string repeated = runPasswordBox(con, s, RepeatNewPassword, "").entry;
  drawMainScreen(con, s);
  if (entry != repeated) {
    showInvalidPassword(con, s);
    goToMainLoopTop();
  }
  std::string hash = con.passwords().hash(entry);
  // No hash could be made (out of memory): storing an empty one would lock the menu for good.
  if (hash.empty()) {
    showInvalidPassword(con, s);
    goToMainLoopTop();
  }
  s.passwordOn = true;
  s.password = std::move(hash);
  // A file that cannot be written is reported on the prompt line by the writer.
  writeMenuFile(con, s);
  drawMainScreen(con, s);
  goToMainLoopTop();
}

[[noreturn]] void accept(Console& con, MenuSession& s, bool check) {
  drawMainScreen(con, s);
  // The dialog may have stood open for a long time: whoever accepts must know the password now.
  if (s.passwordOn && !passwordGate(con, s)) goToMainLoopTop();
  if (check) setNewPassword(con, s);
  s.passwordOn = false;
  s.password.clear();
  writeMenuFile(con, s);
  goToMainLoopTop();
}

}  // namespace

void runSecurityDialog(Console& con, MenuSession& s) {
  // F6, F8 and F9 keep the state the main loop left them in.
  FunctionKeyScope keys(con);
  keys.turnOff({1, 2, 3, 4, 5, 7, 10});
  // The password is stored in the menu file, which may not be written when it was not read.
  if (!menuMayBeWritten(con, s)) goToMainLoopTop();
  if (s.passwordOn && !passwordGate(con, s)) goToMainLoopTop();

  Dialog d = placeBeside(s.highlight);
  d.check = s.passwordOn;
  for (;;) {
    drawDialog(con, s, d);
    for (;;) {
      drawSettings(con, d);
      const KeyValue key = readDialogKey(con);
      if (key.empty()) break;
      if (key == keys::Space) d.check = !d.check;
      if (key == keys::Tab) d.focus = d.focus == Focus::Accept ? Focus::Cancel : Focus::Accept;
      if (key == keys::Esc) closeUnchanged(con, s);
      if (key == keys::Enter) {
        if (d.focus == Focus::Cancel) closeUnchanged(con, s);
        accept(con, s, d.check);
      }
    }
    runSaverFromDialog(con, s);
  }
}

}  // namespace corridor
