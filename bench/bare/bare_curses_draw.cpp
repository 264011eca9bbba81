// The least a full-screen curses program does: start curses, draw every cell of 80x25 once, wait
// for a key. The start-up bench's floor.
#include <curses.h>

#include <clocale>

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  cbreak();
  noecho();
  keypad(stdscr, TRUE);
  for (int row = 0; row < 24; ++row)
    for (int col = 0; col < 80; ++col) mvaddch(row, col, static_cast<chtype>('A' + (row + col) % 26));
  mvaddstr(24, 0, "END of the bare draw");
  refresh();
  getch();
  endwin();
  return 0;
}
