// The real terminal: the 80x25 model drawn through ncursesw, keys decoded from curses' keypad
// handling, waits that sleep in poll() until a key, a bell request or a signal arrives.
//
// The hardware cursor is kept hidden: the program draws its own block cursor where it wants one
// (the line editor), and a blinking terminal cursor elsewhere would only distract. Where the
// terminal cannot hide it, it stands at the model's cursor.
#pragma once

#include <memory>
#include <string>

#include "console/terminal.h"
#include "host/host_settings.h"

namespace corridor {

class CursesTerminal : public Terminal {
 public:
  // Takes over the controlling terminal (/dev/tty, or standard input and output when there is
  // none). Throws std::runtime_error when curses cannot use it: the host has no description of
  // its type, or one of a terminal that cannot place the cursor.
  CursesTerminal();
  // Sets curses up for the controlling terminal without touching it, for a menu that waits while
  // another program has the terminal: nothing is written to it and its modes are left as they are
  // until takeTerminal. Throws as the other.
  struct Waiting {};
  explicit CursesTerminal(Waiting);
  // Takes the terminal over, as the first constructor does; once, and only for one made Waiting.
  void takeTerminal();
  // Calls shutdown with a blank screen unless that was done.
  ~CursesTerminal() override;
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  void show(const TextScreen& screen) override;
  // After SIGHUP, SIGTERM or SIGINT, or once the terminal hung up, these throw
  // ProgramEnd{128 + signal} so that the program unwinds and the terminal is restored.
  KeyValue readKey() override;
  bool waitForKey(double seconds) override;
  // How the saver's graphics are shown (CORDO_GRAPHICS); auto until told. Record writes the
  // frames to `recordDir` and shows nothing.
  void setGraphics(GraphicsMode mode, const std::string& recordDir = {});
  // Clears the terminal to black and shows frames from then on; false when the terminal cannot
  // (none, or auto on a terminal that says it has neither kitty graphics nor sixels: it is asked
  // once per process). A resize refits the picture; keys work as before.
  bool enterGraphics() override;
  void showGraphics(const GraphicsScreen& frame) override;
  void enterText() override;  // takes the picture away; the next show repaints everything
  // Mouse reports on or off (CORDO_MOUSE); off until told. While on, a click or a turn of the
  // wheel is read as a key of its own (keys::mouse). Reports are off again once shutdown is done,
  // and no report the terminal sent by then is left for the next program to read.
  void setMouse(bool on);
  // Safe from any thread: another thread only asks, and the main thread rings at its next wait,
  // poll or show. On the main thread it rings at once.
  void bell() override;
  // Shuts down at once with `screen` as the last; a later shutdown writes its screen only where it
  // differs (a failure said after it).
  void showLast(const TextScreen& screen) override;

  // Ends curses and restores the terminal, then writes `last` as plain text on the normal screen
  // with the cursor where it was, as a program's last screen stayed on a PC. Later calls, and
  // show and readKey after it, do nothing. Bells may still be asked for (they are dropped).
  void shutdown(const TextScreen& last);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace corridor
