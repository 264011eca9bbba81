// The tile shuffle turns the picture on the screen into a sliding-tile puzzle that shuffles itself;
// the logo wallpaper is the still picture the driver lays down before a second shuffle.
#pragma once

#include "console/console.h"

namespace corridor {

// Hot key "M". Cuts the screen into 10 by 7 tiles of 64 by 50 pixels, blacks one out as the hole
// and slides tile after tile into it, a pixel per step; a key stops it at once, mid-slide too.
void runTileShuffle(Console& con);

// Clears the screen and draws a framed blue field of small turned logo words with large logos in
// bands across it. No panel and no polls. Leaves the angle at 0 and the current colour at 0.
void drawLogoWallpaper(Console& con);

// The hole of the puzzle and the reverse of the move that brought it there, which the next move
// may not take (0 before the first move).
struct TileHole {
  int column = 0;
  int row = 0;
  int reverse = 0;
};
constexpr int TileColumns = 10;
constexpr int TileRows = 7;
constexpr int TileWidth = 64;
constexpr int TileHeight = 50;

// Moves, named by the tile that slides into the hole: 2 the one on its left, -2 on its right,
// 1 above it, -1 below it. Picks a random move that stays on the grid and does not undo the last
// one, and stores its reverse.
int chooseTileMove(TileHole& hole);

}  // namespace corridor
