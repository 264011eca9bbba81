// Sixels for the 16-colour frame. The frame is scaled here, pixel for nearest pixel, to exactly the
// size shown and written as sixels with the 16 EGA colours as the colour registers. Written here
// rather than through libchafa: chafa quantizes every picture it is given to a palette of its own,
// a median cut over 32,768 samples that costs about 11 ms a frame whatever the picture holds, which
// at the saver's frame rate is more than a third of a core spent finding 16 colours we already know.
#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <unordered_map>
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

// After the first frame only the cells of the picture that changed are sent, a cell row at a time,
// each run of cells a sixel image of its own placed at its cell, over the image that was there:
// terminals that keep sixels as the cells they cover (mlterm, and most others) replace exactly
// those cells. An image one cell high need not be whole bands: its last band sets only the rows
// the cell has, and a terminal sizes the image by the rows set (mlterm drops a band's unset rows at
// the image's foot), so it covers that one cell row and no more. A terminal keeps each image that
// some cell still shows, and keeps only so many: mlterm 512, after which a new image is not shown
// at all. Small changes all over the picture leave ever more images showing, so once more than
// kMostImages would be, the frame goes whole, one image again. xterm instead keeps the last 16
// images as pictures of their own and, when a 17th comes, drops the one highest on the screen,
// visible or not, which shows once the window is drawn again: there only whole frames stay exact.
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
    // The frame's rows that did not change are scaled already in the image shown.
    const bool sameSize = !shownImage_.empty() && g.cols == shownGeometry_.cols && g.rows == shownGeometry_.rows &&
                          g.cellWidth == shownGeometry_.cellWidth && g.cellHeight == shownGeometry_.cellHeight;
    scale(frame, p, left, width, height, sameSize);
    shownFrame_ = frame.pixels();
    std::string out = "\x1b[?25l";
    std::vector<CellBox> boxes;
    std::vector<CellBox> repaint;  // cells sent again, when too many images would be showing
    if (!whole) {
      if (wholeFrames_ ? image_ == shownImage_ : (boxes = changedBoxes(g, width, height)).empty()) {
        shownImage_.swap(image_);
        return {};  // nothing changed
      }
      placeImages(boxes);
      if (!wholeFrames_ && imageCells_.size() > kMostImages) repaint = cellsToRepaint(g, width, height);
    }
    if (whole || wholeFrames_ || (imageCells_.size() > kMostImages && repaint.empty())) {
      out += "\x1b[1;" + std::to_string(col + 1) + "H";
      appendSixels(out, {0, 0, width, height}, width);
      showsOneImage(g, width, height);
    } else {
      // The cells sent again go after the changes, over them; a change they cover is left out.
      const auto covered = [&](const CellBox& b) {
        for (int row = b.row; row < b.row + b.rows; ++row)
          if (std::none_of(repaint.begin(), repaint.end(), [&](const CellBox& r) {
                return r.row == row && r.col <= b.col && r.col + r.cols >= b.col + b.cols;
              }))
            return false;
        return true;
      };
      for (const std::vector<CellBox>* list : {&boxes, &repaint})
        for (const CellBox& b : *list) {
          if (list == &boxes && !repaint.empty() && covered(b)) continue;
          const int x = b.col * g.cellWidth, right = std::min(width, (b.col + b.cols) * g.cellWidth);
          const int top = b.row * g.cellHeight, bottom = std::min(height, (b.row + b.rows) * g.cellHeight);
          out += "\x1b[" + std::to_string(b.row + 1) + ";" + std::to_string(col + b.col + 1) + "H";
          appendSixels(out, {x, top, right - x, bottom - top}, width);
        }
      placeImages(repaint);
    }
    shownImage_.swap(image_);
    shownGeometry_ = g;
    whole_ = false;
    return out;
  }

  std::string remove() override { return {}; }  // the screen is cleared after it
  void screenBlanked() override { whole_ = true; }

 private:
  // The cells of the image that differ from the one shown, cell row by cell row: each run of
  // changed cells in a row (with gaps of a cell bridged, where a picture's header costs more) goes
  // as an image of its own, placed at its cell; a run over the same cells as one in the row above
  // joins it, one image the taller (a line down the picture is one image, not one a row).
  std::vector<CellBox> changedBoxes(const TerminalGeometry& g, int width, int height) {
    const int cells = (width + g.cellWidth - 1) / g.cellWidth;
    const int cellRows = (height + g.cellHeight - 1) / g.cellHeight;
    std::vector<std::uint8_t> changed(static_cast<std::size_t>(cells));
    std::vector<CellBox> boxes;  // in cells of the image
    std::size_t above = 0;       // where the boxes reaching the row above begin
    for (int cellRow = 0; cellRow < cellRows; ++cellRow) {
      const int top = cellRow * g.cellHeight, bottom = std::min(height, top + g.cellHeight);
      std::fill(changed.begin(), changed.end(), false);
      for (int y = top; y < bottom; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * width;
        if (std::memcmp(image_.data() + row, shownImage_.data() + row, static_cast<std::size_t>(width)) == 0) continue;
        // Eight pixels at a time, down to the pixel where they differ.
        const std::uint8_t* a = image_.data() + row;
        const std::uint8_t* b = shownImage_.data() + row;
        for (int x = 0; x < width;) {
          if (x + 8 <= width) {
            std::uint64_t u, v;
            std::memcpy(&u, a + x, 8);
            std::memcpy(&v, b + x, 8);
            if (u == v) {
              x += 8;
              continue;
            }
          }
          for (const int end = std::min(width, x + 8); x < end; ++x)
            if (a[x] != b[x]) changed[static_cast<std::size_t>(x / g.cellWidth)] = true;
        }
      }
      const std::size_t here = boxes.size();
      for (int c = 0; c < cells;) {
        if (!changed[c]) {
          ++c;
          continue;
        }
        int end = c + 1;
        while (end < cells && (changed[end] || (end + 1 < cells && changed[end + 1]))) ++end;
        const auto same = std::find_if(boxes.begin() + static_cast<std::ptrdiff_t>(above), boxes.begin() + static_cast<std::ptrdiff_t>(here),
                                       [&](const CellBox& b) { return b.col == c && b.cols == end - c && b.row + b.rows == cellRow; });
        if (same != boxes.begin() + static_cast<std::ptrdiff_t>(here)) {
          // Moved on among the boxes that reach this row.
          CellBox taller = *same;
          same->rows = 0;
          ++taller.rows;
          boxes.push_back(taller);
        } else {
          boxes.push_back({c, cellRow, end - c, 1});
        }
        c = end;
      }
      // The boxes of the row above that did not go on are finished; those that did moved on.
      above = here;
    }
    boxes.erase(std::remove_if(boxes.begin(), boxes.end(), [](const CellBox& b) { return b.rows == 0; }), boxes.end());
    std::stable_sort(boxes.begin(), boxes.end(), [](const CellBox& a, const CellBox& b) { return a.row < b.row; });
    return boxes;
  }

  // Too many images are showing: the cells to send again, a stretch of one cell row each, that
  // bring the count down to kImagesAfterRepaint with far fewer bytes than the whole picture. Each
  // step takes the stretch that takes the most images off the screen (those with no cells left
  // elsewhere) for its bytes, guessed as the colour changes along its pixel rows; none where that
  // would be most of the picture, which then goes whole.
  std::vector<CellBox> cellsToRepaint(const TerminalGeometry& g, int width, int height) const {
    const int cellRows = cols_ > 0 ? static_cast<int>(cellImage_.size()) / cols_ : 0;
    const auto at = [&](int row, int c) { return static_cast<std::size_t>(row) * cols_ + c; };
    // A cell's colour changes along its rows, the bytes of sending it being about in step: counted
    // along one pixel row of each sixel band, which is guess enough and a sixth of the work.
    std::vector<long> cost(cellImage_.size(), 0);
    for (int row = 0; row < cellRows; ++row) {
      const int top = row * g.cellHeight, bottom = std::min(height, top + g.cellHeight);
      for (int y = std::min(top + kBand / 2, bottom - 1); y < bottom; y += kBand) {
        const std::uint8_t* p = image_.data() + static_cast<std::size_t>(y) * width;
        for (int c = 0; c < cols_; ++c) {
          const int from = std::max(1, c * g.cellWidth), to = std::min(width, (c + 1) * g.cellWidth);
          int changes = 0;
          for (int x = from; x < to; ++x) changes += p[x] != p[x - 1];
          cost[at(row, c)] += changes;
        }
      }
    }
    constexpr long kImageCost = 11;  // an image's header and colour registers, in the same measure
    std::unordered_map<std::uint32_t, int> left(imageCells_);  // cells not yet to be sent again
    std::vector<bool> chosen(static_cast<std::size_t>(cellRows));
    std::vector<CellBox> boxes;
    std::size_t showing = imageCells_.size();
    std::unordered_map<std::uint32_t, int> inRow;
    while (showing > kImagesAfterRepaint) {
      CellBox best;
      int bestGone = 0;
      double bestValue = 0;
      for (int row = 0; row < cellRows; ++row) {
        if (chosen[row]) continue;
        inRow.clear();
        for (int c = 0; c < cols_; ++c) ++inRow[cellImage_[at(row, c)]];
        int first = cols_, last = -1, gone = 0;
        for (int c = 0; c < cols_; ++c) {
          const std::uint32_t image = cellImage_[at(row, c)];
          if (left.at(image) != inRow[image]) continue;  // it keeps cells elsewhere
          first = std::min(first, c);
          last = c;
        }
        if (last < 0) continue;
        long bytes = kImageCost;
        for (int c = first; c <= last; ++c) bytes += cost[at(row, c)];
        // What the stretch covers wholly goes; an image it only cuts into stays.
        for (const auto& [image, cells] : inRow) {
          if (left.at(image) != cells) continue;
          int c = first;
          while (c <= last && !(cellImage_[at(row, c)] == image)) ++c;
          gone += c <= last;
        }
        const double value = static_cast<double>(gone) / static_cast<double>(bytes);
        if (gone > 1 && value > bestValue) best = {first, row, last - first + 1, 1}, bestGone = gone, bestValue = value;
      }
      if (bestGone == 0) return {};
      chosen[best.row] = true;
      for (int c = best.col; c < best.col + best.cols; ++c) --left.at(cellImage_[at(best.row, c)]);
      boxes.push_back(best);
      showing = showing - bestGone + 1;
      if (boxes.size() * 3 > static_cast<std::size_t>(cellRows) * 2) return {};
    }
    std::sort(boxes.begin(), boxes.end(), [](const CellBox& a, const CellBox& b) { return a.row < b.row; });
    return boxes;
  }

  // The terminal shows the whole image alone, over all of its cells.
  void showsOneImage(const TerminalGeometry& g, int width, int height) {
    cols_ = (width + g.cellWidth - 1) / g.cellWidth;
    const int cells = cols_ * ((height + g.cellHeight - 1) / g.cellHeight);
    cellImage_.assign(static_cast<std::size_t>(cells), 0);
    imageCells_.clear();
    imageCells_[0] = cells;
    nextImage_ = 1;
  }

  // The images of `boxes` take their cells over from the ones there.
  void placeImages(const std::vector<CellBox>& boxes) {
    for (const CellBox& b : boxes) {
      const std::uint32_t image = nextImage_++;
      int& cells = imageCells_[image];
      for (int row = b.row; row < b.row + b.rows; ++row)
        for (int c = b.col; c < b.col + b.cols; ++c) {
          std::uint32_t& shown = cellImage_[static_cast<std::size_t>(row) * cols_ + c];
          const auto was = imageCells_.find(shown);
          if (--was->second == 0) imageCells_.erase(was);
          shown = image;
          ++cells;
        }
    }
  }

  // The frame row that row y of the picture p shows: the nearest.
  static int sourceRow(int y, const PixelBox& p) {
    return static_cast<int>((2L * y + 1) * GraphicsScreen::Height / (2L * p.height));
  }

  // The image: black, with the frame scaled into p (shifted left to the image's first column).
  // `fromShown`: the image shown is the frame before at this same size, and only what lies between
  // the first and the last pixel that changed since in each row of the frame is scaled again.
  void scale(const GraphicsScreen& frame, const PixelBox& p, int left, int width, int height, bool fromShown) {
    const auto& pixels = frame.pixels();
    if (fromShown) {
      image_ = shownImage_;
    } else {
      image_.assign(static_cast<std::size_t>(width) * height, 0);
      sourceX_.resize(static_cast<std::size_t>(p.width));
      for (int x = 0; x < p.width; ++x)
        sourceX_[x] = static_cast<int>((2L * x + 1) * GraphicsScreen::Width / (2L * p.width));
    }
    int lastSource = -1;
    for (int y = 0; y < p.height && p.y + y < height; ++y) {
      std::uint8_t* row = image_.data() + static_cast<std::size_t>(p.y + y) * width + left;
      const int source = sourceRow(y, p);
      const std::size_t from = static_cast<std::size_t>(source) * GraphicsScreen::Width;
      const std::uint8_t* src = pixels.data() + from;
      // The image's columns from the frame's first changed pixel in the row to its last.
      int begin = 0, end = p.width;
      if (fromShown) {
        const std::uint8_t* was = shownFrame_.data() + from;
        if (std::memcmp(src, was, GraphicsScreen::Width) == 0) continue;
        int first = 0, last = GraphicsScreen::Width - 1;  // eight pixels at a time, then one
        while (first + 8 <= GraphicsScreen::Width && std::memcmp(src + first, was + first, 8) == 0) first += 8;
        while (src[first] == was[first]) ++first;
        while (last >= 8 && std::memcmp(src + last - 7, was + last - 7, 8) == 0) last -= 8;
        while (src[last] == was[last]) --last;
        begin = static_cast<int>(std::lower_bound(sourceX_.begin(), sourceX_.end(), first) - sourceX_.begin());
        end = static_cast<int>(std::upper_bound(sourceX_.begin(), sourceX_.end(), last) - sourceX_.begin());
      }
      if (source == lastSource) {  // the row above is the same, changed in the same columns
        std::memcpy(row + begin, row - width + begin, static_cast<std::size_t>(end - begin));
        continue;
      }
      lastSource = source;
      for (int x = begin; x < end; ++x) row[x] = std::min<std::uint8_t>(src[sourceX_[x]], kColours - 1);
    }
  }

  // The part `b` of the image, `stride` pixels a row (rows in whole bands, but at the image's end),
  // as one sixel picture: the registers of the colours it holds, then band by band each colour the
  // band holds, as the six-pixel columns it covers, run-length coded. Every pixel is set in its own
  // colour, so nothing of what was there before shows through.
  void appendSixels(std::string& out, const PixelBox& b, int stride) {
    const int width = b.width, top = b.y, bottom = b.y + b.height;
    out += "\x1bP0;1;0q\"1;1;" + std::to_string(width) + ";" + std::to_string(b.height);
    // The picture's own registers, the commonest colour in 0 and on: a colour is named in every
    // band it is in, and below 10 the name is one digit.
    std::array<int, kColours> pixels{};
    for (int y = top; y < bottom; ++y) {
      const std::uint8_t* row = image_.data() + static_cast<std::size_t>(y) * stride + b.x;
      for (int x = 0; x < width; ++x) ++pixels[row[x]];
    }
    std::array<int, kColours> byUse{};
    std::iota(byUse.begin(), byUse.end(), 0);
    std::stable_sort(byUse.begin(), byUse.end(), [&](int a, int c) { return pixels[a] > pixels[c]; });
    std::array<std::string, kColours> name;
    for (int n = 0; n < kColours && pixels[byUse[n]] > 0; ++n) {
      const Rgb rgb = egaColour(byUse[n]);
      name[byUse[n]] = "#" + std::to_string(n);
      out += name[byUse[n]] + ";2;" + percent(rgb.r) + ";" + percent(rgb.g) + ";" + percent(rgb.b);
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
      // The colours go one over another, commonest first: a later colour's pixel replaces an
      // earlier one's, so a colour's sixels may also set any pixel of a colour still to come. Each
      // colour takes, of what it may set, what makes its runs longest: the commonest then goes as
      // one run over the whole band, and a colour drawn across another's pattern (stripes, a
      // line) runs on through the pattern rather than breaking at each of its pixels.
      std::array<int, kColours> order{};
      std::iota(order.begin(), order.end(), 0);
      std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return count[a] > count[b]; });
      later_.assign(static_cast<std::size_t>(width), static_cast<std::uint8_t>((1u << rows) - 1));
      for (int n = 0; n < kColours && count[order[n]] > 0; ++n) {
        const int c = order[n];
        if (n > 0) out += '$';  // back to the band's start for the next colour
        out += name[c];
        const std::uint8_t* mask = masks_.data() + static_cast<std::size_t>(c) * width;
        int end = width;
        while (end > 0 && mask[end - 1] == 0) --end;  // the columns after the last one cost nothing
        for (int x = 0; x < width; ++x) later_[x] &= static_cast<std::uint8_t>(~mask[x]);
        // The longest run from x whose one sixel sets every pixel of this colour in it and no
        // pixel of a colour already drawn.
        for (int x = 0; x < end;) {
          std::uint8_t must = mask[x], may = static_cast<std::uint8_t>(mask[x] | later_[x]);
          int run = 1;
          for (; x + run < end; ++run) {
            const std::uint8_t m = static_cast<std::uint8_t>(must | mask[x + run]);
            const std::uint8_t a = static_cast<std::uint8_t>(may & (mask[x + run] | later_[x + run]));
            if (m & ~a) break;
            must = m;
            may = a;
          }
          appendRun(out, static_cast<char>('?' + must), run);
          x += run;
        }
      }
      if (band + kBand < bottom) out += '-';
    }
    out += "\x1b\\";
  }

  // The most images the terminal is left showing before a frame goes whole: well inside mlterm's
  // 512, which counts the screen's scrolled-off lines and other windows too.
  static constexpr std::size_t kMostImages = 256;
  // How many are left showing once cells were sent again. Near the limit: a few cells sent again at
  // each frame past it cost fewer bytes than many at once, the images crowding in them the longest
  // lived, so that they free the most.
  static constexpr std::size_t kImagesAfterRepaint = 240;

  bool wholeFrames_;
  bool whole_ = true;  // the next frame goes whole
  TerminalGeometry shownGeometry_;
  std::vector<std::uint8_t> image_;  // colour numbers, row by row
  std::vector<std::uint8_t> shownImage_;  // the image the terminal shows
  std::vector<std::uint8_t> masks_;  // per colour, per column of the band: the rows it covers
  std::vector<std::uint8_t> later_;  // per column of the band: the rows of colours still to draw
  std::vector<int> sourceX_;
  GraphicsScreen::Pixels shownFrame_{};  // the frame the image shown was scaled from
  // Which image each cell of the picture's area shows, row by row, `cols_` a row, and how many
  // cells each image still has.
  int cols_ = 0;
  std::vector<std::uint32_t> cellImage_;
  std::unordered_map<std::uint32_t, int> imageCells_;
  std::uint32_t nextImage_ = 0;
};

}  // namespace

std::unique_ptr<GraphicsPresenter> makeSixelPresenter(bool wholeFrames) {
  return std::make_unique<SixelPresenter>(wholeFrames);
}

}  // namespace corridor
