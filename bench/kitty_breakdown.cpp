// Where the kitty presenter's bytes and time go for one effect's frames: records the effect (hot
// key) for BENCH_SECONDS into a folder, or takes a folder of recorded frames, and prints per frame
// the pixels changed, the rectangles they make, and the bytes and microseconds of each stage.
//   kitty_breakdown KEY|DIR [KEEP_DIR]
#include <png.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench_support.h"
#include "host/graphics_presenter.h"
#include "recorded_frame.h"

using namespace corridor::bench;
using corridor::GraphicsScreen;
using corridor::PixelBox;

namespace {

double microsSince(std::chrono::steady_clock::time_point t) { return secondsSince(t) * 1e6; }

}  // namespace

// Runs every frame in order through one presenter, then cuts and encodes the same changes again
// outside it, so that the presenter's total can be set beside the cost of the single stages.
int main(int argc, char** argv) {
  // framesToBreakDown reads argv[1] unchecked, so this test has to come first.
  if (argc < 2) return 2;
  const auto files = framesToBreakDown(argc, argv);
  std::printf("%zu frames\n", files.size());
  GraphicsScreen frame;
  GraphicsScreen::Pixels before{};
  auto presenter = corridor::makeKittyPresenter();
  // Fixed at 80x25 cells of 8x19, a picture area of 640x475, so the figures do not depend on the
  // terminal the tool runs in.
  const corridor::TerminalGeometry g{80, 25, 8, 19};
  double changed = 0, pieces = 0, parts = 0, pieceArea = 0, partArea = 0, out = 0, payload = 0;
  double usCut = 0, usPresent = 0, usPng = 0;
  int n = 0, wholes = 0, edits = 0;
  double wholeBytes = 0, seeThrough = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    readRecordedFrame(files[i], frame);
    // The clock starts after the PNG is decoded; reading the file is not part of the present time.
    auto t = std::chrono::steady_clock::now();
    const std::string bytes = presenter->present(frame, g);
    const double us = microsSince(t);
    // The first frame is presented but not counted, as it has no predecessor: N files give N - 1
    // measured frames.
    if (i > 0) {
      ++n;
      usPresent += us;
      out += static_cast<double>(bytes.size());
      if (bytes.find("a=T") != std::string::npos) {
        ++wholes;
        wholeBytes += static_cast<double>(bytes.size());
      }
      // Counts the edits of image 1's first frame by their literal text, so the presenter must
      // write these keys in exactly this order.
      for (std::size_t at = bytes.find("a=f,r=1,i=1"); at != std::string::npos; at = bytes.find("a=f,r=1,i=1", at + 1)) ++edits;
      for (std::size_t k = 0; k < before.size(); ++k) changed += frame.pixels()[k] != before[k];
      t = std::chrono::steady_clock::now();
      const auto pc = corridor::changedParts(frame, before, 16);
      const auto pa = corridor::changedParts(frame, before, 16, {0, 0, 640, 350}, false);
      usCut += microsSince(t);
      pieces += static_cast<double>(pc.size());
      parts += static_cast<double>(pa.size());
      for (const auto& p : pc) pieceArea += p.width * p.height;
      t = std::chrono::steady_clock::now();
      for (const auto& p : pa) {
        partArea += p.width * p.height;
        payload += static_cast<double>(corridor::encodeFramePng(frame, p).size());
        seeThrough += static_cast<double>(corridor::encodeChangesPng(frame, before, p).size());
      }
      // Covers both encodings of every band, opaque and see-through.
      usPng += microsSince(t);
    }
    // Set only after the cuts, and for the first frame too, since the second is compared with it.
    before = frame.pixels();
  }
  // No file or a single one leaves nothing to divide by.
  if (n == 0) return 1;
  // The areas are sums per frame: four pieces of 100 pixels print as 4.0 pieces of 400 pixels.
  std::printf("per frame: %.0f pixels changed; %.1f pieces of %.0f pixels; %.1f bands of %.0f pixels\n", changed / n,
              pieces / n, pieceArea / n, parts / n, partArea / n);
  std::printf("per frame: %.0f bytes sent; the bands as PNG %.0f bytes see-through, %.0f opaque\n", out / n,
              seeThrough / n, payload / n);
  std::printf("per frame us: present %.0f; both cuts %.0f; PNG of bands %.0f\n", usPresent / n, usCut / n, usPng / n);
  std::printf("%d frames whole, %.0f bytes each; %.1f edits a frame\n", wholes, wholes ? wholeBytes / wholes : 0.0,
              static_cast<double>(edits) / n);
  std::printf("at 60/s: %.0f bytes/s\n", out / n * 60);
  return 0;
}
