// Frames as PNG files: for the kitty protocol, which scales them itself, and for recording.
#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>
#include <optional>
#include <vector>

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
  decltype(&::png_set_tRNS) setTransparency;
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
        !library.bind(c.setTransparency, "png_set_tRNS") ||
        !library.bind(c.setFilter, "png_set_filter") ||
        !library.bind(c.setCompressionLevel, "png_set_compression_level") ||
        !library.bind(c.writeInfo, "png_write_info") || !library.bind(c.writeRow, "png_write_row") ||
        !library.bind(c.writeEnd, "png_write_end"))
      return std::nullopt;
    return c;
  }();
  return calls ? &*calls : nullptr;
}

// libpng hands over its output in pieces; the io pointer is the string encodeFramePng registered,
// so the PNG grows there in memory.
void appendToString(png_structp p, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png()->ioPointer(p))->append(reinterpret_cast<const char*>(data), length);
}

// Needed although it does nothing: given a null flush callback, libpng falls back to its own,
// which would treat the string as a FILE.
void noFlush(png_structp) {}

}  // namespace

bool framePngAvailable() { return png() != nullptr; }

std::string encodeFramePng(const GraphicsScreen& frame) {
  return encodeFramePng(frame, {0, 0, GraphicsScreen::Width, GraphicsScreen::Height});
}

namespace {

constexpr int W = GraphicsScreen::Width, H = GraphicsScreen::Height;

bool inside(const PixelBox& part) {
  return part.x >= 0 && part.y >= 0 && part.width > 0 && part.height > 0 && part.x + part.width <= W &&
         part.y + part.height <= H;
}

// One row's indices, one a byte, packed `Depth` bits each, the first in the top bits.
template <int Depth>
void pack(const png_byte* indices, int width, png_byte* row) {
  constexpr int kPerByte = 8 / Depth;
  const int whole = width / kPerByte;
  for (int at = 0; at < whole; ++at, indices += kPerByte) {
    unsigned byte = 0;
    for (int k = 0; k < kPerByte; ++k) byte = byte << Depth | indices[k];
    row[at] = static_cast<png_byte>(byte);
  }
  if (const int left = width - whole * kPerByte) {
    unsigned byte = 0;
    for (int k = 0; k < kPerByte; ++k) byte = byte << Depth | (k < left ? indices[k] : 0u);
    row[whole] = static_cast<png_byte>(byte);
  }
}

// A palette PNG of `width` x `height` at `depth` bits a pixel; `colours` its palette, the first
// `transparent` of them see-through; `fill(y, row)` sets row y's indices, one byte each, which
// are packed here rather than by libpng, which would copy every row once more.
template <typename Fill>
std::string writePalettePng(int width, int height, int depth, const std::vector<png_color>& colours, int transparent,
                            Fill fill) {
  std::string out;
  const PngCalls* calls = png();
  if (!calls) return out;
  png_structp p = calls->createWrite(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!p) return out;
  png_infop info = calls->createInfo(p);
  std::array<png_byte, W> indices{};
  std::array<png_byte, W> row{};
  // What png_jmpbuf() does, through the table.
  if (!info || setjmp(*calls->setLongjmp(p, longjmp, sizeof(jmp_buf)))) {
    calls->destroyWrite(&p, info ? &info : nullptr);
    return {};
  }
  calls->setWriteFn(p, &out, appendToString, noFlush);
  calls->setHeader(p, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), depth,
                   PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  calls->setPalette(p, info, colours.data(), static_cast<int>(colours.size()));
  if (transparent > 0) {
    std::array<png_byte, 256> alpha{};  // zero: see-through
    calls->setTransparency(p, info, alpha.data(), transparent, nullptr);
  }
  // Palette pictures compress best unfiltered. Level 1: the saver's frames are mostly runs, and at
  // level 6 the deflating took three or four times the processor for hardly smaller frames.
  calls->setFilter(p, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  calls->setCompressionLevel(p, 1);
  calls->writeInfo(p, info);
  for (int y = 0; y < height; ++y) {
    fill(y, indices.data());
    switch (depth) {
      case 1: pack<1>(indices.data(), width, row.data()); break;
      case 2: pack<2>(indices.data(), width, row.data()); break;
      case 4: pack<4>(indices.data(), width, row.data()); break;
      default: std::copy_n(indices.begin(), width, row.begin());
    }
    calls->writeRow(p, row.data());
  }
  calls->writeEnd(p, info);
  calls->destroyWrite(&p, &info);
  return out;
}

png_color paletteColour(int colour) {
  const Rgb c = egaColour(colour);
  return {static_cast<png_byte>(c.r), static_cast<png_byte>(c.g), static_cast<png_byte>(c.b)};
}

}  // namespace

std::string encodeFramePng(const GraphicsScreen& frame, const PixelBox& part) {
  if (!inside(part)) return {};
  std::vector<png_color> palette;
  for (int i = 0; i < 16; ++i) palette.push_back(paletteColour(i));
  const auto& pixels = frame.pixels();
  return writePalettePng(part.width, part.height, 4, palette, 0, [&](int y, png_byte* row) {
    const std::uint8_t* src = pixels.data() + static_cast<std::size_t>(part.y + y) * W + part.x;
    for (int x = 0; x < part.width; ++x) row[x] = static_cast<png_byte>(std::min<int>(src[x], 15));
  });
}

std::string encodeChangesPng(const GraphicsScreen& frame, const GraphicsScreen::Pixels& before, const PixelBox& part) {
  if (!inside(part)) return {};
  const auto& pixels = frame.pixels();
  const auto rowAt = [&](const auto& p, int y) { return p.data() + static_cast<std::size_t>(part.y + y) * W + part.x; };
  // The palette: see-through first, then the colours the changed pixels take, each once. An edit
  // drawn in one colour is then a picture of one bit a pixel.
  std::array<png_byte, 16> index{};
  std::vector<png_color> palette{{0, 0, 0}};
  for (int y = 0; y < part.height; ++y) {
    const std::uint8_t *now = rowAt(pixels, y), *was = rowAt(before, y);
    for (int x = 0; x < part.width; ++x) {
      if (x + 8 <= part.width && std::memcmp(now + x, was + x, 8) == 0) {  // eight at a time where unchanged
        x += 7;
        continue;
      }
      const int c = std::min<int>(now[x], 15);
      if (now[x] != was[x] && index[c] == 0) {
        index[c] = static_cast<png_byte>(palette.size());
        palette.push_back(paletteColour(c));
      }
    }
  }
  const int depth = palette.size() <= 2 ? 1 : palette.size() <= 4 ? 2 : palette.size() <= 16 ? 4 : 8;
  return writePalettePng(part.width, part.height, depth, palette, 1, [&](int y, png_byte* row) {
    const std::uint8_t *now = rowAt(pixels, y), *was = rowAt(before, y);
    png_byte last = 0;
    for (int x = 0; x < part.width; ++x) {
      if (last == 0 && x + 8 <= part.width && std::memcmp(now + x, was + x, 8) == 0) {
        std::memset(row + x, 0, 8);  // eight unchanged after a see-through pixel: all see-through
        x += 7;
        continue;
      }
      const png_byte mine = index[std::min<int>(now[x], 15)];
      // A pixel the terminal has already is see-through, unless its colour goes on the run of
      // the one before, which deflate then takes as one.
      last = now[x] != was[x] || (mine != 0 && mine == last) ? mine : 0;
      row[x] = last;
    }
  });
}

}  // namespace corridor
