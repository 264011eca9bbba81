#include "menu/main_screen.h"

#include <algorithm>
#include <string>

#include "menu/box_frame.h"


namespace corridor {

namespace {

const std::string SlotBrackets = "  [ ]   ";
const std::string ExitLabel = "  Exit        ";
const std::string PreviousLabel = "Previous      ";
constexpr int StatusWidth = 39;
constexpr int DescriptionWidth = 30;

struct KeyLabel {
  int row, col;
  const char* text;
};
const KeyLabel FunctionKeyBar[] = {
    {21, 2, "      [F1]       "}, {22, 2, "      Info       "}, {21, 19, "[F2]        "},
    {22, 19, "Edit       "},       {21, 31, "[F3]         "},     {22, 30, "Memory        "},
    {21, 44, "[F4]       "},       {22, 44, "Swap     "},         {21, 55, "[F7]        "},
    {21, 67, "[F10]        "},     {22, 67, "Logout       "},
};

using namespace frame;

std::string frameRow(char left, char right) { return left + std::string(78, DoubleHorizontal) + right; }

std::string blanks(int n) { return std::string(std::max(n, 0), ' '); }

// A description is at most 30 characters as typed; a longer one from a hand-edited file is cut
// so that it cannot spill into the other column or the next row.
std::string shownDescription(const MenuSession& s, int i) { return s.slot(i).description.substr(0, DescriptionWidth); }

int slotRow(int i) { return 5 + i - 13 * ((i - 1) / 13); }
int barColumn(int i) { return 8 + 40 * ((i - 1) / 13); }

bool allSlotsFree(const MenuSession& s) {
  return std::all_of(s.slots.begin(), s.slots.end(), [](const MenuItem& m) { return m.isFree(); });
}

void drawFrames(Console& con, const ColourScheme& c) {
  con.setColours(c.borders(), c.background());
  con.writeAt(2, 1, frameRow(DoubleTopLeft, DoubleTopRight));
  con.writeAt(3, 1, std::string(1, DoubleVertical));
  con.writeAt(3, 80, std::string(1, DoubleVertical));
  con.writeAt(4, 1, frameRow(DoubleBottomLeft, DoubleBottomRight));
  for (int row : {5, 19, 24, 25}) con.writeAt(row, 1, blanks(80));
  con.writeAt(20, 1, frameRow(DoubleTopLeft, DoubleTopRight));
  for (int row : {21, 22}) {
    con.writeAt(row, 1, std::string(1, DoubleVertical));
    con.writeAt(row, 80, std::string(1, DoubleVertical));
  }
  con.writeAt(23, 1, frameRow(DoubleBottomLeft, DoubleBottomRight));
}

// " SERVER/OWNER, connection N" in the 39 cells of the status box. Together the names are meant
// to fit; longer ones are cut here so that the date and the frame stay where they belong.
std::string statusText(const MenuSession& s) {
  std::string text = " " + s.server + "/" + s.owner + ", connection " + std::to_string(s.connection);
  text.resize(StatusWidth, ' ');
  return text;
}

// The console gives mm-dd-yyyy; the screen shows dd/mm/yyyy.
std::string shownDate(Console& con) {
  std::string d = con.todaysDate();
  return d.substr(3, 2) + "/" + d.substr(0, 2) + "/" + d.substr(6, 4) + " ";
}

void drawSlots(Console& con, const MenuSession& s) {
  const ColourScheme& c = s.colours;
  for (int i = 1; i <= 13; ++i) {
    std::string left = shownDescription(s, i), right = shownDescription(s, i + 13);
    con.setColours(c.text(), c.background());
    con.writeAt(5 + i, 1, SlotBrackets);
    con.setColours(c.items(), c.background());
    con.writeText(left + blanks(34 - static_cast<int>(left.size())));
    con.setColours(c.text(), c.background());
    con.writeAt(5 + i, 41, SlotBrackets);
    con.setColours(c.items(), c.background());
    con.writeText(right + blanks(32 - static_cast<int>(right.size())));
  }
  for (int i = 1; i <= 13; ++i) {
    con.writeAt(5 + i, 4, std::string(1, slotLetter(i)));
    con.writeAt(5 + i, 44, std::string(1, slotLetter(i + 13)));
  }
}




}  // namespace

void drawMainScreen(Console& con, MenuSession& s) {
  const ColourScheme& c = s.colours;
  drawFrames(con, c);

  con.setColours(c.text(), c.background());
  const int margin = (80 - static_cast<int>(ProductName.size())) / 2;
  con.writeAt(1, 1, blanks(margin) + ProductName + blanks(80 - margin - static_cast<int>(ProductName.size())));
  con.writeAt(3, 2, statusText(s) + blanks(28));
  con.writeAt(3, 69, shownDate(con));

  drawSlots(con, s);

  con.setColours(c.text(), c.background());
  for (const KeyLabel& b : FunctionKeyBar) con.writeAt(b.row, b.col, b.text);
  con.writeAt(22, 53, s.onMainMenu() ? ExitLabel : PreviousLabel);

  s.moveBy = 0;
  moveHighlight(con, s, HighlightKind::Other);
}

void moveHighlight(Console& con, MenuSession& s, HighlightKind kind) {
  int& h = s.highlight;
  int& d = s.moveBy;
  const ColourScheme& c = s.colours;
  using K = HighlightKind;

  if (kind == K::Up) {
    d = -1;
    if (h == 1) {
      d = 12;
      kind = K::PageDown;
    }
    if (h == 14) d = 12;
  }
  if (kind == K::Down) {
    d = 1;
    if (h == 13 || h == 26) d = -12;
  }
  if (kind == K::Column) d = h < 14 ? 13 : -13;

  if (h >= 1 && h <= 26) {
    con.setColours(c.items(), c.background());
    con.writeAt(slotRow(h), barColumn(h), " " + s.barText + " ");
  }

  const bool empty = allSlotsFree(s);
  for (;;) {
    if (empty && s.listMode == ListMode::Normal) {
      h = 1;
      return;
    }
    if (kind == K::Other) {
      if (h < 1) {
        h = 1;
        d = 1;
      }
      if (h > 26) {
        h = 26;
        d = -1;
      }
      if (h == 1 && d == -1) d = 1;
      if (h == 26 && d == 1) d = -1;
    } else {
      if ((h == 13 || h == 26) && d == 1) d = -12;
      if ((h == 1 || h == 14) && d == -1) d = 12;
    }
    h += d;
    if (kind == K::PageDown) {
      d = -1;
      kind = K::Other;
    }
    if (h < 1) {
      h = 1;
      kind = K::Other;
    }
    // Callers keep h + moveBy within the list; this only guards the slot look-up below.
    if (h > 26) {
      h = 26;
      kind = K::Other;
    }
    if (d > 1) {
      d = 1;
      kind = K::Other;
    }
    if (d < -1) {
      d = -1;
      kind = K::Other;
    }
    if (d == 0) d = 1;

    if (!s.slot(h).isFree()) {
      s.barText = shownDescription(s, h);
      break;
    }
    if (s.listMode == ListMode::Normal) continue;
    // Editing shows a bar of full width over a free slot; restoring keeps the (empty) bar text.
    if (s.listMode == ListMode::Editing) s.barText = blanks(31);
    break;
  }

  con.setColours(c.selectedText(), c.selectedBackground());
  con.writeAt(slotRow(h), barColumn(h), " " + s.barText + " ");
  con.setColours(c.text(), c.background());
  con.writeLine(blanks(31 - static_cast<int>(s.barText.size())));
}


}  // namespace corridor
