// The menu file format, with no screen and no keys: file names, the item and colour lines, the
// protected form of slot A and its scrambling. The flows of menu_files and menu_writer read and
// store menus through these.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/dos_files.h"
#include "menu/menu_session.h"

namespace corridor {

// Begins every protected line, and parts a protected field from the password it carries.
inline constexpr char MenuSeparator = 29;

// "..\" + the first 8 characters of the owner + "." + the extension ("MNU" or the sub-menu path).
std::string menuFileName(const MenuSession& s);
std::string stateFileName(const MenuSession& s);  // owner + ".tmp", in the working directory

// A user name is part of file names: letters, digits and the other characters a DOS file name may
// hold, at most 8 of them; no drive colon, path separator, dot, blank or wildcard.
bool isPlainFileName(std::string_view name);
// The base names of the program's own files in the menu root (the user list, the who-am-I
// capture): a user of that name would have the program's file for a main menu.
bool isReservedUserName(std::string_view name);

// The character-by-character scrambling of protected lines: capital letters only, three per
// character.
std::string scrambleText(std::string_view text);
std::optional<std::string> unscrambleText(std::string_view letters);

// A colour number read from a file, held to what entry `index` (0..5) of a ColourScheme can show:
// 0 to 31, and 0 to 7 for the two backgrounds.
int heldColour(int index, int value);

// From the open file 1: the title line (sub-menus) and the 78 item lines, as they stand (protected
// lines still scrambled). A file that ends inside them leaves the rest of the fields empty; false
// then. A sub-menu file without even its title line keeps the title the caller set.
bool readItemLines(DosFiles& f, MenuSession& s);
// The six colour numbers in order; how many were read before one failed.
int readColours(DosFiles& f, ColourScheme& colours);
// Turns the protected lines of s back into their fields and takes the password they carry.
void unprotectSlots(MenuSession& s);

// A missing menu file: its title line (sub-menus) and 78 empty item lines, no colour lines.
bool createMenuFile(DosFiles& f, const MenuSession& s);
// The whole menu of s in its file, slot A protected when the menu has a password; the file is
// replaced whole or not at all. Shows nothing.
bool storeMenuFile(DosFiles& f, const MenuSession& s);

}  // namespace corridor
