// The main screen: title row, status box, the 26 slots in two columns, the function-key bar; the
// highlight bar and its rules; the information box.
#pragma once

#include "console/console.h"
#include "session/menu_session.h"

namespace corridor {

enum class HighlightKind { Other, Up, Down, Column, PageDown };

void drawMainScreen(Console& con, MenuSession& s);
void moveHighlight(Console& con, MenuSession& s, HighlightKind kind);
// F1: the information box; returns when a key is pressed.
void showAbout(Console& con, MenuSession& s);

}  // namespace corridor
