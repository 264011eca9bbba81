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

class SymbolsPresenter : public GraphicsPresenter {
 public:
  explicit SymbolsPresenter(ColourMode colours) : colours_(colours) {
    chafa_set_n_threads(1);
    symbols_ = chafa_symbol_map_new();
    chafa_symbol_map_add_by_tags(symbols_, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_HALF |
                                                                        CHAFA_SYMBOL_TAG_QUAD | CHAFA_SYMBOL_TAG_SPACE |
                                                                        CHAFA_SYMBOL_TAG_SOLID));
    rgba_.resize(static_cast<std::size_t>(GraphicsScreen::Width) * GraphicsScreen::Height);
  }
  ~SymbolsPresenter() override {
    if (canvas_) chafa_canvas_unref(canvas_);
    chafa_symbol_map_unref(symbols_);
  }
  SymbolsPresenter(const SymbolsPresenter&) = delete;
  SymbolsPresenter& operator=(const SymbolsPresenter&) = delete;

  std::string present(const GraphicsScreen& frame, const TerminalGeometry& g) override {
    const CellBox cells = fitCells(g);
    if (cells.cols <= 0 || cells.rows <= 0) return {};
    if (!canvas_ || cells.cols != cols_ || cells.rows != rows_) makeCanvas(cells.cols, cells.rows);
    const auto& pixels = frame.pixels();
    const std::array<std::uint32_t, 16>& colours = egaRgba();
    for (std::size_t i = 0; i < pixels.size(); ++i) rgba_[i] = colours[std::min<int>(pixels[i], 15)];
    chafa_canvas_draw_all_pixels(canvas_, CHAFA_PIXEL_RGBA8_UNASSOCIATED, reinterpret_cast<const guint8*>(rgba_.data()),
                                 GraphicsScreen::Width, GraphicsScreen::Height, GraphicsScreen::Width * 4);

    std::string out = "\x1b[?25l";
    for (int y = 0; y < cells.rows; ++y) {
      out += "\x1b[" + std::to_string(cells.row + y + 1) + ";" + std::to_string(cells.col + 1) + "H";
      int shownFg = -1, shownBg = -1;
      for (int x = 0; x < cells.cols; ++x) {
        int fg = 0, bg = 0;
        chafa_canvas_get_colors_at(canvas_, x, y, &fg, &bg);
        const int pcFg = nearestEga(fg), pcBg = nearestEga(bg);
        if (pcFg != shownFg || pcBg != shownBg) {
          out += colourSequence(pcFg, pcBg);
          shownFg = pcFg;
          shownBg = pcBg;
        }
        appendUtf8(out, static_cast<char32_t>(chafa_canvas_get_char_at(canvas_, x, y)));
      }
    }
    out += "\x1b[0m";
    return out;
  }

  std::string remove() override { return {}; }  // the screen is cleared after it

 private:
  void makeCanvas(int cols, int rows) {
    if (canvas_) chafa_canvas_unref(canvas_);
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
    chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SYMBOLS);
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
    chafa_canvas_config_set_symbol_map(config, symbols_);
    // A fifth of chafa's usual effort halves its time for a frame; flat colours lose nothing by it.
    chafa_canvas_config_set_work_factor(config, 0.2f);
    chafa_canvas_config_set_geometry(config, cols, rows);
    canvas_ = chafa_canvas_new(config);
    chafa_canvas_config_unref(config);
    cols_ = cols;
    rows_ = rows;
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
  ChafaCanvas* canvas_ = nullptr;
  int cols_ = 0, rows_ = 0;
  std::vector<std::uint32_t> rgba_;
};

}  // namespace

std::unique_ptr<GraphicsPresenter> makeSymbolsPresenter(ColourMode colours) {
  return std::make_unique<SymbolsPresenter>(colours);
}

}  // namespace corridor
