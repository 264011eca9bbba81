// One decimal digit as a seven-segment figure, 43x85 pixels from its top-left anchor: the digital
// clock's time is drawn with it.
#pragma once

#include "console/graphics_screen.h"

namespace corridor {

// Lit segments in light cyan, the others in black, so a digit drawn over another replaces it. A d
// that is not one of the whole numbers 0..9 blanks the figure.
void drawSegmentDigit(GraphicsScreen& g, double x, double y, double d);

}  // namespace corridor
