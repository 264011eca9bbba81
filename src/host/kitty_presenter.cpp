// The kitty graphics protocol. The frame goes as PNG of the 640x350 screen, which the terminal scales
// into the fitted cells itself: a few kilobytes where raw pixels at the shown size would be
// megabytes; after the first, a frame sends only the parts of it that changed.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "host/graphics_presenter.h"

namespace corridor {

namespace {

// One image and one placement of it, both replaced by every frame, so the old picture stays until
// the new one is there and nothing flickers.
constexpr std::string_view kImageKeys = "i=1,p=1";
// The protocol's limit for the payload of one escape sequence.
constexpr std::size_t kChunkBytes = 4096;

std::string base64(std::string_view bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out((bytes.size() + 2) / 3 * 4, '=');
  char* to = out.data();
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3, to += 4) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                 static_cast<unsigned char>(bytes[i + 2]);
    to[0] = kDigits[v >> 18];
    to[1] = kDigits[(v >> 12) & 63];
    to[2] = kDigits[(v >> 6) & 63];
    to[3] = kDigits[v & 63];
  }
  if (std::size_t left = bytes.size() - i) {  // the rest padded with '='
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (left == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    to[0] = kDigits[v >> 18];
    to[1] = kDigits[(v >> 12) & 63];
    if (left == 2) to[2] = kDigits[(v >> 6) & 63];
  }
  return out;
}

// Rows of changes closer than this share one edit: each edit costs a PNG's headers.
constexpr int kEditGap = 16;

// What a part of the frame costs as PNG, roughly: the colour changes along its rows, counted on one
// row in kSampleRows (guess enough, and a fraction of the work). The picture of an edit is the
// pixels changed since `before` in their colours and the rest see-through; without `before`, it is
// the part as it is.
constexpr int kSampleRows = 4;
long colourChanges(const GraphicsScreen& frame, const GraphicsScreen::Pixels* before, const PixelBox& p) {
  constexpr int W = GraphicsScreen::Width;
  constexpr std::uint8_t kSeeThrough = 16;
  long n = 0;
  std::array<std::uint8_t, W> row{};
  for (int y = p.y; y < p.y + p.height; y += kSampleRows) {
    const std::size_t at = static_cast<std::size_t>(y) * W + p.x;
    const std::uint8_t* now = frame.pixels().data() + at;
    if (before) {
      // As encodeChangesPng() has it: a pixel unchanged goes on the run of its colour before it.
      const std::uint8_t* was = before->data() + at;
      for (int x = 0; x < p.width; ++x)
        row[x] = now[x] != was[x] || (x > 0 && row[x - 1] == now[x]) ? now[x] : kSeeThrough;
    } else {
      std::copy(now, now + p.width, row.begin());
    }
    n += 1;
    for (int x = 1; x < p.width; ++x) n += row[x] != row[x - 1];
  }
  return n * kSampleRows;
}
// An edit's headers and keys, in the same measure.
constexpr long kEditChanges = 100;

// Appends one graphics command, its payload cut into chunks; the keys go with the first chunk,
// `continued` with every later one (m=1 says more follow, m=0 ends the command).
void appendCommand(std::string& out, const std::string& keys, std::string_view continued, const std::string& png) {
  const std::string payload = base64(png);
  for (std::size_t at = 0; at == 0 || at < payload.size(); at += kChunkBytes) {
    out += "\x1b_G";
    const std::string_view prefix = at == 0 ? std::string_view(keys) : continued;
    if (!prefix.empty()) (out += prefix) += ',';
    out += at + kChunkBytes < payload.size() ? "m=1;" : "m=0;";
    out += std::string_view(payload).substr(at, kChunkBytes);
    out += "\x1b\\";
  }
}

// The image stays on the terminal: a frame sends only the rectangles that changed, as edits of the
// image's one frame, which the terminal composes in place. The whole picture goes on entry, after
// the screen was blanked (which takes the placement away), at a new size, and when most of it
// changed, where one PNG of it is smaller than its pieces.
class KittyPresenter : public GraphicsPresenter {
 public:
  std::string present(const GraphicsScreen& frame, const TerminalGeometry& g) override {
    const CellBox cells = fitCells(g);
    if (cells.cols <= 0) return {};
    // The edits that show the changes, unless the whole picture goes.
    std::vector<PixelBox> edits;
    if (!whole_ && cells.col == shownCells_.col && cells.row == shownCells_.row && cells.cols == shownCells_.cols &&
        cells.rows == shownCells_.rows) {
      // The changes in bands of rows, each band one edit. Cutting a band further into the boxes of
      // its changes saves nothing now that what lies between them goes see-through: deflate
      // takes those runs for a few bytes a row, less than another edit's headers.
      constexpr PixelBox kAll{0, 0, GraphicsScreen::Width, GraphicsScreen::Height};
      edits = changedParts(frame, shown_, kEditGap, kAll, false);
      if (edits.empty()) return {};
      // Where the changes cover most of the picture, one PNG of it may be fewer bytes than the
      // edits: a picture changed all over (a new wallpaper) rather than drawn on, where the edits
      // would need a colour more than the picture's 16 for the see-through pixels.
      long area = 0;
      for (const PixelBox& e : edits) area += static_cast<long>(e.width) * e.height;
      if (area * 2 > static_cast<long>(GraphicsScreen::Width) * GraphicsScreen::Height) {
        long guess = 0;
        for (const PixelBox& e : edits) guess += colourChanges(frame, &shown_, e) + kEditChanges;
        if (colourChanges(frame, nullptr, kAll) <= guess) edits.clear();
      }
    }
    std::string out = "\x1b[?25l";
    if (edits.empty()) {
      appendWhole(out, frame, cells);
    } else {
      for (const PixelBox& e : edits) appendEdit(out, frame, e);
    }
    shown_ = frame.pixels();
    shownCells_ = cells;
    whole_ = false;
    return out;
  }

  // d=I deletes every placement of the image and frees its data.
  std::string remove() override {
    whole_ = true;
    return "\x1b_Ga=d,d=I,i=1,q=2\x1b\\";
  }
  void screenBlanked() override { whole_ = true; }

 private:
  // a=f with r=1 edits the image's root frame, the one shown, blending the edit over it: the
  // pixels that did not change go see-through, so that the edit is little more than a mask of the
  // ones that did, in their few colours. Every chunk says a=f and r=1: older kitty (0.26, as in
  // Debian 12) takes the frame number from the last chunk and would otherwise add the edit as a
  // new frame.
  void appendEdit(std::string& out, const GraphicsScreen& frame, const PixelBox& p) const {
    appendCommand(out, "a=f,r=1,i=1,f=100,q=2,x=" + std::to_string(p.x) + ",y=" + std::to_string(p.y),
                  "a=f,r=1,q=2", encodeChangesPng(frame, shown_, p));
  }

  void appendWhole(std::string& out, const GraphicsScreen& frame, const CellBox& cells) {
    out += "\x1b[" + std::to_string(cells.row + 1) + ";" + std::to_string(cells.col + 1) + "H";
    // a=T transmits and places at the cursor; f=100 is PNG; q=2 keeps the terminal from answering,
    // since answers would arrive as keys; C=1 leaves the cursor where it is.
    appendCommand(out,
                  "a=T,f=100,t=d," + std::string(kImageKeys) + ",q=2,C=1,c=" + std::to_string(cells.cols) +
                      ",r=" + std::to_string(cells.rows),
                  "", encodeFramePng(frame));
  }

  bool whole_ = true;  // the next frame goes whole
  CellBox shownCells_;
  GraphicsScreen::Pixels shown_{};  // what the terminal's image holds
};

}  // namespace

std::unique_ptr<GraphicsPresenter> makeKittyPresenter() {
  if (!framePngAvailable()) return nullptr;
  return std::make_unique<KittyPresenter>();
}

}  // namespace corridor
