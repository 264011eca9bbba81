// The one way into the screen saver, for the main loop and the idle waits of the dialogs.
#pragma once

#include "console/console.h"

namespace corridor {

// Runs the saver until a key that ends it, which is consumed. True when the graphics saver ran
// (the text screen is then blank); false when the display has no graphics and the text-mode saver
// ran over the screen instead. Either way the caller redraws its screen, and finds the function
// keys as they were.
bool runIdleSaver(Console& con);

}  // namespace corridor
