/*
 * Runs the tile shuffle and the logo wallpaper on a test rig's graphics screen and judges them by
 * their pixels. A known picture is painted, the shuffle runs until a poll callback hands it a key,
 * and the callback cuts the screen into tile-sized strings while the run is still going. Comparing
 * those strings with a separately built starting picture tells where the hole is, which tile is
 * sliding and whether a move has finished. The move chooser is tested on its own from a table, the
 * wallpaper by single pixels and colour counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "saver/last_key.h"
#include "saver/tile_shuffle.h"
#include "saver/title_panel.h"
#include "saver_rig.h"

namespace corridor {
namespace {

using testing::countColour;
using testing::Outcome;
using testing::SaverRig;

using Cell = std::pair<int, int>;  // column, row

// In the table, move 2 is missing in column 0, -2 in column 9, 1 in row 0 and -1 in row 6. The
// third number of a hole is the move it must not make next, 0 for none. So {0, 0, -2} loses 2 and
// 1 to the corner and -2 to the ban, which leaves only -1.
TEST(TileMove, NeverLeavesTheGridNorGoesStraightBack) {
  struct Case {
    TileHole hole;
    std::set<int> moves;
    const char* what;
  } cases[] = {
      {{4, 3, 0}, {2, -2, 1, -1}, "the first move, in the middle: any way"},
      {{4, 3, 1}, {2, -2, -1}, "not back"},
      {{0, 0, 0}, {-2, -1}, "top left corner"},
      {{0, 0, -2}, {-1}, "came into the corner from the right: forced"},
      {{9, 6, 1}, {2}, "came into the bottom right corner from above: forced"},
      {{9, 6, 0}, {2, 1}, "bottom right corner"},
      {{0, 3, 0}, {-2, 1, -1}, "left edge"},
      {{5, 0, -1}, {2, -2}, "top edge, came from below"},
  };
  for (const Case& c : cases) {
    std::set<int> seen;
    // One call shows only one random move; 200 calls make it very unlikely that an allowed one is
    // missed.
    for (int trial = 0; trial < 200; ++trial) {
      TileHole h = c.hole;
      const int move = chooseTileMove(h);
      seen.insert(move);
      // The chooser stores the opposite of its choice as the next ban but leaves the position
      // alone: moving the hole is up to the caller.
      EXPECT_EQ(h.reverse, -move) << c.what;
      EXPECT_EQ(h.column, c.hole.column) << c.what;
      EXPECT_EQ(h.row, c.hole.row) << c.what;
    }
    EXPECT_EQ(seen, c.moves) << c.what;
  }
}

// A picture whose every tile differs from the others, with the title panel over the middle.
void paintTiles(GraphicsScreen& g) {
  for (int c = 0; c < TileColumns; ++c)
    for (int r = 0; r < TileRows; ++r) {
      const int x = c * TileWidth, y = r * TileHeight;
      // Colours run from 2 to 6, never 0, so black is left for the hole and the frame. Cells (0,
      // 1) and (1, 0) share colour 3; the lines tell them apart, the upright one being 5 pixels in
      // for column 0 and 10 for column 1.
      g.fillBox(x, y, x + TileWidth - 1, y + TileHeight - 1, 2 + (c + r) % 5);
      g.drawLine(x + 5 + 5 * c, y + 1, x + 5 + 5 * c, y + 48, 14);
      g.drawLine(x + 1, y + 5 + 6 * r, x + 62, y + 5 + 6 * r, 13);
    }
}

// Takes pixel coordinates, not a grid cell, so that a tile can also be read halfway through a
// slide.
std::string tileAt(const GraphicsScreen& g, int px, int py) {
  std::string t;
  for (int y = py; y < py + TileHeight; ++y)
    for (int x = px; x < px + TileWidth; ++x) t += static_cast<char>(g.pixel(x, y));
  return t;
}

std::map<Cell, std::string> gridOf(const GraphicsScreen& g) {
  std::map<Cell, std::string> grid;
  for (int c = 0; c < TileColumns; ++c)
    for (int r = 0; r < TileRows; ++r) grid[{c, r}] = tileAt(g, c * TileWidth, r * TileHeight);
  return grid;
}

// Drops the positions but keeps duplicates, so a tile lost or drawn twice changes the result while
// a mere reordering does not.
std::multiset<std::string> tilesOf(const std::map<Cell, std::string>& grid) {
  std::multiset<std::string> tiles;
  for (const auto& [cell, t] : grid) tiles.insert(t);
  return tiles;
}

const std::string BlackTile(TileWidth* TileHeight, '\0');

std::string framed(std::string t) {
  for (int y = 0; y < TileHeight; ++y)
    for (int x = 0; x < TileWidth; ++x)
      if (x == 0 || y == 0 || x == TileWidth - 1 || y == TileHeight - 1) t[y * TileWidth + x] = 0;
  return t;
}

// The picture the shuffle starts from: the tiles with the panel drawn over them.
std::map<Cell, std::string> startingGrid() {
  SaverRig plain;
  plain.con.enterGraphics();
  paintTiles(plain.g());
  // The fixture paints its own screen without the panel, so the comparisons with this grid hold
  // only if the shuffle draws the panel itself.
  drawTitlePanel(plain.con);
  return gridOf(plain.g());
}

class TileShuffleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.con.enterGraphics();
    paintTiles(rig.g());
  }
  // The hole of the first poll (the one black tile) and the tile that is then about to slide.
  void findFirstMove(const std::map<Cell, std::string>& now) {
    // Leaves both members empty when nothing matches, so the tests assert them before use.
    for (const auto& [cell, t] : now) {
      if (t == BlackTile) hole = cell;
      if (t != start.at(cell) && t == framed(start.at(cell))) mover = cell;
    }
  }
  SaverRig rig;
  const std::map<Cell, std::string> start = startingGrid();
  std::optional<Cell> hole, mover;
};

TEST_F(TileShuffleTest, MovesOnlyRearrangeTheTiles) {
  std::multiset<std::string> expected;
  std::vector<Cell> holes;  // the hole after each completed move
  rig.probeOnly([&](int poll) {
    const std::map<Cell, std::string> now = gridOf(rig.g());
    if (poll == 1) {
      findFirstMove(now);
      if (!hole) return KeyValue("k");
      // The first hole is recorded by hand: the mover already wears its frame at this poll, so the
      // picture does not count as settled.
      holes.push_back(*hole);
      std::map<Cell, std::string> withHole = start;
      withHole[*hole] = BlackTile;
      expected = tilesOf(withHole);
    } else if (tilesOf(now) == expected) {
      // Between two moves the picture is the starting tiles in another order, and one hole.
      for (const auto& [cell, t] : now)
        if (t == BlackTile) holes.push_back(cell);
    }
    return KeyValue(poll == 3000 ? "k" : "");
  });
  EXPECT_EQ(testing::runFlow([&] { runTileShuffle(rig.con); }), Outcome::Returned);
  ASSERT_TRUE(hole.has_value()) << "a black hole at the first poll";
  ASSERT_TRUE(mover.has_value()) << "and a framed tile beside it";
  EXPECT_EQ(std::abs(hole->first - mover->first) + std::abs(hole->second - mover->second), 1);
  // A slide advances one pixel per poll, so 3000 polls are enough for more than 40 moves.
  ASSERT_GT(holes.size(), 40u) << "one settled picture per completed move";
  EXPECT_EQ(holes[1], *mover) << "the first tile slid into the hole";
  std::set<std::pair<int, int>> directions;
  for (std::size_t i = 1; i < holes.size(); ++i) {
    const int dc = holes[i].first - holes[i - 1].first, dr = holes[i].second - holes[i - 1].second;
    // A settled picture seen at two polls would record the same hole twice and fail here with
    // distance 0.
    EXPECT_EQ(std::abs(dc) + std::abs(dr), 1) << "move " << i << ": a neighbour slid in";
    directions.insert({dc, dr});
    if (i >= 2) {
      // With steps of one cell, being back after two moves, as in (4, 3), (5, 3), (4, 3), means
      // the second reversed the first.
      EXPECT_NE(holes[i], holes[i - 2]) << "move " << i << " undid the one before";
    }
  }
  EXPECT_EQ(directions.size(), 4u);
}

TEST_F(TileShuffleTest, AKeyStopsTheTileMidSlideInItsFrame) {
  std::map<Cell, std::string> first;
  rig.probeOnly([&](int poll) {
    if (poll == 1) {
      first = gridOf(rig.g());
      findFirstMove(first);
    }
    return KeyValue(poll == 30 ? "k" : "");
  });
  EXPECT_EQ(testing::runFlow([&] { runTileShuffle(rig.con); }), Outcome::Returned);
  EXPECT_EQ(rig.term.polls, 30) << "back at once";
  EXPECT_EQ(LastKey, "k");
  ASSERT_TRUE(hole && mover);
  // The 30th put left the framed tile 29 pixels on its way from its place towards the hole.
  const int dx = hole->first - mover->first, dy = hole->second - mover->second;
  // Poll 1 sees the tile at offset 0, so poll 30 sees it at 29. One of dx and dy is 0: a mover in
  // column 4 with the hole in column 5 is found at x = 4 * TileWidth + 29, its y unchanged.
  const int x = mover->first * TileWidth + 29 * dx, y = mover->second * TileHeight + 29 * dy;
  EXPECT_EQ(tileAt(rig.g(), x, y), framed(start.at(*mover)));
}

TEST_F(TileShuffleTest, ReseedsFromTheClock) {
  // Whatever the generator did before, the same clock reading gives the same first hole.
  std::map<Cell, std::string> firstPictures[2];
  for (int run = 0; run < 2; ++run) {
    SaverRig other;
    other.con.enterGraphics();
    paintTiles(other.g());
    // The two runs start from different seeds, so equal pictures show that the shuffle seeds the
    // generator again.
    seedRandom(run);
    other.probeOnly([&](int) {
      firstPictures[run] = gridOf(other.g());
      return KeyValue("k");
    });
    EXPECT_EQ(testing::runFlow([&] { runTileShuffle(other.con); }), Outcome::Returned);
  }
  EXPECT_EQ(firstPictures[0], firstPictures[1]);
}

TEST(LogoWallpaper, DrawsTheFramedFieldWithTheLargeLogos) {
  SaverRig rig;
  rig.con.enterGraphics();
  // Red is laid down first so that any spot the wallpaper fails to cover shows up in the count
  // below.
  rig.g().fillBox(0, 0, 639, 349, 4);
  EXPECT_EQ(testing::runFlow([&] { drawLogoWallpaper(rig.con); }), Outcome::Returned);
  EXPECT_EQ(rig.term.polls, 0) << "no polls";
  EXPECT_EQ(rig.g().angle(), 0);
  EXPECT_EQ(rig.g().currentColour(), 0);
  struct Case {
    int x, y, colour;
    const char* what;
  } cases[] = {
      {0, 0, 7, "light-grey frame"},
      {2, 200, 7, "its left edge"},
      {635, 200, 7, "its right edge"},
      {300, 345, 7, "its bottom edge"},
      {637, 200, 8, "dark-grey shadow on the right"},
      {300, 347, 8, "and below"},
      {639, 3, 0, "the shadow starts lower"},
      {639, 4, 8, "its top right corner"},
      {3, 349, 0, "and further right"},
      {4, 349, 8, "its bottom left corner"},
      {7, 5, 1, "the dark-grey lines inside the frame are painted over"},
      {120, 12, 8, "first band: grey top of the large Q"},
      {120, 15, 8, "four grey copies"},
      {120, 16, 0, "then three black ones"},
      {120, 18, 0, "down to the seventh"},
      {101, 30, 8, "grey left edge of the Q"},
      {104, 30, 8, "four pixels wide"},
      {105, 30, 0, "black beside it"},
      {120, 97, 8, "second band, 85 pixels lower"},
      {120, 103, 0, "its black copies"},
      {120, 267, 8, "fourth band"},
      {12, 32, 0, "the first small word's anchor"},
  };
  // Bands repeat every 85 pixels: the grey top at y = 12 returns at 97 and, in the fourth band, at
  // 12 + 3 * 85 = 267.
  for (const Case& c : cases) EXPECT_EQ(rig.g().pixel(c.x, c.y), c.colour) << c.what << " (" << c.x << ", " << c.y << ")";
  EXPECT_EQ(countColour(rig.g(), 0, 0, 639, 349, 4), 0) << "cleared first";
  EXPECT_GT(countColour(rig.g(), 0, 0, 639, 349, 1), 100000) << "a blue field";
  // The small words are turned 33 degrees: the first one's far end rises well above its anchor.
  EXPECT_GT(countColour(rig.g(), 50, 6, 80, 22, 0), 10);
  EXPECT_EQ(countColour(rig.g(), 6, 3, 629, 339, 7), 0) << "no grey inside the frame";
}

}  // namespace
}  // namespace corridor
