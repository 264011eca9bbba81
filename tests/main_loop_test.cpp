/*
 * Scripted keys are fed, on a simulated clock, to the menu loop and to the two functions that move
 * the bar and read a choice. A run ends with ProgramEnded when an item or Esc leaves the menu, or
 * with ScriptEnded when the keys are used up while something still waits for one. What happened is
 * then read from the session, the screen, the notes played, the hand-off batch in the connection's
 * folder and the position of the random number generator. The batch, the clock and the console's
 * settings outlast a run, so a test that runs the loop again has to allow for what the last run
 * left.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "console/random.h"
#include "scripted_console.h"
#include "shell/main_loop.h"
#include "menu/menu_choice.h"
#include "menu/main_screen.h"

namespace corridor {
namespace {

using testing::Outcome;
using testing::ScriptedConsole;

// ALICE on her main menu with items A, B and D, each of which runs a command of its own.
class MainLoopTest : public ::testing::Test {
 protected:
  // Some tests call this again between runs. It refills the items, redraws and seeds anew, but
  // leaves the clock, the console's settings and an existing choice.bat alone. Slot 3 stays free
  // so that moves have a gap to cross.
  void SetUp() override {
    s.owner = "ALICE";
    s.server = "ACCT1";
    s.connection = 7;
    s.slot(1) = {"Alpha", "", "echo picked-A"};
    s.slot(2) = {"Bravo", "", "echo picked-B"};
    s.slot(4) = {"Delta", "", "echo picked-D"};
    drawMainScreen(t.con, s);
    // Seeding comes after the drawing, so that only numbers drawn from here on are counted by
    // saverRuns().
    seedRandom(SaverSeed);
  }
  Outcome run() {
    return testing::runFlow([&] { runMainLoop(t.con, s); });
  }
  // The item whose command the hand-off batch runs, or 0 when none.
  char picked() {
    std::string batch = t.readFile("7/choice.bat");
    std::size_t at = batch.find("picked-");
    // The letter follows the seven characters of "picked-", so "echo picked-B" gives 'B'.
    return at == std::string::npos ? 0 : batch[at + 7];
  }
  // How many times the text saver started: each start draws two random numbers for its place.
  int saverRuns() {
    // Takes the generator's next number, then replays the sequence from the seed until that number
    // turns up. After one saver start the next number is the third, so two are passed over and 2 /
    // 2 gives 1. Call it once per seeding: it uses up a number itself, and repeated calls would in
    // time count a start that never was. The limit of 1000 ends the replay if the number is never
    // met.
    const double next = nextRandom();
    seedRandom(SaverSeed);
    int drawn = 0;
    while (nextRandom() != next && drawn < 1000) ++drawn;
    return drawn / 2;
  }

  // SetUp() and saverRuns() must seed with the same value, or the replay would follow another
  // sequence than the loop did.
  static constexpr double SaverSeed = 4711;
  ScriptedConsole t;
  MenuSession s;
};

TEST_F(MainLoopTest, LettersAndEnterRunTheirItems) {
  struct Case {
    std::vector<KeyValue> keys;
    char item;
  } cases[] = {
      {{"b"}, 'B'},
      {{"D"}, 'D'},
      {{keys::Enter}, 'A'},
      {{keys::Down, keys::Enter}, 'B'},
      {{keys::End, keys::Enter}, 'D'},
  };
  for (const Case& c : cases) {
    SetUp();
    // The case before left the bar on the item it ran. Without this, Enter after the "D" case
    // would run D instead of A.
    s.highlight = 1;
    for (const KeyValue& k : c.keys) t.term.key(k);
    EXPECT_EQ(run(), Outcome::ProgramEnded) << c.item;
    EXPECT_EQ(picked(), c.item);
    EXPECT_EQ(s.highlight, c.item - 64);
    // Emptied so that a case which writes no batch cannot pass on the letter of an earlier one.
    t.writeFile("7/choice.bat", "");
  }
}

TEST_F(MainLoopTest, TheLetterOfAFreeSlotMovesTheBarAndRunsNothing) {
  t.term.key("c");
  EXPECT_EQ(run(), Outcome::ScriptEnded);
  EXPECT_FALSE(t.exists("7/choice.bat"));
  // C is free, so the bar goes on to the next item in use, slot 4.
  EXPECT_EQ(s.highlight, 4);
  EXPECT_EQ(s.barText, "Delta");
}

TEST_F(MainLoopTest, EscLeavesTheShellFromTheMainMenu) {
  t.term.key(keys::Esc);
  EXPECT_EQ(run(), Outcome::ProgramEnded);
  EXPECT_TRUE(t.exists("7/choice.bat"));
  // A batch is written on leaving too, but it holds none of the items' commands.
  EXPECT_EQ(picked(), 0);
  EXPECT_FALSE(t.exists("7/ALICE.tmp")) << "leaving the shell keeps no place";
}

TEST_F(MainLoopTest, ThePromptLineShowsTheTitleAndARunningClock) {
  s.colours = ColourScheme{{11, 12, 13, 1, 14, 2}};
  drawMainScreen(t.con, s);
  t.term.key("!", 2.5);
  EXPECT_EQ(run(), Outcome::ScriptEnded);
  EXPECT_EQ(t.row(24), " Main Menu:  Your Selection?" + std::string(43, ' ') + "09:15:02 ");
  for (int c = 1; c <= 79; ++c) {
    if (c > 28 && c < 72) continue;  // the blanks of the drawn screen
    EXPECT_EQ(t.cell(24, c).fg, 11) << c;
    EXPECT_EQ(t.cell(24, c).bg, 1) << c;
  }

  // The clock runs on from the first run: 2.5 + 57 = 59.5 seconds, shown as :59 because fractions
  // are cut off, not rounded.
  t.term.key("!", 57);
  EXPECT_EQ(run(), Outcome::ScriptEnded);
  EXPECT_EQ(t.row(24, 72, 8), "09:15:59");
}

TEST_F(MainLoopTest, ChimesSoundOnceOnTheHourAndTheHalfHour) {
  struct Case {
    int hour, minute, second;  // where the clock starts
    std::size_t notes;
    const char* what;
  } cases[] = {
      {9, 59, 58, 8, "the hour tune, once in its second"},
      {10, 29, 58, 1, "the half-hour note"},
      {10, 0, 1, 0, "nothing a second after the hour"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedConsole u;
    MenuSession m = s;
    u.clock.now = c.hour * 3600 + c.minute * 60 + c.second;
    drawMainScreen(u.con, m);
    // Keys make the loop pass many times within the chime second.
    u.term.key("?", 2.05);
    // The first key comes 2.05 seconds after :58, and these nine take the time to 0.95 of the same
    // second. A loop that chimed on each pass would play the tune again.
    for (int i = 0; i < 9; ++i) u.term.key("?", 0.1);
    u.term.key("?", 3);
    EXPECT_EQ(testing::runFlow([&] { runMainLoop(u.con, m); }), Outcome::ScriptEnded);
    // The tune plays in the background, so the notes are counted only once they have drained to
    // the sink.
    u.music.drain();
    std::lock_guard<std::mutex> lock(u.sink.mutex);
    const auto& n = u.sink.notes;
    ASSERT_EQ(n.size(), c.notes);
    if (c.notes > 0) {
      EXPECT_TRUE(u.music.settings().background) << "the menu never waits for a chime";
    }
    if (c.notes == 8) {
      // b g a d d a b g, in half notes
      EXPECT_EQ(n[0].frequency, n[6].frequency);
      EXPECT_EQ(n[1].frequency, n[7].frequency);
      EXPECT_EQ(n[2].frequency, n[5].frequency);
      EXPECT_EQ(n[3].frequency, n[4].frequency);
      EXPECT_GT(n[0].frequency, n[2].frequency);
      EXPECT_GT(n[2].frequency, n[1].frequency);
      EXPECT_GT(n[1].frequency, n[3].frequency);
      // Sound and silence together make up the length of a note: a half note of one second, which
      // is 120 quarter notes a minute.
      EXPECT_NEAR(n[0].soundSeconds + n[0].silentSeconds, 1.0, 1e-9);
    }
  }
}

TEST_F(MainLoopTest, AMinuteWithoutAKeyStartsTheSaver) {
  // Just inside the minute the key picks A; past it the saver takes the key.
  t.term.key("a", 59.5);
  EXPECT_EQ(run(), Outcome::ProgramEnded);
  EXPECT_EQ(picked(), 'A');
  EXPECT_EQ(saverRuns(), 0);

  SetUp();
  // The first run left A's command here, which picked() would otherwise still find.
  t.writeFile("7/choice.bat", "");
  t.term.key("a", 62);
  EXPECT_EQ(run(), Outcome::ScriptEnded);
  EXPECT_EQ(picked(), 0) << "the key that ends the saver never reaches the menu";
  EXPECT_EQ(saverRuns(), 1);
  // The main screen is back, with the bar on its slot.
  EXPECT_EQ(t.row(25), std::string(80, ' '));
  EXPECT_EQ(t.row(1), std::string(29, ' ') + "Quillmark Corridor 1.0" + std::string(29, ' '));
  EXPECT_EQ(t.row(6, 8, 7), " Alpha ");
  EXPECT_EQ(t.row(24, 1, 28), " Main Menu:  Your Selection?");
}

// The saver's time and the clock are the user's choice; the idle count and the chimes follow
// them whether the loop wakes every second (clock shown) or only for what is due (clock off).
TEST_F(MainLoopTest, TheSaverStartsAfterTheChosenTimeOrNever) {
  struct Case {
    std::optional<int> after;
    bool clock;
    double keyAt;
    int saverRuns;
  } cases[] = {
      {10, true, 9.5, 0},   {10, true, 11, 1},   {10, false, 9.5, 0},   {10, false, 11, 1},
      {600, false, 590, 0}, {600, false, 601, 1}, {std::nullopt, true, 3 * 3600, 0},
      {std::nullopt, false, 3 * 3600, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.after.value_or(-1)) + (c.clock ? " clock " : " no clock ") + std::to_string(c.keyAt));
    SetUp();
    t.writeFile("7/choice.bat", "");
    t.con.setIdleSaverSeconds(c.after);
    t.con.setShowsClock(c.clock);
    t.term.key("a", c.keyAt);
    // When the saver runs it swallows the "a", and the script ends with the menu still waiting.
    // Otherwise the "a" runs its item and ends the program.
    EXPECT_EQ(run(), c.saverRuns ? Outcome::ScriptEnded : Outcome::ProgramEnded);
    EXPECT_EQ(picked(), c.saverRuns ? 0 : 'A') << "the key that ends the saver never reaches the menu";
    EXPECT_EQ(saverRuns(), c.saverRuns);
  }
}

TEST_F(MainLoopTest, WithoutTheClockThePromptLineStaysStillAndTheChimesStillSound) {
  struct Case {
    int hour, minute, second;  // where the clock starts
    double keyAt;
    std::size_t notes;
  } cases[] = {
      {9, 59, 30, 31, 8},      // the hour tune
      {10, 29, 50, 15, 1},     // the half-hour note
      {10, 30, 1, 50, 0},      // nothing between chimes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute));
    ScriptedConsole u;
    MenuSession m = s;
    u.con.setShowsClock(false);
    u.clock.now = c.hour * 3600 + c.minute * 60 + c.second;
    drawMainScreen(u.con, m);
    // The key comes after the chime is due, as in 9:59:30 + 31 = 10:00:01, so the loop has to wake
    // for the chime by itself. The delays stay under a minute to keep the saver out of it.
    u.term.key("!", c.keyAt);
    EXPECT_EQ(testing::runFlow([&] { runMainLoop(u.con, m); }), Outcome::ScriptEnded);
    EXPECT_EQ(u.row(24), " Main Menu:  Your Selection?" + std::string(52, ' '));
    u.music.drain();
    std::lock_guard<std::mutex> lock(u.sink.mutex);
    EXPECT_EQ(u.sink.notes.size(), c.notes);
  }
}

// With nothing to draw each second, an idle menu wakes for the chimes and little else.
TEST_F(MainLoopTest, WithoutTheClockAnIdleMenuSeldomWakes) {
  // With the saver on, it would start during the ten minutes and take the "a".
  t.con.setIdleSaverSeconds(std::nullopt);
  t.con.setShowsClock(false);
  t.term.key("a", 600);
  EXPECT_EQ(run(), Outcome::ProgramEnded);
  EXPECT_EQ(picked(), 'A');
  EXPECT_LE(t.term.waits, 12);

  SetUp();
  t.writeFile("7/choice.bat", "");
  t.con.setShowsClock(true);
  // The count of waits runs on over both runs, so the second is measured by the difference.
  const int before = t.term.waits;
  t.term.key("a", 600);
  EXPECT_EQ(run(), Outcome::ProgramEnded);
  EXPECT_GE(t.term.waits - before, 600) << "the clock shown is drawn every second";
}

TEST_F(MainLoopTest, CursorKeysDoNotKeepTheSaverAway) {
  // The last key comes at 20 + 20 + 18 + 4 = 62 seconds, though no pause is longer than 20. The
  // bar goes 1, 2, 4, passing the free slot 3, and back to 2.
  t.term.key(keys::Down, 20).key(keys::Down, 20).key(keys::Up, 18).key("a", 4);
  EXPECT_EQ(run(), Outcome::ScriptEnded);
  EXPECT_EQ(saverRuns(), 1);
  EXPECT_EQ(picked(), 0);
  EXPECT_EQ(s.highlight, 2) << "the cursor keys still moved the bar";
}

TEST_F(MainLoopTest, SpaceStartsTheSaverAtOnceAndTheIdleCountStartsAgain) {
  t.term.key(keys::Space, 1).key("b", 1);
  EXPECT_EQ(run(), Outcome::ScriptEnded);
  EXPECT_EQ(saverRuns(), 1);
  EXPECT_EQ(picked(), 0);

  // 59 seconds after the saver ended, but more than a minute after the first top of the loop.
  SetUp();
  // The "x" ends the saver at 2 seconds and the "b" comes at 61. An idle count still running from
  // the start would have called the saver a second time and lost the "b".
  t.term.key(keys::Space, 1).key("x", 1).key("b", 59);
  EXPECT_EQ(run(), Outcome::ProgramEnded);
  EXPECT_EQ(picked(), 'B');
  EXPECT_EQ(saverRuns(), 1);
}

TEST_F(MainLoopTest, TheTopOfTheLoopRestoresNormalModeAndTheFunctionKeys) {
  s.listMode = ListMode::Editing;
  s.highlight = 3;  // free: normal mode moves on to the next item in use
  // Switched off first, so that the check at the end can pass only if the loop switched them on.
  for (int n = 1; n <= 10; ++n) t.con.disableFunctionKey(n);
  t.term.key("?");
  EXPECT_EQ(run(), Outcome::ScriptEnded);
  EXPECT_EQ(s.listMode, ListMode::Normal);
  EXPECT_EQ(s.highlight, 4);
  for (int n = 1; n <= 10; ++n) EXPECT_TRUE(t.con.functionKeyEnabled(n)) << n;
}

TEST_F(MainLoopTest, MoveByKeyAppliesTheCursorTable) {
  struct Case {
    std::string used;
    int start;
    KeyValue key;
    int expected;
  } cases[] = {
      {"ABC", 3, keys::Home, 1},      {"ABC", 1, keys::End, 3},       {"ABCNOP", 16, keys::PageUp, 14},
      {"BCNOP", 3, keys::PageUp, 2},  {"ABCNOP", 14, keys::PageDown, 16}, {"ABCNOP", 2, keys::PageDown, 3},
      {"ABCNOP", 3, keys::Right, 16}, {"ABCNOP", 16, keys::Left, 3},   {"ABC", 2, keys::Up, 1},
      {"ABC", 2, keys::Down, 3},
  };
  for (const Case& c : cases) {
    // A fresh session, since items left from the case before would be extra stops for the bar.
    s = MenuSession{};
    for (char l : c.used) s.slot(l - 64) = {std::string(1, l), "", "true"};
    s.highlight = c.start;
    drawMainScreen(t.con, s);
    // Drawing can move the bar off a free slot, so this makes sure the move starts where the case
    // says.
    ASSERT_EQ(s.highlight, c.start);
    EXPECT_TRUE(moveByKey(t.con, s, c.key));
    EXPECT_EQ(s.highlight, c.expected) << c.used << " from " << c.start;
  }
  // False tells the caller that the key was not a cursor key and is still to be dealt with.
  for (const KeyValue& other : {keys::Enter, keys::Delete, KeyValue("a"), keys::function(2)}) {
    EXPECT_FALSE(moveByKey(t.con, s, other));
  }
}

class ReadMenuChoiceTest : public MainLoopTest {
 protected:
  void SetUp() override {
    MainLoopTest::SetUp();
    // With the keys used up, time passes instead of the script ending, so that a read can reach
    // its own time-out.
    t.term.runOutWaits = true;
  }
  KeyValue read() {
    start = t.clock.now;
    return readMenuChoice(t.con, s);
  }
  double start = 0;
};

TEST_F(ReadMenuChoiceTest, KeysAnswerAsReadAndEnterAsTheHighlightedLetter) {
  s.highlight = 2;
  drawMainScreen(t.con, s);
  t.term.key("d");
  EXPECT_EQ(read(), "d") << "not upper-cased";
  t.term.key(keys::Enter);
  EXPECT_EQ(read(), "B");
  t.term.key(keys::Esc);
  EXPECT_EQ(read(), keys::Esc);
  t.term.key(keys::Delete);
  EXPECT_EQ(read(), keys::Delete);
  // The cursor key is used up inside the read, which goes on waiting. Down from B passes the free
  // C, so Enter answers "D".
  t.term.key(keys::Down).key(keys::Enter);
  EXPECT_EQ(read(), "D");
}

TEST_F(ReadMenuChoiceTest, ThirtySecondsWithoutAKeyGiveTheEmptyAnswer) {
  EXPECT_EQ(read(), keys::None);
  EXPECT_GE(t.clock.now - start, 30);
  EXPECT_LT(t.clock.now - start, 31.5);
}

TEST_F(ReadMenuChoiceTest, ACursorKeyStartsTheThirtySecondsAgain) {
  t.term.key(keys::Down, 20);
  EXPECT_EQ(read(), keys::None);
  EXPECT_EQ(s.highlight, 2);
  // 20 seconds up to the key and a full 30 after it. Without the new start the read would have
  // ended at 30.
  EXPECT_GE(t.clock.now - start, 50);
  EXPECT_LT(t.clock.now - start, 51.5);
}

// `?` shows every key on a page of its own; any key, a function key too, brings the menu back as
// it was, the F-key bar unchanged.
TEST_F(MainLoopTest, QuestionMarkShowsEveryKeyAndAnyKeyReturns) {
  // A run without keys brings the menu to rest, and the copy of its screen is what the later
  // returns are compared with.
  ASSERT_EQ(run(), Outcome::ScriptEnded);
  const TextScreen menu = t.con.screen();

  t.term.key("?");
  ASSERT_EQ(run(), Outcome::ScriptEnded);
  std::string page;
  for (int r = 1; r <= 25; ++r) page += t.row(r) + "\n";
  // Each name must stand two blanks in at the start of a row. The blank after "F1" keeps it from
  // matching the row of F10.
  for (const char* key : {"F1 ", "F2 ", "F3 ", "F4 ", "F5 ", "F6 ", "F7 ", "F8 ", "F9 ", "F10 ", "Esc", "Space",
                          "Cursor keys", "A to Z", "Enter", "?"})
    EXPECT_NE(page.find(std::string("\n  ") + key), std::string::npos) << key << "\n" << page;
  EXPECT_NE(page.find("Security   Set or remove the menu's password"), std::string::npos);
  EXPECT_NE(t.row(24).find("Hit any key to return to the menu."), std::string::npos);

  // F10 and Esc are tried because the menu has uses of its own for them. Esc there would end the
  // program, but here the run must still end with the script.
  for (const KeyValue& key : {KeyValue("x"), keys::function(10), keys::Esc}) {
    t.term.key("?").key(key);
    ASSERT_EQ(run(), Outcome::ScriptEnded);
    // Row 24 is compared only up to column 70, because the running clock stands in columns 72 to
    // 79.
    for (int r = 1; r <= 25; ++r)
      EXPECT_EQ(t.con.screen().rowText(r, 1, r == 24 ? 70 : 80), menu.rowText(r, 1, r == 24 ? 70 : 80)) << "row " << r;
    EXPECT_FALSE(t.exists("7/choice.bat")) << "the key only returns";
  }
}

}  // namespace
}  // namespace corridor
