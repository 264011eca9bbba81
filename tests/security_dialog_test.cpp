/*
 * Checks the dialog that sets or removes a menu's password, both on its own and as F5 reaches it
 * from the main loop. A case queues keys, runs a flow until it ends or the keys run out, then
 * looks at the screen, the session and the bytes of the menu file. start() takes the whole
 * start-up, so a protected main menu needs its password typed first; runDialog() needs
 * openDirectly() before it. Files, clock and screen carry over between runs inside a case, while
 * both ways of opening make the session anew.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "common/ascii.h"
#include "menu/menu_writer.h"
#include "protected_menus.h"
#include "scripted_console.h"
#include "menu/main_screen.h"
#include "menu/menu_files.h"
#include "shell/function_keys.h"
#include "shell/startup.h"
#include "host/sodium_password_hasher.h"
#include "users/security_dialog.h"

namespace corridor {
namespace {

using testing::Outcome;
using testing::ScriptedConsole;

const KeyValue F5 = keys::function(5);
const KeyValue F7 = keys::function(7);

// Splits at CR LF. A terminator at the very end adds no empty line, but an empty line between two
// others is kept: "a\r\n\r\nb" gives "a", "" and "b". A last line without its terminator is taken
// up to the end of the bytes.
std::vector<std::string> fileLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// ALICE with a main menu and a sub-menu D, started through the real start-up and main loop.
class SecurityDialogTest : public ::testing::Test {
 protected:
  // The user list and the whoami answer must be there before start(), which learns from them who
  // is at the keyboard. The unprotected main menu is written last and its bytes kept, as the
  // measure for cases that expect the file unchanged or plain again.
  void SetUp() override {
    t.writeFile("userlist.mnu", "ALICE\r\n");
    t.networkCommand("whoami", "echo 'You are user alice attached to server ACCT1, connection 7.'");
    writeMenu("D", {{"Inside", "", "pwd"}}, false, "Tools");
    writeMainMenu(false);
    plainMainMenu = t.readFile("ALICE.MNU");
  }
  // Through the menu writer, as F5 leaves a menu; a protected one has the password SESAME.
  void writeMenu(const std::string& path, std::vector<std::array<std::string, 3>> items, bool protect,
                 const std::string& title = "") {
    // A failed ASSERT returns from this helper only, which is why the helper is void; a case that
    // calls it goes on to its next line.
    ASSERT_TRUE(testing::writeMenuThroughWriter(t, "ALICE", path, items, protect, title));
  }
  void writeMainMenu(bool protect) {
    // Four items in slots A to D. Slot D is the sub-menu whose own file was written under the path
    // "D", so the key "d" leads there.
    writeMenu("MNU", {{"List", "C:\\DOS", "ls"}, {"Other", "", "true"}, {"Third", "", "true"}, {"Tools", "", "SUB-MENU"}},
              protect);
  }
  // ScriptedConsole leaves the process in directory 7, so every run first goes back to the menu
  // root, where a start begins. The session is reset as well, so what a case finds in it
  // afterwards comes from this run and the files, not from the run before.
  Outcome start() {
    std::filesystem::current_path(t.root());
    s = MenuSession{};
    return testing::runFlow([&] { startProgram(t.con, s); });
  }
  // The session of the main menu as read from its file, on a drawn main screen, for running the
  // dialog on its own.
  void openDirectly() {
    // Fills in by hand what start-up would have found out; the owner must be set before the file
    // is read. This runs outside runFlow, so nothing here may wait for a key: with an empty
    // script, ScriptEnded would escape into the test. Keys are therefore queued after this call.
    s = MenuSession{};
    s.owner = "ALICE";
    s.server = "ACCT1";
    s.connection = 7;
    readMenuFile(t.con, s);
    drawMainScreen(t.con, s);
  }
  Outcome runDialog() {
    return testing::runFlow([&] { runSecurityDialog(t.con, s); });
  }
  // Row 24 from column 2, without the padding on its right. On a blank row find_last_not_of gives
  // npos, and adding 1 wraps it to 0, so the result is an empty string.
  std::string notice() {
    std::string r = t.row(24, 2, 60);
    return r.substr(0, r.find_last_not_of(' ') + 1);
  }
  // Both the title and the top left corner must match, so a dialog standing elsewhere does not
  // count. For (6, 40) the title is looked for in row 7 from column 45.
  bool dialogAt(int top, int left) {
    return t.row(top + 1, left + 5, 17) == "SECURITY SETTINGS" && t.cell(top, left).ch == 0xC9;
  }

  // gtest builds a new fixture for each test, so every test gets its own menu root, clock and
  // console.
  ScriptedConsole t;
  MenuSession s;
  std::string plainMainMenu;
};

// Items of the left column get the dialog at column 40, those of the right column at column 14, so
// it never covers the label it belongs to. For the first six rows of a column the top edge is
// level with the item; from the seventh on the bottom edge is, which keeps the box from reaching
// too far down.
TEST_F(SecurityDialogTest, TheDialogStandsBesideTheHighlightedItem) {
  std::vector<std::array<std::string, 3>> full;
  for (int i = 1; i <= 26; ++i) full.push_back({std::string("Item ") + slotLetter(i), "", "true"});
  writeMenu("MNU", full, false);
  struct Case {
    int highlight, top, left;
  } cases[] = {{3, 8, 40},  {26, 11, 14}, {1, 6, 40},  {6, 11, 40}, {7, 5, 40},
               {13, 11, 40}, {14, 6, 14},  {19, 11, 14}, {20, 5, 14}};
  // The highlight is changed after openDirectly() has drawn the screen, so the screen is drawn
  // once more. No keys are queued: the dialog draws itself and its first wait ends the run.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.highlight);
    openDirectly();
    s.highlight = c.highlight;
    drawMainScreen(t.con, s);
    ASSERT_EQ(runDialog(), Outcome::ScriptEnded);
    const int t0 = c.top, l = c.left;
    EXPECT_EQ(t.row(t0, l, 27), "\xC9" + std::string(25, '\xCD') + "\xBB");
    EXPECT_EQ(t.row(t0 + 1, l, 27), "\xBA    SECURITY SETTINGS    \xBA");
    EXPECT_EQ(t.row(t0 + 2, l, 27), "\xC7" + std::string(25, '\xC4') + "\xB6");
    EXPECT_EQ(t.row(t0 + 3, l, 27), "\xBA  Password on:           \xBA");
    EXPECT_EQ(t.row(t0 + 4, l, 27), "\xBA    Main Menu      [ ]   \xBA");
    EXPECT_EQ(t.row(t0 + 5, l, 27), "\xBA" + std::string(25, ' ') + "\xBA");
    EXPECT_EQ(t.row(t0 + 6, l, 27), "\xBA  <Accept>     <Cancel>  \xBA");
    EXPECT_EQ(t.row(t0 + 7, l, 27), "\xC8" + std::string(25, '\xCD') + "\xBC");
    // Focus shows only in the colour: the button that has it is bright (15), the other normal (7).
    // The two cells are the "<" of each button, 3 and 16 columns from the left edge.
    EXPECT_EQ(t.cell(t0 + 6, l + 3).fg, 15) << "the focus starts on Accept";
    EXPECT_EQ(t.cell(t0 + 6, l + 16).fg, 7);
    EXPECT_EQ(t.cell(t0 + 3, l + 3), (Cell{'P', 7, 0}));
    // The highlighted item's row meets an edge of the dialog, and the item itself stays in view.
    const int itemRow = 5 + c.highlight - 13 * ((c.highlight - 1) / 13);
    // Rows start at 6 and the second column takes off 13: item 20 stands in row 5 + 20 - 13 = 12,
    // which is the bottom edge of a dialog with its top at 5. Item 3 stands in row 8, the top edge
    // itself.
    EXPECT_TRUE(itemRow == t0 || itemRow == t0 + 7);
    const int barColumn = c.highlight <= 13 ? 8 : 48;
    EXPECT_EQ(t.row(itemRow, barColumn + 1, 6), std::string("Item ") + slotLetter(c.highlight));
  }
}

TEST_F(SecurityDialogTest, OnlyFourteenCharactersOfTheTitleAreShown) {
  openDirectly();
  // The dialog takes the name from the session, so no file has to be written for this. The 18
  // cells read are 14 of the title, a space and the three of the check box.
  s.title = "Accounting Tools";
  ASSERT_EQ(runDialog(), Outcome::ScriptEnded);
  EXPECT_EQ(t.row(10, 45, 18), "Accounting Too [ ]");
}

TEST_F(SecurityDialogTest, SpaceTogglesTheCheckAndTabMovesTheFocus) {
  struct Case {
    std::vector<KeyValue> keys;
    char check;
    bool onCancel;
  } cases[] = {
      {{}, ' ', false},
      {{keys::Space}, 'x', false},
      {{keys::Space, keys::Space}, ' ', false},
      {{keys::Tab}, ' ', true},
      {{keys::Tab, keys::Tab}, ' ', false},
      // Other keys do nothing.
      {{keys::Space, "a", keys::Up, keys::function(2)}, 'x', false},
  };
  // Keys of the script come a tenth of a second apart, far too close together for the saver to
  // step in.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.size());
    openDirectly();
    for (const KeyValue& k : c.keys) t.term.key(k);
    ASSERT_EQ(runDialog(), Outcome::ScriptEnded);
    // Item A is highlighted: the dialog's corner is at row 6, column 40.
    EXPECT_EQ(t.cell(10, 61).ch, c.check);
    // The dialog's corner is at column 40, so the buttons start at 40 + 3 = 43 and 40 + 16 = 56.
    EXPECT_EQ(t.cell(12, 43).fg, c.onCancel ? 7 : 15);
    EXPECT_EQ(t.cell(12, 56).fg, c.onCancel ? 15 : 7);
  }
  // With a password on, the check starts set.
  writeMainMenu(true);
  openDirectly();
  // This password is for the box that comes before the dialog. Lower case is accepted although the
  // password is SESAME.
  t.term.type("sesame").key(keys::Enter);
  ASSERT_EQ(runDialog(), Outcome::ScriptEnded);
  EXPECT_EQ(t.cell(10, 61).ch, 'x');
}

TEST_F(SecurityDialogTest, EscAndCancelChangeNothing) {
  // Focus starts on Accept, so an odd number of Tabs puts Enter on Cancel; the last script gets
  // there with three. Scripts with one Space leave by Esc or Cancel with the check changed, which
  // must not reach the file.
  const std::vector<std::vector<KeyValue>> scripts = {
      {keys::Esc},
      {keys::Space, keys::Esc},
      {keys::Tab, keys::Enter},
      {keys::Space, keys::Tab, keys::Enter},
      {keys::Space, keys::Space, keys::Tab, keys::Tab, keys::Tab, keys::Enter},
  };
  for (bool protect : {false, true}) {
    writeMainMenu(protect);
    const std::string before = t.readFile("ALICE.MNU");
    for (const auto& script : scripts) {
      SCOPED_TRACE(::testing::Message() << protect << " " << script.size());
      // A protected menu asks twice before the dialog is up: once as the program opens the menu
      // and once more on F5.
      if (protect) t.term.type("sesame").key(keys::Enter);
      t.term.key(F5);
      if (protect) t.term.type("sesame").key(keys::Enter);
      for (const KeyValue& k : script) t.term.key(k);
      ASSERT_EQ(start(), Outcome::ScriptEnded);
      EXPECT_EQ(t.readFile("ALICE.MNU"), before);
      EXPECT_EQ(s.passwordOn, protect);
      EXPECT_EQ(t.row(24, 1, 28), " Main Menu:  Your Selection?");
      EXPECT_FALSE(dialogAt(6, 40)) << "the main screen is drawn over the dialog";
      EXPECT_EQ(t.row(6, 9, 4), "List");
    }
  }
}

TEST_F(SecurityDialogTest, SettingAPasswordStoresOnlyItsHash) {
  // The boxes one after the other.
  t.term.key(F5).key(keys::Space).key(keys::Enter);
  // The script ends inside the first box, which leaves its heading on the screen to be read. The
  // next run goes one box further.
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(t.row(12, 31, 18), "Enter New Password");
  t.term.key(F5).key(keys::Space).key(keys::Enter).type("hush").key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(t.row(12, 31, 19), "Repeat New Password");
  // Two runs have been broken off by now, one after a first entry: nothing may be written before
  // the second entry matches.
  EXPECT_EQ(t.readFile("ALICE.MNU"), plainMainMenu);

  t.term.key(F5).key(keys::Space).key(keys::Enter).type("hush").key(keys::Enter).type("HUSH").key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(t.row(24, 1, 28), " Main Menu:  Your Selection?");
  ASSERT_TRUE(s.passwordOn);
  // The two entries differed only in case and still counted as equal.
  EXPECT_TRUE(verifyPassword(s.password, "HUSH"));

  const std::string bytes = t.readFile("ALICE.MNU");
  // Folding the whole file to upper case first finds the password in whatever case it might have
  // been written.
  EXPECT_EQ(toUpperAscii(bytes).find("HUSH"), std::string::npos);
  const std::vector<std::string> lines = fileLines(bytes), plain = fileLines(plainMainMenu);
  // An ASSERT, because the loops below index both lists by the same numbers. It also shows that
  // protection adds no line to the file.
  ASSERT_EQ(lines.size(), plain.size());
  const std::string fields[] = {"List", "C:\\DOS", "ls"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_FALSE(lines[i].empty());
    EXPECT_EQ(lines[i][0], '\x1d');
    EXPECT_TRUE(std::all_of(lines[i].begin() + 1, lines[i].end(), [](char c) { return c >= 'A' && c <= 'Z'; }));
    // A protected line is a mark byte and then three letters for each byte of the field, one byte
    // more and the stored password. If the stored password had 10 bytes, "ls" would take 1 + 3 *
    // (2 + 1 + 10) = 40.
    EXPECT_EQ(lines[i].size(), 1 + 3 * (fields[i].size() + 1 + s.password.size()));
  }
  // Only the three lines of slot A change; the other items and the colours stay as they were.
  for (std::size_t i = 3; i < lines.size(); ++i) EXPECT_EQ(lines[i], plain[i]) << i;

  // Read back: the same fields and the same password.
  MenuSession back;
  // A second session that knows only its owner, so the fields and the password can have come from
  // nowhere but the file.
  back.owner = "ALICE";
  readMenuFile(t.con, back);
  EXPECT_TRUE(back.passwordOn);
  EXPECT_EQ(back.password, s.password);
  EXPECT_EQ(back.slot(1).description, "List");
  EXPECT_EQ(back.slot(1).directory, "C:\\DOS");
  EXPECT_EQ(back.slot(1).commandLine, "ls");
  // A beginning of the password is not enough.
  EXPECT_FALSE(verifyPassword(back.password, "HUS"));
}

TEST_F(SecurityDialogTest, TwoDifferentEntriesChangeNothing) {
  for (bool protect : {false, true}) {
    SCOPED_TRACE(protect);
    writeMainMenu(protect);
    const std::string before = t.readFile("ALICE.MNU");
    // The sum of terminal bells and sink beeps is compared, so the case holds whichever of the two
    // gives the signal, as long as there is exactly one.
    const int bells = t.term.bells + t.sink.beeps;
    if (protect) t.term.type("sesame").key(keys::Enter);
    t.term.key(F5);
    if (protect) t.term.type("sesame").key(keys::Enter);
    // On a protected menu the check is already set, and a Space would ask for removal instead of a
    // new password. There Accept first wants the current password, and the two new entries follow.
    if (!protect) t.term.key(keys::Space);
    t.term.key(keys::Enter);
    if (protect) t.term.type("sesame").key(keys::Enter);
    t.term.type("ab").key(keys::Enter).type("ac").key(keys::Enter);
    ASSERT_EQ(start(), Outcome::ScriptEnded);
    EXPECT_EQ(notice(), "Main Menu:  Invalid Password.  Hit any key.");
    EXPECT_EQ(t.term.bells + t.sink.beeps, bells + 1);
    EXPECT_EQ(t.readFile("ALICE.MNU"), before);
    EXPECT_EQ(s.passwordOn, protect);
    if (protect) {
      EXPECT_TRUE(verifyPassword(s.password, "SESAME"));
    }
  }
}

TEST_F(SecurityDialogTest, TwoEmptyEntriesSetAnEmptyPasswordThatTheBoxesStillAskFor) {
  t.term.key(F5).key(keys::Space).key(keys::Enter).key(keys::Enter).key(keys::Enter);
  // F5 again: the box asks, an empty entry passes, and the dialog opens with its check set.
  t.term.key(F5);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  // An empty password is still a password: the flag is on and the file is marked. Only removal
  // clears the flag and empties s.password.
  ASSERT_TRUE(s.passwordOn);
  EXPECT_TRUE(verifyPassword(s.password, ""));
  EXPECT_EQ(t.readFile("ALICE.MNU")[0], '\x1d');
  EXPECT_EQ(t.row(12, 29, 22), "Enter Current Password");

  t.term.key(keys::Enter);
  t.term.key(F5).key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_TRUE(dialogAt(6, 40));
  EXPECT_EQ(t.cell(10, 61).ch, 'x');
}

TEST_F(SecurityDialogTest, RemovingThePasswordWritesSlotAPlainAgain) {
  writeMainMenu(true);
  t.term.type("sesame").key(keys::Enter).key(F5).type("sesame").key(keys::Enter);
  // Space clears the check, and Accept asks for the current password once more before it takes the
  // protection away.
  t.term.key(keys::Space).key(keys::Enter).type("sesame").key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(t.readFile("ALICE.MNU"), plainMainMenu);
  EXPECT_FALSE(s.passwordOn);
  EXPECT_TRUE(s.password.empty());
  EXPECT_EQ(t.row(24, 1, 28), " Main Menu:  Your Selection?");
}

TEST_F(SecurityDialogTest, ARefusedPasswordChangesNothing) {
  writeMainMenu(true);
  const std::string before = t.readFile("ALICE.MNU");
  // Before the dialog opens, and again on Accept.
  const std::vector<std::vector<KeyValue>> scripts = {
      {F5, "s", "e", keys::Enter},
      {F5, "s", "e", "s", "a", "m", "e", keys::Enter, keys::Space, keys::Enter, "s", "e", keys::Enter},
      {F5, "s", "e", "s", "a", "m", "e", keys::Enter, keys::Enter, "n", "o", keys::Enter},
  };
  for (const auto& script : scripts) {
    SCOPED_TRACE(script.size());
    t.term.type("sesame").key(keys::Enter);
    for (const KeyValue& k : script) t.term.key(k);
    ASSERT_EQ(start(), Outcome::ScriptEnded);
    EXPECT_EQ(notice(), "Main Menu:  Invalid Password.  Hit any key.");
    EXPECT_EQ(t.readFile("ALICE.MNU"), before);
    EXPECT_TRUE(s.passwordOn);
    EXPECT_FALSE(dialogAt(6, 40));
  }
}

// The password box before the dialog gives the keys back as the dialog had them: F7 over the
// dialog is a key it ignores, not a way out of the menu.
TEST_F(SecurityDialogTest, ThePasswordBoxLeavesTheDialogKeysOff) {
  writeMainMenu(true);
  t.term.type("sesame").key(keys::Enter).key(F5).type("sesame").key(keys::Enter).key(F7).key(keys::Space);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(s.path, "MNU");
  EXPECT_TRUE(dialogAt(6, 40));
  // The check started set because the menu is protected, so a single Space clears it.
  EXPECT_EQ(t.cell(10, 61).ch, ' ') << "Space after F7 still toggles the check";
  for (int n : {1, 2, 3, 4, 5, 7, 10}) EXPECT_FALSE(t.keyOnAtScriptEnd(n)) << n;
  for (int n : {6, 8, 9}) EXPECT_TRUE(t.keyOnAtScriptEnd(n)) << n;
}

TEST_F(SecurityDialogTest, ASetPasswordGuardsItemsAndTheWayBackToTheParent) {
  const auto setHush = [&] {
    t.term.key(F5).key(keys::Space).key(keys::Enter).type("hush").key(keys::Enter).type("hush").key(keys::Enter);
  };
  // On the main menu: running an item asks for it; a part of it is refused and runs nothing.
  setHush();
  // Running an item shows as a choice.bat in directory 7 and the end of the program; a refusal
  // leaves neither.
  t.term.key("a").type("hu").key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(notice(), "Main Menu:  Invalid Password.  Hit any key.");
  EXPECT_FALSE(t.exists("7/choice.bat"));
  // The next run asks for it first; then the item runs after it is given once more.
  t.term.type("hush").key(keys::Enter).key("a").type("hush").key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ProgramEnded);
  // The item's directory C:\DOS becomes two lines, one for the drive and one for the path, ahead
  // of its command.
  EXPECT_EQ(t.readFile("7/choice.bat"), "@echo off\r\ncd ..\r\nC:\r\ncd\\DOS\r\nls\r\ncls\r\ncordo\r\n");

  // In the sub-menu: going back to the unprotected parent asks for the sub-menu's password.
  writeMainMenu(false);
  // Clears directory 7 of these files so that the next start does not find them; remove just
  // returns false for a name that is not there.
  std::filesystem::remove(t.root() + "/7/choice.bat");
  std::filesystem::remove(t.root() + "/7/ALICE.tmp");
  t.term.key("d");
  setHush();
  t.term.key(F7).type("no").key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(s.path, "D");
  EXPECT_EQ(notice(), "Tools:  Invalid Password.  Hit any key.");
  EXPECT_EQ(t.readFile("ALICE.MNU"), plainMainMenu) << "the parent's file is not touched";
  // A sub-menu's file opens with its title: "Tools" and CR LF take 7 bytes, so slot A starts at
  // index 7.
  EXPECT_EQ(t.readFile("ALICE.D")[7], '\x1d');

  // The sub-menu now asks on the way in as well as on the way out, hence the password twice.
  t.term.key("d").type("hush").key(keys::Enter).key(F7).type("hush").key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(s.path, "MNU");
  // Back in the parent, the highlight is on slot D, the item that led to the sub-menu.
  EXPECT_EQ(s.highlight, 4);
  EXPECT_FALSE(s.passwordOn);
}

TEST_F(SecurityDialogTest, AMinuteWithoutAKeyWithTheTextSaverClosesTheDialogUnchanged) {
  openDirectly();
  const std::string before = t.readFile("ALICE.MNU");
  // The minute starts again after every key, also one the dialog ignores.
  t.term.pause(50).key("q").pause(50).key(keys::Space);
  ASSERT_EQ(runDialog(), Outcome::ScriptEnded);
  EXPECT_EQ(t.cell(10, 61).ch, 'x') << "no saver yet";

  openDirectly();
  // After 60 seconds the saver starts, and "q" at about 65 ends it. The flow then unwinds to the
  // main loop instead of going back to the dialog, and the check set by Space is lost.
  t.term.key(keys::Space).pause(65).key("q");
  ASSERT_EQ(runDialog(), Outcome::MainLoopTop);
  EXPECT_TRUE(t.term.exhausted()) << "the key ended the text saver";
  EXPECT_FALSE(dialogAt(6, 40));
  EXPECT_EQ(t.row(6, 9, 4), "List");
  EXPECT_EQ(t.row(1, 30, 22), "Quillmark Corridor 1.0");
  EXPECT_FALSE(s.passwordOn);
  EXPECT_EQ(t.readFile("ALICE.MNU"), before);
}

TEST_F(SecurityDialogTest, TheDialogWaitsForTheChosenSaverTimeOrForAKey) {
  t.con.setIdleSaverSeconds(10);
  openDirectly();
  t.term.key(keys::Space).pause(11).key("q");
  ASSERT_EQ(runDialog(), Outcome::MainLoopTop) << "the text saver closed it";
  EXPECT_FALSE(dialogAt(6, 40));

  t.con.setIdleSaverSeconds(std::nullopt);
  openDirectly();
  // With no saver time the wait has no limit. Three hours from 09:15 end at about 12:15, well
  // before the fake clock turns over at midnight.
  t.term.key(keys::Space).pause(3 * 3600).key(keys::Tab);
  ASSERT_EQ(runDialog(), Outcome::ScriptEnded);
  EXPECT_TRUE(dialogAt(6, 40));
  EXPECT_EQ(t.cell(10, 61).ch, 'x');
  EXPECT_EQ(t.cell(12, 56).fg, 15) << "the Tab after the wait moved the focus";
}

TEST_F(SecurityDialogTest, AMinuteWithoutAKeyWithTheGraphicsSaverKeepsTheDialog) {
  // With graphics the saver gives control back to the dialog, so the run ends waiting for a key
  // and not at MainLoopTop. Check, focus and function keys must all outlive the redraw.
  t.term.graphicsAvailable = true;
  openDirectly();
  bindFunctionKeys(t.con, s);  // as the main loop leaves them for F5
  // A mark outside the dialog that only a redrawn main screen wipes.
  t.con.writeAt(25, 1, "mark");
  t.term.key(keys::Space).key(keys::Tab).pause(65).key("q");
  ASSERT_EQ(runDialog(), Outcome::ScriptEnded);
  EXPECT_EQ(t.row(25, 1, 4), "    ") << "the main screen is drawn again";
  EXPECT_TRUE(dialogAt(6, 40));
  EXPECT_EQ(t.cell(10, 61).ch, 'x');
  EXPECT_EQ(t.cell(12, 56).fg, 15) << "the focus stays on Cancel";
  EXPECT_EQ(t.cell(12, 43).fg, 7);
  for (int n : {1, 2, 3, 4, 5, 7, 10}) EXPECT_FALSE(t.keyOnAtScriptEnd(n)) << n;
  for (int n : {6, 8, 9}) EXPECT_TRUE(t.keyOnAtScriptEnd(n)) << n;

  // And the dialog goes on from there: back to Accept, with the check still on.
  openDirectly();
  // "q" ends the saver; the dialog then takes the keys again.
  t.term.key(keys::Space).key(keys::Tab).pause(65).key("q").key(keys::Tab).key(keys::Enter);
  // The Tab brought the focus from Cancel back to Accept; had it been lost to the saver, Enter
  // would have closed the dialog and no box would be open.
  ASSERT_EQ(runDialog(), Outcome::ScriptEnded);
  EXPECT_EQ(t.row(12, 31, 18), "Enter New Password");
}

}  // namespace
}  // namespace corridor
