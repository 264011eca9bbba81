// The maker's logo word QUILLMARK as a drawing string of strokes, and the large copy of it that the
// wallpaper draws.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace corridor {

// Only U, D, L, R and the no-draw prefix, in the current colour, with no absolute move: place the
// pen at the anchor first. The anchor is the top-right corner of the Q; the word covers x-5 to
// x+65 and y to y+9, and turns about the anchor under a rotation angle.
inline constexpr std::string_view LogoStrokes =
    "l5d8r5u8bd6bl2r3d3br3bu9d8r5u8br4d8br4bu8d8r4br4bu8d8r4br4u8r6d8bu8bl3d4br7bd4u8r5d8bu4l5br9bd4u8r5d4l5br2d2r3"
    "d2br4u8bd4r2u2r2u2bd4bl2d2r2d2";

// The strokes with every number multiplied by `factor`: the same word, that many times larger.
inline std::string scaleStrokes(std::string_view strokes, int factor) {
  std::string out;
  for (std::size_t i = 0; i < strokes.size();) {
    if (!std::isdigit(static_cast<unsigned char>(strokes[i]))) {
      out += strokes[i++];
      continue;
    }
    int n = 0;
    for (; i < strokes.size() && std::isdigit(static_cast<unsigned char>(strokes[i])); ++i) n = n * 10 + (strokes[i] - '0');
    out += std::to_string(n * factor);
  }
  return out;
}

// The wallpaper's large logo: six times the size of LogoStrokes.
inline const std::string& largeLogoStrokes() {
  static const std::string large = scaleStrokes(LogoStrokes, 6);
  return large;
}

}  // namespace corridor
