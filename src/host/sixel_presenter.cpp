// Sixels for the 16-colour frame. The frame is scaled here, pixel for nearest pixel, to exactly the
// size shown and written as sixels with the 16 EGA colours as the colour registers. Written here
// rather than through libchafa: chafa quantizes every picture it is given to a palette of its own,
// a median cut over 32,768 samples that costs about 11 ms a frame whatever the picture holds, which
// at the saver's frame rate is more than a third of a core spent finding 16 colours we already know.
#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <vector>

#include "host/graphics_presenter.h"
#include "host/terminal_layout.h"

namespace corridor {

namespace {

// A sixel is a band of six pixel rows.
constexpr int kBand = 6;
constexpr int kColours = 16;

// A colour register's channel as the percentage sixels carry.
std::string percent(int channel) { return std::to_string((channel * 100 + 127) / 255); }

// `count` repeats of the sixel `ch`: a run of four or more is cheaper as a repeat introducer.
void appendRun(std::string& out, char ch, int count) {
  if (count >= 4) {
    out += '!';
    out += std::to_string(count);
    out += ch;
  } else {
    out.append(static_cast<std::size_t>(count), ch);
  }
}

// After the first frame only the cells of the picture that changed are sent, in strips of cell rows
// that are also whole sixel bands, each run of cells a sixel image of its own placed at its cell,
// over the image that was there: terminals that keep sixels as the cells they cover (mlterm, and
// most others) replace exactly those cells. xterm instead keeps the last 16 images as pictures of
// their own and, when a 17th comes, drops the one highest on the screen, visible or not, which
// shows once the window is drawn again: there only whole frames stay exact.
class SixelPresenter : public GraphicsPresenter {
 public:
  explicit SixelPresenter(bool wholeFrames) : wholeFrames_(wholeFrames) {}

  std::string present(const GraphicsScreen& frame, const TerminalGeometry& g) override {
    if (g.cols <= 0 || g.rows <= 0 || g.cellWidth <= 0 || g.cellHeight <= 0) return {};
    // An image reaching the last row would move the cursor below it and scroll the screen, so the
    // picture fits the rows above it. The image starts on the first row, with the space above the
    // picture as black rows of its own, which keeps the centring exact to the pixel.
    const int areaWidth = g.cols * g.cellWidth;
    const int areaHeight = (std::max(g.rows - 1, 1) * g.cellHeight) / kBand * kBand;
    const PixelBox p = fitPicture(areaWidth, areaHeight);
    if (p.width <= 0 || p.height <= 0) return {};
    const int col = p.x / g.cellWidth;
    const int left = p.x - col * g.cellWidth;
    const int width = left + p.width;
    const int height = (p.y + p.height + kBand - 1) / kBand * kBand;
    const bool whole = whole_ || g.cols != shownGeometry_.cols || g.rows != shownGeometry_.rows ||
                       g.cellWidth != shownGeometry_.cellWidth || g.cellHeight != shownGeometry_.cellHeight;
    scale(frame, p, left, width, height);
    std::string out = "\x1b[?25l";
    if (whole || (wholeFrames_ && image_ != shownImage_)) {
      out += "\x1b[1;" + std::to_string(col + 1) + "H";
      appendSixels(out, {0, 0, width, height}, width);
    } else {
      const std::size_t start = out.size();
      appendChangedCells(out, g, col, width, height);
      if (out.size() == start) out.clear();  // nothing changed
    }
    shownImage_.swap(image_);
    shownGeometry_ = g;
    whole_ = false;
    return out;
  }

  std::string remove() override { return {}; }  // the screen is cleared after it
  void screenBlanked() override { whole_ = true; }

 private:
  // The cells of the image that differ from the one shown, strip by strip: a strip is cell rows
  // that are whole bands too, and each run of changed cells in it (with gaps of a cell bridged,
  // where a picture's header costs more) goes as an image of its own, placed at its cell.
  void appendChangedCells(std::string& out, const TerminalGeometry& g, int col, int width, int height) {
    const int stripRows = kBand / std::gcd(g.cellHeight, kBand), strip = stripRows * g.cellHeight;
    const int cells = (width + g.cellWidth - 1) / g.cellWidth;
    std::vector<bool> changed(static_cast<std::size_t>(cells));
    for (int top = 0; top < height; top += strip) {
      const int bottom = std::min(height, top + strip);
      std::fill(changed.begin(), changed.end(), false);
      for (int y = top; y < bottom; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * width;
        if (std::memcmp(image_.data() + row, shownImage_.data() + row, static_cast<std::size_t>(width)) == 0) continue;
        for (int c = 0; c < cells; ++c) {
          const int x = c * g.cellWidth, n = std::min(g.cellWidth, width - x);
          if (!changed[c] && std::memcmp(image_.data() + row + x, shownImage_.data() + row + x, static_cast<std::size_t>(n)) != 0)
            changed[c] = true;
        }
      }
      for (int c = 0; c < cells;) {
        if (!changed[c]) {
          ++c;
          continue;
        }
        int end = c + 1;
        while (end < cells && (changed[end] || (end + 1 < cells && changed[end + 1]))) ++end;
        const int x = c * g.cellWidth, right = std::min(width, end * g.cellWidth);
        out += "\x1b[" + std::to_string(top / g.cellHeight + 1) + ";" + std::to_string(col + c + 1) + "H";
        appendSixels(out, {x, top, right - x, bottom - top}, width);
        c = end;
      }
    }
  }

  // The frame row that row y of the picture p shows: the nearest.
  static int sourceRow(int y, const PixelBox& p) {
    return static_cast<int>((2L * y + 1) * GraphicsScreen::Height / (2L * p.height));
  }

  // The image: black, with the frame scaled into p (shifted left to the image's first column).
  void scale(const GraphicsScreen& frame, const PixelBox& p, int left, int width, int height) {
    image_.assign(static_cast<std::size_t>(width) * height, 0);
    sourceX_.resize(static_cast<std::size_t>(p.width));
    for (int x = 0; x < p.width; ++x)
      sourceX_[x] = static_cast<int>((2L * x + 1) * GraphicsScreen::Width / (2L * p.width));
    const auto& pixels = frame.pixels();
    int lastSource = -1;
    for (int y = 0; y < p.height && p.y + y < height; ++y) {
      std::uint8_t* row = image_.data() + static_cast<std::size_t>(p.y + y) * width + left;
      const int source = sourceRow(y, p);
      if (source == lastSource) {
        std::memcpy(row, row - width, static_cast<std::size_t>(p.width));
        continue;
      }
      lastSource = source;
      const std::uint8_t* src = pixels.data() + static_cast<std::size_t>(source) * GraphicsScreen::Width;
      for (int x = 0; x < p.width; ++x) row[x] = std::min<std::uint8_t>(src[sourceX_[x]], kColours - 1);
    }
  }

  // The part `b` of the image, `stride` pixels a row (rows in whole bands, but at the image's end),
  // as one sixel picture: the registers of the colours it holds, then band by band each colour the
  // band holds, as the six-pixel columns it covers, run-length coded. Every pixel is set in its own
  // colour, so nothing of what was there before shows through.
  void appendSixels(std::string& out, const PixelBox& b, int stride) {
    const int width = b.width, top = b.y, bottom = b.y + b.height;
    out += "\x1bP0;1;0q\"1;1;" + std::to_string(width) + ";" + std::to_string(b.height);
    std::array<bool, kColours> used{};
    for (int y = top; y < bottom; ++y) {
      const std::uint8_t* row = image_.data() + static_cast<std::size_t>(y) * stride + b.x;
      for (int x = 0; x < width; ++x) used[row[x]] = true;
    }
    for (int c = 0; c < kColours; ++c) {
      if (!used[c]) continue;
      const Rgb rgb = egaColour(c);
      out += "#" + std::to_string(c) + ";2;" + percent(rgb.r) + ";" + percent(rgb.g) + ";" + percent(rgb.b);
    }
    masks_.resize(static_cast<std::size_t>(kColours) * width);
    for (int band = top; band < bottom; band += kBand) {
      std::fill(masks_.begin(), masks_.end(), 0);
      std::array<int, kColours> count{};
      const int rows = std::min(kBand, bottom - band);
      for (int r = 0; r < rows; ++r) {
        const std::uint8_t* row = image_.data() + static_cast<std::size_t>(band + r) * stride + b.x;
        for (int x = 0; x < width; ++x) {
          masks_[static_cast<std::size_t>(row[x]) * width + x] |= static_cast<std::uint8_t>(1u << r);
          ++count[row[x]];
        }
      }
      // The band's commonest colour goes first over all of it, one run, and the others over that:
      // a later colour's pixel replaces an earlier one's, and the commonest colour's own runs,
      // broken by every pixel of another, would cost the most.
      const int ground = static_cast<int>(std::max_element(count.begin(), count.end()) - count.begin());
      std::fill_n(masks_.begin() + static_cast<std::ptrdiff_t>(ground) * width, width, static_cast<std::uint8_t>((1u << rows) - 1));
      for (int n = 0; n < kColours; ++n) {
        const int c = n == 0 ? ground : n <= ground ? n - 1 : n;  // the ground, then the others in order
        if (count[c] == 0) continue;
        if (n > 0) out += '$';  // back to the band's start for the next colour
        out += '#' + std::to_string(c);
        const std::uint8_t* mask = masks_.data() + static_cast<std::size_t>(c) * width;
        int end = width;
        while (end > 0 && mask[end - 1] == 0) --end;  // the columns after the last one cost nothing
        for (int x = 0; x < end;) {
          int run = 1;
          while (x + run < end && mask[x + run] == mask[x]) ++run;
          appendRun(out, static_cast<char>('?' + mask[x]), run);
          x += run;
        }
      }
      if (band + kBand < bottom) out += '-';
    }
    out += "\x1b\\";
  }

  bool wholeFrames_;
  bool whole_ = true;  // the next frame goes whole
  TerminalGeometry shownGeometry_;
  std::vector<std::uint8_t> image_;  // colour numbers, row by row
  std::vector<std::uint8_t> shownImage_;  // the image the terminal shows
  std::vector<std::uint8_t> masks_;  // per colour, per column of the band: the rows it covers
  std::vector<int> sourceX_;
};

}  // namespace

std::unique_ptr<GraphicsPresenter> makeSixelPresenter(bool wholeFrames) {
  return std::make_unique<SixelPresenter>(wholeFrames);
}

}  // namespace corridor
