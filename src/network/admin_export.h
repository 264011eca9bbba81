// The readable form of one user's menus that corridor-admin exports and imports, for backups and
// for moving users between hosts. Pure text handling: the files come from and go to the store.
//
//   # comments and blank lines, anywhere outside a file
//   corridor-menus 1
//   user ALICE
//   file ALICE.MNU
//   |one line of the file, between bars|
//   end
//
// Each file's content is cut at its CR LF line ends; every line stands between two bars, so that
// blanks at either end stay visible. Within a line a backslash is written "\\" and every byte that
// is no printable ASCII character "\xHH" (a protected slot's separator is "\x1D"). The closing line
// is "end", or "end without line end" when the file's last line has no CR LF. Reading it back gives
// the files byte for byte.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace network {

struct MenuExport {
  std::string owner;                                       // the user the menus were exported from
  std::vector<std::pair<std::string, std::string>> files;  // store name, content
};

std::string writeMenuExport(const MenuExport& menus);

// Reads an export; false, with "line N: why" in `error`, when it is not one.
bool readMenuExport(std::string_view text, MenuExport& menus, std::string& error);

}  // namespace network
