/*
 * Keeps a grid of cells that writes change at a cursor. Colours and cursor moves are clamped, so a
 * write indexes inside the grid. The version moves on a clear and when a written cell really
 * differs, so rewriting equal text leaves it alone.
 */
#include "console/text_screen.h"

#include <algorithm>

namespace corridor {

TextScreen::TextScreen() { cells_.fill(Cell{}); }

void TextScreen::clear() {
  cells_.fill(Cell{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)});
  row_ = col_ = 1;
  ++version_;
}

void TextScreen::setColours(int fg, int bg) {
  fg_ = std::clamp(fg, 0, 31);
  bg_ = std::clamp(bg, 0, 7);
}

void TextScreen::moveCursor(int row, int col) {
  row_ = std::clamp(row, 1, Rows);
  col_ = std::clamp(col, 1, Cols);
}

void TextScreen::writeText(std::string_view text) {
  for (char c : text) {
    if (row_ > Rows) break;
    Cell next{static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
    Cell& cell = cells_[index(row_, col_)];
    if (!(cell == next)) {
      cell = next;
      ++version_;
    }
    if (++col_ > Cols) {
      col_ = 1;
      ++row_;
    }
  }
  // The cursor stays on the screen; a write that filled row 25 leaves it at its last cell.
  if (row_ > Rows) {
    row_ = Rows;
    col_ = Cols;
  }
}

void TextScreen::writeLine(std::string_view text) {
  writeText(text);
  // Text of exactly 80 characters from row 1, column 1 has already wrapped to row 2, so this goes
  // on to row 3; row 25 never scrolls.
  if (row_ < Rows) {
    ++row_;
    col_ = 1;
  } else {
    col_ = 1;
  }
}

std::string TextScreen::rowText(int row, int col, int width) const {
  std::string out;
  for (int c = col; c < col + width && c <= Cols; ++c) out.push_back(static_cast<char>(cell(row, c).ch));
  return out;
}

}  // namespace corridor
