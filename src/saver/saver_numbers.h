// The two ways the saver turns numbers into something else: random picks for the effects and
// text for the drawing strings they build.
#pragma once

#include <cmath>
#include <string>

#include "console/random.h"

namespace corridor {

// A uniform pick of a whole number from low to high, both included.
inline int randomPick(int low, int high) {
  return static_cast<int>(std::floor(nextRandom() * (high - low + 1))) + low;
}

// A number as drawing strings carry it: a blank or the minus sign, then the digits (" 167", "-5").
inline std::string numberText(int n) { return (n < 0 ? "" : " ") + std::to_string(n); }

}  // namespace corridor
