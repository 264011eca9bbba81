// The kitty graphics protocol. Each frame goes as a PNG of the 640x350 screen, which the terminal
// scales into the fitted cells itself: a few kilobytes a frame where raw pixels at the shown size
// would be megabytes.
#include <string_view>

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
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                 static_cast<unsigned char>(bytes[i + 2]);
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += kDigits[v & 63];
  }
  if (std::size_t left = bytes.size() - i) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (left == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += left == 2 ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

class KittyPresenter : public GraphicsPresenter {
 public:
  std::string present(const GraphicsScreen& frame, const TerminalGeometry& g) override {
    CellBox cells = fitCells(g);
    if (cells.cols <= 0) return {};
    const std::string payload = base64(encodeFramePng(frame));
    std::string out;
    out.reserve(payload.size() + payload.size() / kChunkBytes * 16 + 128);
    out += "\x1b[?25l\x1b[" + std::to_string(cells.row + 1) + ";" + std::to_string(cells.col + 1) + "H";
    // a=T transmits and places at the cursor; f=100 is PNG; q=2 keeps the terminal from answering,
    // since answers would arrive as keys; C=1 leaves the cursor where it is.
    const std::string keys = "a=T,f=100,t=d," + std::string(kImageKeys) + ",q=2,C=1,c=" + std::to_string(cells.cols) +
                             ",r=" + std::to_string(cells.rows);
    // The keys go with the first chunk; m=1 says more follow, m=0 ends the image.
    for (std::size_t at = 0; at == 0 || at < payload.size(); at += kChunkBytes) {
      out += "\x1b_G";
      if (at == 0) out += keys + ",";
      out += at + kChunkBytes < payload.size() ? "m=1;" : "m=0;";
      out += std::string_view(payload).substr(at, kChunkBytes);
      out += "\x1b\\";
    }
    return out;
  }

  // d=I deletes every placement of the image and frees its data.
  std::string remove() override { return "\x1b_Ga=d,d=I,i=1,q=2\x1b\\"; }
};

}  // namespace

std::unique_ptr<GraphicsPresenter> makeKittyPresenter() {
  if (!framePngAvailable()) return nullptr;
  return std::make_unique<KittyPresenter>();
}

}  // namespace corridor
