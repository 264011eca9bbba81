/*
 * Reads a whole file in binary mode, so line ends reach comparisons unchanged.
 */
#include "file_bytes.h"

#include <fstream>
#include <sstream>

namespace corridor::testing {

std::string readFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace corridor::testing
