// The fuzz input as a menu file (main menu or sub-menu, chosen by the first byte), read as at
// opening a menu and as after a refused password.
#include <cstddef>
#include <cstdint>
#include <string>

#include "../tests/scripted_console.h"
#include "menu/menu_files.h"

using namespace corridor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static testing::ScriptedConsole t;
  if (size == 0) return 0;
  const bool subMenu = data[0] & 1;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string name = subMenu ? "FUZZ.B" : "FUZZ.MNU";
  for (bool reread : {false, true}) {
    t.writeFile(name, bytes);
    MenuSession s;
    s.owner = "FUZZ";
    s.path = subMenu ? "B" : "MNU";
    s.title = subMenu ? "Sub-menu" : "Main Menu";
    if (reread)
      rereadMenuFile(t.con, s);
    else
      readMenuFile(t.con, s);
    for (int c = 0; c < 6; ++c) {
      const int v = s.colours.colour[c];
      if (v < 0 || v > (c == 3 || c == 5 ? 7 : 31)) __builtin_trap();
    }
    if (!s.passwordOn && !s.password.empty()) __builtin_trap();
  }
  return 0;
}
