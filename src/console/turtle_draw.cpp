// The drawing command language of the saver's logo and clock faces: pen moves, prefixes, colour,
// rotation and paint, interpreted straight onto the graphics screen.
#include <cctype>
#include <cmath>
#include <numbers>
#include <optional>

#include "common/ascii.h"
#include "console/graphics_screen.h"

namespace corridor {

namespace {

// The pen never wanders further than this (in 1/256 pixel), so its pixel always fits an int.
constexpr std::int64_t PenLimit = std::int64_t{1} << 36;

struct Reader {
  std::string_view text;
  std::size_t at = 0;

  [[noreturn]] void fail(const char* what) const {
    throw GraphicsError(std::string("drawing string: ") + what + " at offset " + std::to_string(at));
  }
  void skipBlanks() {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  }
  // The next character that is not a blank, 0 at the end.
  char peek() {
    skipBlanks();
    return at < text.size() ? text[at] : '\0';
  }
  bool atLetter() { return isAsciiLetter(peek()); }

  // "+" or "-" and one to five digits, blanks allowed anywhere in between.
  int number() {
    int sign = 1;
    if (char c = peek(); c == '+' || c == '-') {
      sign = c == '-' ? -1 : 1;
      ++at;
    }
    int value = 0, digits = 0;
    while (std::isdigit(static_cast<unsigned char>(peek()))) {
      if (++digits > 5) fail("number of more than five digits");
      value = value * 10 + (text[at++] - '0');
    }
    if (digits == 0) fail("number expected");
    return sign * value;
  }
  // A number follows a command only when the next non-blank character is not a letter.
  std::optional<int> optionalNumber() {
    if (peek() == '\0' || atLetter()) return std::nullopt;
    return number();
  }
  int requiredNumber() {
    if (peek() == '\0' || atLetter()) fail("number required");
    return number();
  }
  void comma() {
    if (peek() != ',') fail("comma required");
    ++at;
  }
};

int colourNumber(Reader& in) {
  const int n = in.requiredNumber();
  if (n < 0) in.fail("negative colour");
  return n > 15 ? 15 : n;
}

struct Offset {
  std::int64_t dx256, dy256;
};

// Rotated counter-clockwise on the display: the pixel aspect stretches the horizontal part of a
// vertical move and shrinks the vertical part of a horizontal one, so shapes keep their look.
Offset rotate(int dx, int dy, int degrees) {
  if (degrees == 0 || degrees == 360) return {std::int64_t{dx} * 256, std::int64_t{dy} * 256};
  const double theta = degrees * std::numbers::pi / 180, a = GraphicsScreen::PixelAspect;
  const double c = std::cos(theta), s = std::sin(theta);
  const double rx = dx * c + dy * s / a, ry = dy * c - dx * s * a;
  return {static_cast<std::int64_t>(std::nearbyint(rx * 256)), static_cast<std::int64_t>(std::nearbyint(ry * 256))};
}

std::int64_t keepNear(std::int64_t v) { return v > PenLimit ? PenLimit : v < -PenLimit ? -PenLimit : v; }

struct Prefixes {
  bool noDraw = false, noMove = false;
};

void move(GraphicsScreen& g, Prefixes& prefixes, std::int64_t tx256, std::int64_t ty256) {
  GraphicsScreen::Pen target{keepNear(tx256), keepNear(ty256)};
  GraphicsScreen::Pen& pen = g.pen();
  if (!prefixes.noDraw) {
    const GraphicsScreen::Pen from = pen;
    g.drawLine(from.x(), from.y(), target.x(), target.y(), g.currentColour());
    pen = from;  // the line leaves the pen alone: the string's own rules place it
  }
  if (!prefixes.noMove) pen = target;
  prefixes = {};
}

void relativeMove(GraphicsScreen& g, Prefixes& prefixes, int dx, int dy) {
  const Offset o = rotate(dx, dy, g.angle());
  move(g, prefixes, g.pen().x256 + o.dx256, g.pen().y256 + o.dy256);
}

}  // namespace

void runDrawing(GraphicsScreen& g, std::string_view commands) {
  Reader in{commands};
  Prefixes prefixes;
  while (in.peek() != '\0') {
    const char command = upperAscii(in.text[in.at]);
    ++in.at;
    switch (command) {
      case 'U': relativeMove(g, prefixes, 0, -in.optionalNumber().value_or(1)); break;
      case 'D': relativeMove(g, prefixes, 0, in.optionalNumber().value_or(1)); break;
      case 'L': relativeMove(g, prefixes, -in.optionalNumber().value_or(1), 0); break;
      case 'R': relativeMove(g, prefixes, in.optionalNumber().value_or(1), 0); break;
      case 'M': {
        const char first = in.peek();
        const int x = in.requiredNumber();
        in.comma();
        const int y = in.requiredNumber();
        if (first == '+' || first == '-') relativeMove(g, prefixes, x, y);
        else move(g, prefixes, std::int64_t{x} * 256 + 128, std::int64_t{y} * 256 + 128);
        break;
      }
      case 'B': prefixes.noDraw = true; break;
      case 'N': prefixes.noMove = true; break;
      case 'C': g.setCurrentColour(colourNumber(in)); break;
      case 'T': {
        if (upperAscii(in.peek()) != 'A') in.fail("TA expected");
        ++in.at;
        const int n = in.requiredNumber();
        if (n < -360 || n > 360) in.fail("angle out of range");
        g.setAngle(n < 0 ? n + 360 : n);
        break;
      }
      case 'P': {
        const int fill = colourNumber(in);
        in.comma();
        const int border = colourNumber(in);
        g.paint(fill, border);
        break;
      }
      default: --in.at; in.fail("unknown command");
    }
  }
}

}  // namespace corridor
