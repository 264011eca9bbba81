// Block symbols in colour through libchafa, for terminals without pixels. chafa picks each cell's
// symbol and its two colours; the colours are then named the way the terminal takes them, as the
// text screen's are, so a sixteen-colour terminal shows the EGA colours it was given.
#include <chafa.h>

#include <algorithm>
#include <array>
#include <vector>

#include "host/graphics_presenter.h"
#include "host/screen_replay.h"

namespace corridor {

namespace {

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

// A frame sends only the rows of cells whose pixels changed since the last one sent, each run of
// such rows through a canvas of its height: chafa's symbol matching is the cost of a frame, and most
// effects change a few rows of the picture at a time.
class SymbolsPresenter : public GraphicsPresenter {
 public:
  explicit SymbolsPresenter(ColourMode colours) : colours_(colours) {
    chafa_set_n_threads(1);
    symbols_ = chafa_symbol_map_new();
    chafa_symbol_map_add_by_tags(symbols_, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_HALF |
                                                                        CHAFA_SYMBOL_TAG_QUAD | CHAFA_SYMBOL_TAG_SPACE |
                                                                        CHAFA_SYMBOL_TAG_SOLID));
  }
  ~SymbolsPresenter() override {
    dropCanvases();
    chafa_symbol_map_unref(symbols_);
  }
  SymbolsPresenter(const SymbolsPresenter&) = delete;
  SymbolsPresenter& operator=(const SymbolsPresenter&) = delete;

  std::string present(const GraphicsScreen& frame, const TerminalGeometry& g) override {
    const CellBox cells = fitCells(g);
    if (cells.cols <= 0 || cells.rows <= 0) return {};
    if (cells.cols != cols_ || cells.rows != rows_) resize(cells.cols, cells.rows);
    sampleRows(frame);
    std::string out = "\x1b[?25l";
    // Runs of changed rows, each through one canvas as tall as the run.
    for (int y = 0; y < cells.rows;) {
      if (!rowChanged(y)) {
        ++y;
        continue;
      }
      int end = y + 1;
      while (end < cells.rows && rowChanged(end)) ++end;
      sendRows(out, cells, y, end);
      y = end;
    }
    whole_ = false;
    out += "\x1b[0m";
    return out;
  }

  std::string remove() override { return {}; }  // the screen is cleared after it
  void screenBlanked() override { whole_ = true; }

 private:
  // The frame with its rows repeated so that every row of cells stands on the same number of
  // them, at least chafa's 8: a cell then sees only its own rows however tall the run of rows
  // drawn with it, and a row that did not change shows the same symbols in any run.
  void sampleRows(const GraphicsScreen& frame) {
    const auto& pixels = frame.pixels();
    const int height = rows_ * rowHeight_;
    for (int i = 0; i < height; ++i) {
      const std::size_t source = static_cast<std::size_t>(i) * GraphicsScreen::Height / height;
      std::copy_n(pixels.begin() + source * GraphicsScreen::Width, GraphicsScreen::Width,
                  sampled_.begin() + static_cast<std::size_t>(i) * GraphicsScreen::Width);
    }
  }

  std::size_t rowStart(int y) const { return static_cast<std::size_t>(y) * rowHeight_ * GraphicsScreen::Width; }

  bool rowChanged(int y) const {
    return whole_ || !std::equal(sampled_.begin() + rowStart(y), sampled_.begin() + rowStart(y + 1), sent_.begin() + rowStart(y));
  }

  // Rows first..end-1 of cells.
  void sendRows(std::string& out, const CellBox& cells, int first, int end) {
    const std::size_t from = rowStart(first), to = rowStart(end);
    std::copy(sampled_.begin() + from, sampled_.begin() + to, sent_.begin() + from);
    const std::array<std::uint32_t, 16>& colours = egaRgba();
    for (std::size_t i = from; i < to; ++i) rgba_[i] = colours[std::min<int>(sampled_[i], 15)];
    ChafaCanvas* canvas = canvasOfRows(end - first);
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, reinterpret_cast<const guint8*>(rgba_.data() + from),
                                 GraphicsScreen::Width, (end - first) * rowHeight_, GraphicsScreen::Width * 4);
    for (int y = first; y < end; ++y) {
      out += "\x1b[" + std::to_string(cells.row + y + 1) + ";" + std::to_string(cells.col + 1) + "H";
      int shownFg = -1, shownBg = -1;
      for (int x = 0; x < cells.cols; ++x) {
        int fg = 0, bg = 0;
        chafa_canvas_get_colors_at(canvas, x, y - first, &fg, &bg);
        const int pcFg = nearestEga(fg), pcBg = nearestEga(bg);
        if (pcFg != shownFg || pcBg != shownBg) {
          out += colourSequence(pcFg, pcBg);
          shownFg = pcFg;
          shownBg = pcBg;
        }
        appendUtf8(out, static_cast<char32_t>(chafa_canvas_get_char_at(canvas, x, y - first)));
      }
    }
  }

  // A canvas `rows` cells high, made the first time a run of that height is sent.
  ChafaCanvas* canvasOfRows(int rows) {
    ChafaCanvas*& canvas = canvases_[rows - 1];
    if (canvas) return canvas;
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
    chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SYMBOLS);
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
    chafa_canvas_config_set_symbol_map(config, symbols_);
    // A fifth of chafa's usual effort halves its time for a frame; flat colours lose nothing by it.
    chafa_canvas_config_set_work_factor(config, 0.2f);
    chafa_canvas_config_set_geometry(config, cols_, rows);
    canvas = chafa_canvas_new(config);
    chafa_canvas_config_unref(config);
    return canvas;
  }

  void resize(int cols, int rows) {
    dropCanvases();
    canvases_.assign(static_cast<std::size_t>(rows), nullptr);
    cols_ = cols;
    rows_ = rows;
    rowHeight_ = std::max(8, (GraphicsScreen::Height + rows - 1) / rows);
    const std::size_t size = static_cast<std::size_t>(rows) * rowHeight_ * GraphicsScreen::Width;
    sampled_.assign(size, 0);
    sent_.assign(size, 0);
    rgba_.assign(size, 0);
    whole_ = true;
  }

  void dropCanvases() {
    for (ChafaCanvas* c : canvases_)
      if (c) chafa_canvas_unref(c);
    canvases_.clear();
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
  ChafaSymbolMap* symbols_ = nullptr;
  std::vector<ChafaCanvas*> canvases_;  // by the number of rows, less one
  int cols_ = 0, rows_ = 0;
  bool whole_ = true;  // every row to be sent, as on a blank screen
  int rowHeight_ = 8;                  // rows of sampled_ behind a row of cells
  std::vector<std::uint8_t> sampled_;  // this frame, rows repeated
  std::vector<std::uint8_t> sent_;     // the same of the frame last sent
  std::vector<std::uint32_t> rgba_;
};

}  // namespace

std::unique_ptr<GraphicsPresenter> makeSymbolsPresenter(ColourMode colours) {
  return std::make_unique<SymbolsPresenter>(colours);
}

}  // namespace corridor
