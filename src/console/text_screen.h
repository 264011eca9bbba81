// The one exact model of the 80x25 text screen: every drawing operation writes here, and a renderer
// copies it to the terminal. Rows and columns count from 1.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace corridor {

struct Cell {
  std::uint8_t ch = ' ';  // code page 437
  std::uint8_t fg = 7;    // 0..31; 16..31 blink
  std::uint8_t bg = 0;    // 0..7
  bool operator==(const Cell&) const = default;
};

class TextScreen {
 public:
  static constexpr int Rows = 25;
  static constexpr int Cols = 80;

  TextScreen();

  void clear();  // blanks in the current colours, cursor to 1,1
  void setColours(int fg, int bg);
  void moveCursor(int row, int col);
  // Writes at the cursor, wrapping at column 80 to column 1 of the next row; nothing is written
  // past row 25, column 80.
  void writeText(std::string_view text);
  void writeLine(std::string_view text);  // writeText, then column 1 of the next row

  const Cell& cell(int row, int col) const { return cells_[index(row, col)]; }
  int cursorRow() const { return row_; }
  int cursorCol() const { return col_; }
  int foreground() const { return fg_; }
  int background() const { return bg_; }

  // The characters of a row (or part of it) as stored, for tests and for the exit replay.
  std::string rowText(int row, int col = 1, int width = Cols) const;
  // Bumped by every change to a cell, so a renderer can skip unchanged frames cheaply.
  std::uint64_t version() const { return version_; }

 private:
  static int index(int row, int col) { return (row - 1) * Cols + (col - 1); }
  std::array<Cell, Rows * Cols> cells_;
  int row_ = 1, col_ = 1;
  int fg_ = 7, bg_ = 0;
  std::uint64_t version_ = 0;
};

}  // namespace corridor
