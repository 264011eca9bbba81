// The menu key reader that every question on the prompt line uses.
#include "menu/menu_choice.h"

#include <optional>

#include "menu/main_screen.h"
#include "menu/slot_layout.h"

namespace corridor {

namespace {

constexpr double ChoiceSeconds = 30;

}  // namespace

KeyValue pollMenuKey(Console& con, const MenuSession& s) {
  const KeyValue key = con.pollKey();
  const std::optional<keys::MouseEvent> mouse = keys::mouseEventOf(key);
  if (!mouse) return key;
  switch (mouse->action) {
    // The cell is first turned into the key it stands for, so callers handle a click exactly like
    // typing.
    case keys::MouseAction::Click: return con.pressKey(keyAtCell(s, mouse->row, mouse->col));
    case keys::MouseAction::WheelUp: return keys::Up;
    case keys::MouseAction::WheelDown: return keys::Down;
    case keys::MouseAction::OtherButton: return keys::None;
  }
  return keys::None;
}

KeyValue readMenuChoice(Console& con, MenuSession& s) {
  for (;;) {
    const double noted = con.secondsSinceMidnight();
    KeyValue key;
    for (;;) {
      key = pollMenuKey(con, s);
      // Tested after the poll, so a key arriving just as the time runs out is still answered;
      // otherwise the empty key falls through as the answer.
      if (con.secondsSince(noted) >= ChoiceSeconds || !key.empty()) break;
      con.waitForTick();
    }
    // A cursor key moves the bar and gives the user another 30 seconds.
    if (moveByKey(con, s, key)) continue;
    if (key == keys::Enter) return KeyValue(1, slotLetter(s.highlight));
    return key;
  }
}

// Where a distance is needed, s.moveBy must be set before moveHighlight, which reads it and then
// replaces it with the step its search ended on.
bool moveByKey(Console& con, MenuSession& s, const KeyValue& key) {
  const int h = s.highlight;
  if (key == keys::Up) {
    moveHighlight(con, s, HighlightKind::Up);
  } else if (key == keys::Down) {
    moveHighlight(con, s, HighlightKind::Down);
  } else if (key == keys::Left || key == keys::Right) {
    // With two columns of 13, Left and Right are the same jump: slot 3 goes to 16, and 16 back to
    // 3.
    moveHighlight(con, s, HighlightKind::Column);
  } else if (key == keys::Home) {
    s.moveBy = 1 - h;
    moveHighlight(con, s, HighlightKind::Other);
  } else if (key == keys::End) {
    // From slot 5 this is 21, landing on 26; if that slot is free, the search turns back upwards.
    s.moveBy = SlotCount - h;
    moveHighlight(con, s, HighlightKind::Other);
  } else if (key == keys::PageUp) {
    s.moveBy = firstSlotOfColumn(h) - h;
    moveHighlight(con, s, HighlightKind::Other);
  } else if (key == keys::PageDown) {
    s.moveBy = lastSlotOfColumn(h) - h;
    // The PageDown kind makes the search go upwards from the column's end. With Other, a free slot
    // 13 reached from 5 would lead on to 14, in the other column.
    moveHighlight(con, s, HighlightKind::PageDown);
  } else {
    return false;
  }
  return true;
}

}  // namespace corridor
