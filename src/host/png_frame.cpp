// Frames as PNG files: for the kitty protocol, which scales them itself, and for recording.
#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <optional>

#include "host/graphics_presenter.h"
#include "host/lazy_library.h"

namespace corridor {

namespace {

// libpng's calls, opened at the first frame to encode; null when it cannot serve.
struct PngCalls {
  decltype(&::png_create_write_struct) createWrite;
  decltype(&::png_create_info_struct) createInfo;
  decltype(&::png_destroy_write_struct) destroyWrite;
  decltype(&::png_set_longjmp_fn) setLongjmp;
  decltype(&::png_set_write_fn) setWriteFn;
  decltype(&::png_get_io_ptr) ioPointer;
  decltype(&::png_set_IHDR) setHeader;
  decltype(&::png_set_PLTE) setPalette;
  decltype(&::png_set_filter) setFilter;
  decltype(&::png_set_compression_level) setCompressionLevel;
  decltype(&::png_write_info) writeInfo;
  decltype(&::png_write_row) writeRow;
  decltype(&::png_write_end) writeEnd;
};

const PngCalls* png() {
  static const std::optional<PngCalls> calls = []() -> std::optional<PngCalls> {
    LazyLibrary library(CORRIDOR_PNG_LIBRARY, "the saver's kitty and recorded frames");
    PngCalls c{};
    if (!library.bind(c.createWrite, "png_create_write_struct") || !library.bind(c.createInfo, "png_create_info_struct") ||
        !library.bind(c.destroyWrite, "png_destroy_write_struct") || !library.bind(c.setLongjmp, "png_set_longjmp_fn") ||
        !library.bind(c.setWriteFn, "png_set_write_fn") || !library.bind(c.ioPointer, "png_get_io_ptr") ||
        !library.bind(c.setHeader, "png_set_IHDR") || !library.bind(c.setPalette, "png_set_PLTE") ||
        !library.bind(c.setFilter, "png_set_filter") ||
        !library.bind(c.setCompressionLevel, "png_set_compression_level") ||
        !library.bind(c.writeInfo, "png_write_info") || !library.bind(c.writeRow, "png_write_row") ||
        !library.bind(c.writeEnd, "png_write_end"))
      return std::nullopt;
    return c;
  }();
  return calls ? &*calls : nullptr;
}

void appendToString(png_structp p, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png()->ioPointer(p))->append(reinterpret_cast<const char*>(data), length);
}

void noFlush(png_structp) {}

}  // namespace

bool framePngAvailable() { return png() != nullptr; }

std::string encodeFramePng(const GraphicsScreen& frame) {
  return encodeFramePng(frame, {0, 0, GraphicsScreen::Width, GraphicsScreen::Height});
}

std::string encodeFramePng(const GraphicsScreen& frame, const PixelBox& part) {
  constexpr int W = GraphicsScreen::Width, H = GraphicsScreen::Height;
  std::string out;
  if (part.x < 0 || part.y < 0 || part.width <= 0 || part.height <= 0 || part.x + part.width > W ||
      part.y + part.height > H)
    return out;
  const PngCalls* calls = png();
  if (!calls) return out;
  png_structp p = calls->createWrite(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!p) return out;
  png_infop info = calls->createInfo(p);
  // Two pixels a byte, packed here rather than by libpng, which would copy every row once more.
  std::array<png_byte, (W + 1) / 2> row{};
  // What png_jmpbuf() does, through the table.
  if (!info || setjmp(*calls->setLongjmp(p, longjmp, sizeof(jmp_buf)))) {
    calls->destroyWrite(&p, info ? &info : nullptr);
    return {};
  }
  calls->setWriteFn(p, &out, appendToString, noFlush);
  calls->setHeader(p, info, static_cast<png_uint_32>(part.width), static_cast<png_uint_32>(part.height), 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::array<png_color, 16> palette;
  for (int i = 0; i < 16; ++i) {
    Rgb c = egaColour(i);
    palette[i] = {static_cast<png_byte>(c.r), static_cast<png_byte>(c.g), static_cast<png_byte>(c.b)};
  }
  calls->setPalette(p, info, palette.data(), 16);
  // Palette pictures compress best unfiltered. Level 1: the saver's frames are mostly runs, and at
  // level 6 the deflating took three or four times the processor for hardly smaller frames.
  calls->setFilter(p, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  calls->setCompressionLevel(p, 1);
  calls->writeInfo(p, info);
  const auto& pixels = frame.pixels();
  for (int y = part.y; y < part.y + part.height; ++y) {
    const std::uint8_t* src = pixels.data() + static_cast<std::size_t>(y) * W + part.x;
    const int pairs = part.width / 2;
    for (int i = 0; i < pairs; ++i)
      row[static_cast<std::size_t>(i)] =
          static_cast<png_byte>(std::min<int>(src[2 * i], 15) << 4 | std::min<int>(src[2 * i + 1], 15));
    if (part.width % 2) row[static_cast<std::size_t>(pairs)] = static_cast<png_byte>(std::min<int>(src[part.width - 1], 15) << 4);
    calls->writeRow(p, row.data());
  }
  calls->writeEnd(p, info);
  calls->destroyWrite(&p, &info);
  return out;
}

}  // namespace corridor
