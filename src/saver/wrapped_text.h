// A text on one row treated as a ring of 80 columns: moved a column per call, it scrolls off one
// end and comes back in at the other. Used by the tickers of the text-mode saver and the clocks.
#pragma once

#include <string_view>

#include "console/console.h"

namespace corridor {

// `column` (-79..80) is where the text's first character stands on the endless row. From column 1
// on, the text is written up to column 79 at most; from column 0 or less, the characters left of
// column 1 reappear at the right end, ending at column 80. Writes in the current colours.
void writeWrapped(Console& con, std::string_view text, int row, int column);

// A text that runs leftwards round its row: written at `column`, then moved by `step` (negative);
// once it has moved a whole length past column 1 it goes back by the ring's 80 columns, the same
// place on the ring, so it keeps moving smoothly.
struct Ticker {
  std::string_view text;
  int row;
  int column;
  int step;
};
void drawAndAdvance(Console& con, Ticker& ticker);

}  // namespace corridor
