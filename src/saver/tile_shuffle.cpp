#include "saver/tile_shuffle.h"

#include "console/random.h"
#include "saver/last_key.h"
#include "saver/logo_strokes.h"
#include "saver/saver_numbers.h"
#include "saver/title_panel.h"

namespace corridor {

namespace {

// Where the moving tile lies from the hole, the way it travels, and how far.
struct Slide {
  int column, row;
  int dx, dy;
  int distance;
};

Slide slideOf(int move) {
  switch (move) {
    case -1: return {0, 1, 0, -1, TileHeight};
    case -2: return {1, 0, -1, 0, TileWidth};
    case 2: return {-1, 0, 1, 0, TileWidth};
    default: return {0, -1, 0, 1, TileHeight};  // 1
  }
}

bool allowed(const TileHole& hole, int move) {
  if (move == 0 || move == hole.reverse) return false;
  if (hole.column == 0 && move == 2) return false;
  if (hole.column == TileColumns - 1 && move == -2) return false;
  if (hole.row == 0 && move == 1) return false;
  if (hole.row == TileRows - 1 && move == -1) return false;
  return true;
}

// Slides the tile next to the hole into it, which makes the tile's place the new hole. The tile
// travels with a black frame, so the place it leaves turns black line by line; in the old hole
// it shows its own border again. False when a key stopped it, the tile left where it was.
bool slideTile(Console& con, TileHole& hole, int move) {
  GraphicsScreen& g = con.graphics();
  const Slide s = slideOf(move);
  hole.column += s.column;
  hole.row += s.row;
  const int x = hole.column * TileWidth, y = hole.row * TileHeight;
  const ImageBlock plain = g.captureBlock(x, y, x + TileWidth - 1, y + TileHeight - 1);
  g.drawBox(x, y, x + TileWidth - 1, y + TileHeight - 1, 0);
  const ImageBlock framed = g.captureBlock(x, y, x + TileWidth - 1, y + TileHeight - 1);
  for (int i = 0; i <= s.distance; ++i) {
    g.putBlock(x + i * s.dx, y + i * s.dy, framed);
    if (pollIntoLastKey(con)) return false;
  }
  g.putBlock(x + s.distance * s.dx, y + s.distance * s.dy, plain);
  return true;
}

}  // namespace

int chooseTileMove(TileHole& hole) {
  int move = 0;
  do {
    move = randomPick(0, 4) - 2;
  } while (!allowed(hole, move));
  hole.reverse = -move;
  return move;
}

void runTileShuffle(Console& con) {
  drawTitlePanel(con);
  seedRandom(con.secondsSinceMidnight());
  TileHole hole;
  hole.column = randomPick(0, TileColumns - 1);
  hole.row = randomPick(0, TileRows - 1);
  const int x = hole.column * TileWidth, y = hole.row * TileHeight;
  con.graphics().fillBox(x, y, x + TileWidth - 1, y + TileHeight - 1, 0);
  for (;;) {
    if (!slideTile(con, hole, chooseTileMove(hole))) return;
    if (pollIntoLastKey(con)) return;
  }
}

void drawLogoWallpaper(Console& con) {
  GraphicsScreen& g = con.graphics();
  g.clearGraphics();
  // A light-grey frame with a dark-grey shadow on the right and below; the halves of the top
  // edges round as coordinates do.
  for (int i = 0; i <= 5; ++i) g.drawBox(i + 4, 4 + i / 2.0, 639 - i, 349 - i, 8);
  for (int i = 0; i <= 5; ++i) g.drawBox(i, i / 2.0, 635 - i, 345 - i, 7);
  runDrawing(g, "bm50,50p" + numberText(1) + "," + numberText(7));

  // Small black words, turned 33 degrees about their anchors.
  runDrawing(g, "ta33c0");
  for (int y = 32; y <= 340; y += 33) {
    for (int x = 12; x <= 660; x += 79) {
      runDrawing(g, "bm" + numberText(x) + "," + numberText(y));
      runDrawing(g, LogoStrokes);
    }
  }
  runDrawing(g, "ta0");

  // Bands of the large word in black with a dark-grey edge along its upper left: copies stepping a
  // pixel right and down, the first four grey. The last band falls below the screen.
  for (int y = 1; y <= 350; y += 85) {
    for (int i = 1; i <= 4; ++i) {
      runDrawing(g, "c" + numberText(8) + "bm" + numberText(i + 130) + "," + numberText(i + 10 + y) + largeLogoStrokes());
    }
    for (int i = 5; i <= 7; ++i) {
      runDrawing(g, "c0bm" + numberText(i + 130) + "," + numberText(i + 10 + y) + largeLogoStrokes());
    }
  }
}

}  // namespace corridor
