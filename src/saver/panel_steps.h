// The loop most effects are made of: the title panel over the old picture, then a step and a poll
// into LastKey, again and again, until a poll finds a key.
#pragma once

#include "console/console.h"
#include "saver/last_key.h"
#include "saver/title_panel.h"

namespace corridor {

// `step` draws one step on the graphics screen.
template <class Step>
void runPanelSteps(Console& con, Step step) {
  drawTitlePanel(con);
  do {
    step(con.graphics());
  } while (!pollIntoLastKey(con));
}

}  // namespace corridor
