/*
 * Tries graphics first, falls back to the text saver, and leaves graphics mode before returning.
 */
#include "saver/idle_saver.h"

#include "saver/saver_driver.h"
#include "saver/text_saver.h"

namespace corridor {

bool runIdleSaver(Console& con) {
  if (!con.enterGraphics()) {
    runTextSaver(con);
    return false;
  }
  runSaver(con);
  con.enterText();
  return true;
}

}  // namespace corridor
