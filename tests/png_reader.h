// Reading back PNG pictures with libpng: the recorder's files, kitty frames, and what sixel2png
// makes of the sixel presenter's output.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "file_bytes.h"

namespace corridor::testing {

struct Png {
  bool ok = false;
  int width = 0, height = 0;
  int colourType = -1, bitDepth = 0;
  std::vector<png_color> palette;
  // The palette's opacities from its tRNS chunk: entries past its end are opaque.
  std::vector<std::uint8_t> alpha;
  // One byte a pixel for palette pictures (the index), three for RGB ones.
  std::vector<std::uint8_t> pixels;

  int index(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  struct Rgb {
    int r, g, b;
  };
  Rgb rgb(int x, int y) const {
    const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

inline Png decodePng(const std::string& bytes) {
  Png out;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return out;
  png_infop info = png_create_info_struct(png);
  struct Source {
    const std::string* bytes;
    std::size_t at;
  } source{&bytes, 0};
  std::vector<png_bytep> rows;  // before setjmp: nothing may be constructed between it and an error
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return Png{};
  }
  png_set_read_fn(png, &source, [](png_structp p, png_bytep data, png_size_t length) {
    auto* s = static_cast<Source*>(png_get_io_ptr(p));
    if (s->at + length > s->bytes->size()) png_error(p, "truncated");
    std::copy_n(s->bytes->data() + s->at, length, reinterpret_cast<char*>(data));
    s->at += length;
  });
  png_read_info(png, info);
  out.width = static_cast<int>(png_get_image_width(png, info));
  out.height = static_cast<int>(png_get_image_height(png, info));
  out.colourType = png_get_color_type(png, info);
  out.bitDepth = png_get_bit_depth(png, info);
  if (out.colourType == PNG_COLOR_TYPE_PALETTE) {
    png_colorp palette = nullptr;
    int entries = 0;
    png_get_PLTE(png, info, &palette, &entries);
    out.palette.assign(palette, palette + entries);
    png_bytep alpha = nullptr;
    int alphas = 0;
    if (png_get_tRNS(png, info, &alpha, &alphas, nullptr) & PNG_INFO_tRNS) out.alpha.assign(alpha, alpha + alphas);
    png_set_packing(png);  // 1, 2 and 4-bit indices to one byte each
  } else {
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
  }
  png_read_update_info(png, info);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  out.pixels.resize(rowBytes * out.height);
  rows.resize(out.height);
  for (int y = 0; y < out.height; ++y) rows[y] = out.pixels.data() + rowBytes * y;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  out.ok = true;
  return out;
}

}  // namespace corridor::testing
