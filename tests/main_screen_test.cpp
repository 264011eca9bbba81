/*
 * Checks the main menu screen cell by cell, characters and colours alike, by drawing it on a
 * scripted 80-column console and reading the cells back. A test fills the session's slots, draws
 * the screen, then moves the highlight or asks which key a click stands for; the session carries
 * the highlight, the list mode and the bar's text from one call to the next. One table of
 * highlight rules is run twice, through the drawn screen and through the function that only
 * computes the move. The last tests open the about box over the drawn menu and feed it keys and
 * pauses, to see when it closes and what the idle saver leaves behind.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "scripted_console.h"
#include "menu/main_screen.h"
#include "shell/about_box.h"

namespace corridor {
namespace {

using testing::Outcome;
using testing::ScriptedConsole;

// Every colour of the scheme different, so that a region drawn in the wrong pair shows.
const ColourScheme Scheme{{11, 12, 13, 1, 14, 2}};
// The same six values as in Scheme and in the same order, so a change to one line must be made in
// the other too.
constexpr int Text = 11, Items = 12, Borders = 13, Back = 1, SelText = 14, SelBack = 2;

// Slots count from 1. The integer division gives 0 for slots 1 to 13 and 1 for 14 to 26, so both
// columns use rows 6 to 18: slot 14 gives 5 + 14 - 13 = 6, slot 26 gives 5 + 26 - 13 = 18.
int slotRow(int i) { return 5 + i - 13 * ((i - 1) / 13); }
// The bar starts one cell before the description, at column 8 for slots 1 to 13 and column 48 for
// slots 14 to 26.
int barColumn(int i) { return 8 + 40 * ((i - 1) / 13); }

// Slots in use, named by their letters; each gets a description of its own.
std::array<MenuItem, 26> slotsUsing(const std::string& letters) {
  // The array counts from 0, so 'A' (65) goes to index 0 and 'Z' to 25. The letters must be
  // capitals, or the index falls outside the array. Slots that are not named stay as
  // default-constructed items, which the tests expect to be free.
  std::array<MenuItem, 26> slots;
  for (char c : letters) slots[c - 65] = {std::string("Item ") + c, "", "true"};
  return slots;
}

// The highlight rules, case by case: slots in use, list mode, start, kind and distance.
using K = HighlightKind;
// start and expected are slot numbers from 1 (A) to 26 (Z). moveBy is the signed distance for
// Other and PageDown; the Up, Down and Column cases leave it at 0.
struct HighlightCase {
  std::string used;
  ListMode mode;
  int start;
  K kind;
  int moveBy;
  int expected;
  const char* what;
};
// To trace a row, add the distance to the start and search from there if that slot is free. In the
// page down case 2 + 11 = 13 is M, which is free, and the nearest used slot above it is E, 5. In
// the home case 3 - 2 = 1 is A, also free, and the search can only turn round, so it meets B, 2.
const HighlightCase HighlightCases[] = {
    {"ABC", ListMode::Normal, 1, K::Up, 0, 3, "up from A wraps to the column's last used"},
    {"ABC", ListMode::Normal, 3, K::Down, 0, 1, "down from the last used wraps to A"},
    {"ACE", ListMode::Normal, 5, K::Up, 0, 3, "up skips a free slot"},
    {"NZ", ListMode::Normal, 14, K::Up, 0, 26, "up from N wraps to Z"},
    {"NX", ListMode::Normal, 14, K::Up, 0, 24, "up from N, Z free, searches upwards"},
    {"NZ", ListMode::Normal, 26, K::Down, 0, 14, "down from Z wraps to N"},
    {"NOZ", ListMode::Normal, 15, K::Down, 0, 26, "down skips free slots within the column"},
    {"Z", ListMode::Normal, 26, K::Down, 0, 26, "a wrapped search goes on in single steps over the list"},
    {"ABCR", ListMode::Normal, 3, K::Column, 0, 18, "right onto a free slot searches towards Z"},
    {"ABCN", ListMode::Normal, 3, K::Column, 0, 14, "nothing after P: back upwards from Z"},
    {"ABC", ListMode::Normal, 3, K::Column, 0, 3, "nothing in the right column: back to C"},
    {"BP", ListMode::Normal, 16, K::Column, 0, 2, "left onto a free slot searches towards A"},
    {"ABCDE", ListMode::Normal, 2, K::PageDown, 11, 5, "page down onto a free M lands on E"},
    {"BC", ListMode::Normal, 3, K::Other, -2, 2, "home onto a free A turns back at A"},
    {"AB", ListMode::Normal, 1, K::Other, 25, 2, "end onto a free Z turns back at Z"},
    {"AM", ListMode::Normal, 5, K::Other, 0, 13, "distance 0 on a free slot searches downwards"},
    {"AD", ListMode::Normal, 1, K::Other, 2, 4, "a free target searches on downwards"},
    {"AD", ListMode::Normal, 4, K::Other, -2, 1, "a free target searches on upwards"},
    {"", ListMode::Editing, 1, K::Down, 0, 2, "editing stops on free slots"},
    {"", ListMode::Editing, 13, K::Down, 0, 1, "editing wraps within the column"},
    {"A", ListMode::Editing, 1, K::Column, 0, 14, "editing: the other column even when free"},
    {"", ListMode::Restoring, 5, K::Other, 0, 5, "restoring stops on the target"},
};

class MainScreenTest : public ::testing::Test {
 protected:
  // The table-driven test below also calls this by hand after replacing the session, so it must
  // set everything the drawing needs and not count on being run once.
  void SetUp() override {
    s.owner = "ALICE";
    s.server = "ACCT1";
    s.connection = 7;
    s.colours = Scheme;
  }
  // Replaces all 26 slots, so nothing set by an earlier call or case stays behind.
  void use(const std::string& letters) { s.slots = slotsUsing(letters); }
  // Rows and columns count from 1, and the range ends at col + width - 1. Each cell is checked on
  // its own, so a failure names the exact place.
  void expectColours(int row, int col, int width, int fg, int bg, const std::string& what) {
    for (int c = col; c < col + width; ++c) {
      EXPECT_EQ(t.cell(row, c).fg, fg) << what << " at " << row << "," << c;
      EXPECT_EQ(t.cell(row, c).bg, bg) << what << " at " << row << "," << c;
    }
  }
  int barCells() {
    int n = 0;
    // No other region of Scheme has this pair of colours, so counting it over the item rows finds
    // every cell of a bar, including one left behind at an old place.
    for (int r = 6; r <= 18; ++r)
      for (int c = 1; c <= 80; ++c) n += t.cell(r, c).fg == SelText && t.cell(r, c).bg == SelBack;
    return n;
  }

  ScriptedConsole t;
  MenuSession s;
};

// Byte BA is the double vertical line of code page 437, the side of the frames.
const std::string V = "\xBA";
// One corner, 78 double horizontal lines and the other corner make a full row of 80.
std::string frame(char left, char right) { return left + std::string(78, '\xCD') + right; }

// The session is fresh, so the bar is on slot A. The date expected below is the one the scripted
// clock starts with, as the test sets none.
TEST_F(MainScreenTest, PaintsEveryRegionInItsColours) {
  use("AN");
  s.slot(1).description = "List";
  s.slot(14).description = "Network";
  // Whatever was on the screen before is painted over.
  for (int r = 1; r <= 25; ++r) t.con.writeAt(r, 1, std::string(80, '.'));
  drawMainScreen(t.con, s);

  // The title is 22 characters long, so 29 blanks on either side centre it exactly in 80 columns.
  EXPECT_EQ(t.row(1), std::string(29, ' ') + "Quillmark Corridor 1.0" + std::string(29, ' '));
  expectColours(1, 1, 80, Text, Back, "title");

  EXPECT_EQ(t.row(2), frame('\xC9', '\xBB'));
  // The inside of the frame is 78 cells: 26 for this status, 13 + 28 blanks, then 11 for the date
  // and the blank after it. The status may take 39 cells, hence the 13; the overlong status test
  // relies on the same split.
  EXPECT_EQ(t.row(3), V + " ACCT1/ALICE, connection 7" + std::string(13 + 28, ' ') + "31/12/1993 " + V);
  EXPECT_EQ(t.row(4), frame('\xC8', '\xBC'));
  EXPECT_EQ(t.row(20), frame('\xC9', '\xBB'));
  EXPECT_EQ(t.row(23), frame('\xC8', '\xBC'));
  for (int r : {2, 4, 20, 23}) expectColours(r, 1, 80, Borders, Back, "frame");
  for (int r : {3, 21, 22}) {
    expectColours(r, 1, 1, Borders, Back, "frame side");
    expectColours(r, 80, 1, Borders, Back, "frame side");
  }
  expectColours(3, 2, 78, Text, Back, "status and date");
  for (int r : {5, 19, 24, 25}) {
    EXPECT_EQ(t.row(r), std::string(80, ' ')) << r;
    expectColours(r, 1, 80, Borders, Back, "blank row");
  }

  // Slot A carries the bar; N shows its description with the blanks up to column 80.
  EXPECT_EQ(t.row(6), "  [A]   List" + std::string(28, ' ') + "  [N]   Network" + std::string(25, ' '));
  EXPECT_EQ(t.row(7), "  [B]   " + std::string(32, ' ') + "  [O]   " + std::string(32, ' '));
  EXPECT_EQ(t.row(18), "  [M]   " + std::string(32, ' ') + "  [Z]   " + std::string(32, ' '));
  for (int r = 6; r <= 18; ++r) {
    // Column 8 is missing from the list because on row 6 it belongs to the bar. Its counterpart 48
    // can be included, since no bar stands in the right column here.
    for (int c : {1, 2, 3, 5, 6, 7, 41, 42, 43, 45, 46, 47, 48}) expectColours(r, c, 1, Text, Back, "brackets");
    expectColours(r, 4, 1, Items, Back, "left letter");
    expectColours(r, 44, 1, Items, Back, "right letter");
  }
  expectColours(7, 9, 32, Items, Back, "left description");
  expectColours(6, 49, 32, Items, Back, "right description");
  // The bar is the description with a blank at either end: "List" gives 4 + 2 = 6 cells, columns 8
  // to 13. The remaining 27 cells up to column 40 take the text colours, not those of the items.
  expectColours(6, 8, 6, SelText, SelBack, "bar");
  expectColours(6, 14, 27, Text, Back, "after the bar");
  // The session keeps the text without the two blanks, which is why widths elsewhere are worked
  // out as its size plus 2.
  EXPECT_EQ(s.barText, "List");

  EXPECT_EQ(t.row(21), V + "      [F1]       [F2]        [F3]         [F4]       [F7]        [F10]        " + V);
  EXPECT_EQ(t.row(22), V + "      Info       Edit       Memory        Swap       Exit        Logout       " + V);
  expectColours(21, 2, 78, Text, Back, "function-key bar");
  expectColours(22, 2, 78, Text, Back, "function-key bar");
}

// A path of MNU is the main menu; both a one-letter and a deeper path count as sub-menus.
TEST_F(MainScreenTest, F7IsExitOnTheMainMenuAndPreviousInASubMenu) {
  use("A");
  for (auto [path, label] : {std::pair{"MNU", "  Exit        "}, {"B", "Previous      "}, {"BCD", "Previous      "}}) {
    s.path = path;
    drawMainScreen(t.con, s);
    // Both labels are padded to 14 cells, so the longer one is fully replaced when the menu
    // changes. It starts at column 53, two before its "[F7]" at column 55, and both end at column
    // 66.
    EXPECT_EQ(t.row(22, 53, 14), label) << path;
    EXPECT_EQ(t.row(21, 55, 12), "[F7]        ");
  }
}

// A click on the main screen: a slot's letter (a free slot's only while the list is edited), or
// the function key of the label under it, on either of the label's rows.
TEST_F(MainScreenTest, AClickIsTheSlotOrTheFunctionKeyUnderIt) {
  use("AN");
  const KeyValue none = keys::None;
  // Most function-key cases sit on either side of a border between two keys. The borders differ
  // between the rows: F3 starts at column 31 on row 21 but at 30 on row 22, and F7 at 55 and 53.
  struct Case {
    int row, col;
    ListMode mode;
    KeyValue key;
  } cases[] = {
      {6, 1, ListMode::Normal, "A"},       {6, 40, ListMode::Normal, "A"},
      {6, 41, ListMode::Normal, "N"},      {6, 80, ListMode::Normal, "N"},
      {7, 12, ListMode::Normal, none},     {18, 60, ListMode::Normal, none},  // free slots
      {7, 12, ListMode::Editing, "B"},     {18, 60, ListMode::Editing, "Z"},
      {5, 10, ListMode::Normal, none},     {19, 10, ListMode::Normal, none},
      {3, 10, ListMode::Normal, none},     {24, 10, ListMode::Normal, none},
      {21, 2, ListMode::Normal, keys::function(1)},   {22, 18, ListMode::Normal, keys::function(1)},
      {21, 30, ListMode::Normal, keys::function(2)},  {22, 29, ListMode::Normal, keys::function(2)},
      {21, 31, ListMode::Normal, keys::function(3)},  {22, 30, ListMode::Normal, keys::function(3)},
      {21, 54, ListMode::Normal, keys::function(4)},  {22, 52, ListMode::Normal, keys::function(4)},
      {21, 55, ListMode::Normal, keys::function(7)},  {22, 53, ListMode::Normal, keys::function(7)},
      {22, 66, ListMode::Normal, keys::function(7)},  {21, 79, ListMode::Normal, keys::function(10)},
      {22, 67, ListMode::Normal, keys::function(10)}, {21, 1, ListMode::Normal, none},
      {22, 80, ListMode::Normal, none},     {20, 10, ListMode::Normal, none},
      {23, 10, ListMode::Normal, none},     {0, 0, ListMode::Normal, none},  // beside the screen
  };
  // Nothing has been drawn at this point, and keyAtCell gets no console: the answer has to come
  // from the session and the position alone.
  for (const Case& c : cases) {
    s.listMode = c.mode;
    EXPECT_EQ(keyAtCell(s, c.row, c.col), c.key) << c.row << "," << c.col;
  }
  // Every "[Fn]" drawn on the bar is a click on key n.
  s.listMode = ListMode::Normal;
  drawMainScreen(t.con, s);
  int labels = 0;
  // Stopping at 76 keeps all four cells checked below inside the frame, whose right side is column
  // 80.
  for (int col = 1; col <= 76; ++col) {
    const std::string cell = t.row(21, col, 2);
    if (cell != "[F") continue;
    // atoi stops at the first character that is not a digit, so the two characters "1]" give 1 and
    // "10" gives 10.
    const int n = std::atoi(t.row(21, col + 2, 2).c_str());
    for (int c = col; c < col + 4; ++c) EXPECT_EQ(keyAtCell(s, 21, c), keys::function(n)) << c;
    ++labels;
  }
  // Without this count the loop would pass even if no label were found.
  EXPECT_EQ(labels, 6);
}

// Day 7 and month 3 differ, so an exchanged order shows, and both need a leading zero.
TEST_F(MainScreenTest, TheDateIsShownDayFirst) {
  use("A");
  t.clock.date = {2024, 3, 7};
  drawMainScreen(t.con, s);
  EXPECT_EQ(t.row(3, 69, 12), "07/03/2024 " + V);
}

// The status would need more than the 39 cells it may take, and is cut in the middle of
// "connection": 39 + 28 blanks + 11 for the date still fill the 78 cells between the sides.
TEST_F(MainScreenTest, AnOverlongStatusIsCutAndLeavesDateAndFrameInPlace) {
  use("A");
  s.server = "AVERYLONGSERVERNAME";
  s.owner = "ABCDEFGH";
  s.connection = 250;
  drawMainScreen(t.con, s);
  EXPECT_EQ(t.row(3), V + " AVERYLONGSERVERNAME/ABCDEFGH, connecti" + std::string(28, ' ') + "31/12/1993 " + V);
  EXPECT_EQ(t.row(4), frame('\xC8', '\xBC'));
}

// Thirty characters are the longest that fit: with its two blanks the bar takes 32 cells, columns
// 8 to 39, and column 40 stays a plain blank before the right half begins.
TEST_F(MainScreenTest, AFullLengthDescriptionFillsTheBar) {
  use("ABZ");
  const std::string thirty(30, 'x');
  s.slot(2).description = thirty;
  s.slot(26).description = std::string(30, 'z');
  drawMainScreen(t.con, s);
  s.highlight = 1;
  moveHighlight(t.con, s, HighlightKind::Down);
  ASSERT_EQ(s.highlight, 2);
  EXPECT_EQ(t.row(7, 8, 33), " " + thirty + "  ");
  expectColours(7, 8, 32, SelText, SelBack, "bar");
  expectColours(7, 40, 1, Text, Back, "blank after the bar");

  // Slot 2 plus 24 is slot 26, so this one move also takes the bar from the left column to the
  // right.
  s.moveBy = 24;
  moveHighlight(t.con, s, HighlightKind::Other);
  ASSERT_EQ(s.highlight, 26);
  expectColours(18, 48, 32, SelText, SelBack, "right bar");
  expectColours(18, 80, 1, Text, Back, "blank after the right bar");
  // The left bar went back to the item colours.
  expectColours(7, 8, 32, Items, Back, "old bar");
  EXPECT_EQ(t.row(7, 9, 30), thirty);
}

// Uncut, 50 characters from column 9 would run to column 58, over the letter and the text of slot
// N. Each description is cut at 30 and followed by two blanks, which ends the half row at column
// 40 or 80.
TEST_F(MainScreenTest, AHandEditedOverlongDescriptionStaysInItsColumn) {
  use("AN");
  s.slot(1).description = std::string(50, 'L');
  s.slot(14).description = std::string(50, 'R');
  drawMainScreen(t.con, s);
  EXPECT_EQ(t.row(6), "  [A]   " + std::string(30, 'L') + "  " + "  [N]   " + std::string(30, 'R') + "  ");
  EXPECT_EQ(t.row(7, 1, 8), "  [B]   ");
}

// The bar lands where the rules say and is drawn there, once.
TEST_F(MainScreenTest, MoveHighlightFollowsTheRules) {
  for (const HighlightCase& c : HighlightCases) {
    SCOPED_TRACE(c.what);
    // The session and its bar text start afresh in each case, but the console is kept, so every
    // draw also has to wipe the bar of the case before.
    s = MenuSession{};
    SetUp();
    use(c.used);
    s.listMode = c.mode;
    s.highlight = c.start;
    drawMainScreen(t.con, s);
    // Set again because drawing can itself move the highlight off a free slot, as it does with an
    // empty menu. The move must start from the slot the case names.
    s.highlight = c.start;
    s.moveBy = c.moveBy;
    moveHighlight(t.con, s, c.kind);
    EXPECT_EQ(s.highlight, c.expected);
    const int h = s.highlight;
    // An unused slot shows 31 blanks while editing. In the restoring case the bar text is left
    // alone, and in this fresh session that is the empty string, so the bar is only its two end
    // blanks.
    std::string bar = !s.slot(h).isFree()            ? s.slot(h).description
                      : c.mode == ListMode::Editing ? std::string(31, ' ')
                                                    : std::string();
    EXPECT_EQ(s.barText, bar);
    const int width = static_cast<int>(s.barText.size()) + 2;
    expectColours(slotRow(h), barColumn(h), width, SelText, SelBack, "bar");
    // Equal to the width just checked at the right place, so no selected cell can be left anywhere
    // else.
    EXPECT_EQ(barCells(), width) << "exactly one bar";
  }
}

// The same rules without a screen: where the bar goes and what it is to show there.
TEST(NextHighlight, FollowsTheRules) {
  for (const HighlightCase& c : HighlightCases) {
    SCOPED_TRACE(c.what);
    const std::array<MenuItem, 26> slots = slotsUsing(c.used);
    // The function takes the slots and the distance as arguments and returns the result, so no
    // console or session is needed here.
    const HighlightMove m = nextHighlight(slots, c.start, c.kind, c.moveBy, c.mode);
    EXPECT_EQ(m.highlight, c.expected);
    // Instead of the text itself the result says which kind to show: the item's description,
    // blanks, or whatever the bar had before.
    const BarText bar = !slots[m.highlight - 1].isFree() ? BarText::Description
                        : c.mode == ListMode::Editing    ? BarText::Blank
                                                         : BarText::Kept;
    EXPECT_EQ(m.bar, bar);
  }
}

// Every move the keys make, from every slot, over menus with a single item anywhere and a few
// scattered ones: in normal mode the bar always lands on an item, and the search ends stepping by
// one, the step the record keeps.
TEST(NextHighlight, InNormalModeAlwaysLandsOnAnItem) {
  std::vector<std::string> menus{"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "AZ", "MN", "GT", "BDFHJLNPRTVXZ"};
  // Adds 26 menus of one letter each. With a single item, nearly every search has to cross free
  // slots and turn at an end of the list.
  for (char c = 'A'; c <= 'Z'; ++c) menus.emplace_back(1, c);
  for (const std::string& used : menus) {
    const std::array<MenuItem, 26> slots = slotsUsing(used);
    for (int from = 1; from <= 26; ++from) {
      const int columnFirst = from <= 13 ? 1 : 14;
      // The distances of the last five moves lead to the slot itself, A, Z, the column's first
      // slot and its last. From slot 16 they are 0, -15, 10, -2 and 14 + 12 - 16 = 10.
      const std::pair<K, int> moves[] = {
          {K::Up, 0},          {K::Down, 0},           {K::Column, 0},
          {K::Other, 0},       {K::Other, 1 - from},   {K::Other, 26 - from},
          {K::Other, columnFirst - from}, {K::PageDown, columnFirst + 12 - from},
      };
      for (auto [kind, moveBy] : moves) {
        const HighlightMove m = nextHighlight(slots, from, kind, moveBy, ListMode::Normal);
        // These two must stop the test on failure, because the slot number is used as an array
        // index right after.
        ASSERT_GE(m.highlight, 1) << used << " from " << from;
        ASSERT_LE(m.highlight, 26) << used << " from " << from;
        EXPECT_FALSE(slots[m.highlight - 1].isFree()) << used << " from " << from << " kind " << int(kind);
        EXPECT_EQ(m.bar, BarText::Description);
        EXPECT_EQ(std::abs(m.moveBy), 1) << used << " from " << from;
      }
    }
  }
}

// With every slot in use the keys move the bar plainly: one up or down, wrapping within the
// column, and straight across to the other column.
TEST(NextHighlight, OnAFullMenuTheKeysMoveOneSlot) {
  const std::array<MenuItem, 26> slots = slotsUsing("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  for (int from = 1; from <= 26; ++from) {
    // Each column has 13 slots, so the last is 12 after the first: 1 and 13, or 14 and 26.
    const int first = from <= 13 ? 1 : 14, last = first + 12;
    SCOPED_TRACE(from);
    EXPECT_EQ(nextHighlight(slots, from, K::Up, 0, ListMode::Normal).highlight, from == first ? last : from - 1);
    EXPECT_EQ(nextHighlight(slots, from, K::Down, 0, ListMode::Normal).highlight, from == last ? first : from + 1);
    EXPECT_EQ(nextHighlight(slots, from, K::Column, 0, ListMode::Normal).highlight, from <= 13 ? from + 13 : from - 13);
    // From the last slot itself the distance is 0 and the bar stays where it is.
    EXPECT_EQ(nextHighlight(slots, from, K::PageDown, last - from, ListMode::Normal).highlight, last);
  }
}

// With nothing to find, a search in normal mode ends on slot 1 with the bar hidden, whatever the
// start and the kind of move. For the other two modes only the bar is compared, since the slot
// they stop on depends on the move.
TEST(NextHighlight, AnEmptyMenuHidesTheBarOnlyInNormalMode) {
  const std::array<MenuItem, 26> slots{};
  for (K kind : {K::Other, K::Up, K::Down, K::Column, K::PageDown}) {
    for (int from : {1, 9, 13, 14, 26}) {
      SCOPED_TRACE(from);
      const HighlightMove normal = nextHighlight(slots, from, kind, 0, ListMode::Normal);
      EXPECT_EQ(normal.highlight, 1);
      EXPECT_EQ(normal.bar, BarText::Hidden);
      EXPECT_EQ(nextHighlight(slots, from, kind, 0, ListMode::Editing).bar, BarText::Blank);
      EXPECT_EQ(nextHighlight(slots, from, kind, 0, ListMode::Restoring).bar, BarText::Kept);
    }
  }
}

// Drawing alone already brings the highlight from 9 to 1, and later moves must neither shift it
// nor make a bar appear.
TEST_F(MainScreenTest, AnEmptyMenuInNormalModeShowsNoBar) {
  use("");
  s.highlight = 9;
  drawMainScreen(t.con, s);
  EXPECT_EQ(s.highlight, 1);
  EXPECT_EQ(barCells(), 0);
  for (HighlightKind k : {HighlightKind::Up, HighlightKind::Down, HighlightKind::Column, HighlightKind::PageDown}) {
    moveHighlight(t.con, s, k);
    EXPECT_EQ(s.highlight, 1);
    EXPECT_EQ(barCells(), 0);
  }
}

TEST_F(MainScreenTest, AnEmptyMenuInEditingModeLetsTheBarOverEverySlot) {
  use("");
  s.listMode = ListMode::Editing;
  drawMainScreen(t.con, s);
  std::set<int> seen{s.highlight};
  // Every step checks that the old bar was removed as well as the new one drawn: 31 blanks plus
  // the two ends make 33 cells, and a second bar would raise the count.
  auto step = [&](HighlightKind k) {
    moveHighlight(t.con, s, k);
    seen.insert(s.highlight);
    EXPECT_EQ(s.barText, std::string(31, ' '));
    EXPECT_EQ(barCells(), 33) << "one bar of full width on " << s.highlight;
  };
  for (int i = 0; i < 12; ++i) step(HighlightKind::Down);
  // Twelve steps down lead from A to M, 13. Across is Z, 26, and the next step down wraps to N,
  // 14, so twelve more end on Y, 25. That makes 1 + 12 + 1 + 12 = 26 different slots.
  step(HighlightKind::Column);
  for (int i = 0; i < 12; ++i) step(HighlightKind::Down);
  EXPECT_EQ(seen.size(), 26u);
}

class ShowAboutTest : public MainScreenTest {
 protected:
  // All ten function keys are given an action that does nothing and are switched on, so that any
  // key the box switches off, or fails to give back, can be told apart.
  void SetUp() override {
    MainScreenTest::SetUp();
    use("ABC");
    drawMainScreen(t.con, s);
    for (int n = 1; n <= 10; ++n) {
      t.con.setFunctionKeyAction(n, [] {});
      t.con.enableFunctionKey(n);
    }
  }
  // The box covers rows 6 to 16 and columns 20 to 60, over the item rows. The colours are
  // parameters because the box is first drawn in 7 on 0 and, after a graphics saver, in the menu's
  // own pair.
  void expectBox(int fg, int bg) {
    EXPECT_EQ(t.row(6, 20, 41), "\xC9" + std::string(39, '\xCD') + "\xBB");
    for (int r = 7; r <= 15; ++r) {
      // The title line is 8 blanks, 22 characters and 9 blanks, which fills the 39 cells inside.
      std::string inner = r == 8 ? "        Quillmark Corridor 1.0         " : std::string(39, ' ');
      EXPECT_EQ(t.row(r, 20, 41), V + inner + V) << r;
    }
    EXPECT_EQ(t.row(16, 20, 41), "\xC8" + std::string(39, '\xCD') + "\xBC");
    for (int r = 6; r <= 16; ++r) expectColours(r, 20, 41, fg, bg, "box");
    EXPECT_EQ(t.row(17), "  [L]   " + std::string(32, ' ') + "  [Y]   " + std::string(32, ' ')) << "below the box";
  }
};

TEST_F(ShowAboutTest, AKeyClosesTheBoxAndIsConsumed) {
  // While the box waits, F5, F6, F8 and F9 act and the others are off.
  EXPECT_EQ(testing::runFlow([&] { showAbout(t.con, s); }), Outcome::ScriptEnded);
  // These six are the keys named on the main screen's function-key bar.
  for (int n : {1, 2, 3, 4, 7, 10}) EXPECT_FALSE(t.keyOnAtScriptEnd(n)) << n;
  for (int n : {5, 6, 8, 9}) EXPECT_TRUE(t.keyOnAtScriptEnd(n)) << n;

  // The number is the delay in seconds before the key arrives.
  t.term.key("a", 5);
  EXPECT_EQ(testing::runFlow([&] { showAbout(t.con, s); }), Outcome::Returned);
  expectBox(7, 0);
  EXPECT_TRUE(t.term.exhausted());
  // The key that closed the box must not be left for the menu, where "a" would be taken as slot A.
  EXPECT_EQ(t.con.pollKey(), keys::None);
  for (int n = 1; n <= 10; ++n) EXPECT_TRUE(t.con.functionKeyEnabled(n)) << "closed, it gives F" << n << " back";
}

// F2 has an action here, but the box has switched the key off, so pressing it closes the box
// without running the action.
TEST_F(ShowAboutTest, ADisabledFunctionKeyIsJustAKeyThatClosesIt) {
  bool ran = false;
  t.con.setFunctionKeyAction(2, [&] { ran = true; });
  t.term.key(keys::function(2), 5);
  EXPECT_EQ(testing::runFlow([&] { showAbout(t.con, s); }), Outcome::Returned);
  EXPECT_FALSE(ran);
}

TEST_F(ShowAboutTest, AMinuteWithoutAKeyStartsTheTextSaverAndGoesBackToTheMenu) {
  t.term.key("a", 59.5);
  EXPECT_EQ(testing::runFlow([&] { showAbout(t.con, s); }), Outcome::Returned) << "a key just inside the minute";

  // The pause outlasts the minute, so the saver is already running when the key arrives. The flow
  // then leaves for the top of the main loop instead of returning from showAbout.
  t.term.pause(62).key("a");
  EXPECT_EQ(testing::runFlow([&] { showAbout(t.con, s); }), Outcome::MainLoopTop);
  EXPECT_TRUE(t.term.exhausted()) << "the key that ended the saver is consumed";
  // The main screen is back and the box is gone.
  EXPECT_EQ(t.row(8), "  [C]   Item C" + std::string(26, ' ') + "  [P]   " + std::string(32, ' '));
  EXPECT_EQ(t.row(25), std::string(80, ' '));
}

// The wait follows the console's saver setting: with 10 seconds a key after 9.5 still closes the
// box, and one after 11 comes too late.
TEST_F(ShowAboutTest, TheBoxWaitsForTheChosenSaverTimeOrForAKey) {
  t.con.setIdleSaverSeconds(10);
  t.term.key("a", 9.5);
  EXPECT_EQ(testing::runFlow([&] { showAbout(t.con, s); }), Outcome::Returned);
  t.term.pause(11).key("a");
  EXPECT_EQ(testing::runFlow([&] { showAbout(t.con, s); }), Outcome::MainLoopTop) << "the saver wore the box away";

  // With no saver time set the box waits for a key without limit, here for three hours.
  t.con.setIdleSaverSeconds(std::nullopt);
  t.term.key("a", 3 * 3600);
  EXPECT_EQ(testing::runFlow([&] { showAbout(t.con, s); }), Outcome::Returned);
  expectBox(7, 0);
}

TEST_F(ShowAboutTest, AfterTheGraphicsSaverTheBoxComesBackInTheMenuColours) {
  t.term.graphicsAvailable = true;
  // The first minute runs out at once; the box is drawn again and waits a new minute.
  // "q" ends the graphics saver; "a" then closes the box drawn again.
  t.term.pause(61).key("q").key("a", 59);
  EXPECT_EQ(testing::runFlow([&] { showAbout(t.con, s); }), Outcome::Returned);
  EXPECT_TRUE(t.term.exhausted());
  expectBox(Text, Back);

  // The box drawn again has the keys it had before the saver.
  t.term.pause(61).key("q");
  // The script runs out while the redrawn box is still waiting, which is the moment at which the
  // key states are taken.
  EXPECT_EQ(testing::runFlow([&] { showAbout(t.con, s); }), Outcome::ScriptEnded);
  for (int n : {1, 2, 3, 4, 7, 10}) EXPECT_FALSE(t.keyOnAtScriptEnd(n)) << n;
  for (int n : {5, 6, 8, 9}) EXPECT_TRUE(t.keyOnAtScriptEnd(n)) << n;
}

}  // namespace
}  // namespace corridor
