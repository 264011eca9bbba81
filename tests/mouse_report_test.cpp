// Mouse reports as terminals send them, read into the key values the flows see.
#include <gtest/gtest.h>

#include <string>

#include "host/mouse_report.h"
#include "host/terminal_layout.h"

namespace corridor {
namespace {

using keys::MouseAction;

KeyValue mouseAt(MouseAction action, int row, int col) { return keys::mouse({action, row, col}); }

// The report as a failure message shows it, control and wide characters by number.
std::string shown(const std::u32string& text) {
  std::string out;
  for (char32_t c : text)
    out += c >= 32 && c < 127 ? std::string(1, static_cast<char>(c)) : "<" + std::to_string(c) + ">";
  return out;
}

TEST(MouseReport, ReadsBothFormsIntoClicksAndWheelTurns) {
  const ScreenLayout plain = layoutScreen(25, 80);
  struct Case {
    std::u32string text;  // after ESC [
    ReportState state;
    KeyValue key;
  } cases[] = {
      // The SGR form: button; column; row, M pressed and m released.
      {U"<0;10;7M", ReportState::Complete, mouseAt(MouseAction::Click, 7, 10)},
      {U"<0;10;7m", ReportState::Complete, keys::None},
      {U"<2;80;25M", ReportState::Complete, mouseAt(MouseAction::OtherButton, 25, 80)},
      {U"<1;1;1M", ReportState::Complete, mouseAt(MouseAction::OtherButton, 1, 1)},
      {U"<64;40;12M", ReportState::Complete, mouseAt(MouseAction::WheelUp, 12, 40)},
      {U"<65;40;12M", ReportState::Complete, mouseAt(MouseAction::WheelDown, 12, 40)},
      {U"<66;40;12M", ReportState::Complete, keys::None},  // sideways
      {U"<128;3;3M", ReportState::Complete, mouseAt(MouseAction::OtherButton, 3, 3)},
      {U"<4;10;7M", ReportState::Complete, mouseAt(MouseAction::Click, 7, 10)},   // with Shift
      {U"<16;10;7M", ReportState::Complete, mouseAt(MouseAction::Click, 7, 10)},  // with Ctrl
      {U"<32;10;7M", ReportState::Complete, keys::None},  // a drag
      {U"<35;10;7M", ReportState::Complete, keys::None},  // motion without a button
      // The older form: three characters of 32 plus the button, the column and the row.
      {U"M !'", ReportState::Complete, mouseAt(MouseAction::Click, 7, 1)},
      {U"M#!'", ReportState::Complete, keys::None},  // a release, of whichever button
      {U"M`p8", ReportState::Complete, mouseAt(MouseAction::WheelUp, 24, 80)},
      {U"Ma!!", ReportState::Complete, mouseAt(MouseAction::WheelDown, 1, 1)},
      {U"M\u00a0!\u007f", ReportState::Complete, mouseAt(MouseAction::OtherButton, 0, 0)},  // code 128, row 95
      // Cut short: the rest may still come.
      {U"<", ReportState::Incomplete, keys::None},
      {U"<0;10", ReportState::Incomplete, keys::None},
      {U"<0;10;7", ReportState::Incomplete, keys::None},
      {U"M", ReportState::Incomplete, keys::None},
      {U"M !", ReportState::Incomplete, keys::None},
      // Garbled.
      {U"<0;;7M", ReportState::Invalid, keys::None},
      {U"<;10;7M", ReportState::Invalid, keys::None},
      {U"<0;10M", ReportState::Invalid, keys::None},
      {U"<0;10;7;1M", ReportState::Invalid, keys::None},
      {U"<0;10;7X", ReportState::Invalid, keys::None},
      {U"<0;1x", ReportState::Invalid, keys::None},
      {U"<0;10;7\r", ReportState::Invalid, keys::None},
      {U"<0;123456;7M", ReportState::Invalid, keys::None},
      {U"<0;0;7M", ReportState::Invalid, keys::None},  // cells count from 1
      {U"<0;10;0M", ReportState::Invalid, keys::None},
      {U"M \x1b", ReportState::Invalid, keys::None},
      {U"M  '", ReportState::Invalid, keys::None},
      {U"M\U0001F600!'", ReportState::Invalid, keys::None},
      {U"A", ReportState::Invalid, keys::None},
  };
  for (const Case& c : cases) {
    const MouseReport r = parseMouseReport(c.text);
    EXPECT_EQ(r.state, c.state) << shown(c.text);
    EXPECT_EQ(mouseKeyOf(r, plain), c.key) << shown(c.text);
  }
  EXPECT_TRUE(beginsMouseReport(U'<'));
  EXPECT_TRUE(beginsMouseReport(U'M'));
  EXPECT_FALSE(beginsMouseReport(U'A'));
}

// The terminal's cell, taken to the 80x25 screen wherever the screen stands in the terminal; a
// cell beside the screen is row and column 0, still a click (it ends the saver).
TEST(MouseReport, FindsTheScreenCellInALargerOrShorterTerminal) {
  struct Case {
    int rows, cols;
    std::u32string text;
    int row, col;
  } cases[] = {
      {30, 100, U"<0;11;3M", 1, 1},    // the screen starts at terminal row 3, column 11
      {30, 100, U"<0;90;27M", 25, 80},
      {30, 100, U"<0;10;3M", 0, 0},
      {30, 100, U"<0;91;3M", 0, 0},
      {30, 100, U"<0;50;2M", 0, 0},
      {30, 100, U"<0;50;28M", 0, 0},
      {24, 80, U"<0;1;24M", 24, 1},   // 24 rows: row 25 is left out
      {24, 80, U"<0;1;25M", 0, 0},
      {20, 60, U"<0;1;1M", 0, 0},     // too small: only the message is shown
  };
  for (const Case& c : cases)
    EXPECT_EQ(mouseKeyOf(parseMouseReport(c.text), layoutScreen(c.rows, c.cols)),
              mouseAt(MouseAction::Click, c.row, c.col))
        << c.rows << "x" << c.cols << " " << shown(c.text);
}

TEST(MouseReport, KeyValueCarriesTheEventAndIsNoOtherKey) {
  const KeyValue k = mouseAt(MouseAction::WheelDown, 25, 80);
  const std::optional<keys::MouseEvent> e = keys::mouseEventOf(k);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->action, MouseAction::WheelDown);
  EXPECT_EQ(e->row, 25);
  EXPECT_EQ(e->col, 80);
  EXPECT_FALSE(keys::isExtended(k));
  EXPECT_EQ(keys::functionKeyNumber(k), 0);
  for (const KeyValue& other : {keys::Up, keys::Enter, keys::function(1), KeyValue("A"), keys::None})
    EXPECT_FALSE(keys::mouseEventOf(other)) << other;
}

}  // namespace
}  // namespace corridor
