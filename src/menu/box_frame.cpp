/*
 * Paints a text-mode box row by row, each row one string of edge, fill and edge; the divider
 * version draws the plain box first, then overwrites one row of it.
 */
#include "menu/box_frame.h"

#include <string>

namespace corridor {

void drawDoubleBox(Console& con, CellBox box) {
  using namespace frame;
  // Both edges are inclusive: columns 1 to 80 leave 78 cells between. The right edge must lie
  // beyond the left, since a negative count would become a huge string length.
  const int inner = box.right - box.left - 1;
  con.writeAt(box.top, box.left, DoubleTopLeft + std::string(inner, DoubleHorizontal) + DoubleTopRight);
  for (int r = box.top + 1; r < box.bottom; ++r)
    con.writeAt(r, box.left, DoubleVertical + std::string(inner, ' ') + DoubleVertical);
  con.writeAt(box.bottom, box.left, DoubleBottomLeft + std::string(inner, DoubleHorizontal) + DoubleBottomRight);
}

void drawBoxFrame(Console& con, CellBox box, int divider) {
  using namespace frame;
  drawDoubleBox(con, box);
  const int inner = box.right - box.left - 1;
  con.writeAt(divider, box.left,
              DoubleVerticalSingleRight + std::string(inner, SingleHorizontal) + DoubleVerticalSingleLeft);
}

}  // namespace corridor
