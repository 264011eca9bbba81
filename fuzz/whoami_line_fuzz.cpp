// The fuzz input as the captured who-am-I output, read and cut apart as at start-up.
#include <cstddef>
#include <cstdint>
#include <string>

#include "../tests/scripted_console.h"
#include "shell/startup.h"
#include "users/user_registry.h"

using namespace corridor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static testing::ScriptedConsole t;
  t.writeFile("7/user.mnu", std::string(reinterpret_cast<const char*>(data), size));
  DosFiles& f = t.con.files();
  std::string field1, field2;
  if (!f.openForReading("user.mnu")) __builtin_trap();
  if (!f.readField(field1)) field1.clear();
  if (!f.readField(field2)) field2.clear();
  f.closeAll();
  if (auto id = parseWhoAmI(field1, field2)) {
    // Whatever the line says, the owner names files and nothing else.
    if (!isPlainFileName(id->owner) || id->connection < 1) __builtin_trap();
  }
  return 0;
}
