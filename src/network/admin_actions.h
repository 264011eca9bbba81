// What corridor-admin does, one function per action, over a connection to the menu store on which
// Hello has been answered. The store decides what the caller may do; these functions keep the
// user list and the users' files in step the way the menu program does (menus first, then the
// list, under the list's lock), and say every failure in one line.
#pragma once

#include <string>
#include <vector>

#include "host/store_channel.h"

namespace network {

struct AdminRequest {
  std::string action;                 // list, add, remove, copy, default, export, import, check, adopt
  std::vector<std::string> operands;  // as the action takes them
  std::string copyFrom;               // add --copy-from USER
  std::string as;                     // import --as USER
  bool replace = false;               // copy, import, adopt: replace menus a user has already
  bool repair = false;                // check --repair
  bool none = false;                  // default --none
  std::string storeRoot;              // the store's root as the settings name it, for adopt
};

struct AdminResult {
  int status = 0;                // the program's exit status
  std::vector<std::string> out;  // lines for standard output
  std::string error;             // why it failed, one line
  std::string done;              // what it changed, one line for the log; empty when nothing
};

// The action and its operands from the arguments after the program's name; false, the reason in
// `error`, for a usage error.
bool parseAdminArguments(const std::vector<std::string>& args, AdminRequest& request, std::string& error);

AdminResult runAdminAction(corridor::StoreChannel& store, const AdminRequest& request);

// Whether the caller is a member of the store's administrators' group, as the store sees them.
bool storeCallsAdministrator(corridor::StoreChannel& store, std::string& error);

}  // namespace network
