// A message on the prompt line that waits for a key: the bell, the menu title and the message on
// row 24, then a key or a minute, then the line wiped.
#pragma once

#include <string_view>

#include "console/console.h"
#include "menu/menu_session.h"

namespace corridor {

void showPromptNotice(Console& con, const MenuSession& s, std::string_view message);

}  // namespace corridor
