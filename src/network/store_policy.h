// Who may do what in the menu store. Guarded (the default): each user works on the files of their
// own base name, everyone reads the user list, and changes it only by adding or removing their own
// name; members of the administrators' group work on everyone's. Open: every user works on every
// user's files, the old model of one trusted team. Nobody replaces, deletes or renames the user list
// as a file: it changes only under its lock, so that no registration loses a name.
#pragma once

#include <string>
#include <string_view>

namespace network {

enum class StorePolicyKind { Guarded, Open };

struct StoreCaller {
  std::string owner;   // the caller's menu name: the login name in capitals
  bool admin = false;  // a member of the administrators' group
};

enum class StoreAccess { Read, Write, Delete, Rename };

// Whether the caller may do `access` on the file `name` (a plain DOS name).
bool mayAccess(StorePolicyKind policy, const StoreCaller& caller, StoreAccess access, std::string_view name);
// Whether a Delete of `pattern` may go ahead at all; each file it matches is checked again.
bool mayDeletePattern(StorePolicyKind policy, const StoreCaller& caller, std::string_view pattern);
// Whether the caller may work on the menus of the user `name` (a base name).
bool mayActAs(StorePolicyKind policy, const StoreCaller& caller, std::string_view name);
// Whether the user list may go from `before` to `after`: in the guarded store a user may only add
// or remove their own name; the order of the lines and blank lines do not count.
bool mayChangeUserList(StorePolicyKind policy, const StoreCaller& caller, std::string_view before,
                       std::string_view after);

// Names no user may have: the user list's base and the who-am-I capture file's.
bool isReservedOwner(std::string_view owner);
bool isUserList(std::string_view name);

}  // namespace network
