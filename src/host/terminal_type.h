// What start-up says of a terminal curses could not set up for: one with no description on this
// host, or one that cannot place the cursor (TERM=dumb, TERM unset), and the xterm an unknown
// xterm runs as.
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
TerminalTypeCheck checkTerminalType();

}  // namespace corridor
