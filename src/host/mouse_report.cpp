#include "host/mouse_report.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace corridor {

namespace {

// Shift, Alt and Ctrl held, and the pointer moving with a button down, as bits of the button code.
constexpr int ModifierBits = 4 | 8 | 16;
constexpr int MotionBit = 32;
constexpr int WheelBit = 64;
constexpr int ExtraButtons = 128;
// The older form's release, which does not say which button.
constexpr int ReleaseCode = 3;
// Far more than any terminal has cells; a longer number is not a report.
constexpr int MostDigits = 5;

struct ButtonAction {
  int button;
  keys::MouseAction action;
};
constexpr ButtonAction ButtonActions[] = {
    {0, keys::MouseAction::Click},          {1, keys::MouseAction::OtherButton},
    {2, keys::MouseAction::OtherButton},    {WheelBit, keys::MouseAction::WheelUp},
    {WheelBit + 1, keys::MouseAction::WheelDown},
};

MouseReport invalid() { return {ReportState::Invalid}; }

MouseReport fromCode(int code, bool release, int col, int row) {
  if (col < 1 || row < 1) return invalid();
  MouseReport r{ReportState::Complete};
  r.motion = (code & MotionBit) != 0;
  r.button = code & ~(ModifierBits | MotionBit);
  r.release = release;
  r.col = col;
  r.row = row;
  return r;
}

// "<" button ";" column ";" row, and M or m.
MouseReport parseSgr(std::u32string_view text) {
  std::array<int, 3> numbers{};
  std::size_t count = 0;
  int digits = 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (c >= '0' && c <= '9') {
      if (count == numbers.size() || ++digits > MostDigits) return invalid();
      numbers[count] = numbers[count] * 10 + static_cast<int>(c - '0');
      continue;
    }
    if (digits == 0) return invalid();
    digits = 0;
    ++count;
    if (c == ';' && count < numbers.size()) continue;
    if ((c == 'M' || c == 'm') && count == numbers.size() && i + 1 == text.size())
      return fromCode(numbers[0], c == 'm', numbers[1], numbers[2]);
    return invalid();
  }
  return {ReportState::Incomplete};
}

// "M" and three bytes of 32 plus a number, so no cell past the 223rd.
MouseReport parseOlder(std::u32string_view text) {
  if (text.size() > 4) return invalid();
  for (std::size_t i = 1; i < text.size(); ++i)
    if (text[i] < 32 || text[i] > 255) return invalid();
  if (text.size() < 4) return {ReportState::Incomplete};
  const int code = static_cast<int>(text[1]) - 32;
  const bool release = (code & ~(ModifierBits | MotionBit)) == ReleaseCode;
  return fromCode(code, release, static_cast<int>(text[2]) - 32, static_cast<int>(text[3]) - 32);
}

}  // namespace

bool beginsMouseReport(char32_t c) { return c == '<' || c == 'M'; }

MouseReport parseMouseReport(std::u32string_view text) {
  if (text.empty()) return {ReportState::Incomplete};
  if (text[0] == '<') return parseSgr(text);
  if (text[0] == 'M') return parseOlder(text);
  return invalid();
}

KeyValue mouseKeyOf(const MouseReport& report, const ScreenLayout& layout) {
  if (report.state != ReportState::Complete || report.release || report.motion) return keys::None;
  keys::MouseEvent e;
  if (report.button >= ExtraButtons) {
    e.action = keys::MouseAction::OtherButton;
  } else {
    const ButtonAction* found = std::find_if(std::begin(ButtonActions), std::end(ButtonActions),
                                             [&](const ButtonAction& b) { return b.button == report.button; });
    if (found == std::end(ButtonActions)) return keys::None;  // the wheel turned sideways, say
    e.action = found->action;
  }
  const int row = report.row - 1 - layout.top + layout.firstRow;
  const int col = report.col - layout.left;
  if (layout.fits && row >= layout.firstRow && row <= layout.lastRow && col >= 1 && col <= TextScreen::Cols) {
    e.row = row;
    e.col = col;
  }
  return keys::mouse(e);
}

}  // namespace corridor
