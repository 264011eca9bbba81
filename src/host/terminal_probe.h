// Asking the terminal what it can show: the kitty graphics query, the sizes of the text area and of
// a cell in pixels, and last the primary device attributes, which every terminal answers, so that
// their answer says all the others are in. Terminals answer in order and nothing else.
#pragma once

#include <string>
#include <string_view>

namespace corridor {

struct TerminalAnswers {
  bool complete = false;       // the device attributes came back
  bool kittyGraphics = false;  // the kitty graphics query was answered OK
  bool sixel = false;          // attribute 4 among the device attributes
  int cellWidth = 0, cellHeight = 0;  // pixels of one cell, 0 when not told
  int areaWidth = 0, areaHeight = 0;  // pixels of the text area, 0 when not told
  std::string version;  // the terminal's name and version ("XTerm(379)"), empty when not told
  // Bytes that answer nothing: keys typed meanwhile, in the order they came.
  std::string keys;
};

// Whether only whole sixel frames stay exact on the terminal that gave these answers: xterm keeps
// the last 16 sixel images and drops one of them for each that comes after, visible or not.
bool sixelNeedsWholeFrames(const TerminalAnswers& answers);

// The queries, in the order they are sent. `graphics`: include the kitty graphics query.
std::string terminalQueries(bool graphics);

// Reads the answers in `bytes`. An answer cut off at the end counts as keys only when `final`
// (nothing more will be read); otherwise it waits for the bytes that complete it.
TerminalAnswers parseTerminalAnswers(std::string_view bytes, bool final);

// Sends the queries on the terminal `fd` and reads the answers off it for at most `timeoutMs`,
// stopping at the device attributes.
TerminalAnswers probeTerminal(int fd, bool graphics, int timeoutMs);

}  // namespace corridor
