// The record of one run of the menu program: who it belongs to, the menu on the screen, the
// highlight and what is needed to go back to the menu that was left.
#pragma once

#include <array>
#include <string>

namespace corridor {

struct MenuItem {
  std::string description;  // empty: a free slot
  std::string directory;    // default directory, such as C:\home\alice
  std::string commandLine;  // "SUB-MENU", or commands separated by "~"

  bool isFree() const { return description.empty(); }
  bool isSubMenu() const;
};

inline const std::string SubMenuCommand = "SUB-MENU";

// Six colour numbers: text, menu items, borders, background, selected text, selected background.
struct ColourScheme {
  std::array<int, 6> colour{7, 7, 7, 0, 0, 7};
  int text() const { return colour[0]; }
  int items() const { return colour[1]; }
  int borders() const { return colour[2]; }
  int background() const { return colour[3]; }
  int selectedText() const { return colour[4]; }
  int selectedBackground() const { return colour[5]; }
  bool operator==(const ColourScheme&) const = default;
};

enum class ListMode { Normal, Editing, Restoring };

inline const std::string MainMenuPath = "MNU";
inline const std::string MainMenuTitle = "Main Menu";

struct MenuSession {
  std::string owner;   // at most 8 characters, upper case
  std::string server;
  int connection = 0;

  std::string path = MainMenuPath;
  std::string title = MainMenuTitle;
  std::array<MenuItem, 26> slots;  // slots[0] is A
  ColourScheme colours;
  bool passwordOn = false;
  // The menu's password in its stored form: an Argon2id hash string of the upper-cased password,
  // never the password itself. Empty when passwordOn is off.
  std::string password;
  // False while the menu on the screen stands for a file that exists but could not be read: it is
  // shown empty, and writing it would put that empty menu over the user's real items.
  bool menuRead = true;

  int highlight = 1;  // 1..26
  ListMode listMode = ListMode::Normal;
  std::string barText;
  int moveBy = 0;

  int savedHighlight = 1;
  std::string previousPath;
  bool enteringSubMenu = false;

  // The line editor's one-slot clipboard, shared by every edit of the run.
  std::string clipboard;

  MenuItem& slot(int i) { return slots[i - 1]; }
  const MenuItem& slot(int i) const { return slots[i - 1]; }
  bool onMainMenu() const { return path == MainMenuPath; }
};

// The letter of slot i (1..26).
inline char slotLetter(int i) { return static_cast<char>(64 + i); }

}  // namespace corridor
