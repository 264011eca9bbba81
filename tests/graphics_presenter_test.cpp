// The presenters, each checked by decoding what it produced: kitty frames reassembled and read
// with libpng, sixels turned back into pictures by libsixel's sixel2png, block symbols fed through
// libvterm, recorded files read with libpng.
#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "host/graphics_presenter.h"
#include "png_reader.h"
#include "temp_folder.h"

namespace corridor {
namespace {

namespace fs = std::filesystem;
using testing::decodePng;
using testing::Png;
using testing::readFileBytes;

constexpr int TileCols = 16, TileRows = 10;
constexpr int TileWidth = GraphicsScreen::Width / TileCols, TileHeight = GraphicsScreen::Height / TileRows;
constexpr int BorderColour = 14, Border = 6;

int tileColour(int col, int row) { return (col + row * 3) % 16; }

// Tiles of every colour inside a yellow border: the border shows where the picture's edges went,
// and the middle of each tile what became of its colour whatever the scaling.
GraphicsScreen tileFrame() {
  GraphicsScreen g;
  for (int r = 0; r < TileRows; ++r)
    for (int c = 0; c < TileCols; ++c)
      g.fillBox(c * TileWidth, r * TileHeight, (c + 1) * TileWidth - 1, (r + 1) * TileHeight - 1, tileColour(c, r));
  for (int i = 0; i < Border; ++i) g.drawBox(i, i, GraphicsScreen::Width - 1 - i, GraphicsScreen::Height - 1 - i, BorderColour);
  return g;
}

// Every pixel different from its neighbours somewhere: a picture only an exact copy reproduces.
GraphicsScreen noiseFrame(unsigned seed = 12345) {
  GraphicsScreen g;
  unsigned v = seed;
  for (int y = 0; y < GraphicsScreen::Height; ++y)
    for (int x = 0; x < GraphicsScreen::Width; ++x) {
      v = v * 1103515245u + 12345u;
      g.plot(x, y, static_cast<int>(v >> 16) % 16);
    }
  return g;
}

bool near(Png::Rgb got, Rgb want, int tolerance = 3) {
  return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
         std::abs(got.b - want.b) <= tolerance;
}

std::string show(Png::Rgb c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// ---- Fitting ----

TEST(FitPicture, LargestFourByThreeCentredInTheArea) {
  struct Case {
    int w, h;
    PixelBox want;
  } cases[] = {
      {640, 480, {0, 0, 640, 480}},   {800, 480, {80, 0, 640, 480}},  {640, 700, {0, 110, 640, 480}},
      {641, 480, {0, 0, 640, 480}},   {1000, 576, {116, 0, 768, 576}}, {333, 1000, {0, 375, 333, 249}},
      {0, 480, {0, 0, 0, 0}},         {640, -1, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    PixelBox p = fitPicture(c.w, c.h);
    EXPECT_EQ(p.x, c.want.x) << c.w << "x" << c.h;
    EXPECT_EQ(p.y, c.want.y) << c.w << "x" << c.h;
    EXPECT_EQ(p.width, c.want.width) << c.w << "x" << c.h;
    EXPECT_EQ(p.height, c.want.height) << c.w << "x" << c.h;
  }
}

TEST(FitCells, WholeCellsNearestFourByThreeCentred) {
  struct Case {
    TerminalGeometry g;
    CellBox want;
  } cases[] = {
      {{80, 24, 8, 16}, {8, 0, 64, 24}},     // 512x384 pixels of 640x384
      {{80, 25, 8, 19}, {0, 0, 79, 25}},     // 633x475: the width rounds to 79 cells
      {{200, 50, 9, 18}, {33, 0, 133, 50}},  // 1200x900 of 1800x900
      {{40, 40, 8, 16}, {0, 12, 40, 15}},    // a tall window: the width decides
      {{1, 1, 8, 16}, {0, 0, 1, 1}},         // never less than one cell
  };
  for (const Case& c : cases) {
    CellBox b = fitCells(c.g);
    EXPECT_EQ(b.col, c.want.col) << c.g.cols << "x" << c.g.rows;
    EXPECT_EQ(b.row, c.want.row) << c.g.cols << "x" << c.g.rows;
    EXPECT_EQ(b.cols, c.want.cols) << c.g.cols << "x" << c.g.rows;
    EXPECT_EQ(b.rows, c.want.rows) << c.g.cols << "x" << c.g.rows;
  }
}

// ---- Kitty ----

struct KittyChunk {
  std::string keys, payload;
};

// The cursor position before the image and the graphics commands, split into keys and payload.
std::vector<KittyChunk> kittyChunks(const std::string& out, int* row, int* col) {
  std::vector<KittyChunk> chunks;
  std::smatch m;
  if (std::regex_search(out, m, std::regex("\x1b\\[(\\d+);(\\d+)H"))) {
    *row = std::stoi(m[1]);
    *col = std::stoi(m[2]);
  }
  for (std::size_t at = out.find("\x1b_G"); at != std::string::npos; at = out.find("\x1b_G", at + 1)) {
    std::size_t end = out.find("\x1b\\", at);
    if (end == std::string::npos) break;
    std::string body = out.substr(at + 3, end - at - 3);
    std::size_t semi = body.find(';');
    chunks.push_back({body.substr(0, semi), semi == std::string::npos ? "" : body.substr(semi + 1)});
  }
  return chunks;
}

std::string keyValue(const std::string& keys, const std::string& key) {
  std::smatch m;
  if (std::regex_search(keys, m, std::regex("(^|,)" + key + "=([^,]*)"))) return m[2];
  return "";
}

TEST(KittyPresenter, SendsTheFrameAsPngChunksScaledIntoTheFittedCells) {
  const GraphicsScreen frame = noiseFrame();  // noise compresses badly: many chunks
  auto presenter = makeKittyPresenter();
  for (const TerminalGeometry& g : {TerminalGeometry{80, 24, 8, 16}, TerminalGeometry{200, 50, 9, 18}}) {
    const std::string out = presenter->present(frame, g);
    int row = 0, col = 0;
    std::vector<KittyChunk> chunks = kittyChunks(out, &row, &col);
    ASSERT_GT(chunks.size(), 1u);
    const CellBox cells = fitCells(g);
    EXPECT_EQ(row, cells.row + 1);
    EXPECT_EQ(col, cells.col + 1);
    EXPECT_EQ(out.find("\x1b_Ga=T"), out.find("\x1b_G")) << "the frame starts with its transmit-and-place command";
    const std::string& first = chunks.front().keys;
    EXPECT_EQ(keyValue(first, "a"), "T");
    EXPECT_EQ(keyValue(first, "f"), "100");
    EXPECT_EQ(keyValue(first, "i"), "1");
    EXPECT_EQ(keyValue(first, "p"), "1");
    EXPECT_EQ(keyValue(first, "q"), "2") << "no answers, which would arrive as keys";
    EXPECT_EQ(keyValue(first, "c"), std::to_string(cells.cols));
    EXPECT_EQ(keyValue(first, "r"), std::to_string(cells.rows));

    std::string base64;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
      EXPECT_LE(chunks[i].payload.size(), 4096u);
      EXPECT_EQ(keyValue(chunks[i].keys, "m"), i + 1 < chunks.size() ? "1" : "0") << i;
      if (i > 0) {
        EXPECT_EQ(chunks[i].keys, i + 1 < chunks.size() ? "m=1" : "m=0") << "later chunks carry only m";
      }
      base64 += chunks[i].payload;
    }
    gsize length = 0;
    guchar* raw = g_base64_decode(base64.c_str(), &length);
    const std::string bytes(reinterpret_cast<const char*>(raw), length);
    g_free(raw);
    Png png = decodePng(bytes);
    ASSERT_TRUE(png.ok);
    ASSERT_EQ(png.width, GraphicsScreen::Width);
    ASSERT_EQ(png.height, GraphicsScreen::Height);
    ASSERT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
    int wrong = 0;
    for (int y = 0; y < png.height; ++y)
      for (int x = 0; x < png.width; ++x) wrong += png.index(x, y) != frame.pixel(x, y);
    EXPECT_EQ(wrong, 0);
  }
}

TEST(KittyPresenter, ASmallFrameIsOneChunkAndLeavingDeletesTheImage) {
  GraphicsScreen frame;
  frame.drawLine(10, 10, 600, 300, 12);
  auto presenter = makeKittyPresenter();
  int row = 0, col = 0;
  std::vector<KittyChunk> chunks = kittyChunks(presenter->present(frame, {80, 24, 8, 16}), &row, &col);
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_EQ(keyValue(chunks[0].keys, "m"), "0");
  const std::string remove = presenter->remove();
  std::vector<KittyChunk> deletion = kittyChunks(remove, &row, &col);
  ASSERT_EQ(deletion.size(), 1u);
  EXPECT_EQ(keyValue(deletion[0].keys, "a"), "d");
  EXPECT_EQ(keyValue(deletion[0].keys, "d"), "I") << "placements and the image's data";
  EXPECT_EQ(keyValue(deletion[0].keys, "i"), "1");
}

// What a kitty terminal holds after the commands: the image's pixels (colour numbers), composed
// as the protocol says from whole transmissions and edits of its frame.
class KittyImageModel {
 public:
  // Applies every command of `out`; false (with the reason) at anything the model cannot take.
  ::testing::AssertionResult apply(const std::string& out) {
    int row = 0, col = 0;
    std::vector<KittyChunk> chunks = kittyChunks(out, &row, &col);
    std::string keys, base64;
    for (const KittyChunk& c : chunks) {
      if (base64.empty() && keys.empty()) keys = c.keys;
      else if (keyValue(keys, "a") == "f" && (keyValue(c.keys, "a") != "f" || keyValue(c.keys, "r") != "1"))
        return ::testing::AssertionFailure() << "a chunk of an edit without a=f,r=1: " << c.keys;
      base64 += c.payload;
      if (keyValue(c.keys, "m") == "1") continue;
      const std::string action = keyValue(keys, "a");
      if (action == "d") {
        pixels_.clear();
      } else {
        gsize length = 0;
        guchar* raw = g_base64_decode(base64.c_str(), &length);
        Png png = decodePng(std::string(reinterpret_cast<const char*>(raw), length));
        g_free(raw);
        if (!png.ok) return ::testing::AssertionFailure() << "a payload that is no PNG";
        if (action == "T") {
          if (png.width != GraphicsScreen::Width || png.height != GraphicsScreen::Height)
            return ::testing::AssertionFailure() << "a whole image of " << png.width << "x" << png.height;
          pixels_.assign(static_cast<std::size_t>(png.width) * png.height, 0);
          if (::testing::AssertionResult pasted = paste(png, 0, 0, false); !pasted) return pasted;
          ++wholes;
        } else if (action == "f") {
          if (pixels_.empty()) return ::testing::AssertionFailure() << "an edit before the image";
          if (keyValue(keys, "r") != "1" || keyValue(keys, "i") != "1" || keyValue(keys, "q") != "2")
            return ::testing::AssertionFailure() << "an edit that is not a quiet one of frame 1: " << keys;
          const int x = std::stoi("0" + keyValue(keys, "x")), y = std::stoi("0" + keyValue(keys, "y"));
          if (x + png.width > GraphicsScreen::Width || y + png.height > GraphicsScreen::Height)
            return ::testing::AssertionFailure() << "an edit outside the image";
          // X=1 replaces the pixels; otherwise the edit is blended over them.
          if (::testing::AssertionResult pasted = paste(png, x, y, keyValue(keys, "X") != "1"); !pasted) return pasted;
          ++edits;
        } else {
          return ::testing::AssertionFailure() << "an unknown action " << action;
        }
      }
      keys.clear();
      base64.clear();
    }
    if (!keys.empty()) return ::testing::AssertionFailure() << "a command left unfinished";
    return ::testing::AssertionSuccess();
  }
  int wrongPixels(const GraphicsScreen& frame) const {
    if (pixels_.empty()) return GraphicsScreen::Width * GraphicsScreen::Height;
    int wrong = 0;
    for (int y = 0; y < GraphicsScreen::Height; ++y)
      for (int x = 0; x < GraphicsScreen::Width; ++x)
        wrong += pixels_[static_cast<std::size_t>(y) * GraphicsScreen::Width + x] != frame.pixel(x, y);
    return wrong;
  }
  int wholes = 0, edits = 0;

 private:
  // The picture's pixels as the colours they show, by their palette's RGB; blended, a see-through
  // pixel leaves the one under it, and one partly see-through is a fault (its colour would be mixed).
  ::testing::AssertionResult paste(const Png& png, int x0, int y0, bool blend) {
    if (png.colourType != PNG_COLOR_TYPE_PALETTE) return ::testing::AssertionFailure() << "a picture without a palette";
    std::vector<int> colours;
    for (const png_color& c : png.palette) {
      int colour = 0;
      while (colour < 16 && !(egaColour(colour).r == c.red && egaColour(colour).g == c.green && egaColour(colour).b == c.blue))
        ++colour;
      colours.push_back(colour);
    }
    for (int y = 0; y < png.height; ++y)
      for (int x = 0; x < png.width; ++x) {
        const std::size_t i = static_cast<std::size_t>(png.index(x, y));
        if (i >= colours.size()) return ::testing::AssertionFailure() << "an index past the palette";
        const int alpha = i < png.alpha.size() ? png.alpha[i] : 255;
        if (alpha == 0 && blend) continue;
        if (alpha != 255) return ::testing::AssertionFailure() << "a pixel of opacity " << alpha;
        if (colours[i] == 16) return ::testing::AssertionFailure() << "a colour not of the 16";
        pixels_[static_cast<std::size_t>(y0 + y) * GraphicsScreen::Width + x0 + x] = colours[i];
      }
    return ::testing::AssertionSuccess();
  }
  std::vector<int> pixels_;
};

TEST(KittyPresenter, SendsWhatChangedAsEditsThatComposeToEveryFrame) {
  const TerminalGeometry g{80, 24, 8, 16};
  auto presenter = makeKittyPresenter();
  KittyImageModel terminal;
  GraphicsScreen frame = noiseFrame();  // dear to send whole
  const std::string first = presenter->present(frame, g);
  ASSERT_TRUE(terminal.apply(first));
  EXPECT_EQ(terminal.wholes, 1);
  EXPECT_EQ(terminal.wrongPixels(frame), 0);
  // A box going its way over it and lines growing along the right and bottom edges: changes apart
  // each step, of odd sizes.
  for (int step = 0; step < 40; ++step) {
    SCOPED_TRACE(step);
    frame.fillBox(3 + 7 * step, 25 + 3 * step, 13 + 7 * step, 34 + 3 * step, step % 16);
    frame.drawLine(639 - 5 * step, 349, 639, 349, (step + 5) % 16);
    frame.drawLine(639, 0, 639, step, (step + 9) % 16);
    const std::string out = presenter->present(frame, g);
    ASSERT_TRUE(terminal.apply(out));
    ASSERT_EQ(terminal.wrongPixels(frame), 0);
    EXPECT_LT(out.size() * 10, first.size()) << "a few pixels, a small part of the whole";
  }
  EXPECT_EQ(terminal.wholes, 1) << "only edits after the first";
  EXPECT_EQ(presenter->present(frame, g), "") << "nothing changed, nothing sent";
  // Changes side by side on the same rows, mirrored, and one column apart from one of them: the
  // noise between them is not sent, whether they go as one edit or two.
  const int editsBefore = terminal.edits;
  frame.fillBox(4, 200, 9, 260, 3);
  frame.fillBox(630, 200, 635, 260, 3);
  frame.plot(11, 230, 5);
  const std::string mirrored = presenter->present(frame, g);
  ASSERT_TRUE(terminal.apply(mirrored));
  EXPECT_EQ(terminal.wrongPixels(frame), 0);
  EXPECT_LE(terminal.edits - editsBefore, 2);
  EXPECT_LT(mirrored.size() * 10, first.size());
  EXPECT_LT(mirrored.size(), 1500u) << "about 750 pixels changed, between 38,000 of noise";
  // A change too large for one chunk: an edit in many, each still an edit of frame 1.
  unsigned v = 99;
  for (int y = 100; y < 250; ++y)
    for (int x = 200; x < 500; ++x) {
      v = v * 1103515245u + 12345u;
      frame.plot(x, y, static_cast<int>(v >> 16) % 16);
    }
  const std::string large = presenter->present(frame, g);
  ASSERT_TRUE(terminal.apply(large));
  int row = 0, col = 0;
  EXPECT_GT(kittyChunks(large, &row, &col).size(), 1u);
  EXPECT_EQ(terminal.wholes, 1);
  EXPECT_EQ(terminal.wrongPixels(frame), 0);

  // Most of the picture drawn over in one colour: an edit, a solid run over what was there.
  frame.fillBox(0, 0, 639, 300, 9);
  const std::string filled = presenter->present(frame, g);
  ASSERT_TRUE(terminal.apply(filled));
  EXPECT_EQ(terminal.wholes, 1);
  EXPECT_EQ(terminal.wrongPixels(frame), 0);
  EXPECT_LT(filled.size() * 10, first.size());
  // All of it changed, no colour where it was (a new picture): one whole image again; the same
  // after the screen was blanked and at another size, which takes the placement away.
  frame = noiseFrame(777);
  ASSERT_TRUE(terminal.apply(presenter->present(frame, g)));
  EXPECT_EQ(terminal.wholes, 2);
  EXPECT_EQ(terminal.wrongPixels(frame), 0);
  presenter->screenBlanked();
  frame.plot(1, 1, 4);
  ASSERT_TRUE(terminal.apply(presenter->present(frame, g)));
  EXPECT_EQ(terminal.wholes, 3);
  frame.plot(2, 2, 4);
  ASSERT_TRUE(terminal.apply(presenter->present(frame, {100, 30, 8, 16})));
  EXPECT_EQ(terminal.wholes, 4);
  EXPECT_EQ(terminal.wrongPixels(frame), 0);
  // Leaving deletes the image; the next entry starts whole.
  ASSERT_TRUE(terminal.apply(presenter->remove()));
  frame.plot(3, 3, 4);
  ASSERT_TRUE(terminal.apply(presenter->present(frame, {100, 30, 8, 16})));
  EXPECT_EQ(terminal.wholes, 5);
  EXPECT_EQ(terminal.wrongPixels(frame), 0);
}

// ---- Sixel ----

bool haveSixel2png() { return std::system("command -v sixel2png >/dev/null 2>&1") == 0; }

// The picture libsixel decodes from the bytes, and the column (from 1) the image was placed at.
Png decodeSixels(const std::string& out, int* col) {
  std::smatch m;
  const std::size_t dcs = out.find("\x1bP");
  const std::string before = out.substr(0, dcs);
  *col = std::regex_search(before, m, std::regex("\x1b\\[1;(\\d+)H$")) ? std::stoi(m[1]) : 0;
  const testing::TempFolder folder("corridor-sixel");
  const std::string base = folder.file("frame");
  std::ofstream(base + ".six", std::ios::binary) << out.substr(dcs);
  const std::string cmd = "timeout 30 sixel2png -i '" + base + ".six' -o '" + base + ".png' >/dev/null 2>&1";
  Png png;
  if (std::system(cmd.c_str()) == 0) png = decodePng(readFileBytes(base + ".png"));
  return png;
}

TEST(SixelPresenter, DecodedPictureIsTheFrameFittedCentredAndAboveTheLastRow) {
  if (!haveSixel2png()) GTEST_SKIP() << "sixel2png (libsixel-bin) is not installed";
  const GraphicsScreen frame = tileFrame();
  auto presenter = makeSixelPresenter();
  // Smaller and larger than the frame; 149 columns of 6 pixels make an image of odd width.
  for (const TerminalGeometry& g : {TerminalGeometry{80, 24, 8, 16}, TerminalGeometry{149, 38, 6, 13},
                                    TerminalGeometry{100, 30, 10, 20}, TerminalGeometry{80, 24, 8, 16}}) {
    SCOPED_TRACE(std::to_string(g.cols) + "x" + std::to_string(g.rows) + " cells of " + std::to_string(g.cellWidth) +
                 "x" + std::to_string(g.cellHeight));
    const std::string out = presenter->present(frame, g);
    EXPECT_NE(out.find("\x1b[?25l"), std::string::npos) << "the cursor hidden";
    int col = 0;
    Png png = decodeSixels(out, &col);
    ASSERT_TRUE(png.ok);
    ASSERT_GE(col, 1);
    // The image starts on the first row and ends above the last one: a sixel image reaching it
    // would scroll the screen.
    EXPECT_LE(png.height, (g.rows - 1) * g.cellHeight);
    EXPECT_LE((col - 1) * g.cellWidth + png.width, g.cols * g.cellWidth);

    // The picture is what is not black around the border: find its edges on the middle lines.
    int left = 0, right = png.width - 1, top = 0, bottom = png.height - 1;
    while (left < png.width && near(png.rgb(left, png.height / 2), {0, 0, 0})) ++left;
    while (right > 0 && near(png.rgb(right, png.height / 2), {0, 0, 0})) --right;
    const int mid = (left + right) / 2;
    while (top < png.height && near(png.rgb(mid, top), {0, 0, 0})) ++top;
    while (bottom > 0 && near(png.rgb(mid, bottom), {0, 0, 0})) --bottom;
    ASSERT_LT(left, right);
    ASSERT_LT(top, bottom);
    const int width = right - left + 1, height = bottom - top + 1;
    EXPECT_NEAR(static_cast<double>(width) / height, 4.0 / 3.0, 0.01);
    // As large as fits: the full width, or the full height above the last row (to a sixel band).
    const int areaWidth = g.cols * g.cellWidth, areaHeight = (g.rows - 1) * g.cellHeight;
    EXPECT_TRUE(width >= areaWidth - 1 || height >= areaHeight - 6) << width << "x" << height;
    // Centred: the same black either side, and above and below within the rows above the last.
    const int x0 = (col - 1) * g.cellWidth + left;
    EXPECT_NEAR(x0, areaWidth - (x0 + width), 2);
    EXPECT_NEAR(top, areaHeight - (top + height), 6);

    // Every tile's middle in its own colour, and the border in its.
    for (int r = 0; r < TileRows; ++r)
      for (int c = 0; c < TileCols; ++c) {
        const int x = left + static_cast<int>((c + 0.5) * width / TileCols);
        const int y = top + static_cast<int>((r + 0.5) * height / TileRows);
        EXPECT_TRUE(near(png.rgb(x, y), egaColour(tileColour(c, r)))) << c << "," << r << ": " << show(png.rgb(x, y));
      }
    EXPECT_TRUE(near(png.rgb(left, top), egaColour(BorderColour))) << show(png.rgb(left, top));
    EXPECT_TRUE(near(png.rgb(right, bottom), egaColour(BorderColour))) << show(png.rgb(right, bottom));
  }
}

TEST(SixelPresenter, EveryPixelIsTheNearestFramePixelInItsEgaColour) {
  if (!haveSixel2png()) GTEST_SKIP() << "sixel2png (libsixel-bin) is not installed";
  const GraphicsScreen frame = noiseFrame();
  auto presenter = makeSixelPresenter();
  for (const TerminalGeometry& g : {TerminalGeometry{80, 24, 8, 16}, TerminalGeometry{149, 38, 6, 13}}) {
    SCOPED_TRACE(std::to_string(g.cols) + "x" + std::to_string(g.rows));
    int col = 0;
    Png png = decodeSixels(presenter->present(frame, g), &col);
    ASSERT_TRUE(png.ok);
    const PixelBox p = fitPicture(g.cols * g.cellWidth, (g.rows - 1) * g.cellHeight / 6 * 6);
    const int left = p.x - (col - 1) * g.cellWidth;
    int wrong = 0, outside = 0;
    for (int y = 0; y < png.height; ++y)
      for (int x = 0; x < png.width; ++x) {
        const int px = x - left, py = y - p.y;
        if (px < 0 || py < 0 || px >= p.width || py >= p.height) {
          outside += !near(png.rgb(x, y), {0, 0, 0});
          continue;
        }
        const int sx = (2 * px + 1) * GraphicsScreen::Width / (2 * p.width);
        const int sy = (2 * py + 1) * GraphicsScreen::Height / (2 * p.height);
        wrong += !near(png.rgb(x, y), egaColour(frame.pixel(sx, sy)));
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(outside, 0) << "black around the picture";
  }
}

// A terminal that keeps sixels as the cells they cover (as mlterm does): every image placed at its
// cell, decoded by libsixel, replaces the pixels under it. Colours as decoded, one int each.
class SixelScreenModel {
 public:
  explicit SixelScreenModel(const TerminalGeometry& g)
      : g_(g), pixels_(static_cast<std::size_t>(g.cols * g.cellWidth) * g.rows * g.cellHeight, 0) {}

  ::testing::AssertionResult apply(const std::string& out) {
    static const std::regex placed("\x1b\\[(\\d+);(\\d+)H\x1bP");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), placed); it != std::sregex_iterator(); ++it) {
      const int row = std::stoi((*it)[1]), col = std::stoi((*it)[2]);
      const std::size_t from = static_cast<std::size_t>(it->position(0)), end = out.find("\x1b\\", from);
      if (end == std::string::npos) return ::testing::AssertionFailure() << "an image without its end";
      int placedCol = 0;
      Png png = decodeSixels(out.substr(from, end + 2 - from), &placedCol);
      if (!png.ok) return ::testing::AssertionFailure() << "an image libsixel cannot read";
      const int x0 = (col - 1) * g_.cellWidth, y0 = (row - 1) * g_.cellHeight;
      if (x0 + png.width > g_.cols * g_.cellWidth || y0 + png.height > (g_.rows - 1) * g_.cellHeight)
        return ::testing::AssertionFailure() << "an image past the picture's area at " << row << ";" << col;
      for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x) {
          const Png::Rgb c = png.rgb(x, y);
          pixels_[static_cast<std::size_t>(y0 + y) * g_.cols * g_.cellWidth + x0 + x] = c.r << 16 | c.g << 8 | c.b;
        }
      ++images;
    }
    return ::testing::AssertionSuccess();
  }
  // Pixels where the two screens differ.
  int differences(const SixelScreenModel& other) const {
    int n = 0;
    for (std::size_t i = 0; i < pixels_.size(); ++i) n += pixels_[i] != other.pixels_[i];
    return n;
  }
  int images = 0;

 private:
  TerminalGeometry g_;
  std::vector<int> pixels_;
};

// The strips sent for each change, placed at their cells, show what the whole frame shows, with
// cells of a height that is a sixel band's multiple and of one that is not; small changes send a
// small part of it; xterm gets whole frames.
TEST(SixelPresenter, ChangedStripsPlacedAtTheirCellsShowTheWholeFrame) {
  if (!haveSixel2png()) GTEST_SKIP() << "sixel2png (libsixel-bin) is not installed";
  for (const TerminalGeometry& g : {TerminalGeometry{80, 24, 8, 16}, TerminalGeometry{149, 38, 6, 13}}) {
    SCOPED_TRACE(std::to_string(g.cols) + "x" + std::to_string(g.rows));
    GraphicsScreen frame = tileFrame();
    auto presenter = makeSixelPresenter();
    SixelScreenModel terminal(g);
    const std::string first = presenter->present(frame, g);
    ASSERT_TRUE(terminal.apply(first));
    EXPECT_EQ(terminal.images, 1) << "the first frame whole";
    for (int step = 0; step < 6; ++step) {
      SCOPED_TRACE(step);
      frame.fillBox(100 + 37 * step, 40 + 29 * step, 131 + 37 * step, 61 + 29 * step, (step + 3) % 16);
      frame.drawLine(0, 349 - step, 639, 349 - step, step % 16);  // the bottom rows, edge to edge
      frame.plot(639, 3 * step, 15 - step);                         // the right edge
      const std::string out = presenter->present(frame, g);
      EXPECT_LT(out.size() * 3, first.size());
      ASSERT_TRUE(terminal.apply(out));
      SixelScreenModel whole(g);
      ASSERT_TRUE(whole.apply(makeSixelPresenter()->present(frame, g)));
      ASSERT_EQ(terminal.differences(whole), 0);
    }
    EXPECT_EQ(presenter->present(frame, g), "") << "nothing changed, nothing sent";

    auto xterm = makeSixelPresenter(true);
    xterm->present(frame, g);
    frame.plot(320, 100, 4);
    SixelScreenModel once(g);
    ASSERT_TRUE(once.apply(xterm->present(frame, g)));
    EXPECT_EQ(once.images, 1);
    SixelScreenModel whole(g);
    ASSERT_TRUE(whole.apply(makeSixelPresenter()->present(frame, g)));
    EXPECT_EQ(once.differences(whole), 0) << "one whole frame";
  }
}

// Small changes scattered over the picture leave an image showing in each of their cells; a
// terminal keeps only so many (mlterm 512, past which it drops new ones unseen), so the presenter
// never leaves more than 256 showing, yet still sends most frames as pieces, and brings the count
// down by sending some cells again, not the whole picture.
TEST(SixelPresenter, ScatteredChangesLeaveNoMoreImagesShowingThanTerminalsKeep) {
  const TerminalGeometry g{80, 24, 8, 16};
  static const std::regex placed("\x1b\\[(\\d+);(\\d+)H\x1bP[^\"]*\"1;1;(\\d+);(\\d+)");
  std::vector<int> shown(static_cast<std::size_t>(g.cols * g.rows), -1);  // the image each cell shows
  int images = 0, pieceFrames = 0;
  GraphicsScreen frame = tileFrame();
  auto presenter = makeSixelPresenter();
  unsigned v = 7;
  for (int n = 0; n < 300; ++n) {
    for (int i = 0; i < 6; ++i) {
      v = v * 1103515245u + 12345u;
      frame.plot(static_cast<int>(v >> 8) % GraphicsScreen::Width, static_cast<int>(v >> 20) % GraphicsScreen::Height,
                 static_cast<int>(v >> 4) % 16);
    }
    const std::string out = presenter->present(frame, g);
    if (n > 0) {
      ASSERT_LT(out.size() * 2, makeSixelPresenter()->present(frame, g).size()) << "frame " << n;
    }
    int placedNow = 0;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), placed); it != std::sregex_iterator(); ++it, ++placedNow) {
      const int row = std::stoi((*it)[1]) - 1, col = std::stoi((*it)[2]) - 1;
      const int cols = (std::stoi((*it)[3]) + g.cellWidth - 1) / g.cellWidth;
      const int rows = (std::stoi((*it)[4]) + g.cellHeight - 1) / g.cellHeight;
      for (int r = row; r < row + rows && r < g.rows; ++r)
        for (int c = col; c < col + cols && c < g.cols; ++c) shown[static_cast<std::size_t>(r * g.cols + c)] = images;
      ++images;
    }
    pieceFrames += placedNow > 1;
    std::vector<int> distinct(shown);
    std::sort(distinct.begin(), distinct.end());
    const auto count = std::unique(distinct.begin(), distinct.end()) - distinct.begin();
    ASSERT_LE(count, 256 + 1) << "frame " << n;  // and the cells no image has reached
  }
  EXPECT_GT(pieceFrames, 200);
}

// Past the limit, the cells sent again over the changes show what the whole frame shows.
TEST(SixelPresenter, CellsSentAgainPastTheImageLimitShowTheWholeFrame) {
  if (!haveSixel2png()) GTEST_SKIP() << "sixel2png (libsixel-bin) is not installed";
  const TerminalGeometry g{80, 24, 8, 16};
  GraphicsScreen frame = tileFrame();
  auto presenter = makeSixelPresenter();
  SixelScreenModel terminal(g);
  ASSERT_TRUE(terminal.apply(presenter->present(frame, g)));
  unsigned v = 11;
  int images = 0, checked = 0;
  for (int n = 0; n < 60; ++n) {
    SCOPED_TRACE(n);
    // Dots all over, and a short line now and then that crosses cells.
    for (int i = 0; i < 12; ++i) {
      v = v * 1103515245u + 12345u;
      const int x = static_cast<int>(v >> 8) % GraphicsScreen::Width, y = static_cast<int>(v >> 20) % GraphicsScreen::Height;
      if (i == 0 && n % 3 == 0) frame.drawLine(x, y, std::min(x + 40, 639), std::min(y + 30, 349), n % 16);
      else frame.plot(x, y, static_cast<int>(v >> 4) % 16);
    }
    ASSERT_TRUE(terminal.apply(presenter->present(frame, g)));
    images = terminal.images;
    if (images < 256) continue;  // before the limit the other test checks the pieces
    SixelScreenModel whole(g);
    ASSERT_TRUE(whole.apply(makeSixelPresenter()->present(frame, g)));
    ASSERT_EQ(terminal.differences(whole), 0);
    ++checked;
  }
  EXPECT_GT(checked, 10) << "frames past the limit, " << images << " images sent";
}

// ---- Symbols ----

struct VisibleCell {
  std::uint32_t ch = 0;
  VTermColor fg{}, bg{};
};

VisibleCell cellAt(VTermScreen* screen, int row, int col) {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen, VTermPos{row, col}, &cell);
  VisibleCell v{cell.chars[0], cell.fg, cell.bg};
  return v;
}

// The colour a cell shows in a region of one colour: the background of a blank, the foreground of
// a full block.
VTermColor seen(const VisibleCell& c) { return c.ch == 0x2588 ? c.fg : c.bg; }

TEST(SymbolsPresenter, ShowsTheColoursInTheFittedCellsAsTheTerminalTakesThem) {
  GraphicsScreen frame;
  frame.fillBox(0, 0, 319, 349, 4);     // red
  frame.fillBox(320, 0, 639, 349, 14);  // yellow
  const TerminalGeometry g{80, 24, 8, 16};
  const CellBox cells = fitCells(g);
  for (ColourMode mode : {ColourMode::Ansi16, ColourMode::Direct}) {
    auto presenter = makeSymbolsPresenter(mode);
    const std::string out = presenter->present(frame, g);
    VTerm* vt = vterm_new(g.rows, g.cols);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    vterm_input_write(vt, out.data(), out.size());
    for (int row : {0, 11, 23}) {
      VTermColor left = seen(cellAt(screen, row, cells.col + 2));
      VTermColor right = seen(cellAt(screen, row, cells.col + cells.cols - 3));
      if (mode == ColourMode::Direct) {
        ASSERT_TRUE(VTERM_COLOR_IS_RGB(&left));
        EXPECT_EQ(left.rgb.red, 170);
        EXPECT_EQ(left.rgb.green, 0);
        EXPECT_EQ(left.rgb.blue, 0);
        ASSERT_TRUE(VTERM_COLOR_IS_RGB(&right));
        EXPECT_EQ(right.rgb.red, 255);
        EXPECT_EQ(right.rgb.green, 255);
        EXPECT_EQ(right.rgb.blue, 85);
      } else {
        ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&left));
        EXPECT_EQ(left.indexed.idx, terminalColour(4, ColourMode::Ansi16));
        ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&right));
        EXPECT_EQ(right.indexed.idx, terminalColour(14, ColourMode::Ansi16));
      }
      // Outside the picture nothing was written.
      EXPECT_EQ(cellAt(screen, row, cells.col - 1).ch, 0u);
      EXPECT_EQ(cellAt(screen, row, cells.col + cells.cols).ch, 0u);
      EXPECT_NE(cellAt(screen, row, cells.col).ch, 0u);
      EXPECT_NE(cellAt(screen, row, cells.col + cells.cols - 1).ch, 0u);
    }
    vterm_free(vt);
  }
}

// A terminal fed the presenter's output, frame after frame, read back cell by cell.
class ScreenOfCells {
 public:
  explicit ScreenOfCells(const TerminalGeometry& g) : g_(g), vt_(vterm_new(g.rows, g.cols)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~ScreenOfCells() { vterm_free(vt_); }
  ScreenOfCells(const ScreenOfCells&) = delete;
  ScreenOfCells& operator=(const ScreenOfCells&) = delete;
  void feed(const std::string& out) { vterm_input_write(vt_, out.data(), out.size()); }
  // Every cell's character and colours, row by row.
  std::vector<std::string> cells() const {
    std::vector<std::string> d;
    for (int row = 0; row < g_.rows; ++row)
      for (int col = 0; col < g_.cols; ++col) {
        // What shows: a blank's foreground and a full block's background do not.
        VisibleCell c = cellAt(screen_, row, col);
        const auto rgb = [](const VTermColor& v) {
          return std::to_string(v.rgb.red) + "," + std::to_string(v.rgb.green) + "," + std::to_string(v.rgb.blue);
        };
        const bool blank = c.ch == 0 || c.ch == ' ', full = c.ch == 0x2588;
        d.push_back(std::to_string(row) + "," + std::to_string(col) + ": " + std::to_string(blank ? ' ' : c.ch) + " " +
                    (blank ? "-" : rgb(c.fg)) + " on " + (full ? "-" : rgb(c.bg)));
      }
    return d;
  }

 private:
  TerminalGeometry g_;
  VTerm* vt_;
  VTermScreen* screen_;
};

TEST(SymbolsPresenter, SendsOnlyTheCellsThatChangedAndEverythingAfterABlankScreen) {
  const TerminalGeometry g{80, 25, 8, 16};
  GraphicsScreen frame = tileFrame();
  auto presenter = makeSymbolsPresenter(ColourMode::Direct);
  const std::string first = presenter->present(frame, g);

  // A small change in the middle of the picture: a few cells of one row are sent again.
  frame.fillBox(300, 170, 330, 174, 12);
  const std::string second = presenter->present(frame, g);
  EXPECT_LT(second.size() * 100, first.size()) << "a few cells of 25 rows";
  EXPECT_EQ(std::count(second.begin(), second.end(), 'H'), 1) << "one cursor move, to the changed cells";

  // An unchanged frame sends no cells; after the screen was blanked, every row again.
  EXPECT_EQ(presenter->present(frame, g).find('H'), std::string::npos);
  presenter->screenBlanked();
  const std::string again = presenter->present(frame, g);
  EXPECT_EQ(std::count(again.begin(), again.end(), 'H'), fitCells(g).rows);
}

// Cells sent in runs of any length show what the whole picture sent at once shows, also where the
// cells stand on different numbers of the frame's pixels, or on fewer than chafa's cell.
TEST(SymbolsPresenter, ChangesSentCellByCellShowTheWholePicture) {
  for (const TerminalGeometry& g : {TerminalGeometry{80, 25, 8, 16}, TerminalGeometry{100, 30, 8, 16},
                                    TerminalGeometry{160, 60, 8, 16}}) {
    SCOPED_TRACE(std::to_string(g.cols) + "x" + std::to_string(g.rows));
    GraphicsScreen frame = tileFrame();
    auto presenter = makeSymbolsPresenter(ColourMode::Direct);
    ScreenOfCells terminal(g);
    terminal.feed(presenter->present(frame, g));
    // A box gliding down and right over the tiles, leaving a trail of changed cells.
    for (int step = 0; step < 12; ++step) {
      frame.fillBox(40 + 23 * step, 13 * step, 90 + 23 * step, 40 + 13 * step, step % 2 ? 0 : 13);
      terminal.feed(presenter->present(frame, g));
      auto fresh = makeSymbolsPresenter(ColourMode::Direct);
      ScreenOfCells whole(g);
      whole.feed(fresh->present(frame, g));
      const std::vector<std::string> shown = terminal.cells(), want = whole.cells();
      const auto differ = std::mismatch(shown.begin(), shown.end(), want.begin());
      ASSERT_TRUE(differ.first == shown.end()) << "step " << step << ": " << *differ.first << " instead of " << *differ.second;
    }
  }
}

// ---- Recording ----

class RecordPresenterTest : public ::testing::Test {
 protected:
  testing::TempFolder folder_{"corridor-record"};
  std::string dir_ = folder_.path();
};

TEST_F(RecordPresenterTest, WritesEachFrameAsAnIndexedPngInTheEgaPaletteAfterTheFramesThere) {
  std::ofstream(dir_ + "/frame-000007.png") << "from an earlier run";
  std::ofstream(dir_ + "/notes.txt") << "not a frame";
  auto presenter = makeRecordPresenter(dir_);
  GraphicsScreen first = noiseFrame();
  GraphicsScreen second = tileFrame();
  second.drawLine(0, 0, 639, 349, 16);  // drawn as 15
  EXPECT_EQ(presenter->present(first, {80, 24, 8, 16}), "") << "nothing on the terminal";
  EXPECT_EQ(presenter->present(second, {80, 24, 8, 16}), "");
  EXPECT_EQ(presenter->remove(), "");

  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"frame-000007.png", "frame-000008.png", "frame-000009.png", "notes.txt"}))
      << "no temporary file left";

  const GraphicsScreen* frames[] = {&first, &second};
  for (int i = 0; i < 2; ++i) {
    Png png = decodePng(readFileBytes(dir_ + "/frame-00000" + std::to_string(8 + i) + ".png"));
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, 640);
    EXPECT_EQ(png.height, 350);
    EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
    ASSERT_EQ(png.palette.size(), 16u);
    for (int pc = 0; pc < 16; ++pc) {
      Rgb c = egaColour(pc);
      EXPECT_EQ(png.palette[pc].red, c.r) << pc;
      EXPECT_EQ(png.palette[pc].green, c.g) << pc;
      EXPECT_EQ(png.palette[pc].blue, c.b) << pc;
    }
    int wrong = 0;
    for (int y = 0; y < 350; ++y)
      for (int x = 0; x < 640; ++x) wrong += png.index(x, y) != frames[i]->pixel(x, y);
    EXPECT_EQ(wrong, 0) << i;
  }
  EXPECT_EQ(decodePng(readFileBytes(dir_ + "/frame-000009.png")).index(0, 0), 15);
}

TEST_F(RecordPresenterTest, AnUnwritableDirectoryLosesFramesQuietly) {
  auto presenter = makeRecordPresenter(dir_ + "/missing");
  EXPECT_EQ(presenter->present(tileFrame(), {80, 24, 8, 16}), "");
  EXPECT_FALSE(fs::exists(dir_ + "/missing"));
}

}  // namespace
}  // namespace corridor
