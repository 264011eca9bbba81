#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include <unistd.h>

#include "editing/entry_swap.h"
#include "menu/menu_writer.h"
#include "scripted_console.h"
#include "shell/function_keys.h"
#include "shell/main_loop.h"
#include "menu/main_screen.h"
#include "menu/menu_files.h"
#include "shell/startup.h"
#include "host/sodium_password_hasher.h"

namespace corridor {
namespace {

using testing::Outcome;
using testing::ScriptedConsole;
using Item = std::array<std::string, 3>;
using Slots = std::map<char, Item>;
// Regular files of the menu root by name, with their bytes.
using Files = std::map<std::string, std::string>;

const Item Tools{"Tools", "", "SUB-MENU"}, List{"List", "C:\\DOS", "ls"}, Games{"Games", "", "SUB-MENU"},
    Mail{"Mail", "", "SUB-MENU"}, Old{"Old", "", "true"};

std::string menu(const Slots& slots, const std::string& title = "") {
  std::vector<Item> items(26);
  for (const auto& [letter, item] : slots) items[letter - 'A'] = item;
  return testing::menuFileBytes(items, title);
}

const std::string CannotMove = "Main Menu:  The sub-menus cannot be moved.  Hit any key.";

// ALICE's main menu holds the sub-menus A (three levels deep), C (two) and M, and a command at B.
// BOB and ALICEX have files that the patterns of ALICE's trees must not catch.
class EntrySwapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.writeFile("userlist.mnu", "ALICE\r\nBOB\r\n");
    t.networkCommand("whoami", "echo 'You are user alice attached to server ACCT1, connection 7.'");
    t.writeFile("ALICE.MNU", menu(mainSlots));
    t.writeFile("ALICE.A", menu({{'A', {"Editor", "", "vi"}}, {'B', {"Deeper", "", "SUB-MENU"}}}, "Tools"));
    t.writeFile("ALICE.AB", menu({{'A', {"x", "", "true"}}, {'C', {"Deepest", "", "SUB-MENU"}}}, "Deeper"));
    t.writeFile("ALICE.ABC", menu({{'A', {"q", "", "true"}}}, "Deepest"));
    t.writeFile("ALICE.C", menu({{'A', {"Chess", "", "chess"}}, {'B', {"Cards", "", "SUB-MENU"}}}, "Games"));
    t.writeFile("ALICE.CB", menu({{'A', {"Patience", "", "sol"}}}, "Cards"));
    t.writeFile("ALICE.M", menu({{'A', {"Inbox", "", "SUB-MENU"}}}, "Mail"));
    t.writeFile("ALICE.MA", menu({{'A', {"Read", "", "mutt"}}}, "Inbox"));
    t.writeFile("BOB.A", "bob's\r\n");
    t.writeFile("ALICEX.C", "alicex's\r\n");
  }

  Outcome start() {
    std::filesystem::current_path(t.root());
    s = MenuSession{};
    return testing::runFlow([&] { startProgram(t.con, s); });
  }
  Outcome resume() {
    return testing::runFlow([&] { runMainLoop(t.con, s); });
  }
  // The main menu on the screen as the main loop has it, for calling the flow directly.
  void loadMainMenu() {
    s = MenuSession{};
    s.owner = "ALICE";
    readMenuFile(t.con, s);
    drawMainScreen(t.con, s);
  }
  Outcome swap() {
    return testing::runFlow([&] { runEntrySwap(t.con, s); });
  }

  Files files() {
    Files out;
    for (const auto& e : std::filesystem::directory_iterator(t.root()))
      if (e.is_regular_file() && e.path().filename().string()[0] != '.')
        out[e.path().filename().string()] = t.readFile(e.path().filename().string());
    return out;
  }
  // The same files with the given names given other bytes, added or removed (empty bytes).
  static Files changed(Files f, const std::map<std::string, std::string>& changes) {
    for (const auto& [name, bytes] : changes) {
      if (bytes.empty())
        f.erase(name);
      else
        f[name] = bytes;
    }
    return f;
  }
  // The menu root holds exactly these files again.
  void restore(const Files& f) {
    for (const auto& e : std::filesystem::directory_iterator(t.root()))
      if (e.is_regular_file() && e.path().filename().string()[0] != '.') std::filesystem::remove(e.path());
    for (const auto& [name, bytes] : f) t.writeFile(name, bytes);
  }
  std::string promptLine(int width = 79) { return t.row(24, 2, width); }

  const Slots mainSlots{{'A', Tools}, {'B', List}, {'C', Games}, {'M', Mail}};
  ScriptedConsole t;
  MenuSession s;
};

TEST_F(EntrySwapTest, PromptsAndTheSwapMessageOnThePromptLine) {
  // A terminal that keeps every prompt line it was shown, to see the message the writer covers.
  struct RecordingTerminal : testing::ScriptedTerminal {
    using ScriptedTerminal::ScriptedTerminal;
    void show(const TextScreen& screen) override {
      lines.push_back(screen.rowText(24, 2, 40));
      ScriptedTerminal::show(screen);
    }
    std::vector<std::string> lines;
  } term(t.clock);
  Console con(term, t.clock, t.music, t.files, t.runner, t.passwords);
  s.owner = "ALICE";
  readMenuFile(con, s);
  drawMainScreen(con, s);

  term.key("a").key("c");
  ASSERT_EQ(testing::runFlow([&] { runEntrySwap(con, s); }), Outcome::MainLoopTop);
  auto shown = [&](const std::string& text) {
    for (const std::string& line : term.lines)
      if (line.substr(0, text.size()) == text) return true;
    return false;
  };
  EXPECT_TRUE(shown("Main Menu:  Entry to swap?   "));
  EXPECT_TRUE(shown("Main Menu:  Swap entry [A] with?"));
  EXPECT_TRUE(shown("Main Menu: Swapping [A] with [C] . . ."));
  // Then the main screen is drawn anew with the items exchanged.
  EXPECT_EQ(con.screen().rowText(6, 9, 5), "Games");
  EXPECT_EQ(con.screen().rowText(8, 9, 5), "Tools");
}

TEST_F(EntrySwapTest, TwoSubMenuItemsTradeTheirTreesAndEachOpensItsOldSubMenu) {
  const Files before = files();
  t.term.key(keys::function(4)).key("a").key("c");
  // Then open the item now on A, and the item on B in there.
  t.term.key("a").key("b");
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(s.path, "AB");
  EXPECT_EQ(s.title, "Cards");
  EXPECT_EQ(t.row(6, 9, 8), "Patience");

  Slots swapped = mainSlots;
  swapped['A'] = Games;
  swapped['C'] = Tools;
  EXPECT_EQ(files(), changed(before, {{"ALICE.MNU", menu(swapped)},
                                      {"ALICE.A", before.at("ALICE.C")},
                                      {"ALICE.AB", before.at("ALICE.CB")},
                                      {"ALICE.C", before.at("ALICE.A")},
                                      {"ALICE.CB", before.at("ALICE.AB")},
                                      {"ALICE.CBC", before.at("ALICE.ABC")},
                                      {"ALICE.ABC", ""}}));

  // Three levels down under the new letter.
  t.term.key("c").key("b").key("c");
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(s.path, "CBC");
  EXPECT_EQ(s.title, "Deepest");
  EXPECT_EQ(t.row(6, 9, 1), "q");
}

TEST_F(EntrySwapTest, AnItemMovesIntoAFreeSlotWithItsTree) {
  const Files before = files();
  t.term.key(keys::function(4)).key("A").key("z").key("z").key("b");
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(s.path, "ZB");
  EXPECT_EQ(s.title, "Deeper");
  Slots moved = mainSlots;
  moved.erase('A');
  moved['Z'] = Tools;
  EXPECT_EQ(files(), changed(before, {{"ALICE.MNU", menu(moved)},
                                      {"ALICE.A", ""},
                                      {"ALICE.AB", ""},
                                      {"ALICE.ABC", ""},
                                      {"ALICE.Z", before.at("ALICE.A")},
                                      {"ALICE.ZB", before.at("ALICE.AB")},
                                      {"ALICE.ZBC", before.at("ALICE.ABC")}}));

  // In editing mode the bar goes onto free slots: End and Enter name Z, where the command moves.
  t.writeFile("ALICE.MNU", menu(mainSlots));
  loadMainMenu();
  t.term.key("b").key(keys::End).key(keys::Enter);
  ASSERT_EQ(swap(), Outcome::MainLoopTop);
  moved = mainSlots;
  moved.erase('B');
  moved['Z'] = List;
  EXPECT_EQ(t.readFile("ALICE.MNU"), menu(moved));
  EXPECT_EQ(t.row(18, 49, 4), "List");
  EXPECT_EQ(t.row(7, 9, 4), "    ");
}

TEST_F(EntrySwapTest, ASlotSwappedWithItselfIsWrittenAndNothingMoves) {
  // Written with bare line feeds, so that the rewrite shows.
  std::string lf = menu(mainSlots);
  for (std::size_t p; (p = lf.find('\r')) != std::string::npos;) lf.erase(p, 1);
  t.writeFile("ALICE.MNU", lf);
  const Files before = files();
  for (const char* letter : {"a", "b", "e"}) {
    t.writeFile("ALICE.MNU", lf);
    loadMainMenu();
    t.term.key(letter).key(letter);
    ASSERT_EQ(swap(), Outcome::MainLoopTop) << letter;
    EXPECT_EQ(files(), changed(before, {{"ALICE.MNU", menu(mainSlots)}})) << letter;
  }
}

TEST_F(EntrySwapTest, SlotMOfTheMainMenuNeverTakesTheMainMenuFileAlong) {
  const Files before = files();
  struct Case {
    char other;
    std::map<std::string, std::string> moves;  // new name: old name ("" when the file goes)
  } cases[] = {
      {'C', {{"ALICE.C", "ALICE.M"}, {"ALICE.CA", "ALICE.MA"}, {"ALICE.M", "ALICE.C"}, {"ALICE.MB", "ALICE.CB"},
             {"ALICE.CB", ""}, {"ALICE.MA", ""}}},
      {'Z', {{"ALICE.Z", "ALICE.M"}, {"ALICE.ZA", "ALICE.MA"}, {"ALICE.M", ""}, {"ALICE.MA", ""}}},
  };
  for (const Case& c : cases) {
    restore(before);
    t.term.key(keys::function(4)).key("m").key(std::string(1, c.other)).key(std::string(1, c.other));
    ASSERT_EQ(start(), Outcome::ScriptEnded) << c.other;
    EXPECT_EQ(s.title, "Mail") << "the item on " << c.other << " opens Mail";

    Slots swapped = mainSlots;
    swapped.erase('M');
    swapped.erase(c.other);
    swapped[c.other] = Mail;
    if (c.other == 'C') swapped['M'] = Games;
    std::map<std::string, std::string> changes{{"ALICE.MNU", menu(swapped)}};
    for (const auto& [name, from] : c.moves) changes[name] = from.empty() ? "" : before.at(from);
    EXPECT_EQ(files(), changed(before, changes)) << c.other;
  }
}

TEST_F(EntrySwapTest, InsideASubMenuOnlyTheTwoTreesBelowItMove) {
  t.writeFile("ALICE.A", menu({{'A', {"Editor", "", "vi"}}, {'B', {"Deeper", "", "SUB-MENU"}},
                               {'C', {"Other", "", "SUB-MENU"}}}, "Tools"));
  t.writeFile("ALICE.AC", menu({{'A', {"o", "", "true"}}}, "Other"));
  t.writeFile("ALICE.ABC", menu({{'A', {"q", "", "SUB-MENU"}}}, "Deepest"));
  const Files before = files();
  t.term.key("a").key(keys::function(4)).key("b").key("c").key("c").key("c");
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(s.path, "ACC");
  EXPECT_EQ(s.title, "Deepest");
  EXPECT_EQ(files(), changed(before, {{"ALICE.A", menu({{'A', {"Editor", "", "vi"}}, {'B', {"Other", "", "SUB-MENU"}},
                                                         {'C', {"Deeper", "", "SUB-MENU"}}}, "Tools")},
                                      {"ALICE.AB", before.at("ALICE.AC")},
                                      {"ALICE.AC", before.at("ALICE.AB")},
                                      {"ALICE.ACC", before.at("ALICE.ABC")},
                                      {"ALICE.ABC", ""}}));

  // A third-level sub-menu's slots have no trees: only its own file is written.
  const Files deep = files();
  t.term.key(keys::function(4)).key("a").key("b");
  ASSERT_EQ(resume(), Outcome::ScriptEnded);
  EXPECT_EQ(files(), changed(deep, {{"ALICE.ACC", menu({{'B', {"q", "", "SUB-MENU"}}}, "Deepest")}}));
}

TEST_F(EntrySwapTest, EscOtherAnswersAndSilenceChangeNothing) {
  const Files before = files();
  struct Case {
    const char* name;
    std::vector<KeyValue> keys;
    bool silent;           // then 30 seconds without a key
    int clearedCells;      // blanks from column 2 of the prompt line
    std::string leftOver;  // what of the prompt stays after them
  } cases[] = {
      {"Esc first", {keys::Esc}, false, 19, "o swap?   "},
      {"digit first", {"1"}, false, 0, "Main Menu:  Entry to swap?   "},
      {"punctuation first", {"!"}, false, 0, "Main Menu:  Entry to swap?   "},
      {"extended key first", {keys::Delete}, false, 0, "Main Menu:  Entry to swap?   "},
      {"silence first", {}, true, 0, "Main Menu:  Entry to swap?   "},
      // After the second prompt nothing of it stays behind the main loop's shorter one.
      {"Esc second", {"a", keys::Esc}, false, 32, ""},
      {"digit second", {"a", "5"}, false, 32, ""},
      {"silence second", {"a"}, true, 32, ""},
  };
  for (const Case& c : cases) {
    loadMainMenu();
    for (const KeyValue& k : c.keys) t.term.key(k);
    t.term.runOutWaits = c.silent;
    ASSERT_EQ(swap(), Outcome::MainLoopTop) << c.name;
    t.term.runOutWaits = false;
    EXPECT_TRUE(t.term.exhausted()) << c.name;
    EXPECT_EQ(promptLine(c.clearedCells), std::string(c.clearedCells, ' ')) << c.name;
    EXPECT_EQ(t.row(24, 2 + c.clearedCells, static_cast<int>(c.leftOver.size())), c.leftOver) << c.name;
    EXPECT_EQ(s.slot(1).description, "Tools") << c.name;
    EXPECT_EQ(files(), before) << c.name;
  }

  // Through the main loop: the prompt line reads as it did before F4.
  t.term.key(keys::function(4)).key("a").key(keys::Esc);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(t.row(24, 1, 71), " Main Menu:  Your Selection?" + std::string(43, ' '));
  EXPECT_EQ(files(), before);
}

TEST_F(EntrySwapTest, AFunctionKeyAtAPromptRunsItsOwnActionInstead) {
  const Files before = files();
  t.term.key(keys::function(4)).key("a").key(keys::function(7));
  ASSERT_EQ(start(), Outcome::ProgramEnded);
  EXPECT_EQ(t.readFile("7/choice.bat"), "@echo off\r\ncls\r\necho Type [Cordo] to return to the menu\r\ncd ..\r\nf:");
  EXPECT_EQ(files(), before);
}

TEST_F(EntrySwapTest, AProtectedMenuAsksForItsPasswordFirst) {
  MenuSession m;
  m.owner = "ALICE";
  for (const auto& [letter, item] : mainSlots) m.slot(letter - 64) = {item[0], item[1], item[2]};
  m.passwordOn = true;
  m.password = hashPassword("SESAME");
  ASSERT_TRUE(writeMenuFile(t.con, m));
  const Files before = files();

  // Refused: the notice, no prompt, nothing changed.
  t.term.type("sesame").key(keys::Enter).key(keys::function(4)).type("wrong").key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(promptLine(43), "Main Menu:  Invalid Password.  Hit any key.");
  EXPECT_EQ(s.listMode, ListMode::Normal);
  EXPECT_EQ(files(), before);

  t.term.type("sesame").key(keys::Enter).key(keys::function(4)).type("sesame").key(keys::Enter).key("a").key("c");
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(s.slot(1).description, "Games");
  EXPECT_EQ(t.readFile("ALICE.A"), before.at("ALICE.C"));
  // Still protected: slot A's lines carry the password.
  EXPECT_EQ(t.readFile("ALICE.MNU")[0], '\x1d');
  loadMainMenu();
  EXPECT_TRUE(s.passwordOn);
  EXPECT_TRUE(verifyPassword(s.password, "SESAME"));
  EXPECT_EQ(s.slot(1).description, "Games");
  EXPECT_EQ(s.slot(3).description, "Tools");
}

// A file in the way of a rename: everything goes back and nothing is swapped.
TEST_F(EntrySwapTest, AFileInTheWayLeavesMenuAndFilesAsTheyWere) {
  struct Case {
    const char* name;
    std::string first, second;
    std::map<std::string, std::string> inTheWay;
  } cases[] = {
      // D once was a sub-menu and keeps its files: A's tree cannot move onto D.
      {"onto a kept tree", "a", "d", {{"ALICE.D", "kept\r\n"}, {"ALICE.DB", "kept too\r\n"}}},
      // The same the other way round: A's tree is parked, then cannot come out onto D.
      {"kept tree first", "d", "a", {{"ALICE.DB", "kept\r\n"}}},
      // Left in a holding place by a swap that was cut short: C's tree cannot be parked.
      {"holding place taken", "a", "c", {{"ALICE.2B", "left over\r\n"}}},
      {"first holding place", "a", "c", {{"ALICE.1", "left over\r\n"}}},
  };
  Slots slots = mainSlots;
  slots['D'] = Old;
  const Files fixture = files();
  for (const Case& c : cases) {
    restore(fixture);
    t.writeFile("ALICE.MNU", menu(slots));
    for (const auto& [name, bytes] : c.inTheWay) t.writeFile(name, bytes);
    const Files before = files();
    t.sink.beeps = 0;

    t.term.key(keys::function(4)).key(c.first).key(c.second);
    ASSERT_EQ(start(), Outcome::ScriptEnded) << c.name;
    EXPECT_EQ(promptLine(static_cast<int>(CannotMove.size())), CannotMove) << c.name;
    EXPECT_EQ(t.sink.beeps, 1) << c.name;
    EXPECT_EQ(files(), before) << c.name;
    EXPECT_EQ(s.slot(1).description, "Tools") << c.name;
    EXPECT_EQ(s.slot(4).description, "Old") << c.name;

    // A key ends the notice; A still opens its own tree.
    t.term.key("x").key("a").key("b");
    ASSERT_EQ(resume(), Outcome::ScriptEnded) << c.name;
    EXPECT_EQ(s.path, "AB") << c.name;
    EXPECT_EQ(s.title, "Deeper") << c.name;
  }
}

TEST_F(EntrySwapTest, AMenuFileThatCannotBeWrittenPutsTheTreesBack) {
  const Files before = files();
  // A key ends the writer's notice, a function key too (it starts nothing in the middle of the
  // swap), and the program may end while the notice waits.
  struct Case {
    std::vector<KeyValue> endNotice;
    Outcome outcome;
  } cases[] = {{{"x"}, Outcome::MainLoopTop}, {{keys::function(7)}, Outcome::MainLoopTop}, {{}, Outcome::ScriptEnded}};
  for (const Case& c : cases) {
    restore(before);
    loadMainMenu();
    bindFunctionKeys(t.con, s);
    t.sink.beeps = 0;
    // Where the menu file was, a directory: it cannot be replaced.
    std::filesystem::remove(t.root() + "/ALICE.MNU");
    std::filesystem::create_directory(t.root() + "/ALICE.MNU");
    t.term.key("a").key("c");
    for (const KeyValue& k : c.endNotice) t.term.key(k);
    ASSERT_EQ(swap(), c.outcome);
    if (c.outcome == Outcome::ScriptEnded) {
      EXPECT_EQ(promptLine(58), "Main Menu:  The menu file cannot be written.  Hit any key.");
    }
    EXPECT_EQ(t.sink.beeps, 1);
    EXPECT_EQ(files(), changed(before, {{"ALICE.MNU", ""}}));
    if (c.outcome == Outcome::MainLoopTop) {
      EXPECT_EQ(s.slot(1).description, "Tools");
      EXPECT_EQ(s.slot(3).description, "Games");
    }
    std::filesystem::remove(t.root() + "/ALICE.MNU");
  }
}

TEST_F(EntrySwapTest, NoRightsInTheMenuRootChangesNothing) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser may rename anywhere";
  loadMainMenu();
  const Files before = files();
  std::filesystem::permissions(t.root(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  t.term.key("a").key("c");
  const Outcome outcome = swap();
  std::filesystem::permissions(t.root(), std::filesystem::perms::owner_all);
  ASSERT_EQ(outcome, Outcome::ScriptEnded);
  EXPECT_EQ(promptLine(static_cast<int>(CannotMove.size())), CannotMove);
  EXPECT_EQ(s.slot(1).description, "Tools");
  EXPECT_EQ(files(), before);
}

}  // namespace
}  // namespace corridor
