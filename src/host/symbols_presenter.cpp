// Block symbols in colour through libchafa, for terminals without pixels. chafa picks each cell's
// symbol and its two colours; the colours are then named the way the terminal takes them, as the
// text screen's are, so a sixteen-colour terminal shows the EGA colours it was given.
#include <chafa.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "host/graphics_presenter.h"
#include "host/lazy_library.h"
#include "host/screen_replay.h"

namespace corridor {

namespace {

// chafa's calls, opened when the first block-symbol presenter is made; null when it cannot serve.
struct ChafaCalls {
  decltype(&::chafa_set_n_threads) setThreads;
  decltype(&::chafa_symbol_map_new) newSymbolMap;
  decltype(&::chafa_symbol_map_add_by_tags) addSymbols;
  decltype(&::chafa_symbol_map_unref) unrefSymbolMap;
  decltype(&::chafa_canvas_config_new) newConfig;
  decltype(&::chafa_canvas_config_unref) unrefConfig;
  decltype(&::chafa_canvas_config_set_canvas_mode) setCanvasMode;
  decltype(&::chafa_canvas_config_set_pixel_mode) setPixelMode;
  decltype(&::chafa_canvas_config_set_dither_mode) setDitherMode;
  decltype(&::chafa_canvas_config_set_symbol_map) setSymbolMap;
  decltype(&::chafa_canvas_config_set_work_factor) setWorkFactor;
  decltype(&::chafa_canvas_config_set_geometry) setGeometry;
  decltype(&::chafa_canvas_config_set_cell_geometry) setCellGeometry;
  decltype(&::chafa_canvas_new) newCanvas;
  decltype(&::chafa_canvas_unref) unrefCanvas;
  decltype(&::chafa_canvas_draw_all_pixels) drawPixels;
  decltype(&::chafa_canvas_get_colors_at) coloursAt;
  decltype(&::chafa_canvas_get_char_at) charAt;
};

const ChafaCalls* chafa() {
  static const std::optional<ChafaCalls> calls = []() -> std::optional<ChafaCalls> {
    LazyLibrary library(CORRIDOR_CHAFA_LIBRARY, "the saver's block symbols");
    ChafaCalls c{};
    if (!library.bind(c.setThreads, "chafa_set_n_threads") || !library.bind(c.newSymbolMap, "chafa_symbol_map_new") ||
        !library.bind(c.addSymbols, "chafa_symbol_map_add_by_tags") ||
        !library.bind(c.unrefSymbolMap, "chafa_symbol_map_unref") ||
        !library.bind(c.newConfig, "chafa_canvas_config_new") || !library.bind(c.unrefConfig, "chafa_canvas_config_unref") ||
        !library.bind(c.setCanvasMode, "chafa_canvas_config_set_canvas_mode") ||
        !library.bind(c.setPixelMode, "chafa_canvas_config_set_pixel_mode") ||
        !library.bind(c.setDitherMode, "chafa_canvas_config_set_dither_mode") ||
        !library.bind(c.setSymbolMap, "chafa_canvas_config_set_symbol_map") ||
        !library.bind(c.setWorkFactor, "chafa_canvas_config_set_work_factor") ||
        !library.bind(c.setGeometry, "chafa_canvas_config_set_geometry") ||
        !library.bind(c.setCellGeometry, "chafa_canvas_config_set_cell_geometry") ||
        !library.bind(c.newCanvas, "chafa_canvas_new") || !library.bind(c.unrefCanvas, "chafa_canvas_unref") ||
        !library.bind(c.drawPixels, "chafa_canvas_draw_all_pixels") ||
        !library.bind(c.coloursAt, "chafa_canvas_get_colors_at") || !library.bind(c.charAt, "chafa_canvas_get_char_at"))
      return std::nullopt;
    return c;
  }();
  return calls ? &*calls : nullptr;
}

// chafa's objects are reference counted: each handle holds one reference and drops it when it goes.
template <auto Unref>
struct ChafaUnref {
  template <typename T>
  void operator()(T* object) const {
    (chafa()->*Unref)(object);
  }
};
using SymbolMapHandle = std::unique_ptr<ChafaSymbolMap, ChafaUnref<&ChafaCalls::unrefSymbolMap>>;
using CanvasConfigHandle = std::unique_ptr<ChafaCanvasConfig, ChafaUnref<&ChafaCalls::unrefConfig>>;
using CanvasHandle = std::unique_ptr<ChafaCanvas, ChafaUnref<&ChafaCalls::unrefCanvas>>;

int nearestEga(int packed) {
  const int r = packed >> 16 & 255, g = packed >> 8 & 255, b = packed & 255;
  int best = 0, bestDistance = 1 << 30;
  for (int pc = 0; pc < 16; ++pc) {
    Rgb c = egaColour(pc);
    const int d = (c.r - r) * (c.r - r) + (c.g - g) * (c.g - g) + (c.b - b) * (c.b - b);
    if (d < bestDistance) {
      best = pc;
      bestDistance = d;
    }
  }
  return best;
}

// A frame sends only the cells whose pixels changed since the frame before, each run of them along
// a row through a canvas of its length: chafa's symbol matching is the cost of a frame, and most
// effects change a small part of the picture at a time. The picture is scaled here, by the area
// each frame pixel covers, to exactly chafa's 8x8 pixels a cell, so chafa scales nothing and a cell
// shows the same symbol whatever run it is drawn in.
class SymbolsPresenter : public GraphicsPresenter {
 public:
  explicit SymbolsPresenter(ColourMode colours) : colours_(colours) {
    const ChafaCalls& c = *chafa();
    c.setThreads(1);
    symbols_.reset(c.newSymbolMap());
    c.addSymbols(symbols_.get(),
                                 static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_HALF |
                                                              CHAFA_SYMBOL_TAG_QUAD | CHAFA_SYMBOL_TAG_SPACE |
                                                              CHAFA_SYMBOL_TAG_SOLID));
  }

  std::string present(const GraphicsScreen& frame, const TerminalGeometry& g) override {
    const CellBox cells = fitCells(g);
    if (cells.cols <= 0 || cells.rows <= 0) return {};
    if (cells.cols != cols_ || cells.rows != rows_) resize(cells.cols, cells.rows);
    std::string out = "\x1b[?25l";
    for (int y = 0; y < rows_; ++y) {
      for (int x = 0; x < cols_;) {
        if (!cellChanged(frame, x, y)) {
          ++x;
          continue;
        }
        int end = x + 1;
        while (end < cols_ && cellChanged(frame, end, y)) ++end;
        sendCells(out, frame, cells, y, x, end);
        x = end;
      }
    }
    previous_ = frame.pixels();
    whole_ = false;
    out += "\x1b[0m";
    return out;
  }

  std::string remove() override { return {}; }  // the screen is cleared after it
  void screenBlanked() override { whole_ = true; }

 private:
  static constexpr int Cell = 8;  // chafa's pixels a cell, each way

  // A work pixel's share of each frame pixel it overlaps, out of `total`.
  struct Tap {
    int source, weight;
  };
  struct Axis {
    std::vector<std::vector<Tap>> taps;  // for each work pixel
    int total = 1;
  };
  static Axis makeAxis(int sourceSize, int workSize) {
    // In units where a frame pixel is workSize long and a work pixel sourceSize.
    Axis a;
    a.total = sourceSize;
    a.taps.resize(static_cast<std::size_t>(workSize));
    for (int j = 0; j < workSize; ++j) {
      const long start = static_cast<long>(j) * sourceSize, end = start + sourceSize;
      for (int i = static_cast<int>(start / workSize); i < sourceSize && static_cast<long>(i) * workSize < end; ++i) {
        const long overlap = std::min(end, static_cast<long>(i + 1) * workSize) - std::max(start, static_cast<long>(i) * workSize);
        if (overlap > 0) a.taps[j].push_back({i, static_cast<int>(overlap)});
      }
    }
    return a;
  }
  // The frame pixels the work pixels of cells first..end-1 draw on: [from, to).
  static std::pair<int, int> footprint(const Axis& a, int first, int end) {
    return {a.taps[first * Cell].front().source, a.taps[end * Cell - 1].back().source + 1};
  }

  bool cellChanged(const GraphicsScreen& frame, int x, int y) const {
    if (whole_) return true;
    const auto [left, right] = footprint(across_, x, x + 1);
    const auto [top, bottom] = footprint(down_, y, y + 1);
    const auto& pixels = frame.pixels();
    for (int py = top; py < bottom; ++py) {
      const std::size_t from = static_cast<std::size_t>(py) * GraphicsScreen::Width + left;
      if (!std::equal(pixels.begin() + from, pixels.begin() + from + (right - left), previous_.begin() + from)) return true;
    }
    return false;
  }

  // The work pixels of cells first..end-1 of row y, each the mean of the frame's colours under it.
  void scaleCells(const GraphicsScreen& frame, int y, int first, int end) {
    const std::array<std::uint32_t, 16>& colours = egaRgba();
    const auto& pixels = frame.pixels();
    const long total = static_cast<long>(across_.total) * down_.total;
    for (int wy = y * Cell; wy < (y + 1) * Cell; ++wy)
      for (int wx = first * Cell; wx < end * Cell; ++wx) {
        long sum[3] = {0, 0, 0};
        for (const Tap& r : down_.taps[wy])
          for (const Tap& c : across_.taps[wx]) {
            const std::uint32_t rgba = colours[std::min<int>(pixels[static_cast<std::size_t>(r.source) * GraphicsScreen::Width + c.source], 15)];
            const long w = static_cast<long>(r.weight) * c.weight;
            for (int ch = 0; ch < 3; ++ch) sum[ch] += w * ((rgba >> (8 * ch)) & 0xff);
          }
        std::uint32_t out = 0xff000000u;
        for (int ch = 0; ch < 3; ++ch) out |= static_cast<std::uint32_t>((sum[ch] + total / 2) / total) << (8 * ch);
        work_[static_cast<std::size_t>(wy) * workWidth_ + wx] = out;
      }
  }

  // Cells first..end-1 of row y.
  void sendCells(std::string& out, const GraphicsScreen& frame, const CellBox& cells, int y, int first, int end) {
    scaleCells(frame, y, first, end);
    ChafaCanvas* canvas = canvasOfCells(end - first);
    const std::uint32_t* start = work_.data() + static_cast<std::size_t>(y) * Cell * workWidth_ + first * Cell;
    const ChafaCalls& c = *chafa();
    c.drawPixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, reinterpret_cast<const guint8*>(start),
                                 (end - first) * Cell, Cell, workWidth_ * 4);
    out += "\x1b[" + std::to_string(cells.row + y + 1) + ";" + std::to_string(cells.col + first + 1) + "H";
    int shownFg = -1, shownBg = -1;
    for (int x = 0; x < end - first; ++x) {
      int fg = 0, bg = 0;
      c.coloursAt(canvas, x, 0, &fg, &bg);
      const int pcFg = nearestEga(fg), pcBg = nearestEga(bg);
      if (pcFg != shownFg || pcBg != shownBg) {
        out += colourSequence(pcFg, pcBg);
        shownFg = pcFg;
        shownBg = pcBg;
      }
      appendUtf8(out, static_cast<char32_t>(c.charAt(canvas, x, 0)));
    }
  }

  // A canvas one row high and `cells` long, made the first time a run of that length is sent.
  ChafaCanvas* canvasOfCells(int cells) {
    CanvasHandle& canvas = canvases_[cells - 1];
    if (canvas) return canvas.get();
    const ChafaCalls& c = *chafa();
    const CanvasConfigHandle config(c.newConfig());
    c.setCanvasMode(config.get(), CHAFA_CANVAS_MODE_TRUECOLOR);
    c.setPixelMode(config.get(), CHAFA_PIXEL_MODE_SYMBOLS);
    c.setDitherMode(config.get(), CHAFA_DITHER_MODE_NONE);
    c.setSymbolMap(config.get(), symbols_.get());
    // A fifth of chafa's usual effort halves its time for a frame; flat colours lose nothing by it.
    c.setWorkFactor(config.get(), 0.2f);
    c.setGeometry(config.get(), cells, 1);
    c.setCellGeometry(config.get(), Cell, Cell);
    canvas.reset(c.newCanvas(config.get()));
    return canvas.get();
  }

  void resize(int cols, int rows) {
    canvases_.clear();
    canvases_.resize(static_cast<std::size_t>(cols));
    cols_ = cols;
    rows_ = rows;
    workWidth_ = cols * Cell;
    across_ = makeAxis(GraphicsScreen::Width, workWidth_);
    down_ = makeAxis(GraphicsScreen::Height, rows * Cell);
    work_.assign(static_cast<std::size_t>(workWidth_) * rows * Cell, 0);
    whole_ = true;
  }

  std::string colourSequence(int fg, int bg) const {
    if (colours_ == ColourMode::Direct) {
      Rgb f = egaColour(fg), b = egaColour(bg);
      return "\x1b[38;2;" + std::to_string(f.r) + ";" + std::to_string(f.g) + ";" + std::to_string(f.b) + ";48;2;" +
             std::to_string(b.r) + ";" + std::to_string(b.g) + ";" + std::to_string(b.b) + "m";
    }
    const ColourMode mode = colours_ == ColourMode::Ansi16 ? ColourMode::Ansi16 : ColourMode::Ansi8;
    const int f = terminalColour(fg, mode), b = terminalColour(bg, mode);
    return "\x1b[" + std::to_string(f < 8 ? 30 + f : 90 + f - 8) + ";" + std::to_string(b < 8 ? 40 + b : 100 + b - 8) +
           "m";
  }

  ColourMode colours_;
  SymbolMapHandle symbols_;
  std::vector<CanvasHandle> canvases_;  // by the number of cells, less one; dropped before symbols_
  int cols_ = 0, rows_ = 0;
  bool whole_ = true;  // every cell to be sent, as on a blank screen
  Axis across_, down_;
  int workWidth_ = 0;
  std::vector<std::uint32_t> work_;  // the picture at 8x8 pixels a cell, RGBA
  std::array<std::uint8_t, GraphicsScreen::Width * GraphicsScreen::Height> previous_{};
};

}  // namespace

std::unique_ptr<GraphicsPresenter> makeSymbolsPresenter(ColourMode colours) {
  if (!chafa()) return nullptr;
  return std::make_unique<SymbolsPresenter>(colours);
}

}  // namespace corridor
