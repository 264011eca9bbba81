// What start-up learns about the terminal before curses takes it: a terminal with no description
// on this host, or one that cannot place the cursor (TERM=dumb, TERM unset), would otherwise end
// in an abort or a blank screen that waits invisibly.
#pragma once

#include <string>

namespace corridor {

struct TerminalTypeCheck {
  bool usable = false;
  std::string problem;  // when not usable: one line for the user
  std::string note;     // when usable by a fallback: one line saying which
};

// Looks TERM up in the host's terminal descriptions. An unknown TERM that begins with "xterm" runs
// as plain xterm: TERM is set so for this program and its children, and `note` says so.
// A finding for the same TERM is not looked up again.
TerminalTypeCheck checkTerminalType();

// Looks TERM up ahead, changing nothing: cordo does so once before its first menu, so that the
// menus it forks find the answer in place of reading the description again.
void learnTerminalType();

}  // namespace corridor
