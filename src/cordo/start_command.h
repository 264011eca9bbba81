// cordo: starts the menu store's helper for the login, starts the menu program in the session
// folder, runs the batch the menu hands back, and starts the menu again when the batch says "cordo".
#pragma once

namespace cordo {

// The whole command; returns its exit status.
int runStartCommand(int argc, char** argv);

}  // namespace cordo
