// How the saver's 640x350 frame reaches the terminal: a presenter turns a frame into the bytes that
// show it (kitty graphics, sixels, coloured block symbols) or records it (PNG files). The picture is
// shown as on a 4:3 monitor, as large as fits the terminal's pixel area, centred on black.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/graphics_screen.h"
#include "host/terminal_layout.h"

namespace corridor {

// The terminal's size in cells and the size of one cell in pixels.
struct TerminalGeometry {
  int cols = 80, rows = 24;
  int cellWidth = 8, cellHeight = 16;
};

// A rectangle in pixels from the top-left of the terminal's cell area.
struct PixelBox {
  int x = 0, y = 0, width = 0, height = 0;
};
// A rectangle of cells, from 0.
struct CellBox {
  int col = 0, row = 0, cols = 0, rows = 0;
};

// The largest 4:3 rectangle inside an area of the given pixel size, centred in it.
PixelBox fitPicture(int areaWidth, int areaHeight);
// The cells a terminal that scales pictures to whole cells (kitty, block symbols) shows the picture
// on: the 4:3 fit of the whole terminal, rounded to whole cells and centred.
CellBox fitCells(const TerminalGeometry& g);

class GraphicsPresenter {
 public:
  virtual ~GraphicsPresenter() = default;
  // The bytes that show `frame` on a terminal of geometry `g`, where the frame sent before is still
  // showing (block symbols send only the cells that changed); the screen around it is black already.
  virtual std::string present(const GraphicsScreen& frame, const TerminalGeometry& g) = 0;
  // The bytes that take the picture off the terminal when graphics ends (empty where clearing the
  // screen does it).
  virtual std::string remove() = 0;
  // The terminal's screen was blanked: the next frame must be sent whole.
  virtual void screenBlanked() {}
};

// Each presenter's library is opened when it is made: where it cannot be, the maker returns null
// (graphics then does not start, so the text saver runs) and the reason is among
// libraryFailures().

// The kitty graphics protocol: each frame a PNG of 640x350 that the terminal scales into the fitted
// cells, replacing the previous one.
std::unique_ptr<GraphicsPresenter> makeKittyPresenter();
// Sixels in the 16 EGA colours, scaled to the fitted pixel size (nearest pixel, so the colours stay
// the palette's). The picture leaves the terminal's last row free: a sixel image that reaches it
// would scroll the screen. After the first frame only the cells that changed are sent, unless
// `wholeFrames` (for xterm, which keeps few sixel images and drops them in an order of its own).
std::unique_ptr<GraphicsPresenter> makeSixelPresenter(bool wholeFrames = false);
// Unicode block symbols in colour through libchafa, for terminals without pixels, sending only the
// cells that changed; `colours` is how the terminal takes colours (Ansi8 shows the bright
// colours as their dark halves).
std::unique_ptr<GraphicsPresenter> makeSymbolsPresenter(ColourMode colours);
// Writes every frame to `dir` as an indexed PNG in the EGA palette, frame-000001.png and on, after
// the highest number already there; shows nothing on the terminal. `dir` must exist.
std::unique_ptr<GraphicsPresenter> makeRecordPresenter(const std::string& dir);

// The frame as an indexed PNG (4 bits a pixel, the 16 EGA colours as its palette); empty when it
// cannot be made.
std::string encodeFramePng(const GraphicsScreen& frame);
// The part of the frame in `part` (frame pixels) the same way; empty where it is not inside.
std::string encodeFramePng(const GraphicsScreen& frame, const PixelBox& part);
// The part of the frame in `part` as it changed since `before`: the pixels that differ in their
// colours, every other one see-through or in the colour it has, for composing over `before`; a
// palette of the changed pixels' colours, in as few bits a pixel as hold them. Empty where `part`
// is not inside.
std::string encodeChangesPng(const GraphicsScreen& frame, const GraphicsScreen::Pixels& before, const PixelBox& part);
// True when libpng is there to encode frames, opening it the first time.
bool framePngAvailable();

// Where a frame differs from the one shown before it: rectangles of frame pixels that together
// hold every changed pixel of `within`, top to bottom, none overlapping. Changes fewer than `gap`
// unchanged rows apart share a rectangle, and (`columnsToo`) fewer than `gap` columns apart too;
// none when nothing changed.
std::vector<PixelBox> changedParts(const GraphicsScreen& frame, const GraphicsScreen::Pixels& before, int gap,
                                   const PixelBox& within = {0, 0, GraphicsScreen::Width, GraphicsScreen::Height},
                                   bool columnsToo = true);

// The 16 EGA colours as RGBA pixels in memory order (red first), opaque.
const std::array<std::uint32_t, 16>& egaRgba();

}  // namespace corridor
