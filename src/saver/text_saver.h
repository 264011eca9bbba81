// The screen saver for displays without graphics: a wandering clock and two tickers over the menu
// screen, until a key.
#pragma once

#include "console/console.h"

namespace corridor {

// Draws over what is showing, in the colours in force; returns on a key, which it consumes.
// Function keys the caller left enabled act through pollKey as everywhere else.
void runTextSaver(Console& con);

}  // namespace corridor
