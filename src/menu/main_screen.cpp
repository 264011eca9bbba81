#include "menu/main_screen.h"

#include <algorithm>
#include <string>

#include "menu/box_frame.h"
#include "menu/slot_layout.h"

namespace corridor {

namespace {

const std::string SlotBrackets = "  [ ]   ";
const std::string ExitLabel = "  Exit        ";
const std::string PreviousLabel = "Previous      ";
constexpr int StatusWidth = 39;
constexpr CellBox StatusBox{2, 1, 4, 80}, KeyBarBox{20, 1, 23, 80};

// Each label with the function key it names, which a click on it presses.
struct KeyLabel {
  int row, col;
  const char* text;
  int key;
};
const KeyLabel FunctionKeyBar[] = {
    {21, 2, "      [F1]       ", 1}, {22, 2, "      Info       ", 1}, {21, 19, "[F2]        ", 2},
    {22, 19, "Edit       ", 2},       {21, 31, "[F3]         ", 3},     {22, 30, "Memory        ", 3},
    {21, 44, "[F4]       ", 4},       {22, 44, "Swap     ", 4},         {21, 55, "[F7]        ", 7},
    {21, 67, "[F10]        ", 10},    {22, 67, "Logout       ", 10},
};
// "Exit" or "Previous", as the menu is the main menu or not; both as wide.
constexpr KeyLabel LeaveLabel{22, 53, nullptr, 7};

// The slots where the bar wraps or turns: the ends of the two columns.
constexpr int SlotA = 1, SlotM = 13, SlotN = 14, SlotZ = 26;

std::string blanks(int n) { return std::string(std::max(n, 0), ' '); }

// A description is at most 30 characters as typed; a longer one from a hand-edited file is cut
// so that it cannot spill into the other column or the next row.
std::string shownDescription(const MenuSession& s, int i) { return s.slot(i).description.substr(0, DescriptionWidth); }

bool allSlotsFree(const std::array<MenuItem, 26>& slots) {
  return std::all_of(slots.begin(), slots.end(), [](const MenuItem& m) { return m.isFree(); });
}

// The insides of both boxes are written over in the text colours by the status line and the
// function-key bar.
void drawFrames(Console& con, const ColourScheme& c) {
  con.setColours(c.borders(), c.background());
  drawDoubleBox(con, StatusBox);
  for (int row : {5, 19, 24, 25}) con.writeAt(row, 1, blanks(80));
  drawDoubleBox(con, KeyBarBox);
}

// " SERVER/OWNER, connection N" in the 39 cells of the status box. Together the names are meant
// to fit; longer ones are cut here so that the date and the frame stay where they belong.
std::string statusText(const MenuSession& s) {
  std::string text = " " + s.server + "/" + s.owner + ", connection " + std::to_string(s.connection);
  text.resize(StatusWidth, ' ');
  return text;
}

std::string shownDate(Console& con) { return dosDateText(con.today()) + " "; }

void drawSlots(Console& con, const MenuSession& s) {
  const ColourScheme& c = s.colours;
  const int descriptionCells = SlotColumnWidth - static_cast<int>(SlotBrackets.size());
  for (int i = 1; i <= SlotCount; ++i) {
    const std::string text = shownDescription(s, i);
    con.setColours(c.text(), c.background());
    con.writeAt(slotRow(i), slotColumn(i), SlotBrackets);
    con.setColours(c.items(), c.background());
    con.writeText(text + blanks(descriptionCells - static_cast<int>(text.size())));
  }
  // The letters in the item colours, between brackets in the text colours.
  for (int i = 1; i <= SlotCount; ++i) con.writeAt(slotRow(i), letterColumn(i), std::string(1, slotLetter(i)));
}

void drawBar(Console& con, int i, const std::string& text) { con.writeAt(slotRow(i), barColumn(i), " " + text + " "); }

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
  con.writeAt(LeaveLabel.row, LeaveLabel.col, s.onMainMenu() ? ExitLabel : PreviousLabel);

  s.moveBy = 0;
  moveHighlight(con, s, HighlightKind::Other);
}

KeyValue keyAtCell(const MenuSession& s, int row, int col) {
  if (row >= FirstSlotRow && row < FirstSlotRow + SlotsPerColumn && col >= 1 && col <= 80) {
    const int i = (col - 1) / SlotColumnWidth * SlotsPerColumn + row - FirstSlotRow + 1;
    if (s.slot(i).isFree() && s.listMode == ListMode::Normal) return keys::None;
    return KeyValue(1, slotLetter(i));
  }
  auto covers = [&](const KeyLabel& b, std::size_t width) {
    return row == b.row && col >= b.col && col < b.col + static_cast<int>(width);
  };
  for (const KeyLabel& b : FunctionKeyBar)
    if (covers(b, std::string_view(b.text).size())) return keys::function(b.key);
  if (covers(LeaveLabel, ExitLabel.size())) return keys::function(LeaveLabel.key);
  return keys::None;
}

HighlightMove nextHighlight(const std::array<MenuItem, 26>& slots, int from, HighlightKind kind, int moveBy,
                            ListMode mode) {
  using K = HighlightKind;
  int h = from;
  int d = moveBy;

  // Up and Down wrap within the column; up from A goes to M and searches upwards from there.
  if (kind == K::Up) {
    d = -1;
    if (h == SlotA) {
      d = 12;
      kind = K::PageDown;
    }
    if (h == SlotN) d = 12;
  }
  if (kind == K::Down) {
    d = 1;
    if (h == SlotM || h == SlotZ) d = -12;
  }
  if (kind == K::Column) d = h < SlotN ? 13 : -13;

  if (allSlotsFree(slots) && mode == ListMode::Normal) return {SlotA, d, BarText::Hidden};
  for (;;) {
    if (kind == K::Other) {
      if (h < SlotA) {
        h = SlotA;
        d = 1;
      }
      if (h > SlotZ) {
        h = SlotZ;
        d = -1;
      }
      if (h == SlotA && d == -1) d = 1;
      if (h == SlotZ && d == 1) d = -1;
    } else {
      if ((h == SlotM || h == SlotZ) && d == 1) d = -12;
      if ((h == SlotA || h == SlotN) && d == -1) d = 12;
    }
    h += d;
    if (kind == K::PageDown) {
      d = -1;
      kind = K::Other;
    }
    if (h < SlotA) {
      h = SlotA;
      kind = K::Other;
    }
    // Callers keep from + moveBy within the list; this only guards the slot look-up below.
    if (h > SlotZ) {
      h = SlotZ;
      kind = K::Other;
    }
    // After the first jump the search goes on in single steps.
    if (d > 1) {
      d = 1;
      kind = K::Other;
    }
    if (d < -1) {
      d = -1;
      kind = K::Other;
    }
    if (d == 0) d = 1;

    if (!slots[h - 1].isFree()) return {h, d, BarText::Description};
    if (mode == ListMode::Normal) continue;
    // Editing shows a bar of full width over a free slot; restoring keeps the (empty) bar text.
    return {h, d, mode == ListMode::Editing ? BarText::Blank : BarText::Kept};
  }
}

void moveHighlight(Console& con, MenuSession& s, HighlightKind kind) {
  const ColourScheme& c = s.colours;
  const HighlightMove move = nextHighlight(s.slots, s.highlight, kind, s.moveBy, s.listMode);

  if (s.highlight >= SlotA && s.highlight <= SlotZ) {
    con.setColours(c.items(), c.background());
    drawBar(con, s.highlight, s.barText);
  }
  s.highlight = move.highlight;
  s.moveBy = move.moveBy;
  if (move.bar == BarText::Hidden) return;
  if (move.bar == BarText::Description) s.barText = shownDescription(s, s.highlight);
  if (move.bar == BarText::Blank) s.barText = blanks(BarTextWidth);

  con.setColours(c.selectedText(), c.selectedBackground());
  drawBar(con, s.highlight, s.barText);
  con.setColours(c.text(), c.background());
  con.writeLine(blanks(BarTextWidth - static_cast<int>(s.barText.size())));
}

}  // namespace corridor
