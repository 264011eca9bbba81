// F2 through the real start-up and main loop: choosing a slot, the description typed in place, the
// form, the files written and the sub-menu trees deleted.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "menu/menu_writer.h"
#include "menu/slot_layout.h"
#include "scripted_console.h"
#include "shell/startup.h"
#include "host/sodium_password_hasher.h"

namespace corridor {
namespace {

using testing::Outcome;
using testing::ScriptedConsole;
using Items = std::vector<std::array<std::string, 3>>;

const KeyValue F2 = keys::function(2);
const KeyValue F7 = keys::function(7);

// The main menu of ALICE, with sub-menu B three levels deep, sub-menu M, and files that belong to
// no tree of hers.
const Items MainItems = {{"List", "C:\\home\\alice", "ls -l"},
                         {"Tools", "", "SUB-MENU"},
                         {"", "", ""},
                         {"Docs", "", "cat README"},
                         {},
                         {},
                         {},
                         {},
                         {},
                         {},
                         {},
                         {},
                         {"Mail", "", "SUB-MENU"}};
const Items ToolsItems = {{"Deeper", "", "SUB-MENU"}, {"Other", "", "SUB-MENU"}};
const Items DeeperItems = {{"y", "", "true"}, {"z", "", "true"}, {"Deepest", "", "SUB-MENU"}};
const Items DeepestItems = {{"q", "", "true"}, {"", "", ""}, {"Nowhere", "", "SUB-MENU"}};
const std::string DeepestTitle = "A rather long sub-menu title";

// Colour lines without the blanks the writer puts around numbers: a file the editor did not write
// keeps them, so its bytes show whether it was written.
std::string fixtureBytes(const Items& items, const std::string& title = "") {
  return testing::menuFileBytes(items, title, false) + "7\r\n7\r\n7\r\n0\r\n0\r\n7\r\n";
}
// What the menu writer makes of a menu.
std::string writtenBytes(const Items& items, const std::string& title = "") {
  return testing::menuFileBytes(items, title);
}
Items with(Items items, int slot, std::array<std::string, 3> item) {
  if (static_cast<int>(items.size()) < slot) items.resize(static_cast<std::size_t>(slot));
  items[static_cast<std::size_t>(slot - 1)] = item;
  return items;
}

class ItemEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.writeFile("userlist.mnu", "ALICE\r\nBOB\r\n");
    t.networkCommand("whoami", "echo 'You are user alice attached to server ACCT1, connection 7.'");
    t.writeFile("ALICE.MNU", fixtureBytes(MainItems));
    t.writeFile("ALICE.B", fixtureBytes(ToolsItems, "Tools"));
    t.writeFile("ALICE.BA", fixtureBytes(DeeperItems, "Deeper"));
    t.writeFile("ALICE.BAC", fixtureBytes(DeepestItems, DeepestTitle));
    t.writeFile("ALICE.BB", fixtureBytes({}, "Other"));
    t.writeFile("ALICE.M", fixtureBytes({{"Inbox", "", "mutt"}}, "Mail"));
    t.writeFile("ALICE.MA", fixtureBytes({}, "Archive"));
    // Slot A is no sub-menu, and BOB's B is not ALICE's.
    t.writeFile("ALICE.A", "stray\r\n");
    t.writeFile("BOB.B", fixtureBytes({}, "Bob's"));
  }
  Outcome start() {
    std::filesystem::current_path(t.root());
    s = MenuSession{};
    return testing::runFlow([&] { startProgram(t.con, s); });
  }
  std::string trimmed(int row, int col = 1, int width = 80) {
    std::string r = t.row(row, col, width);
    return r.substr(0, r.find_last_not_of(' ') + 1);
  }
  std::vector<std::string> rootFiles() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(t.root()))
      if (e.is_regular_file() && e.path().filename().string()[0] != '.') names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // As the flow had it when the script ran out.
  bool keyEnabled(int n) { return t.keyOnAtScriptEnd(n); }
  // The colours of `width` cells from (row, col) are all fg on bg.
  bool painted(int row, int col, int width, int fg, int bg) {
    for (int c = col; c < col + width; ++c)
      if (t.cell(row, c).fg != fg || t.cell(row, c).bg != bg) return false;
    return true;
  }

  ScriptedConsole t;
  MenuSession s;
};

TEST_F(ItemEditorTest, ChoiceToEditLetsTheBarOverFreeSlotsAndOpensTheDescriptionInPlace) {
  // Down from B lands on the free slot C: the bar shows 31 blanks there.
  t.term.key(keys::Down).key(F2).key(keys::Down);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(trimmed(24, 2, 60), "Main Menu:  Choice to Edit?");
  EXPECT_EQ(s.listMode, ListMode::Editing);
  EXPECT_EQ(s.highlight, 3);
  EXPECT_EQ(t.row(8, 8, 33), std::string(33, ' '));
  EXPECT_TRUE(painted(8, 8, 33, 0, 7)) << "the bar on the free slot";
  for (int n = 1; n <= 10; ++n) EXPECT_FALSE(keyEnabled(n)) << "F" << n;

  // Enter takes the slot under the bar; typing fills the field where the description stands.
  t.term.key(F2).key(keys::Down).key(keys::Down).key(keys::Enter).type("Notes");
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(trimmed(24, 2, 60), "Leave Description Blank to Delete Item");
  EXPECT_EQ(t.row(8, 8, 34), " Notes\xDB" + std::string(27, ' '));
  EXPECT_TRUE(painted(8, 8, 33, 0, 7)) << "the field, black on white";
  EXPECT_EQ(t.cell(8, 41).bg, 0) << "nothing beyond the field";

  // A letter of the right column: slot P at row 8, column 49; the field reaches column 80.
  t.term.key(F2).key("p").type("Right");
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(t.row(8, 48, 33), " Right\xDB" + std::string(26, ' '));
  EXPECT_TRUE(painted(8, 48, 33, 0, 7));
  EXPECT_EQ(t.row(9, 9, 4), "Docs") << "the left column is untouched";
}

TEST_F(ItemEditorTest, TheFormAsksForTheDirectoryThenTheCommandLine) {
  t.term.key(F2).key("a").type("s").key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(t.row(2, 1, 22), "Menu Item:          A ");
  EXPECT_EQ(t.row(4, 1, 29), "Menu Description:       Lists");
  EXPECT_EQ(t.row(8, 1, 38), "Default Directory:      C:\\home\\alice\xDB");
  EXPECT_TRUE(painted(8, 24, 43, 0, 7)) << "the field, black on white";
  EXPECT_EQ(trimmed(9), "") << "the command line comes after the directory";
  EXPECT_EQ(trimmed(11), "") << "the hints come with the command line";

  t.term.key(F2).key("a").key(keys::Enter).type("/tmp").key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(trimmed(8), "Default Directory:      C:\\home\\alice/tmp") << "stored and shown as typed";
  EXPECT_TRUE(painted(8, 24, 43, 7, 0));
  EXPECT_EQ(trimmed(9), "Command Line:           ls -l\xDB");
  EXPECT_EQ(trimmed(11), "            Seperate multiple Dos commands with the [~] character.");
  EXPECT_EQ(trimmed(12), "          Enter [SUB-MENU] as the command line to create a sub-menu.");
}

// Sub-menu B, A, C is three levels down: its slots have no sub-menus, and the form says nothing of
// them. "SUB-MENU" typed there is stored all the same.
TEST_F(ItemEditorTest, AThirdLevelMenuShowsNoSubMenuHint) {
  t.term.key("b").key("a").key("c").key(F2).key("b").type("Leaf").key(keys::Enter).key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  ASSERT_EQ(s.path, "BAC");
  EXPECT_EQ(trimmed(11), "            Seperate multiple Dos commands with the [~] character.");
  EXPECT_EQ(trimmed(12), "");

  t.term.key("b").key("a").key("c").key(F2).key("b").type("Leaf").key(keys::Enter).key(keys::Enter).type("Sub-Menu")
      .key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(t.readFile("ALICE.BAC"), writtenBytes(with(DeepestItems, 2, {"Leaf", "", "SUB-MENU"}), DeepestTitle));
  EXPECT_FALSE(t.exists("ALICE.BACB"));
}

TEST_F(ItemEditorTest, AddingAnItemWritesTheMenuWithDirectoryAndCommandAsTyped) {
  t.term.key(F2).key("c").type("Notes").key(keys::Enter).type("C:\\home\\Alice\\Notes").key(keys::Enter)
      .type("cd Drafts~vi Todo.txt").key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(t.readFile("ALICE.MNU"),
            writtenBytes(with(MainItems, 3, {"Notes", "C:\\home\\Alice\\Notes", "cd Drafts~vi Todo.txt"})));
  // Back at the top of the main loop, on the new item.
  EXPECT_EQ(trimmed(24, 1, 60), " Main Menu:  Your Selection?");
  EXPECT_EQ(t.row(8, 1, 14), "  [C]   Notes ");
  EXPECT_EQ(s.highlight, 3);
  EXPECT_EQ(s.barText, "Notes");
  EXPECT_TRUE(painted(8, 8, 7, 0, 7));
  EXPECT_EQ(s.listMode, ListMode::Normal);
  for (int n = 1; n <= 10; ++n) EXPECT_TRUE(keyEnabled(n)) << "F" << n;
  EXPECT_EQ(t.row(7, 9, 5), "Tools") << "no other slot moved";
  EXPECT_EQ(t.row(9, 9, 4), "Docs");
}

// A directory the batch can go to: a drive, with or without a path, or a folder of the host as
// such. Anything else is refused on the prompt line and the field is edited again.
TEST_F(ItemEditorTest, TheDirectoryMustBeADriveAndPathOrAHostFolder) {
  const std::string Refused = "Main Menu:  A directory is C:\\PATH or /path.  Hit any key.";
  struct Case {
    std::string typed;
    bool accepted;
  } cases[] = {{"/srv/data", true}, {"C:\\home", true}, {"d:", true}, {"", true},
               {"tmp", false},     {"C:home", false},   {"CD", false}, {"~/src", false}};
  for (const Case& c : cases) {
    t.writeFile("ALICE.MNU", writtenBytes(MainItems));
    t.sink.beeps = 0;
    t.term.key(F2).key("c").type("Notes").key(keys::Enter).type(c.typed).key(keys::Enter);
    if (c.accepted) {
      t.term.type("true").key(keys::Enter);
      ASSERT_EQ(start(), Outcome::ScriptEnded) << c.typed;
      EXPECT_EQ(t.readFile("ALICE.MNU"), writtenBytes(with(MainItems, 3, {"Notes", c.typed, "true"}))) << c.typed;
      continue;
    }
    ASSERT_EQ(start(), Outcome::ScriptEnded) << c.typed;  // the notice waits for its key
    EXPECT_EQ(t.row(24, 2, static_cast<int>(Refused.size())), Refused) << c.typed;
    EXPECT_EQ(t.sink.beeps, 1) << c.typed;
    // A key, then the field again with what was typed; emptied and given a host folder, it is stored.
    t.writeFile("ALICE.MNU", writtenBytes(MainItems));
    t.term.key(F2).key("c").type("Notes").key(keys::Enter).type(c.typed).key(keys::Enter).key("x");
    for (std::size_t i = 0; i < c.typed.size(); ++i) t.term.key(keys::Backspace);
    t.term.type("/tmp").key(keys::Enter).type("true").key(keys::Enter);
    ASSERT_EQ(start(), Outcome::ScriptEnded) << c.typed;
    EXPECT_EQ(t.readFile("ALICE.MNU"), writtenBytes(with(MainItems, 3, {"Notes", "/tmp", "true"}))) << c.typed;
  }
}

TEST_F(ItemEditorTest, SubMenuInAnyCaseMakesASubMenuItemWithoutDirectory) {
  struct Case {
    std::string typed, stored, directory;
  } cases[] = {
      {"sub-menu", "SUB-MENU", ""},
      {"Sub-Menu", "SUB-MENU", ""},
      {"SUB-MENU", "SUB-MENU", ""},
      {"sub-menu x", "sub-menu x", "/srv"},
      {" SUB-MENU", " SUB-MENU", "/srv"},
  };
  for (const Case& c : cases) {
    t.writeFile("ALICE.MNU", fixtureBytes(MainItems));
    t.term.key(F2).key("c").type("New").key(keys::Enter).type("/srv").key(keys::Enter).type(c.typed).key(keys::Enter);
    ASSERT_EQ(start(), Outcome::ScriptEnded) << c.typed;
    EXPECT_EQ(t.readFile("ALICE.MNU"), writtenBytes(with(MainItems, 3, {"New", c.directory, c.stored}))) << c.typed;
    EXPECT_FALSE(t.exists("ALICE.C")) << "the sub-menu's file comes when it is first opened";
  }
  // An existing sub-menu item keeps its sub-menu when its command line is typed again in small letters.
  t.term.key(F2).key("b").key(keys::Enter).type("/tmp").key(keys::Enter).key(keys::Esc).type("sub-menu")
      .key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(s.slot(2).commandLine, "SUB-MENU");
  EXPECT_EQ(s.slot(2).directory, "");
  EXPECT_TRUE(t.exists("ALICE.BA"));
}

// A description left blank empties the slot; a sub-menu item takes the files of its whole tree,
// and nothing else: not the menus of other slots, not another user's, not the menu being edited.
TEST_F(ItemEditorTest, EmptyingASlotDeletesItsSubMenuTreeAndNothingElse) {
  const std::vector<std::string> all = {"ALICE.A",  "ALICE.B",    "ALICE.BA", "ALICE.BAC", "ALICE.BB",
                                        "ALICE.M",  "ALICE.MA",   "ALICE.MNU", "BOB.B",    "userlist.mnu"};
  struct Case {
    std::string name;
    KeyValue keys;  // letters to open the menu, then the slot
    std::string menuFile;
    std::vector<std::string> gone;
    int highlight;  // where the bar goes afterwards
  } cases[] = {
      {"main B, three levels", "b", "ALICE.MNU", {"ALICE.B", "ALICE.BA", "ALICE.BAC", "ALICE.BB"}, 1},
      {"main M", "m", "ALICE.MNU", {"ALICE.M", "ALICE.MA"}, 4},
      {"main A, no sub-menu", "a", "ALICE.MNU", {}, 2},
      {"free C", "c", "ALICE.MNU", {}, 2},
      {"B's A", "ba", "ALICE.B", {"ALICE.BA", "ALICE.BAC"}, 2},
      {"BA's C, third level below", "bac", "ALICE.BA", {"ALICE.BAC"}, 2},
      {"BAC's C, a third-level menu", "bacc", "ALICE.BAC", {}, 1},
  };
  for (const Case& c : cases) {
    SetUp();
    for (std::size_t k = 0; k + 1 < c.keys.size(); ++k) t.term.key(KeyValue(1, c.keys[k]));
    // Esc cuts the description out of the field; Enter leaves it blank.
    t.term.key(F2).key(KeyValue(1, c.keys.back())).key(keys::Esc).key(keys::Enter);
    // A tree goes only once the user has said yes.
    if (!c.gone.empty()) t.term.key("y");
    ASSERT_EQ(start(), Outcome::ScriptEnded) << c.name;
    std::vector<std::string> left;
    for (const std::string& f : all)
      if (std::find(c.gone.begin(), c.gone.end(), f) == c.gone.end()) left.push_back(f);
    EXPECT_EQ(rootFiles(), left) << c.name;

    const int slot = c.keys.back() - 'a' + 1;
    EXPECT_EQ(s.slot(slot).description + s.slot(slot).directory + s.slot(slot).commandLine, "") << c.name;
    EXPECT_EQ(s.highlight, c.highlight) << c.name << ": the bar never rests on the emptied slot";
    EXPECT_EQ(s.listMode, ListMode::Normal);
    EXPECT_EQ(t.row(5 + slot, 8, 33), std::string(33, ' ')) << c.name;
    EXPECT_EQ(trimmed(24, 1, 60), " " + s.title + ":  Your Selection?") << c.name;
  }
  // The file of the menu edited is written with the slot empty, even when the slot was free already.
  EXPECT_EQ(t.readFile("ALICE.BAC"), writtenBytes(with(DeepestItems, 3, {"", "", ""}), DeepestTitle));
  SetUp();
  t.term.key(F2).key("c").key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(t.readFile("ALICE.MNU"), writtenBytes(MainItems));
}

// Esc then Enter blanks a description: for a sub-menu item that would take its whole tree, so the
// prompt line asks first, and only a typed Y deletes. Anything else puts the item back as it was.
TEST_F(ItemEditorTest, EmptyingASubMenuItemAsksFirst) {
  const std::string question = " Main Menu:  Delete the sub-menu and all its items? (Y/N)";
  t.term.key(F2).key("m").key(keys::Esc).key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(trimmed(24, 1, 70), question);
  EXPECT_TRUE(t.exists("ALICE.M"));

  struct Case {
    std::string name;
    KeyValue key;
    double delay;
    bool deleted;
  } cases[] = {
      {"y", "y", 0.1, true},         {"Y", "Y", 0.1, true},
      {"n", "n", 0.1, false},        {"Enter", keys::Enter, 0.1, false},
      {"Esc", keys::Esc, 0.1, false}, {"F9, switched off", keys::function(9), 0.1, false},
      {"Y after 30 seconds", "Y", 31, false},
  };
  for (const Case& c : cases) {
    SetUp();
    t.term.key(F2).key("m").key(keys::Esc).key(keys::Enter).key(c.key, c.delay);
    ASSERT_EQ(start(), Outcome::ScriptEnded) << c.name;
    EXPECT_EQ(trimmed(24, 1, 70), " Main Menu:  Your Selection?") << c.name;
    EXPECT_EQ(t.exists("ALICE.M"), !c.deleted) << c.name;
    EXPECT_EQ(t.exists("ALICE.MA"), !c.deleted) << c.name;
    if (c.deleted) continue;
    EXPECT_EQ(t.readFile("ALICE.MNU"), fixtureBytes(MainItems)) << c.name << ": nothing written";
    EXPECT_EQ(s.slot(13).description, "Mail") << c.name;
    EXPECT_EQ(s.slot(13).commandLine, "SUB-MENU") << c.name;
    EXPECT_NE(t.row(slotRow(13)).find("[M]   Mail"), std::string::npos) << c.name;
    EXPECT_EQ(s.highlight, 13) << c.name;
  }
}

// Main-menu slot M's tree is "ALICE.M??", which the main menu's own file matches too. The file is
// left where it is: were it deleted and written anew, it would come back under the name the
// program spells, not the one it had.
TEST_F(ItemEditorTest, EmptyingMainMenuSlotMKeepsTheMainMenuFile) {
  std::filesystem::rename(t.root() + "/ALICE.MNU", t.root() + "/alice.mnu");
  t.term.key(F2).key("m").key(keys::Esc).key(keys::Enter).key("Y");
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_FALSE(t.exists("ALICE.M"));
  EXPECT_FALSE(t.exists("ALICE.MA"));
  EXPECT_FALSE(t.exists("ALICE.MNU"));
  EXPECT_EQ(t.readFile("alice.mnu"), writtenBytes(with(MainItems, 13, {"", "", ""})));
}

TEST_F(ItemEditorTest, EscapeOtherKeysAndThirtySecondsChangeNothing) {
  struct Case {
    std::string name;
    KeyValue key;
    double delay;
  } cases[] = {
      {"Esc", keys::Esc, 0.1},
      {"a digit", "1", 0.1},
      {"F7, switched off", F7, 0.1},
      {"Tab after 30 seconds", keys::Tab, 31},
  };
  for (const Case& c : cases) {
    // The bar moved onto a free slot before the answer.
    t.term.key(F2).key(keys::Down).key(keys::Down).key(c.key, c.delay);
    ASSERT_EQ(start(), Outcome::ScriptEnded) << c.name;
    EXPECT_EQ(trimmed(24, 1, 60), " Main Menu:  Your Selection?") << c.name;
    EXPECT_EQ(s.listMode, ListMode::Normal) << c.name;
    EXPECT_EQ(s.highlight, 4) << c.name << ": in normal mode the bar leaves the free slot";
    EXPECT_EQ(t.readFile("ALICE.MNU"), fixtureBytes(MainItems)) << c.name;
    EXPECT_FALSE(t.exists("7/choice.bat")) << c.name;
  }
}

// With no password every function key is off from F2 on: F7 in the middle of an edit does not leave
// the shell, it is a key the field ignores.
TEST_F(ItemEditorTest, FunctionKeysAreOffWhileEditing) {
  t.term.key(F2).key("d").type("!").key(F7).type("?");
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  for (int n = 1; n <= 10; ++n) EXPECT_FALSE(keyEnabled(n)) << "F" << n;

  t.term.key(F2).key("d").type("!").key(F7).key(keys::function(6)).type("?").key(keys::Enter).key(F7).type("/d")
      .key(keys::Enter).key(F7).key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(t.readFile("ALICE.MNU"), writtenBytes(with(MainItems, 4, {"Docs!?", "/d", "cat README"})));
  EXPECT_EQ(trimmed(24, 1, 60), " Main Menu:  Your Selection?");
  EXPECT_FALSE(t.exists("7/choice.bat"));
}

// A minute without a key ends each field with its text: an unattended edit completes and is stored.
TEST_F(ItemEditorTest, AnUnattendedEditCompletes) {
  t.term.key(F2).key("a").type("!").key(keys::Tab, 190);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(t.readFile("ALICE.MNU"), writtenBytes(with(MainItems, 1, {"List!", "C:\\home\\alice", "ls -l"})));
  EXPECT_EQ(trimmed(24, 1, 60), " Main Menu:  Your Selection?");
}

// A long menu title leaves a longer question than the hint that replaces it; none of it stays.
TEST_F(ItemEditorTest, TheHintWipesALongQuestion) {
  t.term.key("b").key("a").key("c").key(F2).key("a");
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(trimmed(24, 1, 70), " Leave Description Blank to Delete Item");
}

class ProtectedItemEditorTest : public ItemEditorTest {
 protected:
  void SetUp() override {
    ItemEditorTest::SetUp();
    MenuSession m;
    m.owner = "ALICE";
    for (std::size_t i = 0; i < MainItems.size(); ++i) m.slots[i] = {MainItems[i][0], MainItems[i][1], MainItems[i][2]};
    m.passwordOn = true;
    m.password = hashPassword("SESAME");
    ASSERT_TRUE(writeMenuFile(t.con, m));
    protectedBytes = t.readFile("ALICE.MNU");
  }
  std::string protectedBytes;
};

TEST_F(ProtectedItemEditorTest, ARefusedPasswordChangesNothing) {
  t.term.type("sesame").key(keys::Enter).key(F2).type("wrong").key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(trimmed(24, 2, 60), "Main Menu:  Invalid Password.  Hit any key.");
  t.term.type("sesame").key(keys::Enter).key(F2).type("wrong").key(keys::Enter).key("x");
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(trimmed(24, 1, 60), " Main Menu:  Your Selection?");
  EXPECT_EQ(s.listMode, ListMode::Normal);
  EXPECT_EQ(t.readFile("ALICE.MNU"), protectedBytes);
}

// The password box gives the keys back as the editor had them: all ten stay off, as without a
// password, and F7 in the description is a key the field ignores.
TEST_F(ProtectedItemEditorTest, TheRightPasswordOpensTheEditWithTheKeysStillOff) {
  t.term.type("sesame").key(keys::Enter).key(F2).type("sesame").key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(trimmed(24, 2, 60), "Main Menu:  Choice to Edit?");
  EXPECT_EQ(s.listMode, ListMode::Editing);
  for (int n = 1; n <= 10; ++n) EXPECT_FALSE(keyEnabled(n)) << "F" << n;

  t.term.type("sesame").key(keys::Enter).key(F2).type("sesame").key(keys::Enter).key("d").type("!").key(F7);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  for (int n = 1; n <= 10; ++n) EXPECT_FALSE(keyEnabled(n)) << "F" << n;
  EXPECT_EQ(s.path, "MNU");
  EXPECT_EQ(t.row(9, 8, 8), " Docs!\xDB ");

  t.term.type("sesame").key(keys::Enter).key(F2).type("sesame").key(keys::Enter).key("d").type("!");
  t.term.key(keys::Enter).key(keys::Enter).key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_TRUE(s.passwordOn);
  EXPECT_EQ(s.slot(4).description, "Docs!");
  EXPECT_NE(t.readFile("ALICE.MNU"), protectedBytes);
  EXPECT_NE(t.readFile("ALICE.MNU").find("\r\nDocs!\r\n\r\ncat README\r\n"), std::string::npos);
}

}  // namespace
}  // namespace corridor
