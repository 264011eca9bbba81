#include "saver/wrapped_text.h"

#include <algorithm>

namespace corridor {

void writeWrapped(Console& con, std::string_view text, int row, int column) {
  if (column > 80 || column < -79) return;
  const int length = static_cast<int>(text.size());
  if (column >= 1) {
    con.writeAt(row, column, text.substr(0, std::min(length, 80 - column)));
    return;
  }
  // The tail starts at column 1; it must stop short of the head, which ends at column 80, or a
  // long text would run on into the next row.
  const int skipped = 1 - column;
  if (skipped < length) {
    con.writeAt(row, 1, text.substr(skipped, std::min(length - skipped, 79 + column)));
  }
  con.writeAt(row, column + 80, text.substr(0, std::min(length, skipped)));
}

void drawAndAdvance(Console& con, Ticker& ticker) {
  writeWrapped(con, ticker.text, ticker.row, ticker.column);
  ticker.column += ticker.step;
  const int length = static_cast<int>(ticker.text.size());
  if (ticker.column <= -length) ticker.column = 80 - length;
}

}  // namespace corridor
