// The fuzz input as what a terminal sent after "ESC [", read character by character as the
// terminal reads a mouse report, and the key value made of it for a terminal of any size.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/mouse_report.h"
#include "host/terminal_layout.h"

using namespace corridor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const ScreenLayout layout = layoutScreen(data[0], data[1] * 2);
  std::u32string text;
  for (std::size_t i = 2; i < size; ++i) {
    // Two bytes a character, so that wide characters come too.
    char32_t c = data[i];
    if (c >= 0x80 && i + 1 < size) c = (c << 8) | data[++i];
    text += c;
    const MouseReport r = parseMouseReport(text);
    if (r.state == ReportState::Incomplete) continue;
    if (r.state == ReportState::Complete && (r.row < 1 || r.col < 1)) __builtin_trap();
    const std::optional<keys::MouseEvent> e = keys::mouseEventOf(mouseKeyOf(r, layout));
    // A cell of the screen, or none.
    if (e && (e->row < 0 || e->row > TextScreen::Rows || e->col < 0 || e->col > TextScreen::Cols)) __builtin_trap();
    if (e && (e->row == 0) != (e->col == 0)) __builtin_trap();
    break;
  }
  return 0;
}
