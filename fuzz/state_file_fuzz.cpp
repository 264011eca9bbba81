// The fuzz input as the state file of the working directory, restored as at start-up.
#include <cstddef>
#include <cstdint>
#include <string>

#include "../tests/scripted_console.h"
#include "menu/menu_files.h"

using namespace corridor;

// Restores a fresh session from the input and traps when its highlight, owner, path or colours
// fall out of range; the static console is shared by all runs.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static testing::ScriptedConsole t;
  t.writeFile("7/FUZZ.tmp", std::string(reinterpret_cast<const char*>(data), size));
  MenuSession s;
  // Matches the base name of the file written above.
  s.owner = "FUZZ";
  restoreState(t.con, s);
  if (s.highlight < 1 || s.highlight > 26) __builtin_trap();
  if (s.owner.empty() || s.owner.size() > 8) __builtin_trap();
  if (s.path.empty() || s.path.size() > 3) __builtin_trap();
  for (char c : s.path)
    if (c < 'A' || c > 'Z') __builtin_trap();
  for (int c = 0; c < 6; ++c) {
    const int v = s.colours.colour[c];
    // Entries 3 and 5 stop at 7, the others at 31: 8 passes at index 2 but traps at 3.
    if (v < 0 || v > (c == 3 || c == 5 ? 7 : 31)) __builtin_trap();
  }
  return 0;
}
