// A file's bytes exactly as they stand, for comparing with what a program wrote; empty when the
// file cannot be read.
#pragma once

#include <string>

namespace corridor::testing {

std::string readFileBytes(const std::string& path);

}  // namespace corridor::testing
