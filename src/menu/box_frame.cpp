#include "menu/box_frame.h"

#include <string>

namespace corridor {

void drawDoubleBox(Console& con, int top, int left, int bottom, int right) {
  using namespace frame;
  const int inner = right - left - 1;
  con.writeAt(top, left, DoubleTopLeft + std::string(inner, DoubleHorizontal) + DoubleTopRight);
  for (int r = top + 1; r < bottom; ++r) con.writeAt(r, left, DoubleVertical + std::string(inner, ' ') + DoubleVertical);
  con.writeAt(bottom, left, DoubleBottomLeft + std::string(inner, DoubleHorizontal) + DoubleBottomRight);
}

void drawBoxFrame(Console& con, int top, int left, int bottom, int right, int divider) {
  using namespace frame;
  drawDoubleBox(con, top, left, bottom, right);
  const int inner = right - left - 1;
  con.writeAt(divider, left,
              DoubleVerticalSingleRight + std::string(inner, SingleHorizontal) + DoubleVerticalSingleLeft);
}

}  // namespace corridor
