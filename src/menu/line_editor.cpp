// The one-line field behind every typed entry: black on white, with a block cursor of its own.
// Enter (or a minute without a key) returns the text; Esc cuts to or pastes from the clipboard.
#include "menu/line_editor.h"

#include <algorithm>

namespace corridor {

namespace {

constexpr double TimeOutSeconds = 60;
constexpr char FullBlock = static_cast<char>(219);
constexpr char LowerHalfBlock = static_cast<char>(220);

struct Field {
  int row, column, width;
  bool masked;
  std::string text;
  int offset = 0;  // characters to the right of the cursor

  int length() const { return static_cast<int>(text.size()); }
};

void paintBlanks(Console& con, const Field& f, int col, int cells, int fg, int bg) {
  con.setColours(fg, bg);
  con.writeAt(f.row, col, std::string(static_cast<std::size_t>(cells), ' '));
}

// The text, the cursor cell and one blank that wipes the cell a deletion freed.
void redisplay(Console& con, Field& f) {
  if (f.length() > f.width) f.text.resize(static_cast<std::size_t>(f.width));
  con.moveCursor(f.row, f.column);
  con.setColours(0, 7);
  if (f.masked) {
    f.offset = 0;
    con.writeText(std::string(f.text.size(), '*') + LowerHalfBlock + ' ');
  } else if (f.offset == 0) {
    con.writeText(f.text + FullBlock + ' ');
  } else {
    const std::size_t at = static_cast<std::size_t>(f.length() - f.offset);
    con.writeText(f.text.substr(0, at));
    con.setColours(7, 0);
    con.writeText(f.text.substr(at, 1));
    con.setColours(0, 7);
    con.writeText(f.text.substr(at + 1) + ' ');
  }
  con.setColours(7, 0);
}

// Esc: cut into the clipboard, paste from it, or (masked) just empty the field. A password never
// reaches the clipboard.
void escape(Console& con, Field& f, std::string& clipboard) {
  if (f.masked) {
    f.text.clear();
  } else if (!f.text.empty()) {
    clipboard = f.text;
    f.text.clear();
    f.offset = 0;
  } else {
    f.text = clipboard;
  }
  paintBlanks(con, f, f.column, f.width + 2, 0, 7);
}

// What a field can hold: the printable characters of code page 437 (the menu files' character
// set), and in a password only those of ASCII: a password is compared in capitals, and ASCII is the
// only alphabet whose capitals the program knows, so an accented letter would make a password that
// its own capital could not open.
bool isTextCharacter(unsigned char c) { return c >= 32 && c != 127; }
bool fieldTakes(const Field& f, unsigned char c) { return c < 127 || !f.masked; }

// A character the field cannot take: the bell, so the user knows it was not stored.
bool refuse(Console& con) {
  con.beep();
  return false;
}

// Acts on one key; false when the key means nothing here, and then nothing is redrawn.
bool handleKey(Console& con, Field& f, const KeyValue& key, std::string& clipboard) {
  const int n = f.length();
  if (key == keys::ForeignCharacter) {
    return refuse(con);
  } else if (key.size() == 1 && isTextCharacter(static_cast<unsigned char>(key[0]))) {
    if (!fieldTakes(f, static_cast<unsigned char>(key[0]))) return refuse(con);
    if (n >= f.width) return false;
    f.text.insert(static_cast<std::size_t>(n - f.offset), 1, key[0]);
  } else if (key == keys::Home) {
    f.offset = n;
  } else if (key == keys::End) {
    f.offset = 0;
  } else if (key == keys::Left) {
    f.offset = std::min(f.offset + 1, n);
  } else if (key == keys::Right) {
    f.offset = std::max(f.offset - 1, 0);
  } else if (key == keys::Backspace) {
    if (n == 0 || f.offset >= n) return false;
    f.text.erase(static_cast<std::size_t>(n - f.offset - 1), 1);
  } else if (key == keys::Delete) {
    if (n == 0 || f.offset == 0) return false;
    f.text.erase(static_cast<std::size_t>(n - f.offset), 1);
    --f.offset;
  } else if (key == keys::Esc) {
    escape(con, f, clipboard);
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::string editLine(Console& con, std::string& clipboard, int row, int column, int width, std::string_view initial,
                     bool masked) {
  Field f{row, column, std::max(width, 0), masked, std::string(initial)};
  paintBlanks(con, f, column - 1, f.width + 3, 0, 7);
  con.setColours(7, 0);
  redisplay(con, f);
  double shownAt = con.secondsSinceMidnight();
  for (;;) {
    // The minute counts from the last redisplay: ignored keys do not restart it.
    if (con.secondsSince(shownAt) > TimeOutSeconds) return f.text;
    KeyValue key = con.pollKey();
    if (key.empty()) {
      con.waitForTick();
      continue;
    }
    if (key == keys::Enter) {
      // Erased in the colours the editor leaves current, 7 on 0.
      paintBlanks(con, f, column - 1, f.width + 3, 7, 0);
      return f.text;
    }
    if (handleKey(con, f, key, clipboard)) {
      redisplay(con, f);
      shownAt = con.secondsSinceMidnight();
    }
  }
}

}  // namespace corridor
