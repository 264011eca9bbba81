// The last key the saver saw: one value for the whole process, shared by the driver and every
// effect. Each effect step polls into it; the key that ends an effect stays in it, and the driver
// picks the next effect from it.
#pragma once

#include "console/console.h"

namespace corridor {

// Empty at start; it keeps the key that ended the previous saver run of this process.
inline KeyValue LastKey;

// The poll that ends every effect step: the result goes into LastKey (empty when no key came).
// True when a key came, which the effect then returns on.
inline bool pollIntoLastKey(Console& con) {
  LastKey = con.pollKey();
  return !LastKey.empty();
}

}  // namespace corridor
