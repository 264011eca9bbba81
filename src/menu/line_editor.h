// The one-line text field behind every typed entry.
#pragma once

#include <string>
#include <string_view>

#include "console/console.h"

namespace corridor {

// Edits a field of `width` characters at (row, column); returns the text on Enter or after 60
// seconds without a key. Esc cuts into / pastes from `clipboard` (unmasked fields only).
std::string editLine(Console& con, std::string& clipboard, int row, int column, int width,
                     std::string_view initial, bool masked);

}  // namespace corridor
