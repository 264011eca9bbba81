// Sixels through libchafa. The frame is scaled here, pixel for nearest pixel, to exactly the size
// shown, so chafa gets only the 16 palette colours and its palette holds them exactly. Pixels go to
// chafa as RGBA: libchafa 1.12 shears RGB pictures whose rows are not a multiple of four bytes.
#include <chafa.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "host/graphics_presenter.h"

namespace corridor {

namespace {

// A sixel is a band of six pixel rows; chafa cuts an image to whole bands.
constexpr int kBand = 6;

class SixelPresenter : public GraphicsPresenter {
 public:
  SixelPresenter() {
    // More threads buy little wall time for a picture this size and cost twice the processor.
    chafa_set_n_threads(1);
    // The fallback description is xterm's sequences, sixels among them; the terminal was chosen
    // elsewhere, so nothing is asked of the environment here.
    info_ = chafa_term_db_get_fallback_info(chafa_term_db_get_default());
  }
  ~SixelPresenter() override {
    if (canvas_) chafa_canvas_unref(canvas_);
    if (info_) chafa_term_info_unref(info_);
  }
  SixelPresenter(const SixelPresenter&) = delete;
  SixelPresenter& operator=(const SixelPresenter&) = delete;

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
    scale(frame, p, left, width, height);

    if (!canvas_ || width != width_ || height != height_) makeCanvas(width, height);
    chafa_canvas_draw_all_pixels(canvas_, CHAFA_PIXEL_RGBA8_UNASSOCIATED, reinterpret_cast<const guint8*>(rgba_.data()),
                                 width, height, width * 4);
    GString* sixels = chafa_canvas_print(canvas_, info_);
    std::string out = "\x1b[?25l\x1b[1;" + std::to_string(col + 1) + "H";
    out.append(sixels->str, sixels->len);
    g_string_free(sixels, TRUE);
    return out;
  }

  std::string remove() override { return {}; }  // the screen is cleared after it

 private:
  void makeCanvas(int width, int height) {
    if (canvas_) chafa_canvas_unref(canvas_);
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SIXELS);
    chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
    // One cell the size of the whole image: the canvas is then exactly width x height pixels.
    chafa_canvas_config_set_geometry(config, 1, 1);
    chafa_canvas_config_set_cell_geometry(config, width, height);
    canvas_ = chafa_canvas_new(config);
    chafa_canvas_config_unref(config);
    width_ = width;
    height_ = height;
  }

  // The image: black, with the frame scaled into p (shifted left to the image's first column).
  void scale(const GraphicsScreen& frame, const PixelBox& p, int left, int width, int height) {
    const std::array<std::uint32_t, 16>& colours = egaRgba();
    rgba_.assign(static_cast<std::size_t>(width) * height, colours[0]);
    sourceX_.resize(static_cast<std::size_t>(p.width));
    for (int x = 0; x < p.width; ++x)
      sourceX_[x] = static_cast<int>((2L * x + 1) * GraphicsScreen::Width / (2L * p.width));
    const auto& pixels = frame.pixels();
    int lastSource = -1;
    for (int y = 0; y < p.height && p.y + y < height; ++y) {
      std::uint32_t* row = rgba_.data() + static_cast<std::size_t>(p.y + y) * width + left;
      const int source = static_cast<int>((2L * y + 1) * GraphicsScreen::Height / (2L * p.height));
      if (source == lastSource) {
        std::memcpy(row, row - width, static_cast<std::size_t>(p.width) * 4);
        continue;
      }
      lastSource = source;
      const std::uint8_t* src = pixels.data() + static_cast<std::size_t>(source) * GraphicsScreen::Width;
      for (int x = 0; x < p.width; ++x) row[x] = colours[std::min<int>(src[sourceX_[x]], 15)];
    }
  }

  ChafaTermInfo* info_ = nullptr;
  ChafaCanvas* canvas_ = nullptr;
  int width_ = 0, height_ = 0;
  std::vector<std::uint32_t> rgba_;
  std::vector<int> sourceX_;
};

}  // namespace

std::unique_ptr<GraphicsPresenter> makeSixelPresenter() { return std::make_unique<SixelPresenter>(); }

}  // namespace corridor
