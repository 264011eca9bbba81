#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "saver/logo_strokes.h"
#include "saver/title_panel.h"
#include "saver_rig.h"

namespace corridor {
namespace {

using testing::countColour;
using testing::SaverRig;

// The panel drawn over a red screen, after a drawing string left another angle and colour.
class TitlePanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.con.enterGraphics();
    rig.g().fillBox(0, 0, 639, 349, 4);
    runDrawing(rig.g(), "ta45c9");
    drawTitlePanel(rig.con);
  }
  SaverRig rig;
};

TEST_F(TitlePanelTest, FramesAndLogoWordsSitOnTheirPixels) {
  struct Case {
    int x, y, colour;
    const char* what;
  } cases[] = {
      {152, 60, 4, "left of the panel"},       {153, 59, 4, "above it"},
      {481, 245, 4, "right of it"},            {480, 246, 4, "below it"},
      {153, 60, 15, "outer frame corner"},     {480, 245, 15, "outer frame far corner"},
      {154, 61, 15, "second outer frame"},     {479, 244, 15, "second outer frame far corner"},
      {300, 60, 15, "outer top edge"},         {153, 150, 15, "outer left edge"},
      {155, 62, 0, "gap between the frames"},  {300, 63, 0, "gap below the top edges"},
      {157, 64, 15, "inner frame corner"},     {476, 241, 15, "inner frame far corner"},
      {158, 65, 15, "second inner frame"},     {475, 240, 15, "second inner frame far corner"},
      {159, 66, 0, "inside the frames"},       {474, 239, 0, "inside, far corner"},
      // The first word, anchored at (167, 68): the Q's box from 162 to 167, its tail, the U, the I.
      {167, 68, 1, "anchor"},                  {162, 68, 1, "Q top left"},
      {162, 76, 1, "Q bottom left"},           {167, 72, 1, "Q right side"},
      {164, 72, 0, "inside the Q"},            {168, 77, 1, "end of the Q's tail"},
      {171, 70, 1, "U left stroke"},           {180, 72, 1, "I"},
      {178, 72, 0, "between U and I"},         {232, 76, 1, "K's last stroke, x + 65"},
      {232, 77, 0, "nothing below the K"},
      // The last word, anchored at (407, 228).
      {407, 228, 1, "last anchor"},            {402, 236, 1, "its Q bottom left"},
      {405, 232, 0, "inside its Q"},           {408, 237, 1, "its tail, y + 9"},
      {420, 232, 1, "its I"},                  {472, 236, 1, "its K, x + 65"},
  };
  for (const Case& c : cases) EXPECT_EQ(rig.g().pixel(c.x, c.y), c.colour) << c.what << " (" << c.x << ", " << c.y << ")";
}

// The black strips of the four text lines.
bool inTextStrip(int x, int y) {
  struct Strip {
    int x1, y1, x2, y2;
  } strips[] = {{208, 84, 423, 97}, {280, 182, 343, 195}, {200, 196, 431, 209}, {208, 210, 423, 223}};
  for (const Strip& s : strips)
    if (x >= s.x1 && x <= s.x2 && y >= s.y1 && y <= s.y2) return true;
  return false;
}

TEST_F(TitlePanelTest, DrawsFortyFourLogoWordsAndLeavesAngleAndColour) {
  // Every anchor carries its word: the anchor pixel and the Q's opposite corner are blue, except
  // where a text strip covers them.
  int anchors = 0;
  for (int y = 68; y <= 238; y += 16)
    for (int x = 167; x <= 475; x += 80) {
      ++anchors;
      for (auto [px, py] : {std::pair{x, y}, std::pair{x - 5, y + 8}})
        EXPECT_EQ(rig.g().pixel(px, py) == 1, !inTextStrip(px, py)) << "word at " << x << ", " << y;
    }
  EXPECT_EQ(anchors, 44);
  EXPECT_EQ(rig.g().angle(), 0);
  EXPECT_EQ(rig.g().currentColour(), 1);
}

TEST_F(TitlePanelTest, TextLinesShowOnBlackStripsAtTheirCells) {
  struct Line {
    int row, col;
    std::string text;
  } lines[] = {
      {7, 27, "Quillmark Dreamscreens 1.0"},
      {14, 36, "Hot Keys"},
      {15, 26, "F1  A  C  I  M  O  S  T  W  X"},
      {16, 27, "0  4   -  ,  .  /  *  #  ["},
  };
  // The same texts written alone on a black screen are what the cells must show.
  SaverRig plain;
  plain.con.enterGraphics();
  for (const Line& l : lines) {
    plain.con.moveCursor(l.row, l.col);
    plain.con.writeText(l.text);
  }
  for (const Line& l : lines) {
    const int x1 = (l.col - 1) * 8, x2 = x1 + 8 * static_cast<int>(l.text.size()) - 1;
    const int y1 = (l.row - 1) * 14, y2 = y1 + 13;
    int differing = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) differing += rig.g().pixel(x, y) != plain.g().pixel(x, y);
    EXPECT_EQ(differing, 0) << l.text;
    EXPECT_GT(countColour(rig.g(), x1, y1, x2, y2, 15), 0) << l.text;
    EXPECT_EQ(countColour(rig.g(), x1, y1, x2, y2, 1), 0) << "the strip hides the logo field: " << l.text;
  }
  // The strips end where the texts end: the logo field shows in the cells either side of them.
  EXPECT_GT(countColour(rig.g(), 200, 84, 207, 97, 1), 0) << "row 7, column 26";
  EXPECT_GT(countColour(rig.g(), 416, 84, 423, 97, 1), 0) << "row 7, column 53";
  EXPECT_GT(countColour(rig.g(), 272, 182, 279, 195, 1), 0) << "row 14, column 35";
  EXPECT_GT(countColour(rig.g(), 344, 182, 351, 195, 1), 0) << "row 14, column 44";
  // A blank inside a text is a wholly black cell even where a logo letter lay under it.
  EXPECT_EQ(countColour(rig.g(), 280, 84, 287, 97, 0), 8 * 14) << "the blank after Quillmark";
}

TEST(LogoStrokes, TheLargeLogoIsSixTimesEveryNumber) {
  EXPECT_EQ(largeLogoStrokes().substr(0, 30), "l30d48r30u48bd36bl12r18d18br18");
  EXPECT_EQ(scaleStrokes("u8bd14", 6), "u48bd84");
}

}  // namespace
}  // namespace corridor
