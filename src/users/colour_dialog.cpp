#include "users/colour_dialog.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "menu/box_frame.h"
#include "menu/menu_writer.h"
#include "menu/main_screen.h"

namespace corridor {

namespace {

const std::string DialogTitle = "Colour Selection Routine:";
const std::string PaletteTitle = "Back- and Foreground Colours:";
const std::string AcceptButton = "<Accept>";
const std::string CancelButton = "  <Cancel>";

struct Label {
  int row, col;
  const char* text;
};
const Label Labels[] = {
    {6, 3, "Basic Menu Colours:"}, {7, 5, "Text:"},     {8, 5, "Menu Items:"},
    {9, 5, "Borders:"},            {10, 5, "Background:"}, {12, 3, "Selected Menu Items:"},
    {13, 5, "Text"},               {14, 5, "Background"},
};
// Where the value of each scheme entry is shown, in the scheme's order.
constexpr std::array<int, 6> ValueRows{7, 8, 9, 10, 13, 14};
constexpr int ValueColumn = 20;
constexpr int ButtonRow = 23, ButtonColumn = 8;

constexpr int Plain = 7, Bright = 15, Black = 0;
// The selected value blinks: white plus the blinking offset.
constexpr int BlinkingWhite = Plain + 16;
constexpr int MaxForeground = 31, MaxBackground = 7;

constexpr char FullBlock = '\xDB';

enum class Focus { Accept, Cancel };

struct Dialog {
  ColourScheme working;
  int selected = 1;  // 1..6, the scheme's numbering
  Focus focus = Focus::Accept;
};

std::string twoDigits(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%2d", n);
  return buf;
}

std::string oneChar(char c) { return std::string(1, c); }

void drawPalettes(Console& con) {
  for (int p = 0; p < 16; ++p) {
    con.writeAt(3 + p % 8, 60 + 8 * (p / 8), twoDigits(p));
    con.setColours(p, Black);
    con.writeText(" " + std::string(3, FullBlock));
    con.setColours(Plain, Black);
  }
  for (int p = 0; p < 8; ++p) {
    con.setColours(Bright, p);
    con.writeAt(3 + p, 55, " " + std::to_string(p) + " ");
  }
  con.setColours(Plain, Black);
}

// What stays on the screen for the whole dialog; only the buttons, values and preview change.
// The screen is cleared in the dialog's colours first, so the box's blank inside changes nothing.
void drawStaticParts(Console& con) {
  drawDoubleBox(con, {1, 1, 25, 80});
  con.writeAt(2, 3, DialogTitle);
  drawPalettes(con);
  con.writeAt(2, 50, PaletteTitle);
  for (const Label& l : Labels) con.writeAt(l.row, l.col, l.text);
}

void drawButtons(Console& con, Focus focus) {
  con.setColours(focus == Focus::Accept ? Bright : Plain, Black);
  con.writeAt(ButtonRow, ButtonColumn, AcceptButton);
  con.setColours(focus == Focus::Cancel ? Bright : Plain, Black);
  con.writeText(CancelButton);
}

void drawValues(Console& con, const Dialog& d) {
  for (int i = 0; i < 6; ++i) {
    con.setColours(i + 1 == d.selected ? BlinkingWhite : Plain, Black);
    con.writeAt(ValueRows[i], ValueColumn, twoDigits(d.working.colour[i]));
  }
}

// A miniature of the menu screen in the working colours: frame, heading, status line, three slots
// with the second and third in the item colours and the first under the highlight bar.
void drawPreview(Console& con, const ColourScheme& c) {
  using namespace frame;
  const std::string rule(28, DoubleHorizontal);
  con.setColours(c.borders(), c.background());
  con.writeAt(18, 50, DoubleTopLeft + rule);
  con.writeAt(19, 50, oneChar(DoubleVertical));
  con.writeAt(20, 50, DoubleBottomLeft + rule);

  con.setColours(c.selectedText(), c.selectedBackground());
  con.writeAt(22, 59, "Selection");

  con.setColours(c.text(), c.background());
  con.writeAt(17, 50, std::string(22, ' ') + "Heading");
  con.writeAt(19, 51, "  Server/User" + std::string(15, ' '));
  con.writeAt(21, 50, std::string(29, ' '));
  for (int row : {22, 23, 24}) con.writeAt(row, 50, "   [ ]   ");

  con.setColours(c.items(), c.background());
  con.writeAt(22, 68, std::string(11, ' '));
  con.writeAt(23, 59, "Selection" + std::string(11, ' '));
  con.writeAt(24, 59, "Selection" + std::string(11, ' '));
  con.writeAt(22, 54, "A");
  con.writeAt(23, 54, "B");
  con.writeAt(24, 54, "C");

  con.setColours(Plain, Black);
}

// No time limit and no saver here: the dialog waits as long as the user thinks.
KeyValue waitForKey(Console& con) {
  for (;;) {
    KeyValue key = con.pollKey();
    if (!key.empty()) return key;
    con.waitForTick();
  }
}

void holdToLimits(Dialog& d) {
  d.selected = std::clamp(d.selected, 1, 6);
  int& value = d.working.colour[d.selected - 1];
  value = std::clamp(value, 0, MaxForeground);
  // Entries 4 and 6 are backgrounds, which have no blinking half.
  for (int background : {3, 5}) d.working.colour[background] = std::min(d.working.colour[background], MaxBackground);
}

[[noreturn]] void leaveUnchanged(Console& con, MenuSession& s) {
  drawMainScreen(con, s);
  goToMainLoopTop();
}

[[noreturn]] void accept(Console& con, MenuSession& s, const Dialog& d) {
  s.colours = d.working;
  // The screen model has no border outside its 80x25 cells, so there is no border colour to set.
  con.setColours(s.colours.text(), s.colours.background());
  drawMainScreen(con, s);
  // A file that cannot be written is reported on the prompt line; the scheme stays as accepted.
  writeMenuFile(con, s);
  goToMainLoopTop();
}

}  // namespace

void runColourDialog(Console& con, MenuSession& s) {
  // The scheme is stored in the menu file, which may not be written when it was not read.
  if (!menuMayBeWritten(con, s)) goToMainLoopTop();
  con.setColours(Plain, Black);
  con.clearScreen();
  FunctionKeyScope keys(con);
  keys.turnAllOff();

  Dialog d;
  d.working = s.colours;
  drawStaticParts(con);

  for (;;) {
    drawButtons(con, d.focus);
    drawValues(con, d);
    drawPreview(con, d.working);

    const KeyValue key = waitForKey(con);
    if (key == keys::Tab) d.focus = d.focus == Focus::Accept ? Focus::Cancel : Focus::Accept;
    if (key == keys::Up) --d.selected;
    if (key == keys::Down) ++d.selected;
    if (key == keys::Left) --d.working.colour[d.selected - 1];
    if (key == keys::Right) ++d.working.colour[d.selected - 1];
    if (key == keys::Esc) leaveUnchanged(con, s);
    if (key == keys::Enter) {
      if (d.focus == Focus::Cancel) leaveUnchanged(con, s);
      accept(con, s, d);
    }
    holdToLimits(d);
  }
}

}  // namespace corridor
