#include "saver/text_saver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "console/random.h"
#include "saver/wrapped_text.h"

namespace corridor {

namespace {

const std::string TopTickerText = "Quillmark Dreamscreens 1.0 ";
const std::string BottomTickerText = " Monocrome Screensaver  ";

struct Ticker {
  const std::string& text;
  int row;
  int position;  // column of the first character on the ring; 0 or less while wrapping
  int step;
};

std::string clockText(Console& con) { return con.timeOfDay().substr(0, 5); }

void advance(Console& con, Ticker& t) {
  writeWrapped(con, t.text, t.row, t.position);
  t.position += t.step;
  // Back by a whole ring: the same place, so the text keeps moving smoothly.
  const int length = static_cast<int>(t.text.size());
  if (t.position <= -length) t.position = 80 - length;
}

}  // namespace

void runTextSaver(Console& con) {
  int row = static_cast<int>(std::floor(nextRandom() * 23)) + 1;
  int col = static_cast<int>(std::floor(nextRandom() * 73)) + 1;
  int rowStep = 1, colStep = 2;
  con.writeAt(row, col, clockText(con));

  std::array<Ticker, 2> tickers{{{TopTickerText, 1, 28, -1}, {BottomTickerText, 25, 0, -2}}};

  for (;;) {
    con.waitOrKey(1.0);
    if (row + rowStep < 3) rowStep = 1;
    if (row + rowStep > 24) rowStep = -1;
    if (col + colStep < 1) colStep = 2;
    if (col + colStep > 74) colStep = -2;

    // The clock changes rows at every step, so the blanks at its old place never cover it.
    con.writeAt(row + rowStep, col + colStep, clockText(con));
    con.writeAt(row, col, std::string(std::min(8, 81 - col), ' '));
    row += rowStep;
    col += colStep;

    for (Ticker& t : tickers) advance(con, t);

    if (!con.pollKey().empty()) return;
  }
}

}  // namespace corridor
