// The administrators' check of the menu root, made inside the store, which alone sees every entry:
// modes and groups of the files, stray temporaries, the user list against the main menus there
// are, the owner records against the accounts, the default menus. With `repair`, what can be put
// right is: a file of the wrong mode or group written anew (same content) with the store's, stray
// temporaries removed, the list sorted, its duplicates and its entries without a main menu taken
// out and main menus without an entry put in, owner records of gone accounts that own nothing
// dropped, a default that names no main menu cleared.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "network/store_server.h"

namespace network {

// Each finding is one line; those that were put right begin with kRepairedMark. Runs under the
// user list's lock (the session's own hold when it has one). 0, or the errno that stopped it.
inline constexpr const char* kRepairedMark = "repaired: ";
int checkStore(StoreSession& session, bool repair, std::vector<std::string>& findings);

// The lines of a text, each without its LF or CR LF, blank ones kept (a last line without a line
// end is a line).
std::vector<std::string> linesOf(std::string_view text);

}  // namespace network
