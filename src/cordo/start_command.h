// cordo: starts the menu store's helper for the login, starts the menu program in the session
// folder, runs the batch the menu hands back, and starts the menu again when the batch says "cordo".
#pragma once

namespace cordo {

// The menu program's entry, as its main: run in a child forked for every turn.
using MenuProgram = int (*)(int argc, char** argv);

// The whole command; returns its exit status. Without a menu the corridor program found beside
// cordo is started instead, as the tests' cordo does with a stand-in menu.
int runStartCommand(int argc, char** argv, MenuProgram menu);

}  // namespace cordo
