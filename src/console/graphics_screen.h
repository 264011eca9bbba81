// The 640x350 16-colour graphics screen of the saver: an array of colour numbers that every
// primitive draws on, so tests compare pixels exactly. Coordinates are reals rounded to the nearest
// pixel (halves to even); drawing off the screen is clipped here, once; a colour above 15 is 15.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace corridor {

// A programming error of the saver's own (a negative radius, a block put where it does not fit, a
// malformed drawing string): reported, never undefined behaviour.
struct GraphicsError : std::logic_error {
  using std::logic_error::logic_error;
};

// A rectangle of pixels, both corners included.
struct ImageBlock {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // row by row
};

class GraphicsScreen {
 public:
  static constexpr int Width = 640;
  static constexpr int Height = 350;
  // The pixel aspect of the 4:3 display: a shape is round when its height in pixels is 187/256 of
  // its width.
  static constexpr double PixelAspect = 187.0 / 256.0;

  GraphicsScreen();

  // As after entering graphics: every pixel 0, current and text colour 15, the pen at the centre
  // (320, 175) with fractions of one half, rotation angle 0.
  void reset();

  void clearGraphics();
  void drawLine(double x1, double y1, double x2, double y2, int colour);
  void drawBox(double x1, double y1, double x2, double y2, int colour);
  void fillBox(double x1, double y1, double x2, double y2, int colour);
  // No aspect: a round circle on the display; see the ellipse rules for the others.
  void drawEllipse(double cx, double cy, double r, int colour, std::optional<double> aspect = std::nullopt);
  ImageBlock captureBlock(double x1, double y1, double x2, double y2);
  void putBlock(double x, double y, const ImageBlock& block);
  // Flood fill from the pen's pixel with `fill`, bounded by `border` (4-connected).
  void paint(int fill, int border);

  // Text cells: 80 columns by 25 rows of 8x14 pixels. A glyph replaces its whole cell: its pixels
  // in the text colour, the rest colour 0.
  void drawGlyph(int row, int col, std::uint8_t ch);

  int pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * Width + x]; }
  using Pixels = std::array<std::uint8_t, Width * Height>;
  const Pixels& pixels() const { return pixels_; }
  // Bumped by every change, so a presenter can skip unchanged frames.
  std::uint64_t version() const { return version_; }

  int currentColour() const { return colour_; }
  void setCurrentColour(int colour);
  int textColour() const { return textColour_; }

  // The pen of drawing strings and the current point of the primitives, kept to 1/256 of a pixel.
  struct Pen {
    std::int64_t x256 = 0, y256 = 0;
    int x() const;  // the pixel: the whole part
    int y() const;
  };
  Pen& pen() { return pen_; }
  const Pen& pen() const { return pen_; }
  void movePenTo(double x, double y);  // to a pixel, fractions one half
  int angle() const { return angle_; }
  void setAngle(int degrees) { angle_ = degrees; }

  // One pixel, clipped; used by the primitives and the drawing strings.
  void plot(int x, int y, int colour);

 private:
  Pixels pixels_{};
  int colour_ = 15;
  int textColour_ = 15;
  Pen pen_;
  int angle_ = 0;
  std::uint64_t version_ = 0;
};

// Rounds to the nearest whole number, halves to the even neighbour (0.5 -> 0, 1.5 -> 2).
int roundHalfEven(double v);

// The drawing command language: U D L R M B N C TA P. Throws GraphicsError on a malformed string.
void runDrawing(GraphicsScreen& g, std::string_view commands);

}  // namespace corridor
