#include <gtest/gtest.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cwchar>
#include <functional>
#include <set>
#include <string>
#include <thread>

#define NCURSES_NOMACROS
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "console/console.h"
#include "console/text_screen.h"
#include "host/cp437.h"
#include "host/curses_terminal.h"
#include "host/key_decoder.h"
#include "host/mouse_report.h"
#include "host/screen_replay.h"
#include "host/terminal_layout.h"
#include "pty_harness.h"

namespace corridor {
namespace {

using testing::PtyOptions;
using testing::PtySession;
using testing::TermKey;

std::string utf8(char32_t c) {
  std::string s;
  appendUtf8(s, c);
  return s;
}

void writeAt(TextScreen& s, int row, int col, const std::string& text) {
  s.moveCursor(row, col);
  s.writeText(text);
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// ---- Code page 437 ----

TEST(Cp437, ShowsFrameAndPcGlyphsAsUnicode) {
  struct Case {
    int ch;
    char32_t expected;
  } cases[] = {
      {0, U' '},        {1, U'\u263A'},   {3, U'\u2665'},   {13, U'\u266A'},  {24, U'\u2191'},
      {'A', U'A'},      {127, U'\u2302'}, {130, U'\u00E9'}, {156, U'\u00A3'}, {201, U'\u2554'},
      {187, U'\u2557'}, {200, U'\u255A'}, {188, U'\u255D'}, {205, U'\u2550'}, {186, U'\u2551'},
      {196, U'\u2500'}, {199, U'\u255F'}, {182, U'\u2562'}, {219, U'\u2588'}, {220, U'\u2584'},
      {225, U'\u00DF'}, {227, U'\u03C0'}, {254, U'\u25A0'}, {255, U'\u00A0'},
  };
  for (const Case& c : cases) EXPECT_EQ(cp437ToUnicode(static_cast<std::uint8_t>(c.ch)), c.expected) << c.ch;
}

TEST(Cp437, EveryGlyphIsOneColumnWide) {
  // A glyph of width 2 (or none) would shift the rest of its row on the terminal.
  locale_t utf8Locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  ASSERT_NE(utf8Locale, nullptr);
  locale_t previous = uselocale(utf8Locale);
  for (int ch = 0; ch < 256; ++ch)
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(cp437ToUnicode(static_cast<std::uint8_t>(ch)))), 1) << ch;
  uselocale(previous);
  freelocale(utf8Locale);
}

TEST(Cp437, TypedCharactersMapBackOnlyWhereExact) {
  for (int ch = 128; ch < 256; ++ch) EXPECT_EQ(unicodeToCp437(cp437ToUnicode(static_cast<std::uint8_t>(ch))), ch);
  EXPECT_EQ(unicodeToCp437(U'A'), -1);
  EXPECT_EQ(unicodeToCp437(U'\u263A'), -1);  // the smiley is control code 1, never typed as such
  EXPECT_EQ(unicodeToCp437(U'\u20AC'), -1);  // the euro sign is not in the code page
}

TEST(Cp437, NarrowTerminalsGetLineDrawingForFrames) {
  struct Case {
    int ch;
    char letter;
    char ascii;
  } cases[] = {
      {201, 'l', '+'}, {187, 'k', '+'}, {200, 'm', '+'}, {188, 'j', '+'}, {205, 'q', '='},
      {186, 'x', '|'}, {196, 'q', '-'}, {199, 't', '+'}, {182, 'u', '+'}, {179, 'x', '|'},
      {218, 'l', '+'}, {217, 'j', '+'}, {197, 'n', '+'}, {202, 'v', '+'}, {203, 'w', '+'},
      // Accented letters as their plain letters: "Cafe creme" reads, "Caf? cr?me" would not.
      {130, 0, 'e'}, {138, 0, 'e'}, {128, 0, 'C'}, {165, 0, 'N'}, {154, 0, 'U'}, {168, 0, '?'}, {224, 0, '?'},
  };
  for (const Case& c : cases) {
    NarrowGlyph g = narrowGlyph(static_cast<std::uint8_t>(c.ch));
    EXPECT_EQ(g.lineDrawing, c.letter) << c.ch;
    EXPECT_EQ(g.ascii, c.ascii) << c.ch;
  }
  EXPECT_TRUE(narrowGlyph(219).reverseBlank);
  EXPECT_EQ(narrowGlyph('x').ascii, 'x');
  EXPECT_EQ(narrowGlyph('x').lineDrawing, 0);  // letters are never line drawing
  for (int ch = 0; ch < 256; ++ch) {
    char a = narrowGlyph(static_cast<std::uint8_t>(ch)).ascii;
    EXPECT_TRUE(a >= 32 && a < 127) << ch;
  }
}

// ---- Layout and colours ----

TEST(ScreenLayout, CentresKeepsTwentyFourRowsOrAsksForMore) {
  struct Case {
    int rows, cols;
    bool fits;
    int top, left, lastRow;
  } cases[] = {
      {25, 80, true, 0, 0, 25},  {30, 100, true, 2, 10, 25}, {26, 81, true, 0, 0, 25},
      {24, 80, true, 0, 0, 24},  {24, 120, true, 0, 20, 24}, {23, 80, false, 0, 0, 25},
      {25, 79, false, 0, 0, 25}, {1, 1, false, 0, 0, 25},
  };
  for (const Case& c : cases) {
    ScreenLayout l = layoutScreen(c.rows, c.cols);
    EXPECT_EQ(l.fits, c.fits) << c.rows << "x" << c.cols;
    if (!c.fits) continue;
    EXPECT_EQ(l.top, c.top) << c.rows << "x" << c.cols;
    EXPECT_EQ(l.left, c.left) << c.rows << "x" << c.cols;
    EXPECT_EQ(l.firstRow, 1);
    EXPECT_EQ(l.lastRow, c.lastRow) << c.rows << "x" << c.cols;
  }
}

TEST(CellLook, PcColoursBecomeTerminalColours) {
  struct Case {
    int fg, bg;
    ColourMode mode;
    int termFg, termBg;
    bool bold, blink, reverse;
  } cases[] = {
      {15, 1, ColourMode::Ansi16, 15, 4, false, false, false},  // bright white on blue
      {14, 4, ColourMode::Ansi16, 11, 1, false, false, false},  // yellow on red
      {6, 3, ColourMode::Ansi16, 3, 6, false, false, false},    // brown on cyan
      {8, 0, ColourMode::Ansi16, 8, 0, false, false, false},    // dark grey
      {28, 0, ColourMode::Ansi16, 9, 0, false, true, false},    // blinking light red
      {14, 4, ColourMode::Ansi8, 3, 1, true, false, false},     // bright as bold
      {17, 2, ColourMode::Ansi8, 4, 2, false, true, false},
      {6, 0, ColourMode::Direct, 0xAA5500, 0, false, false, false},
      {9, 1, ColourMode::Direct, 0x5555FF, 0x0000AA, false, false, false},
      {0, 7, ColourMode::Mono, -1, -1, false, false, true},     // a reverse-video field
      {15, 0, ColourMode::Mono, -1, -1, true, false, false},
  };
  for (const Case& c : cases) {
    Cell cell{'x', static_cast<std::uint8_t>(c.fg), static_cast<std::uint8_t>(c.bg)};
    CellLook look = lookOf(cell, c.mode);
    SCOPED_TRACE(::testing::Message() << "fg " << c.fg << " bg " << c.bg << " mode " << static_cast<int>(c.mode));
    EXPECT_EQ(look.fg, c.termFg);
    EXPECT_EQ(look.bg, c.termBg);
    EXPECT_EQ(look.bold, c.bold);
    EXPECT_EQ(look.blink, c.blink);
    EXPECT_EQ(look.reverse, c.reverse);
  }
}

TEST(CellLook, EveryColourPairHasItsOwnNumberInRange) {
  for (ColourMode mode : {ColourMode::Ansi8, ColourMode::Ansi16, ColourMode::Direct}) {
    int fgs = mode == ColourMode::Ansi8 ? 8 : 16;
    std::set<int> seen;
    for (int fg = 0; fg < fgs; ++fg)
      for (int bg = 0; bg < 8; ++bg) {
        int pair = pairNumber(fg, bg, mode);
        EXPECT_GE(pair, 0);
        EXPECT_LT(pair, pairsNeeded(mode));
        EXPECT_TRUE(seen.insert(pair).second) << "fg " << fg << " bg " << bg;
      }
    EXPECT_EQ(pairNumber(7, 0, mode), 0);  // the terminal's default pair
  }
}

// ---- Keys ----

TEST(KeyDecoder, CursesInputsBecomePcKeyValues) {
  struct Case {
    bool keyCode;
    unsigned code;
    KeyValue expected;
  } cases[] = {
      {false, 'a', "a"},
      {false, 'Z', "Z"},
      {false, ' ', keys::Space},
      {false, '\r', keys::Enter},
      {false, '\n', keys::Enter},
      {true, KEY_ENTER, keys::Enter},
      {false, 27, keys::Esc},
      {false, 8, keys::Backspace},
      {false, 127, keys::Backspace},
      {true, KEY_BACKSPACE, keys::Backspace},
      {false, '\t', keys::Tab},
      {false, 3, "\x03"},  // Ctrl+C is a key in raw mode
      {true, KEY_UP, keys::Up},
      {true, KEY_DOWN, keys::Down},
      {true, KEY_LEFT, keys::Left},
      {true, KEY_RIGHT, keys::Right},
      {true, KEY_HOME, keys::Home},
      {true, KEY_END, keys::End},
      {true, KEY_PPAGE, keys::PageUp},
      {true, KEY_NPAGE, keys::PageDown},
      {true, KEY_DC, keys::Delete},
      {true, KEY_A1, keys::Home},
      {true, KEY_C3, keys::PageDown},
      {true, static_cast<unsigned>(KEY_F(1)), KeyValue("\0;", 2)},
      {true, static_cast<unsigned>(KEY_F(10)), KeyValue("\0D", 2)},
      {false, 0xE9, "\x82"},  // é typed on a Unicode terminal is code page 437's é
      {false, 0x20AC, keys::ForeignCharacter},  // the euro sign: typed, but not in the code page
      {false, 0x263A, keys::ForeignCharacter},  // the smiley's byte is a control code
      {false, 0x4E2D, keys::ForeignCharacter},
      {false, 0xA0, "\xff"},                    // no-break space
      {false, 0x85, keys::None},                // a C1 control code is no character
      {false, 0, keys::None},
      {true, KEY_RESIZE, keys::None},
      {true, KEY_MOUSE, keys::None},
      {true, static_cast<unsigned>(KEY_F(11)), keys::None},
      {true, KEY_MAX + 5, keys::None},  // a terminal's own extended key (Ctrl+Up and the like)
  };
  for (const Case& c : cases) EXPECT_EQ(decodeKey(c.keyCode, c.code), c.expected) << c.keyCode << " " << c.code;
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(decodeKey(true, static_cast<unsigned>(KEY_F(n))), keys::function(n));
}

// ---- The replay at exit ----

TEST(ScreenReplay, WritesRowsDownToTheLastUsedOneAndPlacesTheCursor) {
  TextScreen s;
  writeAt(s, 1, 1, "Press a key");
  s.moveCursor(3, 3);
  s.writeText("\xC9\xCD\xBB  ");
  s.moveCursor(5, 7);
  EXPECT_EQ(screenReplay(s, 25, 80, true),
            "\x1b[H\x1b[2J" "Press a key\r\n\r\n  " + utf8(U'\u2554') + utf8(U'\u2550') + utf8(U'\u2557') + "\x1b[5;7H");
  EXPECT_EQ(screenReplay(s, 25, 80, false), "\x1b[H\x1b[2JPress a key\r\n\r\n  +=+\x1b[5;7H");
}

TEST(ScreenReplay, BlankScreenLeavesOnlyAClearedScreen) {
  TextScreen s;
  EXPECT_EQ(screenReplay(s, 25, 80, true), "\x1b[H\x1b[2J\x1b[1;1H");
  s.setColours(7, 1);
  s.clear();  // blanks in blue are still blanks
  EXPECT_EQ(screenReplay(s, 25, 80, true), "\x1b[H\x1b[2J\x1b[1;1H");
}

TEST(ScreenReplay, SmallerTerminalKeepsTheLastRowsInSight) {
  TextScreen s;
  writeAt(s, 1, 1, "first");
  writeAt(s, 25, 1, "last");
  s.moveCursor(25, 5);
  std::string out = screenReplay(s, 24, 80, true);
  EXPECT_EQ(out.find("first"), std::string::npos);
  EXPECT_NE(out.find("last\x1b[24;5H"), std::string::npos);
}

// ---- The real terminal in a pseudo-terminal ----

std::string frameRow() { return std::string(1, '\xC9') + std::string(78, '\xCD') + std::string(1, '\xBB'); }

TextScreen probeModel() {
  TextScreen s;
  s.setColours(15, 1);
  writeAt(s, 1, 1, frameRow());
  writeAt(s, 2, 1, "\xBA");
  s.setColours(14, 4);
  s.writeText(" Hello ");
  s.setColours(15, 1);
  writeAt(s, 2, 80, "\xBA");
  s.setColours(6, 0);
  writeAt(s, 3, 1, "brown");
  s.setColours(28, 0);
  s.writeText("Blink");
  s.setColours(7, 0);
  s.writeText("\xDB");
  writeAt(s, 24, 1, "ROW 24");
  writeAt(s, 25, 1, "BOTTOM ROW");
  s.moveCursor(5, 7);
  return s;
}

std::string hexOf(const KeyValue& key) {
  if (key.empty()) return "--";
  std::string out;
  char buf[4];
  for (unsigned char c : key) {
    std::snprintf(buf, sizeof buf, out.empty() ? "%02X" : " %02X", c);
    out += buf;
  }
  return out;
}

// Runs in the child on the pseudo-terminal: shows the probe screen and logs every key on row 12;
// "b" asks for a bell from another thread, "q" ends. `mouse`: with mouse reports on.
int runProbeOn(CursesTerminal& term, bool mouse) {
  term.setMouse(mouse);
  TextScreen model = probeModel();
  std::string log = "keys:";
  term.show(model);
  try {
    for (;;) {
      if (!term.waitForKey(30)) continue;
      KeyValue key = term.readKey();
      if (key == "q") break;
      if (key == "b") std::thread([&] { term.bell(); }).join();
      if (key == "c") {  // the log's row blank again, and the row below it blank on blue
        log = "keys:";
        model.setColours(7, 0);
        writeAt(model, 12, 1, std::string(TextScreen::Cols, ' '));
        model.setColours(7, 1);
        writeAt(model, 13, 1, std::string(TextScreen::Cols, ' '));
        model.moveCursor(5, 7);
        term.show(model);
        continue;
      }
      log += hexOf(key) + "|";
      model.setColours(7, 0);
      writeAt(model, 12, 1, log);
      model.moveCursor(5, 7);
      term.show(model);
    }
  } catch (const ProgramEnd& end) {
    term.shutdown(model);
    return end.status;
  }
  term.shutdown(model);
  return 0;
}

int runProbeWith(bool mouse) {
  CursesTerminal term;
  return runProbeOn(term, mouse);
}

int runProbe() { return runProbeWith(false); }

// The terminal set up while another program (an item) has the terminal in modes of its own (no
// echo), which writes "set up" once it is; on a key the item ends, giving back the modes it
// found, and the probe runs on the terminal taken over.
int runWaitingProbe() {
  termios found{};
  tcgetattr(STDIN_FILENO, &found);
  termios item = found;
  item.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  tcsetattr(STDIN_FILENO, TCSANOW, &item);
  CursesTerminal term{CursesTerminal::Waiting{}};
  std::printf("set up\n");
  std::fflush(stdout);
  char key[64];
  if (read(STDIN_FILENO, key, sizeof key) <= 0) return 1;
  tcsetattr(STDIN_FILENO, TCSANOW, &found);
  term.takeTerminal();
  return runProbeOn(term, false);
}

// The probe with mouse reports on; once it has ended, what the next program would read from the
// terminal is written out as "left:" and its bytes in hex.
int runMouseProbe() {
  const int status = runProbeWith(true);
  termios modes{};
  tcgetattr(STDIN_FILENO, &modes);
  cfmakeraw(&modes);
  tcsetattr(STDIN_FILENO, TCSANOW, &modes);
  std::string left;
  pollfd p{STDIN_FILENO, POLLIN, 0};
  char buf[256];
  while (poll(&p, 1, 300) > 0) {
    const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) break;
    left.append(buf, static_cast<std::size_t>(n));
  }
  std::printf("left:%s|\r\n", hexOf(left).c_str());
  std::fflush(stdout);
  return status;
}

// The probe until a key; then the screen an item's pick ends on, shown as the last ("|left|"
// follows it); then, on a line typed, the end with that screen ("s") or with a failure put after
// it ("f"), and "|end|".
int runLastScreenProbe() {
  CursesTerminal term;
  term.show(probeModel());
  while (!term.waitForKey(30) || term.readKey().empty()) {
  }
  TextScreen loading;
  writeAt(loading, 1, 1, "Loading Run true . . .");
  loading.moveCursor(2, 1);
  term.showLast(loading);
  std::printf("|left|");
  std::fflush(stdout);
  char line[16] = {};
  if (read(STDIN_FILENO, line, sizeof line) <= 0) return 1;
  TextScreen failed;
  writeAt(failed, 1, 1, "ALICE has no rights here");
  failed.moveCursor(2, 1);
  term.shutdown(line[0] == 'f' ? failed : loading);
  std::printf("|end|");
  std::fflush(stdout);
  return 0;
}

PtyOptions sized(int rows, int cols) {
  PtyOptions o;
  o.rows = rows;
  o.cols = cols;
  return o;
}

PtyOptions withEnv(const std::string& name, const std::string& value) {
  PtyOptions o;
  o.env.emplace_back(name, value);
  return o;
}

TEST(CursesTerminal, TheLastScreenLeavesAtOnceAndIsWrittenAgainOnlyWhereItChanged) {
  for (const char* typed : {"s\r", "f\r"}) {
    SCOPED_TRACE(typed);
    PtySession pty(runLastScreenProbe);
    ASSERT_TRUE(pty.waitForText("BOTTOM ROW"));
    pty.sendKeys("x");
    ASSERT_TRUE(pty.waitForText("|left|"));
    EXPECT_EQ(pty.rowText(1), "Loading Run true . . .");
    for (const std::string& row : pty.screenText())  // the full screen has gone with the pick
      EXPECT_EQ(row.find("BOTTOM ROW"), std::string::npos);
    const std::size_t left = pty.output().size();
    pty.sendKeys(typed);
    ASSERT_TRUE(pty.waitForText("|end|"));
    EXPECT_EQ(pty.waitForExit(), 0);
    const bool failed = typed[0] == 'f';
    EXPECT_EQ(pty.rowText(1), failed ? "ALICE has no rights here" : "Loading Run true . . .");
    // The same screen again costs nothing; another is written whole.
    EXPECT_EQ(pty.output().find("\x1b[2J", left) != std::string::npos, failed);
  }
}

TEST(CursesTerminal, DrawsTheScreenCentredInPcColours) {
  PtySession pty(runProbe, sized(30, 100));
  ASSERT_TRUE(pty.waitForText("BOTTOM ROW"));  // the last row drawn
  // 30x100: the model starts at terminal row 3, column 11.
  auto at = [&](int row, int col) { return pty.cell(row + 2, col + 10); };
  EXPECT_EQ(pty.rowText(3), std::string(10, ' ') + utf8(U'\u2554') + repeat(utf8(U'\u2550'), 78) + utf8(U'\u2557'));
  EXPECT_EQ(pty.rowText(1), "");
  EXPECT_EQ(at(2, 1).text, utf8(U'\u2551'));
  EXPECT_EQ(at(1, 1).bg, 4);   // PC blue is ANSI 4
  EXPECT_EQ(at(1, 1).fg, 15);  // bright white
  EXPECT_EQ(at(2, 3).text, "H");
  EXPECT_EQ(at(2, 3).fg, 11);  // yellow
  EXPECT_EQ(at(2, 3).bg, 1);   // PC red is ANSI 1
  EXPECT_EQ(at(3, 1).fg, 3);   // brown
  EXPECT_FALSE(at(3, 1).blink);
  EXPECT_EQ(at(3, 6).text, "B");
  EXPECT_TRUE(at(3, 6).blink);
  EXPECT_EQ(at(3, 6).fg, 9);   // light red
  EXPECT_EQ(at(3, 11).text, utf8(U'\u2588'));
  EXPECT_EQ(pty.rowText(27), std::string(10, ' ') + "BOTTOM ROW");
  pty.sendKeys("q");
  EXPECT_EQ(pty.waitForExit(), 0);
}

TEST(CursesTerminal, DecodesKeysRingsBellsAndRestoresTheTerminalOnHangUp) {
  PtySession pty(runProbe);
  ASSERT_TRUE(pty.waitForText("BOTTOM ROW"));  // the last row drawn
  pty.sendKeys("\x7f");
  ASSERT_TRUE(pty.waitForText("keys:08|"));
  pty.sendFunctionKey(1);
  pty.sendKey(TermKey::Up);
  pty.sendFunctionKey(10);
  pty.sendKeys("\x1b[200~x");  // a sequence the terminal description does not know, then x
  pty.sendKey(TermKey::Enter);
  ASSERT_TRUE(pty.waitForText("keys:08|00 3B|00 48|00 44|78|0D|")) << pty.rowText(12);
  pty.sendKey(TermKey::Esc);
  ASSERT_TRUE(pty.waitForText("0D|1B|")) << pty.rowText(12);
  pty.sendKeys("b");
  ASSERT_TRUE(pty.waitForText("1B|62|"));
  EXPECT_TRUE(pty.waitUntil([&] { return pty.bells() >= 1; }));

  pty.signal(SIGHUP);
  EXPECT_EQ(pty.waitForExit(), 129);
  // The normal screen is back and holds the last screen as text, cursor where the model had it.
  EXPECT_EQ(pty.rowText(1), utf8(U'\u2554') + repeat(utf8(U'\u2550'), 78) + utf8(U'\u2557'));
  EXPECT_EQ(pty.rowText(12), "keys:08|00 3B|00 48|00 44|78|0D|1B|62|");
  EXPECT_EQ(pty.rowText(25), "BOTTOM ROW");
  EXPECT_EQ(pty.cursor(), std::make_pair(5, 7));
  termios modes{};
  ASSERT_EQ(tcgetattr(pty.masterFd(), &modes), 0);
  EXPECT_TRUE(modes.c_lflag & ICANON);
  EXPECT_TRUE(modes.c_lflag & ECHO);
}

TEST(CursesTerminal, SetUpWaitingLeavesTheTerminalAloneUntilTakenOver) {
  PtySession pty(runWaitingProbe);
  ASSERT_TRUE(pty.waitForText("set up"));
  EXPECT_EQ(pty.output(), "set up\r\n") << "nothing of curses before the terminal is taken over";
  termios modes{};
  ASSERT_EQ(tcgetattr(pty.masterFd(), &modes), 0);
  EXPECT_TRUE(modes.c_lflag & ICANON) << "the item's modes, as it set them";
  EXPECT_FALSE(modes.c_lflag & ECHO);
  EXPECT_TRUE(modes.c_oflag & ONLCR);

  pty.sendKeys("\n");
  ASSERT_TRUE(pty.waitForText("BOTTOM ROW"));
  EXPECT_EQ(pty.rowText(1), utf8(U'\u2554') + repeat(utf8(U'\u2550'), 78) + utf8(U'\u2557'));
  EXPECT_EQ(pty.cell(2, 3).fg, 11);
  EXPECT_EQ(pty.cell(2, 3).bg, 1);
  EXPECT_EQ(pty.rowText(25), "BOTTOM ROW");
  ASSERT_EQ(tcgetattr(pty.masterFd(), &modes), 0);
  EXPECT_FALSE(modes.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_FALSE(modes.c_oflag & ONLCR);
  EXPECT_FALSE(modes.c_iflag & ICRNL);
  // Typed text beyond ASCII comes whole (as the code page 437 byte), Enter as a carriage return.
  pty.sendKeys("\xc3\xa9");
  pty.sendKey(TermKey::Enter);
  ASSERT_TRUE(pty.waitForText("keys:82|0D|")) << pty.rowText(12);
  pty.sendKeys("q");
  EXPECT_EQ(pty.waitForExit(), 0);
  // The modes the terminal had when it was taken over, the item's end.
  ASSERT_EQ(tcgetattr(pty.masterFd(), &modes), 0);
  EXPECT_TRUE(modes.c_lflag & ICANON);
  EXPECT_TRUE(modes.c_lflag & ECHO);
  EXPECT_TRUE(modes.c_oflag & ONLCR);
}

TEST(CursesTerminal, ARowMadeBlankLosesWhatItHad) {
  PtySession pty(runProbe);
  ASSERT_TRUE(pty.waitForText("BOTTOM ROW"));
  pty.sendKeys(std::string(30, 'x'));
  ASSERT_TRUE(pty.waitUntil([&] { return pty.rowText(13).find("78|") != std::string::npos; })) << "on into row 13";
  pty.sendKeys("c");
  ASSERT_TRUE(pty.waitUntil([&] { return pty.rowText(12).empty(); })) << pty.rowText(12);
  EXPECT_EQ(pty.rowText(13), "");
  EXPECT_EQ(pty.cell(13, 1).bg, 4) << "blank on blue, PC blue being ANSI 4";
  EXPECT_EQ(pty.cell(13, 80).bg, 4);
  EXPECT_EQ(pty.cell(12, 80).bg, 0) << "blank on black";
  EXPECT_EQ(pty.rowText(25), "BOTTOM ROW");
  pty.sendKeys("q");
  EXPECT_EQ(pty.waitForExit(), 0);
}

// The probe's log of keys, which runs on from row 12 into the rows below it.
std::string keyLog(PtySession& pty) {
  std::string log;
  for (int row = 12; row <= 20; ++row) log += pty.rowText(row);
  return log;
}

// Clicks and wheel turns as the emulated terminal reports them, and reports cut short or garbled,
// which must never leave escape bytes behind as typed keys.
TEST(CursesTerminal, ReadsMouseReportsWholeAndDropsCutOrGarbledOnes) {
  PtySession pty(runMouseProbe);
  ASSERT_TRUE(pty.waitForText("BOTTOM ROW"));
  EXPECT_NE(pty.output().find(MouseReportingOn), std::string::npos);
  pty.click(3, 5);
  pty.mouseButton(4, 10, 4, true);
  pty.mouseButton(4, 10, 5, true);
  pty.click(25, 80, 3);
  std::string log = "keys:00 7F 4C 03 05|00 7F 55 04 0A|00 7F 44 04 0A|00 7F 42 19 50|";
  ASSERT_TRUE(pty.waitUntil([&] { return keyLog(pty) == log; })) << keyLog(pty);
  struct Case {
    std::string bytes;
    std::string logged;
  } cases[] = {
      {"\x1b[<0;5", "78|"},                   // cut short: the x typed a moment later is a key
      {"\x1b[<0;;5My", "79|"},                // an empty number: dropped up to its final byte
      {"\x1b[<0;123456;3My", "79|"},          // a number far too long
      {"\x1b[<0;5;3zy", "79|"},               // a wrong final byte
      {"\x1b[<0;5\r", "0D|"},                 // Enter typed into the report is Enter
      {"\x1b[<0;5\x1b[<0;6;3M", "00 7F 4C 03 06|"},  // a report cut by the next one
      {"\x1b[M !#", "00 7F 4C 03 01|"},        // the older form
      {"\x1b[M#!#x", "78|"},                  // its release
      {"\x1b[M \x7f!", "00 7F 4C 00 00|"},    // column 95, beside the screen, is Backspace's byte
      {"\x1b[200~x", "78|"},                  // not a report: an unknown key's sequence
      {"\x1b[M \xa0(x", "00 7F 4C 00 00|78|"},   // column 128: a byte that is no UTF-8
      {"\x1b[M`\xc3\x80x", "00 7F 55 00 00|78|"},  // nor are two such bytes in a row
  };
  for (const Case& c : cases) {
    pty.sendKeys(c.bytes);
    if (c.bytes == "\x1b[<0;5") {
      pty.pump(100);
      pty.sendKeys("x");
    }
    log += c.logged;
    EXPECT_TRUE(pty.waitUntil([&] { return keyLog(pty) == log; })) << c.bytes.substr(1) << "\n" << keyLog(pty);
    log = keyLog(pty);
  }
  pty.sendKeys("q");
  EXPECT_EQ(pty.waitForExit(), 0);
}

// The end comes while reports are still on their way: a press read, its release and more sent
// after the key that ends; or the wheel turning on. Nothing of them is left for the program that
// reads the terminal next, and reports are off again.
TEST(CursesTerminal, LeavesNoReportOnItsWayToTheNextProgram) {
  struct Case {
    int button;
    std::string logged, after;
  } cases[] = {
      {1, "00 7F 4C 03 05|", "\x1b[<0;5;3m\x1b[<0;5;3M\x1b[<0;5;3m"},
      {4, "00 7F 55 03 05|", "\x1b[<64;5;3M\x1b[<64;5;3M"},
  };
  for (const Case& c : cases) {
    PtySession pty(runMouseProbe);
    ASSERT_TRUE(pty.waitForText("BOTTOM ROW"));
    pty.mouseButton(3, 5, c.button, true);
    ASSERT_TRUE(pty.waitForText("keys:" + c.logged)) << pty.rowText(12);
    pty.sendKeys("q" + c.after);
    EXPECT_EQ(pty.waitForExit(), 0);
    EXPECT_NE(pty.output().find("left:--|"), std::string::npos) << pty.output().substr(pty.output().rfind("left:"));
    EXPECT_NE(pty.output().rfind(MouseReportingOff), std::string::npos);
  }
}

// The older form's numbers are single bytes: past column 95 they are no UTF-8, and are read as
// bytes in a UTF-8 locale too. 200 columns put the screen's column 1 at terminal column 61.
TEST(CursesTerminal, ReadsTheOlderFormPastColumnNinetyFive) {
  PtySession pty(runMouseProbe, sized(25, 200));
  ASSERT_TRUE(pty.waitForText("BOTTOM ROW"));
  pty.sendKeys("\x1b[M \x84!\x1b[M \xac\x39x");  // columns 100 and 140, rows 1 and 25
  ASSERT_TRUE(pty.waitUntil([&] { return pty.rowText(12).find("keys:") != std::string::npos; }));
  EXPECT_TRUE(pty.waitForText("keys:00 7F 4C 01 28|00 7F 4C 19 50|78|")) << pty.rowText(12);
  pty.sendKeys("q");
  EXPECT_EQ(pty.waitForExit(), 0);
}

// Without mouse reports asked for, none is asked of the terminal, and a report that comes all
// the same (a program before left them on) is dropped whole.
TEST(CursesTerminal, LeavesTheMouseAloneUnlessAsked) {
  PtySession pty(runProbe);
  ASSERT_TRUE(pty.waitForText("BOTTOM ROW"));
  pty.sendKeys("\x1b[<0;5;3M\x1b[<0;5;3mx\x1b[M !#y");
  ASSERT_TRUE(pty.waitForText("keys:78|79|")) << pty.rowText(12);
  pty.sendKeys("q");
  EXPECT_EQ(pty.waitForExit(), 0);
  EXPECT_EQ(pty.output().find("\x1b[?1000h"), std::string::npos);
}

TEST(CursesTerminal, FollowsWindowSizeDownToTwentyFourRowsAndBack) {
  PtySession pty(runProbe, sized(24, 80));
  ASSERT_TRUE(pty.waitForText("ROW 24"));
  EXPECT_EQ(pty.cell(1, 1).text, utf8(U'\u2554'));
  EXPECT_EQ(pty.rowText(24), "ROW 24");  // row 25 is left out

  pty.resize(20, 60);
  ASSERT_TRUE(pty.waitForText("at least 80x24"));
  EXPECT_FALSE(pty.waitForText("Hello", 0));

  pty.resize(27, 82);
  ASSERT_TRUE(pty.waitForText("BOTTOM ROW"));
  EXPECT_EQ(pty.cell(2, 2).text, utf8(U'\u2554'));
  EXPECT_EQ(pty.rowText(26), " BOTTOM ROW");
  EXPECT_FALSE(pty.waitForText("at least", 0));
  pty.sendKeys("q");
  EXPECT_EQ(pty.waitForExit(), 0);
}

TEST(CursesTerminal, UsesLineDrawingOutsideUtf8AndEndsOnSigterm) {
  PtySession pty(runProbe, withEnv("LC_ALL", "C"));
  ASSERT_TRUE(pty.waitForText("BOTTOM ROW"));  // the last row drawn
  // The terminal's line-drawing set has single lines only.
  EXPECT_EQ(pty.cell(1, 1).text, utf8(U'\u250C'));
  EXPECT_EQ(pty.cell(1, 2).text, utf8(U'\u2500'));
  EXPECT_EQ(pty.cell(1, 80).text, utf8(U'\u2510'));
  EXPECT_EQ(pty.cell(2, 1).text, utf8(U'\u2502'));
  EXPECT_EQ(pty.cell(1, 1).bg, 4);
  EXPECT_TRUE(pty.cell(3, 11).reverse);  // the full block as a reverse blank
  EXPECT_EQ(pty.cell(3, 11).text, " ");

  pty.signal(SIGTERM);
  EXPECT_EQ(pty.waitForExit(), 143);
  EXPECT_EQ(pty.rowText(1), "+" + std::string(78, '=') + "+");
}


TEST(CursesTerminal, EndsWhenTheTerminalHangsUp) {
  // With SIGHUP blocked only the hung-up terminal itself tells: the wait must not spin on it.
  auto withoutSighup = [] {
    sigset_t hup;
    sigemptyset(&hup);
    sigaddset(&hup, SIGHUP);
    sigprocmask(SIG_BLOCK, &hup, nullptr);
    return runProbe();
  };
  for (const std::function<int()>& child : {std::function<int()>(runProbe), std::function<int()>(withoutSighup)}) {
    PtySession pty(child);
    ASSERT_TRUE(pty.waitForText("BOTTOM ROW"));
    pty.hangUp();
    EXPECT_EQ(pty.waitForExit(), 129);
  }
}

}  // namespace
}  // namespace corridor
