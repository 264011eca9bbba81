// What changed between two frames, for the presenters that send only that.
#include <cstring>

#include "host/graphics_presenter.h"

namespace corridor {

namespace {

constexpr int W = GraphicsScreen::Width, H = GraphicsScreen::Height;

const std::uint8_t* rowOf(const GraphicsScreen::Pixels& pixels, int y) { return pixels.data() + static_cast<std::size_t>(y) * W; }

// For each frame row, the first and last column where it differs from `before`.
struct ColumnSpan {
  int first = W, last = -1;  // none: unchanged
  bool changed() const { return first <= last; }
};

std::vector<ColumnSpan> changedColumns(const GraphicsScreen& frame, const GraphicsScreen::Pixels& before) {
  std::vector<ColumnSpan> spans(H);
  for (int y = 0; y < H; ++y) {
    const std::uint8_t* now = rowOf(frame.pixels(), y);
    const std::uint8_t* was = rowOf(before, y);
    if (std::memcmp(now, was, W) == 0) continue;
    int from = 0, to = W - 1;
    while (now[from] == was[from]) ++from;
    while (now[to] == was[to]) --to;
    spans[y] = {from, to};
  }
  return spans;
}

}  // namespace

std::vector<PixelBox> changedParts(const GraphicsScreen& frame, const GraphicsScreen::Pixels& before, int gap) {
  std::vector<PixelBox> parts;
  int left = W, right = -1, top = -1, last = -1;  // the part being gathered: columns, first and last row
  const auto close = [&] {
    if (top >= 0) parts.push_back({left, top, right - left + 1, last - top + 1});
    left = W;
    right = -1;
    top = -1;
  };
  const std::vector<ColumnSpan> spans = changedColumns(frame, before);
  for (int y = 0; y < H; ++y) {
    if (!spans[y].changed()) continue;
    if (top >= 0 && y - last > gap) close();
    if (top < 0) top = y;
    last = y;
    left = std::min(left, spans[y].first);
    right = std::max(right, spans[y].last);
  }
  close();
  return parts;
}

}  // namespace corridor
