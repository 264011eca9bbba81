// F2: the user picks a slot, edits its description where it stands in the menu list, then its
// default directory and command line on a form of their own; the menu file is written at once. A
// description left blank empties the slot, and a sub-menu item takes its whole sub-menu tree with
// it once the user has said yes.
#include "editing/item_editor.h"

#include <string>

#include "console/dos_files.h"
#include "menu/line_editor.h"
#include "menu/menu_writer.h"
#include "menu/prompt_notice.h"
#include "menu/menu_choice.h"
#include "menu/main_screen.h"
#include "menu/slot_layout.h"
#include "users/password.h"
#include "users/user_registry.h"

namespace corridor {

namespace {

const std::string ChoiceToEdit = ":  Choice to Edit?";
const std::string LeaveBlankToDelete = "Leave Description Blank to Delete Item";
const std::string MenuItemLabel = "Menu Item:          ";
const std::string DescriptionLabel = "Menu Description:   ";
const std::string DirectoryLabel = "Default Directory:";
const std::string CommandLineLabel = "Command Line:";
const std::string SeparatorHint = "Seperate multiple Dos commands with the [~] character.";
const std::string SubMenuHint = "Enter [SUB-MENU] as the command line to create a sub-menu.";
const std::string DeleteSubMenuQuestion = ":  Delete the sub-menu and all its items? (Y/N)";
const std::string NoDirectory = ":  A directory is C:\\PATH or /path.  Hit any key.";
constexpr double QuestionSeconds = 30;

constexpr int FormFieldColumn = 25;
constexpr int FormFieldWidth = 40;
constexpr int DirectoryRow = 8;
constexpr int CommandLineRow = 9;

// A path of three letters is as deep as an extension goes: its slots have no sub-menu files.
bool isThirdLevel(const MenuSession& s) { return !s.onMainMenu() && s.path.size() >= 3; }

std::string extensionOf(const std::string& name) {
  auto dot = name.rfind('.');
  return dot == std::string::npos ? "" : name.substr(dot + 1);
}

// The sub-menu tree of a slot is every menu file of the owner whose extension begins with the
// slot's own path: "A??" finds A, AB and ABC. Main-menu slot M's pattern "M??" (and the one of
// slot U of sub-menu MN) also matches the main menu's own file, which belongs to no tree and is
// left alone: losing it would take the user's whole menu if the write that follows failed.
void deleteSubMenuTree(Console& con, const MenuSession& s, char letter) {
  const std::string base = s.owner.substr(0, 8);
  if (!isPlainFileName(base)) return;
  const std::string parent = s.onMainMenu() ? "" : s.path;
  const std::string pattern = "..\\" + base + "." + (parent + letter + "??").substr(0, 3);
  DosFiles& f = con.files();
  for (const std::string& name : f.listFiles(pattern)) {
    if (toUpperAscii(extensionOf(name)) == MainMenuPath) continue;
    if (!f.deleteFiles("..\\" + name)) { /* gone already or not ours: the slot is emptied all the same */ }
  }
}

// "Choice to Edit?": a slot letter, or the top of the main loop for anything else. The bar may
// rest on free slots, since a free slot is where a new item goes.
int chooseSlot(Console& con, MenuSession& s) {
  s.listMode = ListMode::Editing;
  s.moveBy = 0;
  moveHighlight(con, s, HighlightKind::Other);
  con.writeAt(24, 2, s.title + ChoiceToEdit);
  const KeyValue answer = toUpperAscii(readMenuChoice(con, s));
  if (answer.size() != 1 || answer[0] < 'A' || answer[0] > 'Z') goToMainLoopTop();
  const int i = answer[0] - 64;
  s.moveBy = i - s.highlight;
  moveHighlight(con, s, HighlightKind::Other);
  return i;
}

// The description is typed where it stands in the list, over the bar.
void editDescription(Console& con, MenuSession& s, int i) {
  // A long title leaves the question longer than the hint: wipe what the hint does not cover.
  const std::size_t question = s.title.size() + ChoiceToEdit.size();
  std::string hint = LeaveBlankToDelete;
  if (hint.size() < question) hint.resize(question, ' ');
  con.writeAt(24, 2, hint);

  const int row = slotRow(i), col = descriptionColumn(i);
  con.setColours(0, 7);
  con.writeAt(row, col, std::string(DescriptionWidth, ' '));
  con.setColours(7, 0);
  MenuItem& item = s.slot(i);
  item.description = editLine(con, s.clipboard, row, col, DescriptionWidth, item.description, false);
  s.barText = item.description;
}

// A blank description of a sub-menu item takes its whole tree, and Esc then Enter is enough to
// blank it: only a typed Y goes on. Any other key, or none for half a minute, is a no.
bool confirmTreeDeletion(Console& con, const MenuSession& s, int i) {
  const MenuItem& item = s.slot(i);
  if (!item.isSubMenu() || isThirdLevel(s)) return true;
  std::string question = s.title + DeleteSubMenuQuestion;
  // The hint of the description may be longer than the question: wipe what is left of it.
  if (question.size() < LeaveBlankToDelete.size()) question.resize(LeaveBlankToDelete.size(), ' ');
  con.writeAt(24, 2, question);
  const double start = con.secondsSinceMidnight();
  KeyValue key;
  while ((key = con.pollKey()).empty() && con.secondsSince(start) < QuestionSeconds) con.waitForTick();
  return toUpperAscii(key) == "Y";
}

// Not deleted after all: the item stands as it was before the edit, and nothing is written.
[[noreturn]] void keepItem(Console& con, MenuSession& s, int i, const std::string& description) {
  s.slot(i).description = description;
  s.barText = description;
  drawMainScreen(con, s);
  goToMainLoopTop();
}

[[noreturn]] void emptySlot(Console& con, MenuSession& s, int i) {
  MenuItem& item = s.slot(i);
  item.directory.clear();
  if (item.isSubMenu() && !isThirdLevel(s)) deleteSubMenuTree(con, s, slotLetter(i));
  item.commandLine.clear();
  writeMenuFile(con, s);
  drawMainScreen(con, s);
  // The emptied slot cannot hold the bar in normal mode: it goes to the nearest item above.
  s.listMode = ListMode::Normal;
  s.moveBy = -1;
  moveHighlight(con, s, HighlightKind::Other);
  goToMainLoopTop();
}

// No directory, a drive with or without a path (C:, C:\DOS), or a folder of the host (/srv/data).
bool namesDirectory(const std::string& dir) {
  if (dir.empty() || dir[0] == '/') return true;
  const bool drive = dir.size() >= 2 && isAsciiLetter(dir[0]) && dir[1] == ':';
  return drive && (dir.size() == 2 || dir[2] == '\\');
}

// Directories and command lines keep the case they were typed in: Linux paths and commands are
// case-sensitive. Only the sub-menu marker is recognised in any case, and stored in capitals.
std::string storedCommandLine(const std::string& typed) {
  return toUpperAscii(typed) == SubMenuCommand ? SubMenuCommand : typed;
}

[[noreturn]] void editForm(Console& con, MenuSession& s, int i) {
  MenuItem& item = s.slot(i);
  con.clearScreen();
  con.writeAt(2, 1, MenuItemLabel + slotLetter(i));
  con.writeAt(4, 1, DescriptionLabel);
  con.writeAt(4, FormFieldColumn, item.description);
  con.writeAt(DirectoryRow, 1, DirectoryLabel);
  item.directory = editLine(con, s.clipboard, DirectoryRow, FormFieldColumn, FormFieldWidth, item.directory, false);
  // The batch goes to the directory by its drive and path, or as the host names it: anything else
  // would reach the batch as a drive that is none.
  while (!namesDirectory(item.directory)) {
    showPromptNotice(con, s, NoDirectory);
    item.directory = editLine(con, s.clipboard, DirectoryRow, FormFieldColumn, FormFieldWidth, item.directory, false);
  }
  con.writeAt(DirectoryRow, FormFieldColumn, item.directory);

  con.writeAt(11, 13, SeparatorHint);
  if (!isThirdLevel(s)) con.writeAt(12, 11, SubMenuHint);
  con.writeAt(CommandLineRow, 1, CommandLineLabel);
  item.commandLine = storedCommandLine(
      editLine(con, s.clipboard, CommandLineRow, FormFieldColumn, FormFieldWidth, item.commandLine, false));
  con.writeAt(CommandLineRow, FormFieldColumn, item.commandLine);
  // A sub-menu item has no directory of its own.
  if (item.isSubMenu()) item.directory.clear();

  writeMenuFile(con, s);
  con.clearScreen();
  drawMainScreen(con, s);
  goToMainLoopTop();
}

}  // namespace

void runItemEditor(Console& con, MenuSession& s) {
  // No function key acts anywhere in the edit, the password box included.
  FunctionKeyScope keys(con);
  keys.turnAllOff();
  // Nothing typed here could be stored, and a sub-menu tree must not go under a menu not read.
  if (!menuMayBeWritten(con, s)) goToMainLoopTop();
  if (!passwordGate(con, s)) goToMainLoopTop();
  const int i = chooseSlot(con, s);
  const std::string description = s.slot(i).description;
  editDescription(con, s, i);
  if (s.slot(i).isFree()) {
    if (!confirmTreeDeletion(con, s, i)) keepItem(con, s, i, description);
    emptySlot(con, s, i);
  }
  editForm(con, s, i);
}

}  // namespace corridor
