// Reading an answer on the main screen: the cursor keys move the highlight meanwhile.
#pragma once

#include "console/console.h"
#include "menu/menu_session.h"

namespace corridor {

// pollKey on the main screen, where the mouse stands for keys: a click on a slot is its letter, on
// a function key's label that key (pressed as pollKey would), a turn of the wheel Up or Down; any
// other button, or a click elsewhere, is no key.
KeyValue pollMenuKey(Console& con, const MenuSession& s);
// Cursor keys move the highlight, Enter answers with the highlighted letter, any other key answers
// itself; 30 seconds without a key give the empty answer.
KeyValue readMenuChoice(Console& con, MenuSession& s);
// Applies the cursor-key table; false when the key is not a cursor key.
bool moveByKey(Console& con, MenuSession& s, const KeyValue& key);

}  // namespace corridor
