/*
 * Turns a text screen into one string of escape sequences and characters that a terminal can be
 * sent. It first finds the last row in use, then the first row that still fits, and writes the
 * rows between, each cut at its last visible character. The cursor comes last, moved by as many
 * rows as were left out at the top.
 */
#include "host/screen_replay.h"

#include <algorithm>
#include <optional>

#include "host/cp437.h"

namespace corridor {

namespace {

bool isBlank(std::uint8_t ch) { return ch == ' ' || ch == 0 || ch == 255; }

// Where the locale is not UTF-8: the character in the locale's own set where it has it (an é in
// Latin-1), else the plain stand-in.
void appendNarrow(std::string& out, std::uint8_t ch) {
  std::optional<std::string> own = ch >= 128 ? inLocaleCharacterSet(ch) : std::nullopt;
  if (own)
    out += *own;
  else
    out.push_back(narrowGlyph(ch).ascii);
}

// Columns count from 1, so 0 means the whole row is blank.
int lastUsedColumn(const TextScreen& screen, int row) {
  int col = TextScreen::Cols;
  while (col >= 1 && isBlank(screen.cell(row, col).ch)) --col;
  return col;
}

}  // namespace

std::string screenReplay(const TextScreen& screen, int terminalRows, int terminalCols, bool unicode) {
  terminalRows = std::max(terminalRows, 1);
  terminalCols = std::max(terminalCols, 1);
  std::string out = "\x1b[H\x1b[2J";

  int lastRow = TextScreen::Rows;
  while (lastRow >= 1 && lastUsedColumn(screen, lastRow) == 0) --lastRow;
  // With 25 rows used and 20 on the terminal, this starts at row 6.
  int firstRow = std::max(1, lastRow - terminalRows + 1);

  for (int row = firstRow; row <= lastRow; ++row) {
    // Goes between rows only: after the last one it would scroll a full terminal.
    if (row > firstRow) out += "\r\n";
    int width = std::min(lastUsedColumn(screen, row), terminalCols);
    for (int col = 1; col <= width; ++col) {
      std::uint8_t ch = screen.cell(row, col).ch;
      if (unicode)
        appendUtf8(out, cp437ToUnicode(ch));
      else
        appendNarrow(out, ch);
    }
  }

  int cursorRow = std::clamp(screen.cursorRow() - firstRow + 1, 1, terminalRows);
  int cursorCol = std::min(screen.cursorCol(), terminalCols);
  out += "\x1b[" + std::to_string(cursorRow) + ";" + std::to_string(cursorCol) + "H";
  return out;
}

}  // namespace corridor
