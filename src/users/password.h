// The password box, the gate in front of protected actions and the invalid-password notice.
#pragma once

#include <string>
#include <string_view>

#include "console/console.h"
#include "menu/menu_session.h"

namespace corridor {

inline const std::string EnterCurrentPassword = "Enter Current Password";

struct PasswordEntry {
  bool accepted = false;
  std::string entry;  // upper-cased
};

// Shows the box titled `title`, reads a masked entry and checks it against `expectedHash` (a hash
// string; an empty one accepts nothing). All ten function keys are off while it is open.
PasswordEntry runPasswordBox(Console& con, MenuSession& s, std::string_view title, std::string_view expectedHash);
// Accepted at once when the menu has no password; otherwise asks, redraws the main screen and
// shows the notice when refused.
bool passwordGate(Console& con, MenuSession& s);
// Bell, the message on row 24, a key or 60 seconds, then the message wiped.
void showInvalidPassword(Console& con, MenuSession& s);

}  // namespace corridor
