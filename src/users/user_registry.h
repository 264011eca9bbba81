// The user list "userlist.mnu" in the menu root and the registration of a new user.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "menu/menu_format.h"
#include "menu/menu_session.h"

namespace corridor {

// Returns when s.owner is registered (registering a new user first when needed); ends the program
// with the declined batch when the user says no.
void runRegistryCheck(Console& con, MenuSession& s);

// The names of the list, empty lines dropped; an unreadable or missing list is an empty one.
std::vector<std::string> readUserList(Console& con);
// Sorts by character codes and replaces the list file.
bool writeUserList(Console& con, std::vector<std::string> names);
// The read-change-write of the list that registration and deletion make: under the exclusive lock
// of the menu root, so that workstations changing it at the same moment lose no name, the list is
// read afresh, `change` edits the names and they are written back sorted. False when the list
// could not be read or written; the file is then as it was.
bool changeUserList(Console& con, const std::function<void(std::vector<std::string>&)>& change);
// Said on the prompt line when this session may not work on another user's menus (F8, F9).
inline const std::string AdministratorsOnly = ":  That is for administrators only.  Hit any key.";
// Said on the prompt line when the list is there but cannot be read.
inline const std::string CannotReadUserList = ":  The user list cannot be read.  Hit any key.";
// Said on the prompt line when changeUserList failed.
inline const std::string CannotWriteUserList = ":  The user list cannot be written.  Hit any key.";

}  // namespace corridor
