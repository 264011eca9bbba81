// Two slots trade their items. A sub-menu item's tree of files (the files whose extension begins
// with the menu's path and the slot's letter) is renamed to the new letter, so that each item still
// opens the sub-menu it opened before. The trees are parked under the prefixes path + "1" and
// path + "2" on the way: menu paths are letters only, so no real menu file has those names, and
// each tree's new letter has been vacated before the tree moves onto it.
#include "editing/entry_swap.h"

#include <algorithm>
#include <string>
#include <vector>

#include "menu/menu_writer.h"
#include "menu/menu_choice.h"
#include "menu/main_screen.h"
#include "menu/menu_files.h"
#include "menu/prompt_notice.h"
#include "users/password.h"

namespace corridor {

namespace {

const std::string EntryToSwap = ":  Entry to swap?   ";
const std::string SwapEntry = ":  Swap entry [";
const std::string SwapWith = "] with?";
const std::string Swapping = ": Swapping [";
const std::string SwappingWith = "] with [";
const std::string SwappingEnd = "] . . .";
const std::string CannotMove = ":  The sub-menus cannot be moved.  Hit any key.";
constexpr int FirstPromptBlanks = 19;
constexpr int SecondPromptBlanks = 30;
constexpr char HoldFirst = '1';
constexpr char HoldSecond = '2';
constexpr std::size_t LongestExtension = 3;

struct Rename {
  std::string from, to;
};

// The letter of the slot an answer names, or 0 for any other answer (the empty one included).
char slotAnswer(const KeyValue& answer) {
  const std::string a = toUpperAscii(answer);
  return a.size() == 1 && a[0] >= 'A' && a[0] <= 'Z' ? a[0] : 0;
}

void writePrompt(Console& con, const MenuSession& s, const std::string& text) {
  con.setColours(s.colours.text(), s.colours.background());
  con.writeAt(24, 2, text);
}

char askFirstSlot(Console& con, MenuSession& s) {
  writePrompt(con, s, s.title + EntryToSwap);
  const KeyValue answer = readMenuChoice(con, s);
  if (answer == keys::Esc) {
    con.writeAt(24, 2, std::string(FirstPromptBlanks, ' '));
    goToMainLoopTop();
  }
  const char letter = slotAnswer(answer);
  if (letter == 0) goToMainLoopTop();
  return letter;
}

char askSecondSlot(Console& con, MenuSession& s, char first) {
  const std::string prompt = s.title + SwapEntry + first + SwapWith;
  writePrompt(con, s, prompt);
  const KeyValue answer = readMenuChoice(con, s);
  const char letter = slotAnswer(answer);
  if (letter == 0) {
    // Esc clears 30 cells. The main loop's prompt is shorter than this one and would leave the end
    // of "with?" standing behind it, so after any other answer, and past 30 cells, the whole
    // prompt goes as well.
    con.writeAt(24, 2, std::string(std::max<std::size_t>(SecondPromptBlanks, prompt.size()), ' '));
    goToMainLoopTop();
  }
  return letter;
}

// "..\OWNER": the owner's menu files are this, a dot and the extension.
std::string ownerStem(const MenuSession& s) {
  const std::string file = menuFileName(s);
  return file.substr(0, file.rfind('.'));
}

// Renames every menu file of the owner whose extension begins with `from` so that it begins with
// `to` instead, the rest of the extension kept. Every rename done is noted in `done`; false at the
// first one that fails (a file of the new name already there, no rights), which leaves both files
// as they were.
bool renameTree(DosFiles& f, const std::string& stem, const std::string& from, const std::string& to,
                std::vector<Rename>& done) {
  if (from.size() > LongestExtension) return true;  // the slots of a third-level sub-menu have no tree
  const std::string dir = stem.substr(0, stem.rfind('\\') + 1);
  const std::string pattern = stem + "." + (from + "??").substr(0, LongestExtension);
  for (const std::string& name : f.listFiles(pattern)) {
    const std::size_t dot = name.rfind('.');
    // Slot M of the main menu (and slot N of sub-menu M, slot U of sub-menu MN) has a tree that the
    // main menu's own file would match; that file belongs to no tree and never moves.
    if (toUpperAscii(name.substr(dot + 1)) == MainMenuPath) continue;
    const std::string renamed = name.substr(0, dot + 1) + to + name.substr(dot + 1 + from.size());
    if (!f.renameFile(dir + name, dir + renamed)) return false;
    done.push_back({dir + name, dir + renamed});
  }
  return true;
}

// The renames of one swap, put back when it goes unless the swap was kept: a failure, a refused
// write and an unwind (the terminal hung up while a notice waited) all leave the trees as they were.
// Every file goes back to the name it had, the last renamed first. A file that cannot go back
// (someone made a file of its old name meanwhile) keeps the name it has: no file is ever
// overwritten.
class RenameRollback {
 public:
  explicit RenameRollback(DosFiles& f) : f_(f) {}
  ~RenameRollback() { rollBack(); }
  RenameRollback(const RenameRollback&) = delete;
  RenameRollback& operator=(const RenameRollback&) = delete;

  std::vector<Rename> done;
  void keep() { done.clear(); }
  void rollBack() {
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
      if (!f_.renameFile(it->to, it->from)) { /* left under its new name, still on disk */ }
    }
    done.clear();
  }

 private:
  DosFiles& f_;
};

// The four moves in their order, each only for a sub-menu item. Each target is free when its turn
// comes unless a file outside the two trees is in the way (the files kept by an item that is no
// longer a sub-menu, or a holding name left taken); then the swap cannot be done without mixing
// trees.
bool moveTrees(DosFiles& f, const MenuSession& s, char p1, char p2, std::vector<Rename>& done) {
  const std::string p = s.onMainMenu() ? "" : s.path;
  const bool first = s.slot(p1 - 64).isSubMenu();
  const bool second = s.slot(p2 - 64).isSubMenu();
  const struct {
    bool due;
    std::string from, to;
  } moves[] = {
      {first, p + p1, p + HoldFirst},
      {second, p + p2, p + HoldSecond},
      {second, p + HoldSecond, p + p1},
      {first, p + HoldFirst, p + p2},
  };
  const std::string stem = ownerStem(s);
  f.closeAll();
  for (const auto& m : moves)
    if (m.due && !renameTree(f, stem, m.from, m.to, done)) return false;
  return true;
}

// False when nothing was changed after all: the menu in memory, its file and the sub-menu files
// are as they were before the swap.
bool swapEntries(Console& con, MenuSession& s, char p1, char p2) {
  // From here on a function key only ends a notice: an action run in the middle of the swap would
  // see the trees and the menu file disagree.
  FunctionKeyScope keys(con);
  keys.turnAllOff();
  writePrompt(con, s, s.title + Swapping + p1 + SwappingWith + p2 + SwappingEnd);
  con.present();  // renames on a slow file server take a while; say what is going on
  DosFiles& f = con.files();
  RenameRollback renames(f);
  if (!moveTrees(f, s, p1, p2, renames.done)) {
    con.log().record(LogLevel::Failure, s.owner + ": the entries " + std::string(1, p1) + " and " + std::string(1, p2) +
                                            " cannot be swapped: " + f.lastErrorText());
    // Back before the notice, which may wait a minute for its key.
    renames.rollBack();
    showPromptNotice(con, s, CannotMove);
    return false;
  }
  std::swap(s.slot(p1 - 64), s.slot(p2 - 64));
  if (!writeMenuFile(con, s)) {
    // The writer has said so already. The old menu file stands, so the items and their trees go
    // back to match it.
    std::swap(s.slot(p1 - 64), s.slot(p2 - 64));
    return false;
  }
  renames.keep();
  return true;
}

}  // namespace

void runEntrySwap(Console& con, MenuSession& s) {
  // Sub-menu files must not be renamed under a menu whose file was not read.
  if (!menuMayBeWritten(con, s)) goToMainLoopTop();
  if (!passwordGate(con, s)) goToMainLoopTop();
  // The bar may be moved over free slots: an item can be moved into one.
  s.listMode = ListMode::Editing;
  const char p1 = askFirstSlot(con, s);
  const char p2 = askSecondSlot(con, s, p1);
  if (swapEntries(con, s, p1, p2)) {
    s.barText.clear();
    drawMainScreen(con, s);
  }
  goToMainLoopTop();
}

}  // namespace corridor
