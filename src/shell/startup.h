// Every run begins here: who is logged in, on which connection, the working directory, the
// registry check, the place of the previous run, the first menu, the main loop.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "menu/menu_session.h"

namespace corridor {

[[noreturn]] void startProgram(Console& con, MenuSession& s);
// Start-up from the registry check on: the steps up to the first menu drawn, then the main loop.
[[noreturn]] void resumeAfterIdentification(Console& con, MenuSession& s);
// Runs who-am-I, cuts the user, server and connection out of its output and enters the
// connection's working directory; ends the program when nobody is logged in.
void identifyUser(Console& con, MenuSession& s);

struct NetworkIdentity {
  std::string owner;
  std::string server;
  int connection = 0;
};
// The two comma-separated fields of the who-am-I line, cut at their fixed positions; nothing when
// they do not hold a user we can work for.
std::optional<NetworkIdentity> parseWhoAmI(std::string_view field1, std::string_view field2);
// The same, of the whole text the who-am-I wrote: its first two fields as the capture file's are read.
std::optional<NetworkIdentity> identityInAnswer(std::string_view answer);

}  // namespace corridor
