// Where the block-symbol presenter's time goes for one effect's frames: records the effect (hot
// key) for BENCH_SECONDS into a folder, or takes a folder of recorded frames, presents them one
// after the other on an 80x25 terminal and prints per frame the cells sent, the runs they go in,
// the bytes and the presenter's microseconds; and how many cells the screen they build up shows
// otherwise than each frame sent whole to a fresh presenter would.
//   symbols_breakdown KEY|DIR [KEEP_DIR]
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "bench_support.h"
#include "host/graphics_presenter.h"
#include "recorded_frame.h"

using namespace corridor::bench;
using corridor::GraphicsScreen;

namespace {

// The cells a stream of the presenter's output leaves on an 80x25 screen: each the colours last
// set and the symbol, as text.
struct Cells {
  std::vector<std::string> cell = std::vector<std::string>(80 * 25);
  void feed(const std::string& out) {
    std::string colours;
    for (std::size_t at = 0; at < out.size();) {
      if (out[at] == '\x1b') {
        std::size_t end = at + 2;
        while (end < out.size() && !std::isalpha(static_cast<unsigned char>(out[end]))) ++end;
        const std::string body = out.substr(at + 2, end - at - 2);
        if (out[end] == 'H') {
          const std::size_t semi = body.find(';');
          row_ = std::atoi(body.c_str()) - 1;
          col_ = std::atoi(body.c_str() + semi + 1) - 1;
        } else if (out[end] == 'm') {
          colours = body;
        }
        at = end + 1;
        continue;
      }
      std::size_t len = 1;
      while (at + len < out.size() && (static_cast<unsigned char>(out[at + len]) & 0xc0) == 0x80) ++len;
      // As it looks: a blank shows only its background, a full block only its foreground.
      const std::string symbol = out.substr(at, len);
      const std::size_t semi = colours.find(';');
      std::string look = colours + "|" + symbol;
      if (symbol == " " && semi != std::string::npos) look = colours.substr(semi + 1) + "| ";
      if (symbol == "\u2588" && semi != std::string::npos) look = colours.substr(0, semi) + "|\u2588";
      if (row_ >= 0 && row_ < 25 && col_ >= 0 && col_ < 80) cell[row_ * 80 + col_] = look;
      ++col_;
      at += len;
    }
  }
  int row_ = 0, col_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const auto files = framesToBreakDown(argc, argv);
  std::printf("%zu frames\n", files.size());
  auto presenter = corridor::makeSymbolsPresenter(corridor::ColourMode::Ansi16);
  if (!presenter) return 1;
  const corridor::TerminalGeometry g{80, 25, 8, 19};
  GraphicsScreen frame;
  double cells = 0, bytes = 0, us = 0, runs = 0;
  Cells shown;
  long offFrames = 0, offCells = 0;
  std::vector<double> each;
  int n = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    readRecordedFrame(files[i], frame);
    const auto start = std::chrono::steady_clock::now();
    const std::string out = presenter->present(frame, g);
    const double took = secondsSince(start) * 1e6;
    // What the terminal shows after the changes, against the frame sent whole to a fresh presenter.
    shown.feed(out);
    Cells whole;
    whole.feed(corridor::makeSymbolsPresenter(corridor::ColourMode::Ansi16)->present(frame, g));
    long off = 0;
    for (std::size_t k = 0; k < whole.cell.size(); ++k) off += shown.cell[k] != whole.cell[k];
    offFrames += off > 0;
    offCells += off;
    if (i == 0) continue;  // the first frame is the whole picture
    ++n;
    us += took;
    each.push_back(took);
    bytes += static_cast<double>(out.size());
    runs += static_cast<double>(std::count(out.begin(), out.end(), 'H'));
    // Each cell sent is one symbol, a character of two or three bytes past the escapes.
    for (std::size_t at = 0; at < out.size(); ++at) {
      if (out[at] == '\x1b') {
        while (at < out.size() && !std::isalpha(static_cast<unsigned char>(out[at])) ) ++at;
        continue;
      }
      if ((static_cast<unsigned char>(out[at]) & 0xc0) != 0x80) ++cells;
    }
  }
  if (n == 0) return 1;
  std::printf("against each frame sent whole: %ld frames of %zu show %ld cells otherwise\n", offFrames, files.size(), offCells);
  std::sort(each.begin(), each.end());
  std::printf("per frame: %.0f cells sent in %.0f runs, %.0f bytes; presenter %.0f us (median %.0f, slowest %.0f); at 60/s "
              "%.1f %% of a core\n",
              cells / n, runs / n, bytes / n, us / n, each[each.size() / 2], each.back(), us / n * 60 / 1e4);
  return 0;
}
