// The fuzz input as a menu file (main menu or sub-menu, chosen by the first byte), read as at
// opening a menu and as after a refused password, in code page 437 or as UTF-8 as its bytes say;
// every field read must come back through the protected form of slot A.
#include <cstddef>
#include <cstdint>
#include <string>

#include "../tests/scripted_console.h"
#include "menu/menu_files.h"
#include "menu/menu_format.h"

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
    for (const MenuItem& item : s.slots) {
      for (const std::string* field : {&item.description, &item.directory, &item.commandLine}) {
        std::string held = *field;  // what a protected line keeps: control codes become '?'
        for (char& c : held)
          if ((static_cast<unsigned char>(c) < 32 && c != MenuSeparator) || c == 127) c = '?';
        if (unscrambleText(scrambleText(*field)) != held) __builtin_trap();
      }
    }
  }
  return 0;
}
