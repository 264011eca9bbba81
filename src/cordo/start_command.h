// cordo: starts the menu store's helper for the login, starts the menu program in the session
// folder, runs the batch the menu hands back, and starts the menu again when the batch says "cordo".
#pragma once

namespace cordo {

// The menu program, linked in: its entry, as its main, run in a child forked for every turn; and
// what of its start it can do before its turn, in the child forked ahead to wait for it while
// the turn before still has the terminal (none where there is nothing).
struct MenuProgram {
  int (*run)(int argc, char** argv) = nullptr;
  void (*prepare)() = nullptr;
  explicit operator bool() const { return run != nullptr; }
};

// The whole command; returns its exit status. Without a menu the corridor program found beside
// cordo is started instead, as the tests' cordo does with a stand-in menu.
int runStartCommand(int argc, char** argv, MenuProgram menu);

}  // namespace cordo
