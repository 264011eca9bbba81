/*
 * Works out where a 4:3 picture sits centred in an area, first in pixels and then in whole
 * terminal cells, and packs the sixteen EGA colours as opaque pixels. The cell fit starts from the
 * pixel fit and rounds its size.
 */
#include <algorithm>
#include <cstring>

#include "host/graphics_presenter.h"

namespace corridor {

PixelBox fitPicture(int areaWidth, int areaHeight) {
  PixelBox box;
  if (areaWidth <= 0 || areaHeight <= 0) return box;
  // Whichever side runs out first sets the size; the other follows at 4:3, rounded down so the
  // picture never spills out of the area.
  if (static_cast<long>(areaWidth) * 3 >= static_cast<long>(areaHeight) * 4) {
    box.height = areaHeight;
    box.width = static_cast<int>(static_cast<long>(areaHeight) * 4 / 3);
  } else {
    box.width = areaWidth;
    box.height = static_cast<int>(static_cast<long>(areaWidth) * 3 / 4);
  }
  box.x = (areaWidth - box.width) / 2;
  box.y = (areaHeight - box.height) / 2;
  return box;
}

const std::array<std::uint32_t, 16>& egaRgba() {
  static const std::array<std::uint32_t, 16> colours = [] {
    std::array<std::uint32_t, 16> out{};
    for (int pc = 0; pc < 16; ++pc) {
      Rgb c = egaColour(pc);
      const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g),
                                     static_cast<std::uint8_t>(c.b), 255};
      // Copying bytes keeps red, green, blue, alpha in that order in memory, whatever the
      // machine's byte order.
      std::memcpy(&out[pc], bytes, 4);
    }
    return out;
  }();
  return colours;
}

CellBox fitCells(const TerminalGeometry& g) {
  CellBox cells;
  if (g.cols <= 0 || g.rows <= 0 || g.cellWidth <= 0 || g.cellHeight <= 0) return cells;
  PixelBox p = fitPicture(g.cols * g.cellWidth, g.rows * g.cellHeight);
  // Rounds to the nearest cell, but at least one: 80x25 cells of 8x16 pixels give a 533x400
  // picture, so (533 + 4) / 8 = 67 columns and 25 rows, from column 6.
  cells.cols = std::clamp((p.width + g.cellWidth / 2) / g.cellWidth, 1, g.cols);
  cells.rows = std::clamp((p.height + g.cellHeight / 2) / g.cellHeight, 1, g.rows);
  cells.col = (g.cols - cells.cols) / 2;
  cells.row = (g.rows - cells.rows) / 2;
  return cells;
}

}  // namespace corridor
