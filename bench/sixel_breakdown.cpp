// Where the sixel presenter's bytes go for one effect's frames: records the effect (hot key) for
// BENCH_SECONDS into a folder, or takes a folder of recorded frames, presents them one after the
// other at 640x480 and at 1024x768 pixels, and prints per frame the images sent and their bytes
// by kind: cursor moves, image headers, colour definitions, the sixels themselves.
//   sixel_breakdown KEY|DIR [KEEP_DIR]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench_support.h"
#include "host/graphics_presenter.h"
#include "recorded_frame.h"

using namespace corridor::bench;
using corridor::GraphicsScreen;

namespace {

// The bytes of one frame's output by kind.
struct Kinds {
  double images = 0, moves = 0, headers = 0, colours = 0, sixels = 0, total = 0;
};

void count(const std::string& out, Kinds& k) {
  k.total += static_cast<double>(out.size());
  for (std::size_t at = 0; at < out.size();) {
    if (out.compare(at, 2, "\x1bP") == 0) {  // an image: its header up to the first colour
      ++k.images;
      const std::size_t end = out.find("\x1b\\", at);
      std::size_t x = out.find('#', at);
      k.headers += static_cast<double>(x - at) + 2;
      // Colour definitions "#n;2;r;g;b" among the selections "#n".
      while (x < end) {
        std::size_t next = x + 1;
        while (next < end && std::isdigit(static_cast<unsigned char>(out[next]))) ++next;
        if (next < end && out[next] == ';') {
          while (next < end && (std::isdigit(static_cast<unsigned char>(out[next])) || out[next] == ';')) ++next;
          k.colours += static_cast<double>(next - x);
        } else {
          k.sixels += static_cast<double>(next - x);
        }
        const std::size_t hash = out.find('#', next);
        const std::size_t upto = std::min(hash, end);
        k.sixels += static_cast<double>(upto - next);
        x = upto;
      }
      at = end + 2;
    } else if (out[at] == '\x1b') {  // a cursor move, or the cursor hidden
      const std::size_t end = out.find_first_of("Hl", at);
      k.moves += static_cast<double>(end + 1 - at);
      at = end + 1;
    } else {
      ++at;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const auto files = framesToBreakDown(argc, argv);
  std::vector<GraphicsScreen> frames(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) readRecordedFrame(files[i], frames[i]);
  std::printf("%zu frames\n", files.size());
  for (const corridor::TerminalGeometry g : {corridor::TerminalGeometry{80, 25, 8, 19}, corridor::TerminalGeometry{80, 25, 12, 30}}) {
    auto presenter = corridor::makeSixelPresenter(false);
    Kinds k;
    double us = 0;
    int n = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const auto t = std::chrono::steady_clock::now();
      const std::string out = presenter->present(frames[i], g);
      if (i == 0) continue;  // the first frame goes whole
      us += secondsSince(t) * 1e6;
      count(out, k);
      ++n;
    }
    if (n == 0) return 1;
    std::printf("%dx%d: per frame %.0f bytes in %.1f images: moves %.0f, headers %.0f, colours %.0f, sixels %.0f; "
                "%.0f us; at 60/s %.0f bytes/s\n",
                g.cols * g.cellWidth, g.rows * g.cellHeight, k.total / n, k.images / n, k.moves / n, k.headers / n,
                k.colours / n, k.sixels / n, us / n, k.total / n * 60);
  }
  return 0;
}
