// Where the 80x25 model lands in a terminal of some size, and which terminal colours and
// attributes a cell becomes. Pure computations, kept apart from curses so they can be tested.
#pragma once

#include <string_view>

#include "console/text_screen.h"

namespace corridor {

inline constexpr std::string_view TooSmallMessage = "Please make the window at least 80x24";

struct ScreenLayout {
  bool fits = false;     // false: show TooSmallMessage instead of the screen
  int top = 0, left = 0; // terminal row and column (from 0) of the first model cell shown
  int firstRow = 1, lastRow = TextScreen::Rows;  // the model rows shown
};

// Centred in a larger terminal; a 24-row terminal leaves row 25 out.
ScreenLayout layoutScreen(int terminalRows, int terminalCols);

enum class ColourMode {
  Mono,    // no colours: a coloured background shows as reverse video, bright as bold
  Ansi8,   // eight colours: bright foregrounds show as bold
  Ansi16,  // sixteen colours (redefined to the EGA values where the terminal allows)
  Direct,  // colour numbers are 24-bit RGB values: the EGA values themselves
};

struct Rgb {
  int r, g, b;
};
// The EGA's default palette, PC colour numbers 0..15.
Rgb egaColour(int pc);

// The terminal colour number that shows PC colour `pc` (0..15; only 0..7 in Ansi8 and Mono).
int terminalColour(int pc, ColourMode mode);

struct CellLook {
  int fg = -1, bg = -1;  // terminal colour numbers; -1 in Mono
  bool bold = false, blink = false, reverse = false;
  int pair = 0;          // colour pair number, 0 being light grey on black
};
CellLook lookOf(const Cell& cell, ColourMode mode);

// How many colour pairs a mode needs (numbers 0 .. count-1).
int pairsNeeded(ColourMode mode);
// The pair number for a foreground (0..15, only its low three bits in Ansi8) and background.
int pairNumber(int fg, int bg, ColourMode mode);

}  // namespace corridor
