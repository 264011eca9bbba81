/*
 * Draws once; the loop's condition does the rest, polling until a key.
 */
#include "saver/effect_to_come.h"

#include "saver/last_key.h"
#include "saver/title_panel.h"

namespace corridor {

void runEffectToCome(Console& con) {
  drawTitlePanel(con);
  while (!pollIntoLastKey(con)) {
  }
}

}  // namespace corridor
