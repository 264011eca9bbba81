// A program run in a pseudo-terminal whose output goes through libvterm, a real terminal
// emulator: what end-to-end tests read the screen from and send keys through. Every wait is
// bounded; the child is killed when the session ends.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corridor::testing {

struct PtyOptions {
  int rows = 25, cols = 80;
  // Set in the child on top of the test's environment. TERM=xterm-256color and LC_ALL=C.UTF-8
  // are there unless given here; LINES and COLUMNS are always removed.
  std::vector<std::pair<std::string, std::string>> env;
  std::string workingDir;  // empty: the test's own
};

// Keys as the emulated terminal sends them, following the modes the program set (cursor keys
// are ESC O A after curses switched the keypad on, ESC [ A before).
enum class TermKey { Up, Down, Left, Right, Home, End, PageUp, PageDown, Insert, Delete, Enter, Esc, Backspace, Tab };

struct ScreenCell {
  std::string text;       // UTF-8; " " for an empty cell
  int fg = -1, bg = -1;   // palette index, -1 for the default colour, 0x1000000 | rgb for direct colour
  bool bold = false, blink = false, reverse = false, underline = false;
};

class PtySession {
 public:
  // Runs argv[0] (looked up on PATH) with the given arguments.
  PtySession(const std::vector<std::string>& argv, const PtyOptions& options = {});
  // Runs `child` in a forked copy of the test process; its result is the exit status. The child
  // never returns into the test framework.
  PtySession(const std::function<int()>& child, const PtyOptions& options = {});
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  void sendKeys(std::string_view bytes);
  void sendKey(TermKey key);
  void sendFunctionKey(int n);  // F1..F12
  // The mouse at a cell (from 1) as the emulated terminal reports it, following the modes the
  // program set: nothing while it asked for no reports. Buttons 1 to 3; 4 and 5 turn the wheel.
  void mouseButton(int row, int col, int button, bool pressed);
  void click(int row, int col, int button = 1);  // a press and its release
  void resize(int rows, int cols);
  void signal(int sig);
  // Closes the terminal's end as a dropped connection does; the screen is frozen from then on.
  void hangUp();

  // Reads what the child wrote during about `ms` milliseconds (or until it is quiet).
  void pump(int ms = 10);
  // Rows from 1 as UTF-8, trailing blanks trimmed.
  std::vector<std::string> screenText();
  std::string rowText(int row);
  ScreenCell cell(int row, int col);  // from 1
  std::pair<int, int> cursor();       // row and column from 1
  int bells() const;
  const std::string& output() const;  // every byte the child wrote
  int masterFd() const;
  int pid() const;  // the child's process id, for measuring it

  bool waitForText(std::string_view text, double timeoutSeconds = 5);
  bool waitUntil(const std::function<bool()>& condition, double timeoutSeconds = 5);
  // The exit status (128 + signal when killed by one), or nothing when it did not end in time.
  std::optional<int> waitForExit(double timeoutSeconds = 5);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace corridor::testing
