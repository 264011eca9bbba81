// What changed between two frames, for the presenters that send only that.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "host/graphics_presenter.h"

namespace corridor {

namespace {

constexpr int W = GraphicsScreen::Width, H = GraphicsScreen::Height;

const std::uint8_t* rowOf(const GraphicsScreen::Pixels& pixels, int y) { return pixels.data() + static_cast<std::size_t>(y) * W; }

// Which rows and which columns of `box` hold a change (non-zero where one does). Bytes rather
// than bits, so that the columns of a changed row are marked eight at a time: a heavy frame is
// most of its pixels, compared once for each depth of the cut.
struct ChangedLines {
  std::vector<std::uint8_t> rows, columns;
};

ChangedLines changedLines(const GraphicsScreen::Pixels& now, const GraphicsScreen::Pixels& was, const PixelBox& box) {
  ChangedLines lines{std::vector<std::uint8_t>(static_cast<std::size_t>(box.height)),
                     std::vector<std::uint8_t>(static_cast<std::size_t>(box.width))};
  std::uint8_t* columns = lines.columns.data();
  for (int y = 0; y < box.height; ++y) {
    const std::uint8_t* a = rowOf(now, box.y + y) + box.x;
    const std::uint8_t* b = rowOf(was, box.y + y) + box.x;
    if (std::memcmp(a, b, static_cast<std::size_t>(box.width)) == 0) continue;
    lines.rows[y] = 1;
    int x = 0;
    for (; x + 8 <= box.width; x += 8) {  // eight columns at a time
      std::uint64_t u, v, c;
      std::memcpy(&u, a + x, 8);
      std::memcpy(&v, b + x, 8);
      std::memcpy(&c, columns + x, 8);
      c |= u ^ v;
      std::memcpy(columns + x, &c, 8);
    }
    for (; x < box.width; ++x) columns[x] |= static_cast<std::uint8_t>(a[x] ^ b[x]);
  }
  return lines;
}

// The runs of changed lines, where runs closer than `gap` lines are one: first line and count.
std::vector<std::pair<int, int>> changedRuns(const std::vector<std::uint8_t>& changed, int gap) {
  std::vector<std::pair<int, int>> runs;
  int last = -1;
  for (int i = 0; i < static_cast<int>(changed.size()); ++i) {
    if (!changed[i]) continue;
    if (runs.empty() || i - last > gap) runs.push_back({i, 0});
    runs.back().second = i - runs.back().first + 1;
    last = i;
  }
  return runs;
}

// Cuts `box` at every stretch of at least `gap` unchanged rows, and each piece (`columnsToo`) at
// every such stretch of columns, and so on until no piece has one: each piece is then the tight box
// of its changes. Pieces of a cut lie side by side, so none overlaps another.
void cutChanges(const GraphicsScreen::Pixels& now, const GraphicsScreen::Pixels& was, const PixelBox& box, int gap,
                bool columnsToo, std::vector<PixelBox>& parts) {
  const ChangedLines lines = changedLines(now, was, box);
  const auto rows = changedRuns(lines.rows, gap), columns = changedRuns(lines.columns, columnsToo ? gap : box.width);
  if (rows.empty()) return;
  if (rows.size() == 1 && columns.size() == 1) {
    parts.push_back({box.x + columns[0].first, box.y + rows[0].first, columns[0].second, rows[0].second});
    return;
  }
  if (rows.size() > 1) {
    for (const auto& [first, count] : rows)
      cutChanges(now, was, {box.x, box.y + first, box.width, count}, gap, columnsToo, parts);
  } else {
    for (const auto& [first, count] : columns)
      cutChanges(now, was, {box.x + first, box.y + rows[0].first, count, rows[0].second}, gap, columnsToo, parts);
  }
}

}  // namespace

std::vector<PixelBox> changedParts(const GraphicsScreen& frame, const GraphicsScreen::Pixels& before, int gap,
                                   const PixelBox& within, bool columnsToo) {
  std::vector<PixelBox> parts;
  const int x = std::clamp(within.x, 0, W), y = std::clamp(within.y, 0, H);
  const PixelBox box{x, y, std::clamp(within.width, 0, W - x), std::clamp(within.height, 0, H - y)};
  if (box.width > 0 && box.height > 0) cutChanges(frame.pixels(), before, box, gap, columnsToo, parts);
  std::sort(parts.begin(), parts.end(), [](const PixelBox& a, const PixelBox& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  return parts;
}

}  // namespace corridor
