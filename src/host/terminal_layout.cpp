/*
 * Computes where the model screen sits in the terminal and how each cell is drawn there. lookOf
 * brings the colour functions together: it splits a cell's foreground into colour and blink, then
 * picks terminal colours, attributes and a pair number for the mode. Nothing here keeps state.
 */
#include "host/terminal_layout.h"

#include <array>

namespace corridor {

namespace {

// The PC numbers colours blue-green-red from bit 0, ANSI red-green-blue.
constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::array<Rgb, 16> kEga = {{
    {0, 0, 0}, {0, 0, 170}, {0, 170, 0}, {0, 170, 170},
    {170, 0, 0}, {170, 0, 170}, {170, 85, 0}, {170, 170, 170},
    {85, 85, 85}, {85, 85, 255}, {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255},
}};

int foregroundIndex(int fg, ColourMode mode) { return mode == ColourMode::Ansi16 || mode == ColourMode::Direct ? fg & 15 : fg & 7; }

}  // namespace

ScreenLayout layoutScreen(int terminalRows, int terminalCols) {
  ScreenLayout l;
  if (terminalCols < TextScreen::Cols || terminalRows < TextScreen::Rows - 1) return l;
  l.fits = true;
  l.left = (terminalCols - TextScreen::Cols) / 2;
  // With 24 rows top stays 0 and the model's rows 1 to 24 are shown; with 30 rows top is 2 and all
  // 25 are.
  if (terminalRows == TextScreen::Rows - 1) {
    l.lastRow = TextScreen::Rows - 1;
  } else {
    l.top = (terminalRows - TextScreen::Rows) / 2;
  }
  return l;
}

Rgb egaColour(int pc) { return kEga[pc & 15]; }

int terminalColour(int pc, ColourMode mode) {
  pc &= 15;
  switch (mode) {
    case ColourMode::Mono: return -1;
    case ColourMode::Ansi8: return kAnsiOfPc[pc & 7];
    // PC 12, bright red: the low bits 4 map to ANSI 1, and the bright bit makes it 9.
    case ColourMode::Ansi16: return kAnsiOfPc[pc & 7] + (pc & 8);
    case ColourMode::Direct: {
      Rgb c = kEga[pc];
      return c.r << 16 | c.g << 8 | c.b;
    }
  }
  return -1;
}

int pairsNeeded(ColourMode mode) {
  switch (mode) {
    // Eight foregrounds by eight backgrounds make 64 pairs; sixteen foregrounds make 128.
    case ColourMode::Mono: return 1;
    case ColourMode::Ansi8: return 64;
    default: return 128;
  }
}

int pairNumber(int fg, int bg, ColourMode mode) {
  if (mode == ColourMode::Mono) return 0;
  // Pair 0 is the terminal's default pair; it is set to light grey on black, the commonest
  // combination, which gives black on black its number in exchange.
  int k = foregroundIndex(fg, mode) * 8 + (bg & 7);
  constexpr int kGreyOnBlack = 7 * 8 + 0;
  if (k == kGreyOnBlack) return 0;
  // The two combinations swap numbers, 56 and 0, so no two share a pair.
  if (k == 0) return kGreyOnBlack;
  return k;
}

CellLook lookOf(const Cell& cell, ColourMode mode) {
  CellLook look;
  int fg = cell.fg & 15;
  // Foregrounds from 16 up blink: 20 is colour 4, blinking.
  look.blink = cell.fg >= 16;
  if (mode == ColourMode::Mono) {
    look.reverse = (cell.bg & 7) != 0;
    look.bold = fg >= 8;
    return look;
  }
  look.fg = terminalColour(fg, mode);
  look.bg = terminalColour(cell.bg & 7, mode);
  look.bold = mode == ColourMode::Ansi8 && fg >= 8;
  look.pair = pairNumber(fg, cell.bg, mode);
  return look;
}

}  // namespace corridor
