// A frame the program recorded (CORDO_GRAPHICS=record:DIR) read back into the saver's picture, for
// the benches that present recorded frames again. Needs libpng.
#pragma once

#include <string>

#include "console/graphics_screen.h"
#include "png_reader.h"

namespace corridor::bench {

// False where the file is no frame of the picture's size; `frame` is left as it was then.
inline bool readRecordedFrame(const std::string& file, GraphicsScreen& frame) {
  const testing::Png png = testing::decodePng(testing::readFileBytes(file));
  if (png.width != GraphicsScreen::Width || png.height != GraphicsScreen::Height) return false;
  for (int y = 0; y < png.height; ++y)
    for (int x = 0; x < png.width; ++x) frame.plot(x, y, png.index(x, y));
  return true;
}

}  // namespace corridor::bench
