// The code page 437 frame characters and the boxes the screens and dialogs draw with them.
#pragma once

#include "console/console.h"

namespace corridor {

namespace frame {
inline constexpr char DoubleTopLeft = '\xC9', DoubleTopRight = '\xBB', DoubleBottomLeft = '\xC8',
                      DoubleBottomRight = '\xBC', DoubleHorizontal = '\xCD', DoubleVertical = '\xBA';
inline constexpr char SingleHorizontal = '\xC4', DoubleVerticalSingleRight = '\xC7',
                      DoubleVerticalSingleLeft = '\xB6';
}  // namespace frame

// The cells a frame covers, its edges included: rows top..bottom, columns left..right.
struct CellBox {
  int top, left, bottom, right;
};

// A double-line frame round the box with blanks inside, in the current colours.
void drawDoubleBox(Console& con, CellBox box);
// The same with a single-line divider across row `divider`, as the password box and the security
// dialog draw it.
void drawBoxFrame(Console& con, CellBox box, int divider);

}  // namespace corridor
