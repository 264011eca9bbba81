#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "menu/menu_writer.h"
#include "scripted_console.h"
#include "shell/main_loop.h"
#include "shell/startup.h"
#include "users/colour_dialog.h"
#include "host/sodium_password_hasher.h"

namespace corridor {
namespace {

using testing::Outcome;
using testing::ScriptedConsole;

using Colours = std::array<int, 6>;
// The main menu and its sub-menu D each with a scheme of their own, every entry different.
const Colours MainColours{15, 14, 11, 1, 4, 7};
const Colours ToolsColours{10, 12, 13, 2, 0, 3};
// The fourth item is the sub-menu, so the key d opens it and its contents come from ALICE.D.
const std::vector<std::array<std::string, 3>> MainItems{
    {"List", "", "ls"}, {"Other", "", "true"}, {"Third", "", "true"}, {"Tools", "", "SUB-MENU"}};
const std::vector<std::array<std::string, 3>> ToolsItems{{"Inside", "", "pwd"}, {"Two", "", "true"}};

// Screen rows of slots 1 to 6, so index i belongs to slot i + 1. The gap after row 10 holds the
// heading of the selected-item colours.
constexpr int ValueRows[] = {7, 8, 9, 10, 13, 14};

// The form the menu writer gives the numbers, with a blank on both sides: 15 becomes " 15 " and a
// line end.
std::string colourLines(const Colours& c) {
  std::string out;
  for (int v : c) out += " " + std::to_string(v) + " \r\n";
  return out;
}

// A menu file's bytes without its last six lines, the colour lines.
std::string itemPart(const std::string& bytes) {
  // Seven steps back, not six: the first finds the end of the last line, the seventh the line end
  // just before the colour lines, which the result keeps. The bytes must therefore hold at least
  // seven line ends.
  std::size_t end = bytes.size();
  for (int i = 0; i < 7 && end > 0; ++i) end = bytes.rfind("\r\n", end - 1);
  return bytes.substr(0, end + 2);
}

class ColourDialogTest : public ::testing::Test {
 protected:
  // The session fields serve tests that call dialog() directly. start() discards them, and startup
  // then has the user list and the scripted whoami reply to work from.
  void SetUp() override {
    t.writeFile("userlist.mnu", "ALICE\r\n");
    t.networkCommand("whoami", "echo 'You are user alice attached to server ACCT1, connection 7.'");
    t.writeFile("ALICE.MNU", testing::menuFileBytes(MainItems, "", false) + colourLines(MainColours));
    t.writeFile("ALICE.D", testing::menuFileBytes(ToolsItems, "Tools", false) + colourLines(ToolsColours));
    s.owner = "ALICE";
    s.server = "ACCT1";
    s.connection = 7;
  }
  Outcome start() {
    // The program runs inside the temporary folder, and with an empty session nothing but files,
    // screen and queued keys carries over from an earlier run.
    std::filesystem::current_path(t.root());
    s = MenuSession{};
    return testing::runFlow([&] { startProgram(t.con, s); });
  }
  Outcome dialog() {
    return testing::runFlow([&] { runColourDialog(t.con, s); });
  }
  // Continues with the session as the last run left it, so a test can look at the screen, queue
  // more keys and go on.
  Outcome mainLoop() {
    return testing::runFlow([&] { runMainLoop(t.con, s); });
  }
  void keys(const std::vector<KeyValue>& ks) {
    for (const KeyValue& k : ks) t.term.key(k);
  }

  // Checks the text first and then both colours of every cell under it. One byte stands for one
  // column, which is why frame characters are written as single bytes such as \xC9.
  void expectCells(int row, int col, const std::string& text, int fg, int bg, const std::string& what) {
    EXPECT_EQ(t.row(row, col, static_cast<int>(text.size())), text) << what;
    for (int c = col; c < col + static_cast<int>(text.size()); ++c) {
      EXPECT_EQ(t.cell(row, c).fg, fg) << what << " at " << row << "," << c;
      EXPECT_EQ(t.cell(row, c).bg, bg) << what << " at " << row << "," << c;
    }
  }
  // What the dialog shows: the six values, the slot whose value blinks, the focused button.
  Colours shownValues() {
    Colours v{};
    // A value takes columns 20 and 21, right-aligned; stoi skips the leading blank of " 1".
    for (int i = 0; i < 6; ++i) v[i] = std::stoi(t.row(ValueRows[i], 20, 2));
    return v;
  }
  std::vector<int> blinkingSlots() {
    std::vector<int> out;
    for (int i = 0; i < 6; ++i) {
      // Column 21 holds the last digit, which is there for one-digit and two-digit values alike.
      // Blinking adds 16 to the colour, so the selected value shows as 7 + 16 = 23.
      const Cell& c = t.cell(ValueRows[i], 21);
      if (c.fg == 23) out.push_back(i + 1);
      else EXPECT_EQ(c.fg, 7) << "value " << i + 1;
    }
    return out;
  }
  // Column 8 lies in Accept and column 18 is the first character of Cancel; the focused button is
  // drawn in 15, the other in 7. Both are checked, so a state with two bright buttons does not
  // count.
  bool cancelFocused() { return t.cell(23, 8).fg == 7 && t.cell(23, 18).fg == 15; }
  // The main screen's cells in the pairs of a scheme.
  void expectMainScreenIn(const Colours& c, const std::string& what) {
    // The letter shows that the title is really there; matching colours on some other screen would
    // prove nothing.
    EXPECT_EQ(t.cell(1, 30).ch, 'Q') << what;
    EXPECT_EQ((std::pair<int, int>{t.cell(1, 30).fg, t.cell(1, 30).bg}), (std::pair{c[0], c[3]})) << what << ": title";
    EXPECT_EQ((std::pair<int, int>{t.cell(2, 1).fg, t.cell(2, 1).bg}), (std::pair{c[2], c[3]})) << what << ": frame";
    EXPECT_EQ((std::pair<int, int>{t.cell(7, 2).fg, t.cell(7, 2).bg}), (std::pair{c[0], c[3]})) << what << ": bracket";
    EXPECT_EQ((std::pair<int, int>{t.cell(7, 4).fg, t.cell(7, 4).bg}), (std::pair{c[1], c[3]})) << what << ": letter";
    EXPECT_EQ((std::pair<int, int>{t.cell(24, 2).fg, t.cell(24, 2).bg}), (std::pair{c[0], c[3]})) << what << ": prompt";
    // The bar can stand on any item, so its row is worked out from the session.
    const int bar = 5 + s.highlight;
    EXPECT_EQ((std::pair<int, int>{t.cell(bar, 9).fg, t.cell(bar, 9).bg}), (std::pair{c[4], c[5]})) << what << ": bar";
  }
  // An atomic replace puts a new file under the old name, so an unchanged inode shows that no
  // replace took place, even where the bytes would be equal. If stat fails the zeroed structure
  // gives 0.
  ino_t inode(const std::string& rel) {
    struct stat st {};
    ::stat((t.root() + "/" + rel).c_str(), &st);
    return st.st_ino;
  }
  // A temporary file of the atomic replace left beside a menu file.
  std::string stray() {
    // Searching backwards from position 0 can match only at the start of the name, so this is a
    // prefix test.
    for (const auto& e : std::filesystem::directory_iterator(t.root()))
      if (e.path().filename().string().rfind(".ALICE.", 0) == 0) return e.path().string();
    return "";
  }

  // Googletest builds a new fixture for each test, so neither the folder nor the session passes
  // from one test to another.
  ScriptedConsole t;
  MenuSession s;
};

// Together with the two corners this fills the 80 columns.
const std::string DoubleRule(78, '\xCD');

TEST_F(ColourDialogTest, DrawsPalettesLabelsValuesAndAPreviewInTheWorkingColours) {
  s.colours = ColourScheme{MainColours};
  // Dots on every cell beforehand make anything the dialog fails to clear visible, as the check of
  // row 16 relies on.
  for (int r = 1; r <= 25; ++r) t.con.writeAt(r, 1, std::string(80, '.'));
  ASSERT_EQ(dialog(), Outcome::ScriptEnded);

  expectCells(1, 1, "\xC9" + DoubleRule + "\xBB", 7, 0, "top of the frame");
  expectCells(25, 1, "\xC8" + DoubleRule + "\xBC", 7, 0, "bottom of the frame");
  for (int r = 2; r <= 24; ++r) {
    expectCells(r, 1, "\xBA", 7, 0, "left side");
    expectCells(r, 80, "\xBA", 7, 0, "right side");
  }
  expectCells(16, 2, std::string(78, ' '), 7, 0, "the cleared screen");
  expectCells(2, 3, "Colour Selection Routine:", 7, 0, "title");
  expectCells(2, 50, "Back- and Foreground Colours:", 7, 0, "palette title");

  for (int p = 0; p < 16; ++p) {
    // Two columns of eight: colour 11 stands in row 3 + 3 = 6 at column 60 + 8 = 68.
    const int row = 3 + p % 8, col = 60 + 8 * (p / 8);
    char number[4];
    std::snprintf(number, sizeof number, "%2d", p);
    expectCells(row, col, number, 7, 0, "palette number " + std::to_string(p));
    expectCells(row, col + 2, " \xDB\xDB\xDB", p, 0, "palette colour " + std::to_string(p));
  }
  // Backgrounds end at 7, so this palette has half as many entries as the foreground one.
  for (int p = 0; p < 8; ++p)
    expectCells(3 + p, 55, " " + std::to_string(p) + " ", 15, p, "background " + std::to_string(p));

  const struct {
    int row, col;
    const char* text;
  } labels[] = {{6, 3, "Basic Menu Colours:"}, {7, 5, "Text:"},      {8, 5, "Menu Items:"},
                {9, 5, "Borders:"},            {10, 5, "Background:"}, {12, 3, "Selected Menu Items:"},
                {13, 5, "Text"},               {14, 5, "Background"}};
  for (const auto& l : labels) expectCells(l.row, l.col, l.text, 7, 0, l.text);

  // Slot 1 selected and blinking, the others plain; Accept has the focus.
  expectCells(7, 20, "15", 23, 0, "selected value");
  expectCells(8, 20, "14", 7, 0, "value 2");
  expectCells(9, 20, "11", 7, 0, "value 3");
  expectCells(10, 20, " 1", 7, 0, "value 4");
  expectCells(13, 20, " 4", 7, 0, "value 5");
  expectCells(14, 20, " 7", 7, 0, "value 6");
  expectCells(23, 8, "<Accept>", 15, 0, "focused button");
  expectCells(23, 16, "  <Cancel>", 7, 0, "other button");

  // The six working colours by their use in the preview. They all differ, so a part drawn from the
  // wrong slot fails.
  const int T = 15, I = 14, Bo = 11, B = 1, ST = 4, SB = 7;
  // The preview is 29 columns wide, 50 to 78: here 22 blanks and the 7 letters of the heading.
  expectCells(17, 50, std::string(22, ' ') + "Heading", T, B, "heading");
  expectCells(18, 50, "\xC9" + std::string(28, '\xCD'), Bo, B, "frame top");
  expectCells(19, 50, "\xBA", Bo, B, "frame side");
  expectCells(19, 51, "  Server/User" + std::string(15, ' '), T, B, "status");
  expectCells(20, 50, "\xC8" + std::string(28, '\xCD'), Bo, B, "frame bottom");
  expectCells(21, 50, std::string(29, ' '), T, B, "blank row");
  for (int r : {22, 23, 24}) {
    expectCells(r, 50, "   [", T, B, "bracket");
    // Rows 22, 23 and 24 carry the letters A, B and C.
    expectCells(r, 54, std::string(1, static_cast<char>('A' + r - 22)), I, B, "letter");
    expectCells(r, 55, "]   ", T, B, "bracket");
  }
  // The bar covers just the nine letters in columns 59 to 67; the remaining 11 columns of the row
  // keep the item colours.
  expectCells(22, 59, "Selection", ST, SB, "highlighted item");
  expectCells(22, 68, std::string(11, ' '), I, B, "after the bar");
  expectCells(23, 59, "Selection" + std::string(11, ' '), I, B, "item");
  expectCells(24, 59, "Selection" + std::string(11, ' '), I, B, "item");
  expectCells(24, 79, " ", 7, 0, "beside the preview");

  // The script ran out inside the dialog, so this is the state of the keys while it is open.
  for (int n = 1; n <= 10; ++n) EXPECT_FALSE(t.con.functionKeyEnabled(n)) << "F" << n;
  EXPECT_EQ(s.colours, ColourScheme{MainColours}) << "only the working copy is edited";
}

TEST_F(ColourDialogTest, KeysMoveTheSelectionAndValuesWithinTheirLimits) {
  const KeyValue R = keys::Right, L = keys::Left, U = keys::Up, D = keys::Down;
  // A row gives the starting scheme, the keys, and the values, slot and focus expected afterwards.
  // Foregrounds run from 0 to 31, while slots 4 and 6, the backgrounds, stop at 7. For example,
  // three Downs lead from slot 1 to slot 4, where three Rights take 6 to 7 and then hold it there.
  struct Case {
    const char* what;
    Colours start;
    std::vector<KeyValue> keys;
    Colours shown;
    int selected;
    bool cancel = false;
  } cases[] = {
      {"Right raises the selected value", {7, 7, 7, 0, 0, 7}, {R}, {8, 7, 7, 0, 0, 7}, 1},
      {"Left lowers it", {7, 7, 7, 0, 0, 7}, {L}, {6, 7, 7, 0, 0, 7}, 1},
      {"sixteen Rights make it blink", {7, 7, 7, 0, 0, 7}, std::vector<KeyValue>(16, R), {23, 7, 7, 0, 0, 7}, 1},
      {"a foreground stops at 31", {30, 7, 7, 0, 0, 7}, {R, R, R}, {31, 7, 7, 0, 0, 7}, 1},
      {"a foreground stops at 0", {7, 7, 7, 0, 1, 7}, {D, D, D, D, L, L}, {7, 7, 7, 0, 0, 7}, 5},
      {"the borders may go past 7", {7, 7, 7, 0, 0, 7}, {D, D, R}, {7, 7, 8, 0, 0, 7}, 3},
      {"the background stops at 7", {7, 7, 7, 6, 0, 7}, {D, D, D, R, R, R}, {7, 7, 7, 7, 0, 7}, 4},
      {"the background stops at 0", {7, 7, 7, 0, 0, 7}, {D, D, D, L}, {7, 7, 7, 0, 0, 7}, 4},
      {"the selected background stops at 7", {7, 7, 7, 0, 0, 7}, {D, D, D, D, D, R}, {7, 7, 7, 0, 0, 7}, 6},
      {"Up on slot 1 stays there", {7, 7, 7, 0, 0, 7}, {U, R}, {8, 7, 7, 0, 0, 7}, 1},
      {"Down on slot 6 stays there", {7, 7, 7, 0, 0, 3}, {D, D, D, D, D, D, D, R}, {7, 7, 7, 0, 0, 4}, 6},
      {"Up goes back one", {7, 7, 7, 0, 0, 7}, {D, D, U, R}, {7, 8, 7, 0, 0, 7}, 2},
      {"Tab moves the focus to Cancel", {7, 7, 7, 0, 0, 7}, {keys::Tab}, {7, 7, 7, 0, 0, 7}, 1, true},
      {"and back to Accept", {7, 7, 7, 0, 0, 7}, {keys::Tab, keys::Tab}, {7, 7, 7, 0, 0, 7}, 1},
      {"other keys change nothing; function keys are off",
       {7, 7, 7, 0, 0, 7},
       {"x", keys::Space, keys::Backspace, keys::Home, keys::End, keys::PageDown, keys::Delete, "\x7f",
        keys::function(1), keys::function(6), keys::function(7), keys::function(10),
        keys::mouse({keys::MouseAction::Click, 22, 59}), keys::mouse({keys::MouseAction::WheelDown, 17, 72})},
       {7, 7, 7, 0, 0, 7},
       1},
  };
  for (const Case& c : cases) {
    // The fixture is shared by all rows, so each one sets its own scheme before the dialog opens.
    s.colours = ColourScheme{c.start};
    keys(c.keys);
    ASSERT_EQ(dialog(), Outcome::ScriptEnded) << c.what;
    EXPECT_EQ(shownValues(), c.shown) << c.what;
    EXPECT_EQ(blinkingSlots(), std::vector<int>{c.selected}) << c.what;
    EXPECT_EQ(cancelFocused(), c.cancel) << c.what;
    // The preview follows the working values.
    EXPECT_EQ(t.cell(17, 72).fg, c.shown[0]) << c.what;
    EXPECT_EQ(t.cell(17, 72).bg, c.shown[3]) << c.what;
    // The item in row 23 is outside the bar and shows slot 2; row 22 lies under the bar and shows
    // slots 5 and 6.
    EXPECT_EQ(t.cell(23, 59).fg, c.shown[1]) << c.what;
    EXPECT_EQ(t.cell(18, 60).fg, c.shown[2]) << c.what;
    EXPECT_EQ(t.cell(22, 59).fg, c.shown[4]) << c.what;
    EXPECT_EQ(t.cell(22, 59).bg, c.shown[5]) << c.what;
    // No row presses Enter, so the session must still hold the scheme it started with.
    EXPECT_EQ(s.colours, ColourScheme{c.start}) << c.what;
    EXPECT_FALSE(t.exists("ALICE.MNU.tmp"));
  }
}

TEST_F(ColourDialogTest, AcceptStoresTheSchemeAndTheMainScreenShowsIt) {
  const std::string before = t.readFile("ALICE.MNU");
  // Text 15 to 23 (blinking white), items 14 to 13, background 1 to 2; selected background held at 7.
  t.term.key(keys::function(6));
  // Eight Rights act on slot 1. The next keys lower slot 2, pass slot 3, raise slot 4, pass slot 5
  // and try to raise slot 6 beyond its limit.
  keys(std::vector<KeyValue>(8, keys::Right));
  keys({keys::Down, keys::Left, keys::Down, keys::Down, keys::Right, keys::Down, keys::Down, keys::Right});
  // Accept has the focus from the start, so Enter alone confirms.
  t.term.key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ScriptEnded);

  const Colours accepted{23, 13, 11, 2, 4, 7};
  EXPECT_EQ(s.colours, ColourScheme{accepted});
  EXPECT_EQ(t.readFile("ALICE.MNU"), itemPart(before) + colourLines(accepted));
  // Shows that itemPart cut at the right place, so the comparison above covers all item lines.
  EXPECT_EQ(itemPart(before), testing::menuFileBytes(MainItems, "", false));
  EXPECT_EQ(stray(), "");
  expectMainScreenIn(accepted, "after Accept");
  EXPECT_EQ(t.row(24, 1, 28), " Main Menu:  Your Selection?");
  for (int n = 1; n <= 10; ++n) EXPECT_TRUE(t.con.functionKeyEnabled(n)) << "F" << n;
  EXPECT_EQ(t.readFile("ALICE.D"), testing::menuFileBytes(ToolsItems, "Tools", false) + colourLines(ToolsColours));
}

TEST_F(ColourDialogTest, AcceptWithoutAChangeStillRewritesTheFile) {
  // Colour lines without the blanks read the same; the writer's own number form shows the rewrite.
  const std::string items = testing::menuFileBytes(MainItems, "", false);
  t.writeFile("ALICE.MNU", items + "15\r\n14\r\n11\r\n1\r\n4\r\n7\r\n");
  t.term.key(keys::function(6)).key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(t.readFile("ALICE.MNU"), items + colourLines(MainColours));
}

TEST_F(ColourDialogTest, AcceptKeepsAProtectedSlotAAsItWas) {
  // F6 is not behind the password gate: once the menu is open, the dialog opens without asking.
  MenuSession m;
  m.owner = "ALICE";
  m.colours = ColourScheme{MainColours};
  for (std::size_t i = 0; i < MainItems.size(); ++i) m.slots[i] = {MainItems[i][0], MainItems[i][1], MainItems[i][2]};
  m.passwordOn = true;
  m.password = hashPassword("SESAME");
  // Replaces the unprotected file from SetUp. Its bytes are read back afterwards, so the test need
  // not know how the password is stored.
  ASSERT_TRUE(writeMenuFile(t.con, m));
  const std::string before = t.readFile("ALICE.MNU");

  // The password typed in small letters opens a menu protected with capitals. Down and Right then
  // take slot 2 from 14 to 15.
  t.term.type("sesame").key(keys::Enter).key(keys::function(6)).key(keys::Down).key(keys::Right).key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_EQ(t.readFile("ALICE.MNU"), itemPart(before) + colourLines({15, 15, 11, 1, 4, 7}));
  EXPECT_TRUE(s.passwordOn);
}

TEST_F(ColourDialogTest, EscAndCancelLeaveTheScreenAndTheFileAsTheyWere) {
  const std::vector<std::vector<KeyValue>> ways = {
      {keys::Esc},
      {keys::Right, keys::Down, keys::Right, keys::Down, keys::Down, keys::Left, keys::Esc},
      {keys::Right, keys::Down, keys::Down, keys::Down, keys::Right, keys::Tab, keys::Enter},
      {keys::Tab, keys::Tab, keys::Tab, keys::Enter},
  };
  for (std::size_t w = 0; w < ways.size(); ++w) {
    t.term.key(keys::Down);
    ASSERT_EQ(start(), Outcome::ScriptEnded);
    const TextScreen before = t.con.screen();
    const std::string bytes = t.readFile("ALICE.MNU");
    const ino_t file = inode("ALICE.MNU");

    t.term.key(keys::function(6));
    keys(ways[w]);
    ASSERT_EQ(mainLoop(), Outcome::ScriptEnded) << w;
    // What the user sees: characters and backgrounds everywhere, foregrounds wherever they show.
    // (Moving the bar leaves blanks in the text colour that a fresh draw paints in the item colour.)
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) {
        if (r == 24 && c >= 72) continue;  // the clock has moved on
        const Cell &now = t.cell(r, c), &was = before.cell(r, c);
        EXPECT_EQ(now.ch, was.ch) << "way " << w << " at " << r << "," << c;
        EXPECT_EQ(now.bg, was.bg) << "way " << w << " at " << r << "," << c;
        if (was.ch != ' ') {
          EXPECT_EQ(now.fg, was.fg) << "way " << w << " at " << r << "," << c;
        }
      }
    EXPECT_EQ(s.colours, ColourScheme{MainColours}) << w;
    EXPECT_EQ(t.readFile("ALICE.MNU"), bytes) << w;
    EXPECT_EQ(inode("ALICE.MNU"), file) << "way " << w << ": the file is not even rewritten";
    for (int n = 1; n <= 10; ++n) EXPECT_TRUE(t.con.functionKeyEnabled(n)) << "F" << n;
  }
}

TEST_F(ColourDialogTest, ASubMenuKeepsItsOwnSchemeAndTheMainMenuItsOwn) {
  const std::string mainBytes = t.readFile("ALICE.MNU");
  const std::string toolsBytes = t.readFile("ALICE.D");
  // The key d opens the sub-menu, and two Rights there take its text colour from 10 to 12.
  t.term.key("d").key(keys::function(6)).key(keys::Right).key(keys::Right).key(keys::Enter);
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  const Colours changed{12, 12, 13, 2, 0, 3};
  ASSERT_EQ(s.path, "D");
  expectMainScreenIn(changed, "sub-menu after Accept");
  EXPECT_EQ(t.row(24, 1, 24), " Tools:  Your Selection?");
  EXPECT_EQ(t.readFile("ALICE.D"), itemPart(toolsBytes) + colourLines(changed));
  EXPECT_EQ(t.readFile("ALICE.MNU"), mainBytes);

  // F7 leads back to the main menu, which must show its own colours and not those just accepted.
  t.term.key(keys::function(7));
  ASSERT_EQ(mainLoop(), Outcome::ScriptEnded);
  ASSERT_EQ(s.path, "MNU");
  expectMainScreenIn(MainColours, "main menu");
  // Opening D once more shows that its accepted scheme outlasts a visit to the main menu.
  t.term.key("d");
  ASSERT_EQ(mainLoop(), Outcome::ScriptEnded);
  ASSERT_EQ(s.path, "D");
  expectMainScreenIn(changed, "sub-menu opened again");
}

TEST_F(ColourDialogTest, AHandOffCarriesTheAcceptedSchemeOverTheRestart) {
  // Accepted in sub-menu D, then item A of D runs and the program hands off.
  t.term.key("d").key(keys::function(6)).key(keys::Down).key(keys::Down).key(keys::Down).key(keys::Right);
  t.term.key(keys::Enter).key("a");
  // ProgramEnded means that the program stopped by itself, not for want of keys.
  ASSERT_EQ(start(), Outcome::ProgramEnded);
  const Colours changed{10, 12, 13, 3, 0, 3};
  // The folder is named after connection 7. The file carries the user, the menu path and the
  // colours across the restart.
  EXPECT_EQ(t.readFile("7/ALICE.tmp"), "ALICE\r\nD\r\n 1 \r\n" + colourLines(changed));

  // The session starts empty, so the return to D depends on the hand-off file, which is gone
  // afterwards.
  ASSERT_EQ(start(), Outcome::ScriptEnded);
  EXPECT_FALSE(t.exists("7/ALICE.tmp"));
  ASSERT_EQ(s.path, "D");
  EXPECT_EQ(s.colours, ColourScheme{changed});
  expectMainScreenIn(changed, "after the restart");
  // The main menu still has its own.
  t.term.key(keys::function(7));
  ASSERT_EQ(mainLoop(), Outcome::ScriptEnded);
  expectMainScreenIn(MainColours, "main menu after the restart");
}

}  // namespace
}  // namespace corridor
