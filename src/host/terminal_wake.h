// What can wake the terminal's wait besides a key: a bell asked for by another thread, a change of
// window size, or a signal that ends the program. Signal handlers and other threads only write a
// byte to a pipe that the wait polls, so a wake-up is never lost between a check and the wait.
#pragma once

#include <atomic>

namespace corridor {

class TerminalWake {
 public:
  // Installs the handlers for SIGHUP, SIGTERM and SIGWINCH; only one instance at a time.
  TerminalWake();
  ~TerminalWake();
  TerminalWake(const TerminalWake&) = delete;
  TerminalWake& operator=(const TerminalWake&) = delete;

  int fd() const { return readFd_; }  // readable while something is waiting

  // Thread-safe and async-signal-safe.
  void requestBell();

  struct Events {
    bool bell = false;
    bool resized = false;
  };
  // Empties the pipe and returns what happened since the last call.
  Events take();
  // The signal that asked the program to end (SIGHUP, SIGTERM, SIGINT), 0 while none has; it
  // stays set once it arrived.
  int endSignal() const;

  // Installs the handler for SIGINT too, once the terminal is the program's: until then its
  // Ctrl-C is the signal of the program that has it (an item's, while a menu waits for its turn),
  // which must not end a menu that has not started.
  void takeInterrupts();

  // Puts the handlers that were there before back (the pipe stays open for late bells).
  void restoreSignals();

 private:
  int readFd_ = -1, writeFd_ = -1;
  std::atomic<bool> signalsInstalled_{false};
  bool interruptsTaken_ = false;
};

}  // namespace corridor
