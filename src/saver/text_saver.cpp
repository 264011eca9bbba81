/*
 * Loops over a wait, a clock move, both tickers and a poll, so a key ends the saver only after the
 * step is drawn. The clock's position lives in locals and bounces by turning a step that would
 * cross a limit.
 */
#include "saver/text_saver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "console/random.h"
#include "saver/wrapped_text.h"

namespace corridor {

namespace {

constexpr std::string_view TopTickerText = "Quillmark Dreamscreens 1.0 ";
constexpr std::string_view BottomTickerText = " Monocrome Screensaver  ";

std::string clockText(Console& con) { return hoursMinutesText(con.timeOfDay()); }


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
    // The clock can reach column 74, where 81 - 74 = 7 blanks end exactly at column 80; eight
    // would run past it.
    con.writeAt(row, col, std::string(std::min(8, 81 - col), ' '));
    row += rowStep;
    col += colStep;

    for (Ticker& t : tickers) drawAndAdvance(con, t);

    if (!con.pollKey().empty()) return;
  }
}

}  // namespace corridor
