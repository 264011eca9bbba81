// Mouse reports as terminals send them once asked to (xterm's press-and-release tracking): the SGR
// form "ESC [ < button ; column ; row" ended by M for a press and m for a release, and the older
// form "ESC [ M" and three bytes of 32 plus the button, the column and the row, which terminals
// without the SGR form send instead. The terminal reads a report byte by byte after "ESC [" and
// asks here whether it is whole; what it means on the screen is decided here too.
#pragma once

#include <string_view>

#include "console/key_values.h"
#include "host/terminal_layout.h"

namespace corridor {

// Press-and-release reports only, never motion: with these on, Shift and a drag still select text
// in xterm and its kin, as without them.
inline constexpr std::string_view MouseReportingOn = "\x1b[?1000h\x1b[?1006h";
inline constexpr std::string_view MouseReportingOff = "\x1b[?1006l\x1b[?1000l";

enum class ReportState { Incomplete, Complete, Invalid };

struct MouseReport {
  ReportState state = ReportState::Incomplete;
  // The button code without its Shift, Alt and Ctrl bits: 0 to 2 the left, middle and right
  // button, 64 and 65 the wheel up and down, 66 and 67 sideways, 128 and up the extra buttons.
  int button = 0;
  bool release = false;
  bool motion = false;
  int row = 0, col = 0;  // the terminal's cell, from 1
};

// True for the character after "ESC [" that begins a report: '<' or 'M'.
bool beginsMouseReport(char32_t c);
// `text`: the bytes after "ESC [" so far, the first of them one that beginsMouseReport.
MouseReport parseMouseReport(std::u32string_view text);

// A complete report as the key value the flows read, the terminal's cell taken to the 80x25
// screen laid out as `layout`: a press of a button or a turn of the wheel up or down. Releases,
// motion and sideways turns of the wheel are no key (empty).
KeyValue mouseKeyOf(const MouseReport& report, const ScreenLayout& layout);

}  // namespace corridor
