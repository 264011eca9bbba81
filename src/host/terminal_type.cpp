// Kept apart from the renderer: term.h defines macros (lines, columns, bell, ...) that would
// clash with the renderer's own names.
#include "host/terminal_type.h"

#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

namespace corridor {

namespace {

// The description of `term`: nothing when the host has none; otherwise whether it can place the
// cursor, which a full screen needs.
std::optional<bool> describedTerminal(const std::string& term) {
  int error = 0;
  if (setupterm(term.c_str(), STDOUT_FILENO, &error) != OK) return std::nullopt;
  const char* move = tigetstr("cup");
  bool addressable = move && move != reinterpret_cast<const char*>(-1);
  del_curterm(cur_term);
  return addressable;
}

// What the host's descriptions say of `term`, and the TERM to run as where it is not `term`.
struct TerminalTypeFinding {
  TerminalTypeCheck check;
  std::string runAs;
};

TerminalTypeFinding findTerminalType(const std::string& term) {
  TerminalTypeFinding found;
  TerminalTypeCheck& check = found.check;
  if (term.empty() || term == "dumb") {
    check.problem = "the terminal (TERM=" + term + ") cannot show a full screen; set TERM to the terminal's type";
    return found;
  }
  std::optional<bool> described = describedTerminal(term);
  if (!described && term.rfind("xterm", 0) == 0 && describedTerminal("xterm").value_or(false)) {
    found.runAs = "xterm";
    check.usable = true;
    check.note = "this host has no description of TERM=" + term + "; running as xterm";
    return found;
  }
  if (!described) {
    check.problem = "this host has no description of the terminal TERM=" + term +
                    " (install its terminfo, or set TERM to one the host has)";
    return found;
  }
  if (!*described) {
    check.problem = "the terminal (TERM=" + term + ") cannot place the cursor, so it cannot show a full screen";
    return found;
  }
  check.usable = true;
  return found;
}

}  // namespace

TerminalTypeCheck checkTerminalType() {
  const char* named = std::getenv("TERM");
  const TerminalTypeFinding found = findTerminalType(named ? named : "");
  if (!found.runAs.empty()) setenv("TERM", found.runAs.c_str(), 1);
  return found.check;
}

}  // namespace corridor
