// Frames as PNG files: for the kitty protocol, which scales them itself, and for recording.
#include <png.h>

#include <algorithm>
#include <array>

#include "host/graphics_presenter.h"

namespace corridor {

namespace {

void appendToString(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void noFlush(png_structp) {}

}  // namespace

std::string encodeFramePng(const GraphicsScreen& frame) {
  constexpr int W = GraphicsScreen::Width, H = GraphicsScreen::Height;
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return out;
  png_infop info = png_create_info_struct(png);
  // Two pixels a byte, packed here rather than by libpng, which would copy every row once more.
  std::array<png_byte, W / 2> row{};
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return {};
  }
  png_set_write_fn(png, &out, appendToString, noFlush);
  png_set_IHDR(png, info, W, H, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::array<png_color, 16> palette;
  for (int i = 0; i < 16; ++i) {
    Rgb c = egaColour(i);
    palette[i] = {static_cast<png_byte>(c.r), static_cast<png_byte>(c.g), static_cast<png_byte>(c.b)};
  }
  png_set_PLTE(png, info, palette.data(), 16);
  // Palette pictures compress best unfiltered. Level 1: the saver's frames are mostly runs, and at
  // level 6 the deflating took three or four times the processor for hardly smaller frames.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  const auto& pixels = frame.pixels();
  for (int y = 0; y < H; ++y) {
    const std::uint8_t* src = pixels.data() + static_cast<std::size_t>(y) * W;
    for (int x = 0; x < W / 2; ++x) {
      int hi = std::min<int>(src[2 * x], 15), lo = std::min<int>(src[2 * x + 1], 15);
      row[x] = static_cast<png_byte>(hi << 4 | lo);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace corridor
