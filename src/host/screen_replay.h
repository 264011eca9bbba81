// The text that puts the last screen back on the terminal's normal screen once curses has ended:
// what a DOS user saw when a program ended, and what a hand-off batch's message relies on.
#pragma once

#include <string>

#include "common/code_page_437.h"  // appendUtf8, for the callers of the replay
#include "console/text_screen.h"

namespace corridor {

// Clears the screen, writes the model's rows down to the last one that is not blank (trailing
// blanks trimmed, no colours) and puts the cursor where the model has it. In a terminal of fewer
// rows the top rows are left out so the last ones stay in sight; rows are cut at the terminal's
// width. `unicode`: the locale is UTF-8; otherwise frame characters become + - = |.
std::string screenReplay(const TextScreen& screen, int terminalRows, int terminalCols, bool unicode);

}  // namespace corridor
