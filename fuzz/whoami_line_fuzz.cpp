// The fuzz input as the who-am-I output, read and cut apart as at start-up: from its capture file,
// and as the answer the program gives itself, taken without a file; both ways find the same.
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
  const auto id = parseWhoAmI(field1, field2);
  if (id) {
    // Whatever the line says, the owner names files and nothing else.
    if (!isPlainFileName(id->owner) || id->connection < 1) __builtin_trap();
  }
  const auto answered = identityInAnswer(std::string_view(reinterpret_cast<const char*>(data), size));
  if (answered.has_value() != id.has_value()) __builtin_trap();
  if (id && (answered->owner != id->owner || answered->server != id->server || answered->connection != id->connection))
    __builtin_trap();
  return 0;
}
