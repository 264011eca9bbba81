// The title panel: the framed product box with the hot-key help that almost every effect draws
// first and that F1 redraws on demand.
#pragma once

#include "console/console.h"

namespace corridor {

// Draws the panel over whatever is on the graphics screen, touching nothing outside it. Leaves the
// drawing angle at 0 and the current colour at 1 (the logo's).
void drawTitlePanel(Console& con);

}  // namespace corridor
