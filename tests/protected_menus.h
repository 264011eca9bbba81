// Menus written through the menu writer, as F5 and F2 leave them, for tests that need a protected
// one; the password of a protected menu here is SESAME.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "menu/menu_writer.h"
#include "scripted_console.h"
#include "host/sodium_password_hasher.h"

namespace corridor::testing {

inline const std::string TestPassword = "SESAME";

inline bool writeMenuThroughWriter(ScriptedConsole& t, const std::string& owner, const std::string& path,
                                   const std::vector<std::array<std::string, 3>>& items, bool protect,
                                   const std::string& title = "") {
  MenuSession m;
  m.owner = owner;
  m.path = path;
  m.title = path == MainMenuPath ? MainMenuTitle : title;
  for (std::size_t i = 0; i < items.size(); ++i) m.slots[i] = {items[i][0], items[i][1], items[i][2]};
  m.passwordOn = protect;
  if (protect) m.password = hashPassword(TestPassword);
  return writeMenuFile(t.con, m);
}

}  // namespace corridor::testing
