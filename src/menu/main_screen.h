// The main screen: title row, status box, the 26 slots in two columns, the function-key bar; the
// highlight bar and its rules.
#pragma once

#include <string>

#include "console/console.h"
#include "menu/menu_session.h"

namespace corridor {

inline const std::string ProductName = "Quillmark Corridor 1.0";

enum class HighlightKind { Other, Up, Down, Column, PageDown };

void drawMainScreen(Console& con, MenuSession& s);
void moveHighlight(Console& con, MenuSession& s, HighlightKind kind);

}  // namespace corridor
