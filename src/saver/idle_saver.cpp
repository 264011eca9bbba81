#include "saver/idle_saver.h"

#include "saver/text_saver.h"

namespace corridor {

bool runIdleSaver(Console& con) {
  if (!con.enterGraphics()) {
    runTextSaver(con);
    return false;
  }
  // No graphics effects yet: leave graphics at once and let the caller redraw.
  con.enterText();
  return true;
}

}  // namespace corridor
