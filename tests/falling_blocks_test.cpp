#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "saver/falling_blocks.h"
#include "saver/last_key.h"
#include "saver_rig.h"

namespace corridor {
namespace {

using testing::countColour;
using testing::Outcome;
using testing::SaverRig;

constexpr int Background = 4;

// One square let fall through every band on a red screen, with only unseen ones (x 0) after it.
TEST(FallingSquare, LeavesItsTrackAsEachEffectDrawsIt) {
  struct Case {
    const char* what;
    void (*fall)(GraphicsScreen&, FallTable&);
    int band, left, colour;
    int trackLeft, trackRight;  // the columns that change, -1 for none
    int trackAbove;             // the colour down to row 346 (rows 347 to 349 keep the square)
    int drawnColour;
  } cases[] = {
      {"falling block", fallOneBand, 1, 100, 9, 100, 105, 0, 9},
      {"falling block at x 0 is never drawn and erases nothing", fallOneBand, 1, 0, 9, -1, -1, 0, 0},
      {"rightmost falling block is clipped", fallOneBand, 1, 635, 9, 635, 639, 0, 9},
      {"white falling block", fallOneBand, 1, 300, 16, 300, 305, 0, 15},
      {"drip", dripOneBand, 0, 100, 9, 100, 105, 9, 9},
      {"drip at x 0 is never drawn", dripOneBand, 0, 0, 9, -1, -1, 0, 0},
      {"rightmost drip is clipped", dripOneBand, 0, 635, 11, 635, 639, 11, 11},
  };
  for (const Case& c : cases) {
    GraphicsScreen g;
    g.fillBox(0, 0, 639, 349, Background);
    FallTable t;
    t.left[c.band] = c.left;
    t.colour[c.band] = c.colour;
    for (int step = 0; step < Bands + 5; ++step) {
      c.fall(g, t);
      t.left[c.band] = 0;  // what comes after it is never seen
    }
    EXPECT_EQ(t.left, FallTable{}.left) << c.what << ": gone from the table";
    for (int x = 0; x < 640; ++x) {
      const bool track = x >= c.trackLeft && x <= c.trackRight;
      EXPECT_EQ(countColour(g, x, 0, x, 346, track ? c.trackAbove : Background), 347) << c.what << ", column " << x;
      EXPECT_EQ(countColour(g, x, 347, x, 349, track ? c.drawnColour : Background), 3) << c.what << ", column " << x;
    }
  }
}

// The two effects as the driver runs them.
struct Effect {
  const char* name;
  void (*run)(Console&);
};
const Effect Effects[] = {{"falling blocks", runFallingBlocks}, {"colour drips", runColourDrips}};

TEST(FallingEffects, DrawThePanelFirstAndReturnOnTheFirstKey) {
  for (const Effect& e : Effects) {
    SaverRig rig;
    rig.con.enterGraphics();
    rig.g().fillBox(0, 0, 639, 349, Background);
    int framePixels = 0, outsideKept = 0;
    rig.probeOnly([&](int poll) {
      if (poll == 1) {
        // The first step has nothing to draw yet: the panel is whole, the rest untouched.
        framePixels = countColour(rig.g(), 153, 60, 480, 61, 15) + countColour(rig.g(), 157, 64, 476, 65, 15);
        outsideKept = countColour(rig.g(), 0, 0, 639, 59, Background) + countColour(rig.g(), 0, 246, 639, 349, Background);
      }
      return KeyValue(poll == 30 ? "k" : "");
    });
    seedRandom(3001);
    EXPECT_EQ(testing::runFlow([&] { e.run(rig.con); }), Outcome::Returned) << e.name;
    EXPECT_EQ(rig.term.polls, 30) << e.name << ": one poll a step, back at the key";
    EXPECT_EQ(LastKey, "k");
    EXPECT_EQ(framePixels, 2 * 328 + 2 * 320) << e.name;
    EXPECT_EQ(outsideKept, 640 * (60 + 104)) << e.name;
  }
}

// The visible part of a falling block: its left edge and colour, or nothing.
struct Block {
  int left = -1, colour = 0;
  bool operator==(const Block&) const = default;
};

// The lit pixels of rows top to bottom, which must be the same in every row and one run of a
// single colour, 6 wide or cut off by the right edge.
Block blockIn(const GraphicsScreen& g, int top, int bottom, std::string& fault) {
  Block b;
  std::string first;
  for (int y = top; y <= bottom; ++y) {
    std::string row;
    for (int x = 0; x < 640; ++x) row += static_cast<char>(g.pixel(x, y));
    if (y == top) first = row;
    if (row != first) fault = "rows differ";
  }
  const auto from = first.find_first_not_of('\0');
  if (from == std::string::npos) return b;
  const auto to = first.find_last_not_of('\0');
  b = {int(from), first[from]};
  if (first.find_first_not_of(first[from], from) <= to) fault = "not one run of one colour";
  if (to - from + 1 != (from == 635 ? 5u : 6u)) fault = "width " + std::to_string(to - from + 1);
  return b;
}

TEST(FallingBlocks, ShowOneBlockPerBandFallingABandAStepAndPileUpAtTheBottom) {
  SaverRig rig;
  rig.con.enterGraphics();
  std::vector<Block> at150(Bands), at151(Bands);
  std::string fault;
  int blackElsewhere = 0, bottomLit = 0;
  bool bottomRowsAlike = true;
  std::string bottomAt150;
  rig.probeOnly([&](int poll) {
    const GraphicsScreen& g = rig.g();
    if (poll == 1) rig.g().clearGraphics();  // the panel
    if (poll == 150 || poll == 151) {
      std::vector<Block>& blocks = poll == 150 ? at150 : at151;
      for (int band = 1; band <= 68; ++band) {
        const int top = band * BandHeight + 2;
        std::string f;
        blocks[band] = blockIn(g, top, top + 3, f);
        if (!f.empty()) fault += "band " + std::to_string(band) + ": " + f + "; ";
      }
      // Above the first block and in the row above every later one everything is black.
      blackElsewhere = countColour(g, 0, 0, 639, 6, 0);
      for (int band = 2; band <= 69; ++band) blackElsewhere += countColour(g, 0, band * BandHeight + 1, 639, band * BandHeight + 1, 0);
      std::string rows[3];
      for (int y = 347; y <= 349; ++y)
        for (int x = 0; x < 640; ++x) rows[y - 347] += static_cast<char>(g.pixel(x, y));
      bottomRowsAlike &= rows[0] == rows[1] && rows[1] == rows[2];
      bottomLit = 640 - countColour(g, 0, 349, 639, 349, 0);
      if (poll == 150) bottomAt150 = rows[0];
    }
    return KeyValue(poll == 151 ? "k" : "");
  });
  seedRandom(3004);
  EXPECT_EQ(testing::runFlow([&] { runFallingBlocks(rig.con); }), Outcome::Returned);
  EXPECT_EQ(fault, "");
  for (int band = 1; band <= 68; ++band) EXPECT_GT(at150[band].left, 0) << "a block in band " << band;
  for (int band = 1; band < 68; ++band) EXPECT_EQ(at151[band + 1], at150[band]) << "band " << band << " fell a band";
  EXPECT_EQ(blackElsewhere, 640 * (7 + 68));
  EXPECT_TRUE(bottomRowsAlike);
  EXPECT_GT(bottomLit, 640 / 2) << "80 blocks have come to rest in the bottom rows";
  // The block of band 68 lands on the bottom rows; the rest of them stays.
  const Block landed = at150[68];
  for (int x = 0; x < 640; ++x) {
    const bool inLanded = x >= landed.left && x <= landed.left + 5;
    EXPECT_EQ(rig.g().pixel(x, 348), inLanded ? landed.colour : bottomAt150[x]) << "column " << x;
  }
}

TEST(ColourDrips, PaintStripesDownFromTheTopBand) {
  SaverRig rig;
  rig.con.enterGraphics();
  std::vector<int> bottoms;  // per column, the last lit row, -1 for none
  std::string fault;
  int newestAtTop = 0;
  rig.probeOnly([&](int poll) {
    const GraphicsScreen& g = rig.g();
    if (poll == 1) rig.g().clearGraphics();  // the panel
    if (poll == 2) newestAtTop = 640 * 6 - countColour(g, 0, 0, 639, 5, 0);
    if (poll == 120) {
      for (int x = 0; x < 640; ++x) {
        int bottom = -1;
        while (bottom < 349 && g.pixel(x, bottom + 1) != 0) ++bottom;
        if (countColour(g, x, bottom + 1, x, 349, 0) != 349 - bottom) fault += "gap in column " + std::to_string(x) + "; ";
        bottoms.push_back(bottom);
      }
    }
    return KeyValue(poll == 120 ? "k" : "");
  });
  seedRandom(3003);
  EXPECT_EQ(testing::runFlow([&] { runColourDrips(rig.con); }), Outcome::Returned);
  EXPECT_EQ(newestAtTop, 6 * 6) << "the first square, in the top band";
  EXPECT_EQ(fault, "") << "every column is lit from the top down, without gaps";
  std::set<int> ends;
  int toTheBottom = 0;
  for (int b : bottoms) {
    if (b < 0) continue;
    EXPECT_TRUE(b == 349 || b % BandHeight == 0) << "a stripe ends on a square's bottom row: " << b;
    ends.insert(b);
    toTheBottom += b == 349;
  }
  EXPECT_GT(toTheBottom, 100) << "the earliest stripes reach the bottom";
  EXPECT_GT(ends.size(), 20u) << "the later ones are still on their way";
}

}  // namespace
}  // namespace corridor
