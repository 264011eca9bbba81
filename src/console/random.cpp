#include "console/random.h"

#include <bit>
#include <cstdint>
#include <random>

namespace corridor {

namespace {

// Until someone seeds it the generator starts from its fixed default, as an unseeded BASIC
// generator did.
std::mt19937_64& generator() {
  static std::mt19937_64 g;
  return g;
}

}  // namespace

double nextRandom() {
  // The top 53 bits as a fraction: exactly representable, so the result never rounds up to 1.
  return static_cast<double>(generator()() >> 11) * 0x1.0p-53;
}

void seedRandom(double seed) { generator().seed(std::bit_cast<std::uint64_t>(seed)); }

}  // namespace corridor
