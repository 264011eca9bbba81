// The fuzz input as the user list: read, then written back and read again unchanged.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "../tests/scripted_console.h"
#include "users/user_registry.h"

using namespace corridor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static testing::ScriptedConsole t;
  t.writeFile("userlist.mnu", std::string(reinterpret_cast<const char*>(data), size));
  auto names = readUserList(t.con);
  for (const auto& n : names)
    if (n.empty()) __builtin_trap();
  if (!writeUserList(t.con, names)) __builtin_trap();
  auto again = readUserList(t.con);
  std::sort(names.begin(), names.end());
  // A name holding a lone CR or LF splits; anything else must come back as it was.
  bool plain = std::none_of(names.begin(), names.end(),
                            [](const std::string& n) { return n.find_first_of("\r\n") != std::string::npos; });
  if (plain && again != names) __builtin_trap();
  return 0;
}
