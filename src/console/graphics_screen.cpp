#include "console/graphics_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "console/font_8x14.h"

namespace corridor {

namespace {

// Coordinates far off the screen are pulled in to this distance, so the integer arithmetic of the
// rasterisers never overflows; nothing that far out is ever visible anyway.
constexpr int CoordinateLimit = 1 << 28;

int toPixel(double v) {
  if (std::isnan(v)) throw GraphicsError("graphics: coordinate is not a number");
  return std::clamp(roundHalfEven(v), -CoordinateLimit, CoordinateLimit);
}

int checkedColour(int colour) {
  if (colour < 0) throw GraphicsError("graphics: negative colour number");
  return colour;
}

// floor(n / d) for d > 0.
std::int64_t floorDiv(std::int64_t n, std::int64_t d) {
  std::int64_t q = n / d;
  if ((n % d != 0) && (n < 0)) --q;
  return q;
}

// The nearest whole number to num/den (den != 0), halves upwards, so that a line drawn either way
// round takes the same pixels.
std::int64_t nearestOfRatio(std::int64_t num, std::int64_t den) {
  if (den < 0) {
    num = -num;
    den = -den;
  }
  return floorDiv(2 * num + den, 2 * den);
}

// Walks the major axis, only over the part of it that is on the screen, and takes the nearest
// pixel on the minor axis: at most one screen width of steps however long the line.
void rasterLine(GraphicsScreen& g, int x1, int y1, int x2, int y2, int colour) {
  const std::int64_t dx = std::int64_t{x2} - x1, dy = std::int64_t{y2} - y1;
  if (dx == 0 && dy == 0) {
    g.plot(x1, y1, colour);
    return;
  }
  if (std::llabs(dx) >= std::llabs(dy)) {
    const int from = std::max(std::min(x1, x2), 0), to = std::min(std::max(x1, x2), GraphicsScreen::Width - 1);
    for (int x = from; x <= to; ++x)
      g.plot(x, static_cast<int>(y1 + nearestOfRatio((std::int64_t{x} - x1) * dy, dx)), colour);
  } else {
    const int from = std::max(std::min(y1, y2), 0), to = std::min(std::max(y1, y2), GraphicsScreen::Height - 1);
    for (int y = from; y <= to; ++y)
      g.plot(static_cast<int>(x1 + nearestOfRatio((std::int64_t{y} - y1) * dx, dy)), y, colour);
  }
}

}  // namespace

int roundHalfEven(double v) {
  if (std::isnan(v)) return 0;
  double r = std::nearbyint(v);  // the default rounding mode: to nearest, ties to even
  if (r >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (r <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(r);
}

int GraphicsScreen::Pen::x() const { return static_cast<int>(x256 >> 8); }
int GraphicsScreen::Pen::y() const { return static_cast<int>(y256 >> 8); }

GraphicsScreen::GraphicsScreen() { reset(); }

void GraphicsScreen::reset() {
  pixels_.fill(0);
  colour_ = 15;
  textColour_ = 15;
  pen_.x256 = Width / 2 * 256 + 128;
  pen_.y256 = Height / 2 * 256 + 128;
  angle_ = 0;
  ++version_;
}

void GraphicsScreen::clearGraphics() {
  pixels_.fill(0);
  ++version_;
}

void GraphicsScreen::setCurrentColour(int colour) { colour_ = checkedColour(colour); }

void GraphicsScreen::movePenTo(double x, double y) {
  pen_.x256 = static_cast<std::int64_t>(toPixel(x)) * 256 + 128;
  pen_.y256 = static_cast<std::int64_t>(toPixel(y)) * 256 + 128;
}

void GraphicsScreen::plot(int x, int y, int colour) {
  if (x < 0 || x >= Width || y < 0 || y >= Height) return;
  auto c = static_cast<std::uint8_t>(std::clamp(colour, 0, 15));
  auto& p = pixels_[static_cast<std::size_t>(y) * Width + x];
  if (p != c) {
    p = c;
    ++version_;
  }
}

void GraphicsScreen::drawLine(double x1, double y1, double x2, double y2, int colour) {
  colour_ = checkedColour(colour);
  rasterLine(*this, toPixel(x1), toPixel(y1), toPixel(x2), toPixel(y2), colour);
  movePenTo(x2, y2);
}

void GraphicsScreen::drawBox(double x1, double y1, double x2, double y2, int colour) {
  colour_ = checkedColour(colour);
  const int ax = toPixel(x1), ay = toPixel(y1), bx = toPixel(x2), by = toPixel(y2);
  rasterLine(*this, ax, ay, bx, ay, colour);
  rasterLine(*this, ax, by, bx, by, colour);
  rasterLine(*this, ax, ay, ax, by, colour);
  rasterLine(*this, bx, ay, bx, by, colour);
  movePenTo(x2, y2);
}

void GraphicsScreen::fillBox(double x1, double y1, double x2, double y2, int colour) {
  colour_ = checkedColour(colour);
  const int ax = toPixel(x1), ay = toPixel(y1), bx = toPixel(x2), by = toPixel(y2);
  const int left = std::max(std::min(ax, bx), 0), right = std::min(std::max(ax, bx), Width - 1);
  const int top = std::max(std::min(ay, by), 0), bottom = std::min(std::max(ay, by), Height - 1);
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) plot(x, y, colour);
  movePenTo(x2, y2);
}

namespace {

// The ratio of the short radius to r, in steps of 1/256, and whether r is the vertical radius.
struct EllipseShape {
  double q;
  bool rIsVertical;
};

EllipseShape ellipseShape(std::optional<double> aspect) {
  if (!aspect) return {GraphicsScreen::PixelAspect, false};
  const double a = *aspect;
  if (std::isnan(a)) throw GraphicsError("graphics: ellipse aspect is not a number");
  if (a > 1) return {roundHalfEven(256 / a) / 256.0, true};
  // The low byte of the aspect in 1/256 steps, as a 16-bit ratio register would keep it.
  const double v = std::nearbyint(256 * a);
  if (!std::isfinite(v)) return {1.0, false};  // so large that its low byte is 0
  double b = std::fmod(v, 256.0);
  if (b < 0) b += 256;
  if (b != 0) return {b / 256, false};
  return {v != 0 ? 1.0 : 0.0, false};
}

}  // namespace

void GraphicsScreen::drawEllipse(double cx, double cy, double r, int colour, std::optional<double> aspect) {
  if (std::isnan(r)) throw GraphicsError("graphics: ellipse radius is not a number");
  const int radius = std::min(roundHalfEven(r), CoordinateLimit);
  if (radius < 0) throw GraphicsError("graphics: negative ellipse radius");
  colour_ = checkedColour(colour);
  const EllipseShape shape = ellipseShape(aspect);
  const int shortRadius = roundHalfEven(radius * shape.q);
  const int rx = shape.rIsVertical ? shortRadius : radius;
  const int ry = shape.rIsVertical ? radius : shortRadius;
  const int x0 = toPixel(cx), y0 = toPixel(cy);
  movePenTo(cx, cy);
  if (rx == 0 || ry == 0) {
    rasterLine(*this, x0 - rx, y0 - ry, x0 + rx, y0 + ry, colour);
    return;
  }
  // Where the outline is flatter than 45 degrees it is walked column by column, elsewhere row by
  // row; the two parts overlap by a step so the outline has no gaps. Only on-screen columns and
  // rows are walked.
  const double a = rx, b = ry, diagonal = std::sqrt(a * a + b * b);
  const int xLimit = std::min(rx, static_cast<int>(std::ceil(a * a / diagonal)));
  const int yLimit = std::min(ry, static_cast<int>(std::ceil(b * b / diagonal)));
  for (int x = std::max(x0 - xLimit, 0); x <= std::min(x0 + xLimit, Width - 1); ++x) {
    const double t = (x - x0) / a;
    const int dy = static_cast<int>(std::nearbyint(b * std::sqrt(std::max(0.0, 1 - t * t))));
    plot(x, y0 - dy, colour);
    plot(x, y0 + dy, colour);
  }
  for (int y = std::max(y0 - yLimit, 0); y <= std::min(y0 + yLimit, Height - 1); ++y) {
    const double t = (y - y0) / b;
    const int dx = static_cast<int>(std::nearbyint(a * std::sqrt(std::max(0.0, 1 - t * t))));
    plot(x0 - dx, y, colour);
    plot(x0 + dx, y, colour);
  }
}

ImageBlock GraphicsScreen::captureBlock(double x1, double y1, double x2, double y2) {
  const int ax = toPixel(x1), ay = toPixel(y1), bx = toPixel(x2), by = toPixel(y2);
  const int left = std::min(ax, bx), right = std::max(ax, bx), top = std::min(ay, by), bottom = std::max(ay, by);
  if (left < 0 || top < 0 || right >= Width || bottom >= Height)
    throw GraphicsError("graphics: block captured outside the screen");
  ImageBlock block;
  block.width = right - left + 1;
  block.height = bottom - top + 1;
  block.pixels.reserve(static_cast<std::size_t>(block.width) * block.height);
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) block.pixels.push_back(static_cast<std::uint8_t>(pixel(x, y)));
  movePenTo(x2, y2);
  return block;
}

void GraphicsScreen::putBlock(double x, double y, const ImageBlock& block) {
  const int left = toPixel(x), top = toPixel(y);
  if (block.width < 0 || block.height < 0 ||
      block.pixels.size() != static_cast<std::size_t>(block.width) * static_cast<std::size_t>(block.height))
    throw GraphicsError("graphics: malformed image block");
  if (left < 0 || top < 0 || left > Width - block.width || top > Height - block.height)
    throw GraphicsError("graphics: block put where it does not fit on the screen");
  for (int row = 0; row < block.height; ++row)
    for (int col = 0; col < block.width; ++col)
      plot(left + col, top + row, block.pixels[static_cast<std::size_t>(row) * block.width + col]);
  movePenTo(x, y);
}

// A scan-line fill with its own stack of seeds, so a large region cannot exhaust the call stack.
// A pixel joins when it is reachable through pixels not of the border colour; a separate mark
// keeps pixels that already have the fill colour from stopping or repeating the walk.
void GraphicsScreen::paint(int fill, int border) {
  checkedColour(fill);
  checkedColour(border);
  const int sx = pen_.x(), sy = pen_.y();
  if (sx < 0 || sx >= Width || sy < 0 || sy >= Height) return;
  colour_ = fill;
  const int b = std::min(border, 15);
  std::vector<bool> seen(static_cast<std::size_t>(Width) * Height);
  auto open = [&](int x, int y) {
    const auto i = static_cast<std::size_t>(y) * Width + x;
    return !seen[i] && pixels_[i] != b;
  };
  std::vector<std::pair<int, int>> seeds{{sx, sy}};
  while (!seeds.empty()) {
    auto [x, y] = seeds.back();
    seeds.pop_back();
    if (!open(x, y)) continue;
    int left = x, right = x;
    while (left > 0 && open(left - 1, y)) --left;
    while (right < Width - 1 && open(right + 1, y)) ++right;
    for (int i = left; i <= right; ++i) {
      seen[static_cast<std::size_t>(y) * Width + i] = true;
      plot(i, y, fill);
    }
    for (int ny : {y - 1, y + 1}) {
      if (ny < 0 || ny >= Height) continue;
      // One seed per run of open pixels along the neighbouring row.
      bool inRun = false;
      for (int i = left; i <= right; ++i) {
        const bool o = open(i, ny);
        if (o && !inRun) seeds.emplace_back(i, ny);
        inRun = o;
      }
    }
  }
}

void GraphicsScreen::drawGlyph(int row, int col, std::uint8_t ch) {
  if (row < 1 || row > 25 || col < 1 || col > 80) return;
  const int x0 = (col - 1) * 8, y0 = (row - 1) * 14;
  for (int r = 0; r < 14; ++r) {
    const std::uint8_t bits = font8x14[ch][r];
    for (int c = 0; c < 8; ++c) plot(x0 + c, y0 + r, (bits & (0x80 >> c)) ? textColour_ : 0);
  }
}

}  // namespace corridor
