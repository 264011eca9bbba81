// The main screen: title row, status box, the 26 slots in two columns, the function-key bar; the
// highlight bar and its rules.
#pragma once

#include <array>
#include <string>

#include "console/console.h"
#include "menu/menu_session.h"

namespace corridor {

inline const std::string ProductName = "Quillmark Corridor 1.0";

enum class HighlightKind { Other, Up, Down, Column, PageDown };

// What the bar shows where it lands.
enum class BarText {
  Hidden,       // an empty menu in normal mode: no bar at all
  Description,  // the slot's description
  Blank,        // editing over a free slot: a bar of full width
  Kept,         // restoring over a free slot: the text the bar had
};

struct HighlightMove {
  int highlight;  // 1..26
  int moveBy;     // the step the search ended on
  BarText bar;
};

// Where the bar goes from slot `from` for a move of `kind`; `moveBy` is the distance asked for
// where the kind does not set one itself (Other, PageDown). In normal mode the bar only rests on
// slots in use.
HighlightMove nextHighlight(const std::array<MenuItem, 26>& slots, int from, HighlightKind kind, int moveBy,
                            ListMode mode);

void drawMainScreen(Console& con, MenuSession& s);
// What a click at a cell of the main screen is: the letter of the slot (of an item, or of any slot
// while the list is being edited), the function key whose label is there, or nothing.
KeyValue keyAtCell(const MenuSession& s, int row, int col);
// Moves the bar by nextHighlight over the session's slots, from s.highlight by s.moveBy, and
// draws it: the old bar plain, the new one selected.
void moveHighlight(Console& con, MenuSession& s, HighlightKind kind);

}  // namespace corridor
