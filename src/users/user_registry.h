// The user list "userlist.mnu" in the menu root and the registration of a new user.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "session/menu_session.h"

namespace corridor {

// Returns when s.owner is registered (registering a new user first when needed); ends the program
// with the declined batch when the user says no.
void runRegistryCheck(Console& con, MenuSession& s);

// The names of the list, empty lines dropped; an unreadable or missing list is an empty one.
std::vector<std::string> readUserList(Console& con);
// Sorts by character codes and replaces the list file.
bool writeUserList(Console& con, std::vector<std::string> names);

// A user name is part of file names: letters, digits and the other characters a DOS file name may
// hold, at most 8 of them; no drive colon, path separator, dot, blank or wildcard.
bool isPlainFileName(std::string_view name);

}  // namespace corridor
