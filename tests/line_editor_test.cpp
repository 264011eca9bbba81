#include <gtest/gtest.h>

#include "host/key_decoder.h"
#include "menu/line_editor.h"
#include "scripted_console.h"

namespace corridor {
namespace {

using testing::Outcome;
using testing::ScriptedConsole;

constexpr int Row = 8, Col = 25;
constexpr char FullBlock = static_cast<char>(219);
constexpr char HalfBlock = static_cast<char>(220);

class LineEditorTest : public ::testing::Test {
 protected:
  // Runs one edit; the keys must end it (Enter or a time-out) unless `open` says the script stops
  // with the field still on the screen.
  std::string edit(int width, std::string_view initial, bool masked = false) {
    std::string result;
    outcome = testing::runFlow([&] { result = editLine(t.con, clipboard, Row, Col, width, initial, masked); });
    return result;
  }
  // The field's cells from the margin on: characters, and "w" for black on white, "b" for white
  // on black, "-" for anything else.
  std::string chars(int cells) { return t.row(Row, Col - 1, cells); }
  std::string colours(int cells) {
    std::string out;
    for (int c = Col - 1; c < Col - 1 + cells; ++c) {
      const Cell& cell = t.cell(Row, c);
      out += cell.fg == 0 && cell.bg == 7 ? 'w' : cell.fg == 7 && cell.bg == 0 ? 'b' : '-';
    }
    return out;
  }

  ScriptedConsole t;
  std::string clipboard;
  Outcome outcome = Outcome::Returned;
};

TEST_F(LineEditorTest, KeysEditTheText) {
  const KeyValue H = keys::Home, E = keys::End, L = keys::Left, R = keys::Right, B = keys::Backspace,
                 D = keys::Delete;
  struct Case {
    std::string initial;
    int width;
    std::vector<KeyValue> keys;
    std::string result;
  } cases[] = {
      {"", 10, {"a", "b", "c"}, "abc"},
      {"abc", 10, {H, "X"}, "Xabc"},
      {"abc", 10, {L, "X"}, "abXc"},
      {"abc", 10, {L, L, L, L, L, "X"}, "Xabc"},
      {"abc", 10, {H, R, R, R, R, "X"}, "abcX"},
      {"abc", 10, {H, E, "X"}, "abcX"},
      {"abc", 10, {B}, "ab"},
      {"abc", 10, {L, B}, "ac"},
      {"abc", 10, {H, B}, "abc"},
      {"abc", 10, {D}, "abc"},
      {"abc", 10, {H, D}, "bc"},
      {"abc", 10, {L, L, D, "X"}, "aXc"},
      {"abc", 3, {"d"}, "abc"},
      {"abcdefgh", 5, {}, "abcde"},
      {"abc", 10, {keys::Tab, keys::function(2), keys::Up, std::string(1, '\x7f'), std::string(1, '\x01')}, "abc"},
      {"", 10, {B, D}, ""},
      // The mouse types nothing into a field.
      {"abc", 10, {keys::mouse({keys::MouseAction::Click, 12, 40}), keys::mouse({keys::MouseAction::WheelUp, 0, 0}), "X"},
       "abcX"},
  };
  for (const auto& c : cases) {
    for (const KeyValue& k : c.keys) t.term.key(k);
    t.term.key(keys::Enter);
    EXPECT_EQ(edit(c.width, c.initial), c.result) << c.initial << " / " << c.keys.size() << " keys";
    EXPECT_EQ(outcome, Outcome::Returned);
  }
}

TEST_F(LineEditorTest, TheFieldShowsTextAndBlockCursor) {
  edit(5, "ab");
  ASSERT_EQ(outcome, Outcome::ScriptEnded);
  EXPECT_EQ(chars(9), std::string(" ab") + FullBlock + "     ");
  EXPECT_EQ(colours(9), "wwwwwwwwb") << "W + 3 cells of field, the next one untouched";
  EXPECT_EQ(t.con.screen().foreground(), 7);
  EXPECT_EQ(t.con.screen().background(), 0);
}

TEST_F(LineEditorTest, TheCursorCellIsWhiteOnBlack) {
  struct Case {
    std::vector<KeyValue> keys;
    std::string chars, colours;
  } cases[] = {
      {{keys::Left}, " abc    ", "wwwbwwww"},
      {{keys::Home}, " abc    ", "wbwwwwww"},
      {{keys::Home, keys::Delete}, " bc     ", "wbwwwwww"},  // the blank after the text wipes the freed cell
      {{keys::Left, keys::Left, keys::Backspace}, " bc     ", "wbwwwwww"},
  };
  for (const auto& c : cases) {
    for (const KeyValue& k : c.keys) t.term.key(k);
    edit(5, "abc");
    ASSERT_EQ(outcome, Outcome::ScriptEnded);
    EXPECT_EQ(chars(8), c.chars);
    EXPECT_EQ(colours(8), c.colours);
  }
}

TEST_F(LineEditorTest, MaskedFieldsShowStarsAndAHalfBlock) {
  // Home and Left have no visible effect: every redisplay puts the cursor back at the end.
  t.term.type("pw").key(keys::Home).key(keys::Left);
  edit(5, "", true);
  ASSERT_EQ(outcome, Outcome::ScriptEnded);
  EXPECT_EQ(chars(8), std::string(" **") + HalfBlock + "    ");
  EXPECT_EQ(colours(8), "wwwwwwww");
}

TEST_F(LineEditorTest, MaskedEditingWorksAtTheEndOnly) {
  t.term.type("abc").key(keys::Home).key(keys::Backspace).key(keys::Home).key(keys::Delete).type("d").key(keys::Enter);
  EXPECT_EQ(edit(15, "", true), "abd");
}

TEST_F(LineEditorTest, EnterErasesTheFieldInWhiteOnBlack) {
  t.con.setColours(4, 1);
  t.con.writeAt(Row, 1, std::string(80, 'x'));
  t.term.type("hi").key(keys::Enter);
  EXPECT_EQ(edit(5, ""), "hi");
  EXPECT_EQ(chars(8), std::string(8, ' '));
  EXPECT_EQ(colours(8), "bbbbbbbb");
  EXPECT_EQ(t.row(Row, Col - 2, 1), "x");
  EXPECT_EQ(t.row(Row, Col + 7, 1), "x");
}

TEST_F(LineEditorTest, EscCutsAndPastesThroughTheClipboard) {
  t.term.key(keys::Esc);
  edit(10, "hello");
  ASSERT_EQ(outcome, Outcome::ScriptEnded);
  EXPECT_EQ(clipboard, "hello");
  EXPECT_EQ(chars(12), std::string(" ") + FullBlock + std::string(10, ' '));
  EXPECT_EQ(colours(12), std::string(12, 'w'));

  t.term.key(keys::Esc).key(keys::Esc).key(keys::Enter);
  EXPECT_EQ(edit(10, "hello"), "hello");
  EXPECT_EQ(clipboard, "hello");
}

TEST_F(LineEditorTest, TheClipboardCarriesToLaterEditsAndIsCutToTheirWidth) {
  t.term.key(keys::Esc).key(keys::Enter);
  EXPECT_EQ(edit(40, "C:\\HOME\\ALICE\\PROJECTS"), "");
  t.term.key(keys::Esc).key(keys::Enter);
  EXPECT_EQ(edit(40, ""), "C:\\HOME\\ALICE\\PROJECTS");
  t.term.key(keys::Esc).key(keys::Enter);
  EXPECT_EQ(edit(8, ""), "C:\\HOME\\");
  EXPECT_EQ(clipboard, "C:\\HOME\\ALICE\\PROJECTS") << "pasting leaves the clipboard whole";
}

TEST_F(LineEditorTest, EscOnAnEmptyFieldWithNothingCutLeavesItEmpty) {
  t.term.key(keys::Esc).type("x").key(keys::Enter);
  EXPECT_EQ(edit(10, ""), "x");
  EXPECT_EQ(clipboard, "");
}

TEST_F(LineEditorTest, MaskedEscNeverTouchesTheClipboard) {
  clipboard = "kept";
  t.term.type("secret").key(keys::Esc).key(keys::Enter);
  EXPECT_EQ(edit(15, "", true), "");
  EXPECT_EQ(clipboard, "kept");
  t.term.key(keys::Esc).key(keys::Enter);
  EXPECT_EQ(edit(15, "", true), "") << "no paste into a password";
}

TEST_F(LineEditorTest, AMinuteWithoutAKeyReturnsTheTextAndLeavesTheField) {
  t.term.runOutWaits = true;
  const double start = t.clock.now;
  EXPECT_EQ(edit(10, "abc"), "abc");
  EXPECT_EQ(outcome, Outcome::Returned);
  EXPECT_GT(t.clock.now - start, 60.0);
  EXPECT_LT(t.clock.now - start, 62.0);
  EXPECT_EQ(chars(6), std::string(" abc") + FullBlock + " ");
  EXPECT_EQ(colours(6), "wwwwww");
}

TEST_F(LineEditorTest, TheMinuteCountsFromTheLastRedisplay) {
  t.term.runOutWaits = true;
  struct Case {
    std::string what, initial, key;
    double expected;  // seconds from the start to the time-out
  } cases[] = {
      {"a handled key restarts it", "ab", "c", 90},
      {"a key into a full field does not", "abcde", "f", 60},
      {"a key without a meaning does not", "ab", "\t", 60},
  };
  for (const auto& c : cases) {
    const double start = t.clock.now;
    t.term.pause(30).key(c.key, 0);
    edit(5, c.initial);
    EXPECT_EQ(outcome, Outcome::Returned) << c.what;
    EXPECT_GT(t.clock.now - start, c.expected) << c.what;
    EXPECT_LT(t.clock.now - start, c.expected + 2) << c.what;
  }
}

// Characters as the terminal hands them over, through the key decoder into the field: what the
// code page holds is stored as its byte and shown as that character; the rest is refused with the
// bell and leaves the field as it was; control codes are no characters and are ignored silently.
TEST_F(LineEditorTest, TypedCharactersAreStoredInTheCodePageOrRefusedWithTheBell) {
  struct Case {
    char32_t typed;
    bool masked;
    int width;
    std::string result;
    int bells;
  } cases[] = {
      {U'\u00E9', false, 10, "a\x82", 0},  // é
      {U'\u00FC', false, 10, "a\x81", 0},  // ü
      {U'\u00F1', false, 10, "a\xa4", 0},  // ñ
      {U'\u00A3', false, 10, "a\x9c", 0},  // £
      {U'\u2554', false, 10, "a\xc9", 0},  // ╔
      {U'\u03C0', false, 10, "a\xe3", 0},  // π
      {U'\u00A0', false, 10, "a\xff", 0},  // no-break space
      {U'x', false, 10, "ax", 0},
      {U'\u20AC', false, 10, "a", 1},  // €: not in the code page
      {U'\u0151', false, 10, "a", 1},  // ő
      {U'\u4E2D', false, 10, "a", 1},
      {U'\u263A', false, 10, "a", 1},  // the smiley's byte is a control code
      {U'\u00E9', false, 1, "a", 0},   // a full field takes nothing, as for ASCII
      {U'\u20AC', false, 1, "a", 1},
      {U'\u00E9', true, 10, "a", 1},  // a password is ASCII: its capitals must match
      {U'\u20AC', true, 10, "a", 1},
      {U'x', true, 10, "ax", 0},
      {0x01, false, 10, "a", 0},  // Ctrl+A
      {0x1D, false, 10, "a", 0},  // the protected-line separator, as Ctrl+]
      {0x85, false, 10, "a", 0},  // a C1 control code
  };
  for (const Case& c : cases) {
    const int bellsBefore = t.sink.beeps;
    t.term.key(decodeKey(false, static_cast<unsigned>(c.typed))).key(keys::Enter);
    EXPECT_EQ(edit(c.width, "a", c.masked), c.result) << static_cast<unsigned>(c.typed);
    EXPECT_EQ(t.sink.beeps - bellsBefore, c.bells) << static_cast<unsigned>(c.typed);
  }
}

TEST_F(LineEditorTest, AccentedTextIsShownAsItsCodePageCharacters) {
  t.term.key(decodeKey(false, U'\u00E9'));
  edit(5, "Caf");
  ASSERT_EQ(outcome, Outcome::ScriptEnded);
  EXPECT_EQ(chars(7), std::string(" Caf\x82") + FullBlock + " ");
}

}  // namespace
}  // namespace corridor
