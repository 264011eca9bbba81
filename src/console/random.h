// The program's one random generator: uniform reals in [0, 1). The saver effects use it as
// floor(nextRandom() * n) + k, a uniform pick from k to k + n - 1.
#pragma once

namespace corridor {

double nextRandom();
// Restarts the generator; callers pass secondsSinceMidnight, so every fraction of the seed counts.
void seedRandom(double seed);

}  // namespace corridor
