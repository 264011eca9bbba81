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

}  // namespace corridor
