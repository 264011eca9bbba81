#include "host/curses_terminal.h"

#define NCURSES_NOMACROS
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "console/console.h"
#include "host/cp437.h"
#include "host/frame_window.h"
#include "host/graphics_presenter.h"
#include "host/key_decoder.h"
#include "host/mouse_report.h"
#include "host/screen_replay.h"
#include "host/terminal_layout.h"
#include "host/terminal_probe.h"
#include "host/terminal_wake.h"

namespace corridor {

namespace {

// Long enough for an escape sequence to arrive whole, short enough that Esc feels immediate.
constexpr int kEscDelayMs = 25;
constexpr int kHangUpStatus = 128 + SIGHUP;
// More cells changed than this and curses' update of the screen may come in more than one write.
constexpr int kCellsWrittenInPieces = 400;
// A terminal that answers nothing costs this much, once per process.
constexpr int kProbeTimeoutMs = 200;
// How long after a mouse report more of them may still be on their way, over a slow link too.
constexpr std::chrono::seconds kReportsInFlight{1};
// Where neither the terminal nor its answers give a cell size.
constexpr int kAssumedCellWidth = 8, kAssumedCellHeight = 16;
// Longer than any frame takes through a slow link: a terminal that has not answered by then is taken
// for one that never does, and frames wait only for their writes from then on.
constexpr double kAcknowledgementTimeout = 5.0;

int openTerminal() {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) return fd;
  return fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
}

// curses is set up with the place of its output taken by a read-only opening of /dev/null: what
// its setting up writes (the alternate screen entered and at once left, the keypad's and the
// cursor's modes, each in a write of its own) the first screen sends again, and its changes to the
// terminal's modes fail there and are made once the terminal is taken over. So a menu that waits
// while an item has the terminal can be set up meanwhile without touching it. The terminal's own
// opening is returned, to go back in that place then; -1 where nothing was changed, and curses is
// set up on the terminal itself.
int setUpAside(int fd) {
  const int nowhere = open("/dev/null", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (nowhere < 0) return -1;
  int terminal = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (terminal >= 0 && dup3(nowhere, fd, O_CLOEXEC) != fd) {
    close(terminal);
    terminal = -1;
  }
  close(nowhere);
  return terminal;
}

bool localeIsUtf8() { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; }

// The code page 437 bytes whose characters the locale's own character set holds (Latin-1 has the
// accented letters, KOI8-R the box drawing): those a terminal in that locale shows as they are.
std::array<bool, 256> bytesTheLocaleShows() {
  std::array<bool, 256> shows{};
  for (int ch = 32; ch < 256; ++ch)
    shows[static_cast<std::size_t>(ch)] = inLocaleCharacterSet(static_cast<std::uint8_t>(ch)).has_value();
  return shows;
}

// curses takes colour values on a scale of 0..1000; rounding up survives the terminal's scaling
// back to 0..255 (85 -> 334 -> 85, where 333 would come back as 84).
short cursesLevel(int v) { return static_cast<short>((v * 1000 + 254) / 255); }

// False when the terminal took nothing more: it hung up, and there is no one left to tell.
bool writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

struct CursesTerminal::Impl {
  TerminalWake wake;  // first: its signal handlers must be in place before curses looks for any
  int fd = -1;
  FILE* out = nullptr;
  FILE* in = nullptr;
  SCREEN* screen = nullptr;
  bool unicode = false;
  std::array<bool, 256> localeShows{};  // where the locale is not UTF-8
  ColourMode colours = ColourMode::Mono;
  ScreenLayout layout;
  TextScreen last;
  bool haveModel = false;
  std::array<Cell, TextScreen::Rows * TextScreen::Cols> drawn{};
  bool repaintAll = true;
  bool clearTerminal = false;
  std::optional<KeyValue> pending;
  bool hungUp = false;
  bool ended = false;
  bool mouseOn = false;
  // A button pressed and not yet released: its release is on its way.
  bool buttonHeld = false;
  std::chrono::steady_clock::time_point lastReport{};
  std::thread::id mainThread = std::this_thread::get_id();

  GraphicsMode graphicsMode = GraphicsMode::Auto;
  std::string recordDir;
  bool presenterChosen = false;
  std::unique_ptr<GraphicsPresenter> presenter;
  std::optional<TerminalAnswers> answers;  // asked once, when first needed
  TerminalGeometry geometry;
  bool inGraphics = false;
  std::unique_ptr<GraphicsScreen> shownFrame;  // to show again after a resize
  // The frame on its way: bytes not yet taken by the terminal, with the questions among them
  // (`questionsEnd`, the next to go `nextQuestion`) whose answers say how far the terminal has got.
  // A newer frame waits in shownFrame meanwhile, replacing any that waited before.
  std::string outgoing;
  std::size_t outgoingDone = 0;
  std::vector<std::size_t> questionsEnd;
  std::size_t nextQuestion = 0;
  FrameWindow window;
  bool frameWaiting = false;
  bool acknowledges = true;  // until the terminal once failed to answer
  std::string setupLeft;  // of curses' setting up, what goes out with the next write
  int terminalAside = -1;  // the terminal's opening while curses is set up aside
  bool firstScreenDue = false;  // taken over, nothing shown yet
  // Where showLast ended it: the last screen as written, and the terminal to write another on.
  std::string leftWith;
  int leftFd = -1, leftRows = 0, leftCols = 0;
  int cellsPut = 0;  // into curses by the last paint

  Impl();
  void takeTerminal();
  void setUpColours();
  void syncSize();
  bool erasesTo(const Cell& cell) const;
  void putCell(int y, int x, const Cell& cell);
  void paint();
  void refresh();
  bool updateGathered();
  void service();
  void checkEnd();
  KeyValue nextKey();
  bool skipUnknownSequence();
  void skipToFinalByte();
  std::optional<KeyValue> readMouseReport();
  int reportByte();
  void setMouse(bool on);
  // The last screen as written on the normal screen; empty where curses had ended already.
  std::string shutdown(const TextScreen& lastScreen);

  const TerminalAnswers& askTerminal(bool graphics);
  std::unique_ptr<GraphicsPresenter> choosePresenter();
  void measureGeometry();
  void blankScreen();
  void presentFrame(const GraphicsScreen& frame);
  void writeRaw(const std::string& bytes);
  bool sending() const { return outgoingDone < outgoing.size() || window.awaiting(); }
  // More of the frame on its way can be written now: the window is not full.
  bool writable() const { return outgoingDone < outgoing.size() && window.room() > 0; }
  void wrote(std::size_t n);
  void pumpFrames();
  void finishFrame(bool leaving = false);
  std::chrono::steady_clock::time_point acknowledgementDeadline() const {
    return window.oldestAsked() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                      std::chrono::duration<double>(kAcknowledgementTimeout));
  }
};

CursesTerminal::Impl::Impl() {
  // Only the character set matters here; loading the rest of the locale would slow every restart.
  std::setlocale(LC_CTYPE, "");
  unicode = localeIsUtf8();
  if (!unicode) localeShows = bytesTheLocaleShows();
  fd = openTerminal();
  if (fd >= 0) {
    int inFd = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    out = fdopen(fd, "w");
    in = inFd >= 0 ? fdopen(inFd, "r") : nullptr;
    if (!out) close(fd);
    if (!in && inFd >= 0) close(inFd);
    if (out && in) terminalAside = setUpAside(fd);
  }
  if (out && in) screen = newterm(nullptr, out, in);
  if (!screen) {
    if (terminalAside >= 0) close(terminalAside);
    if (in) fclose(in);
    if (out) fclose(out);
    const char* term = std::getenv("TERM");
    throw std::runtime_error(std::string("cannot use the terminal (TERM=") + (term ? term : "") + ")");
  }
  fd = fileno(in);
  set_term(screen);
  // A full screen needs the cursor placed anywhere; a description without that (dumb) is given up
  // here, before anything was sent.
  if (const char* move = tigetstr("cup"); !move || move == reinterpret_cast<char*>(-1)) {
    endwin();
    delscreen(screen);
    if (terminalAside >= 0) close(terminalAside);
    fclose(in);
    fclose(out);
    throw std::runtime_error("the terminal cannot place the cursor");
  }
  // Until it has once been suspended and resumed, curses flushes its output at every cursor move,
  // which sends a screen in a write per row. Suspended here, before anything is drawn, it resumes
  // at the first screen, and from then on flushes once a screen (or where its buffer is full).
  endwin();
  noecho();
  nonl();
  // Each screen goes out in one write: curses would otherwise flush and look for typeahead line by
  // line.
  typeahead(-1);
  keypad(stdscr, TRUE);
  // Mouse reports are read whole by our own decoder, which curses would cut after their first
  // bytes where the terminal description names them.
  keyok(KEY_MOUSE, FALSE);
  nodelay(stdscr, TRUE);
  set_escdelay(kEscDelayMs);
  // Bytes read one at a time (a mouse report of the older form, past column 95) keep their eighth
  // bit only where curses takes eight-bit input, as it does when the terminal's modes it started on
  // say so; set up aside, it saw none. Setting it sends nothing the terminal sees.
  meta(stdscr, TRUE);
  // The colours the terminal is given (where it can be given them) are sent again as curses
  // resumes at the first screen.
  setUpColours();
  curs_set(0);
  syncSize();
  if (terminalAside < 0) {
    raw();
    intrflush(stdscr, FALSE);
  }
}

// The modes curses would have set on the terminal had it been set up there: the ones the terminal
// has now kept to be given back at the end, then no echo and no newline mapping (as curses' start
// sets them), raw input, and no flushing of input at an interrupt.
void CursesTerminal::Impl::takeTerminal() {
  wake.takeInterrupts();
  if (terminalAside < 0) return;
  // A suspension meanwhile (SIGTSTP) had curses resume on nothing: suspended again, it resumes
  // on the terminal at the first screen.
  if (!isendwin()) endwin();
  while (dup3(terminalAside, fileno(out), O_CLOEXEC) < 0 && errno == EINTR) {
  }
  close(terminalAside);
  terminalAside = -1;
  def_shell_mode();
  termios modes{};
  if (tcgetattr(fileno(out), &modes) == 0) {
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
    modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    tcsetattr(fileno(out), TCSADRAIN, &modes);
  }
  def_prog_mode();
  raw();
  intrflush(stdscr, FALSE);
  baudrate();
  // What of the setting up the first screen does not send again (the keypad's mode, which curses
  // sends as it resumes only where it set the modes there), sent with it.
  for (const char* name : {"enacs", "smkx"})
    if (const char* cap = tigetstr(name); cap && cap != reinterpret_cast<char*>(-1)) setupLeft += cap;
  firstScreenDue = true;
  syncSize();
}

void CursesTerminal::Impl::setUpColours() {
  if (!has_colors() || start_color() == ERR) return;
  if (COLORS >= 0x1000000 && tigetflag("RGB") > 0)
    colours = ColourMode::Direct;
  else if (COLORS >= 16)
    colours = ColourMode::Ansi16;
  else if (COLORS >= 8)
    colours = ColourMode::Ansi8;
  if (COLOR_PAIRS < pairsNeeded(colours)) colours = COLORS >= 8 && COLOR_PAIRS >= 64 ? ColourMode::Ansi8 : ColourMode::Mono;
  if (colours == ColourMode::Mono) return;

  int pcColours = colours == ColourMode::Ansi8 ? 8 : 16;
  if (colours != ColourMode::Direct && can_change_color()) {
    for (int pc = 0; pc < pcColours; ++pc) {
      Rgb c = egaColour(pc);
      init_color(static_cast<short>(terminalColour(pc, colours)), cursesLevel(c.r), cursesLevel(c.g), cursesLevel(c.b));
    }
  }
  for (int fg = 0; fg < pcColours; ++fg)
    for (int bg = 0; bg < 8; ++bg) {
      int pair = pairNumber(fg, bg, colours);
      if (pair != 0) init_extended_pair(pair, terminalColour(fg, colours), terminalColour(bg, colours));
    }
  assume_default_colors(terminalColour(7, colours), terminalColour(0, colours));
}

// curses learns the size from the terminal itself, not from LINES and COLUMNS left in the
// environment, and again after every SIGWINCH (our handler, not curses', receives it).
void CursesTerminal::Impl::syncSize() {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 && (ws.ws_row != LINES || ws.ws_col != COLS))
    resizeterm(ws.ws_row, ws.ws_col);
  layout = layoutScreen(LINES, COLS);
  repaintAll = true;
  clearTerminal = true;
}

// Whether curses' erasing leaves the cell as it is to be shown: a space of the default colours.
bool CursesTerminal::Impl::erasesTo(const Cell& cell) const {
  if (cell.ch != ' ') return false;
  const CellLook look = lookOf(cell, colours);
  return look.pair == 0 && !look.bold && !look.blink && !look.reverse;
}

void CursesTerminal::Impl::putCell(int y, int x, const Cell& cell) {
  CellLook look = lookOf(cell, colours);
  attr_t attrs = (look.bold ? A_BOLD : 0) | (look.blink ? A_BLINK : 0);
  bool reverse = look.reverse;
  if (unicode || localeShows[cell.ch]) {
    wchar_t text[2] = {static_cast<wchar_t>(cp437ToUnicode(cell.ch)), 0};
    cchar_t cc;
    int pair = look.pair;
    setcchar(&cc, text, attrs | (reverse ? A_REVERSE : 0), static_cast<short>(pair), &pair);
    mvwadd_wch(stdscr, y, x, &cc);
    return;
  }
  NarrowGlyph glyph = narrowGlyph(cell.ch);
  chtype ch = static_cast<unsigned char>(glyph.ascii);
  if (glyph.lineDrawing) {
    ch = NCURSES_ACS(glyph.lineDrawing);
  } else if (glyph.reverseBlank) {
    ch = ' ';
    reverse = !reverse;
  }
  mvwaddch(stdscr, y, x, ch | attrs | (reverse ? A_REVERSE : 0) | COLOR_PAIR(look.pair));
}

void CursesTerminal::Impl::paint() {
  if (!layout.fits) {
    werase(stdscr);
    int len = static_cast<int>(TooSmallMessage.size());
    mvwaddnstr(stdscr, LINES / 2, std::max(0, (COLS - len) / 2), TooSmallMessage.data(), std::min(len, COLS));
    repaintAll = true;
    return;
  }
  if (repaintAll) werase(stdscr);  // the margins around the centred screen, and every blank
  cellsPut = repaintAll ? TextScreen::Rows * TextScreen::Cols : 0;
  for (int row = layout.firstRow; row <= layout.lastRow; ++row) {
    const int y = layout.top + row - layout.firstRow;
    Cell* shownRow = &drawn[(row - 1) * TextScreen::Cols];
    // The row's blank end, cells as curses erases them (a space of the default colours): erased
    // in one go, where anything in it changed.
    int tail = TextScreen::Cols + 1;
    while (tail > 1 && erasesTo(last.cell(row, tail - 1))) --tail;
    for (int col = 1; col < tail; ++col) {
      const Cell& cell = last.cell(row, col);
      Cell& shown = shownRow[col - 1];
      if (repaintAll ? erasesTo(cell) : shown == cell) {
        shown = cell;
        continue;
      }
      putCell(y, layout.left + col - 1, cell);
      ++cellsPut;
      shown = cell;
    }
    bool tailChanged = false;
    for (int col = tail; col <= TextScreen::Cols; ++col) {
      const Cell& cell = last.cell(row, col);
      tailChanged = tailChanged || shownRow[col - 1] != cell;
      shownRow[col - 1] = cell;
    }
    if (tailChanged && !repaintAll) {
      wmove(stdscr, y, layout.left + tail - 1);
      wclrtoeol(stdscr);  // the margin beyond it is blank already
      cellsPut += TextScreen::Cols + 1 - tail;
    }
  }
  repaintAll = false;
  int row = std::clamp(last.cursorRow(), layout.firstRow, layout.lastRow);
  wmove(stdscr, layout.top + row - layout.firstRow, layout.left + last.cursorCol() - 1);
}

void CursesTerminal::Impl::refresh() {
  if (clearTerminal) {
    clearok(curscr, TRUE);
    clearTerminal = false;
  }
  wnoutrefresh(stdscr);
  // The first screen, and any that changes much of it: curses would write it in pieces.
  if (firstScreenDue || std::exchange(cellsPut, 0) > kCellsWrittenInPieces) {
    firstScreenDue = false;
    if (updateGathered()) return;
  }
  if (!setupLeft.empty()) writeRaw({});
  doupdate();
}

// The screen updated in one write to the terminal. curses writes a screen in pieces where it
// fills its buffer (a few thousand bytes, a screen of colours at 80x25), and at the first screen,
// on which it resumes, its modes (the alternate screen, the cursor's) in writes of their own
// before it. Here it writes them to a file in the terminal's place (where its setting of the
// terminal's modes on resuming fails unseen: they are set already), and they go to the terminal
// in one write, with what was left of the setting up. False where that cannot be done; nothing
// was sent then.
bool CursesTerminal::Impl::updateGathered() {
  const int gathered = memfd_create("corridor-screen", MFD_CLOEXEC);
  if (gathered < 0) return false;
  const int terminal = fcntl(fileno(out), F_DUPFD_CLOEXEC, 3);
  if (terminal < 0 || dup3(gathered, fileno(out), O_CLOEXEC) != fileno(out)) {
    if (terminal >= 0) close(terminal);
    close(gathered);
    return false;
  }
  doupdate();
  while (dup3(terminal, fileno(out), O_CLOEXEC) < 0 && errno == EINTR) {
  }
  close(terminal);
  std::string bytes = std::exchange(setupLeft, {});
  char chunk[16384];
  for (off_t at = 0;;) {
    const ssize_t n = pread(gathered, chunk, sizeof chunk, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(chunk, static_cast<std::size_t>(n));
    at += n;
  }
  close(gathered);
  if (!writeAll(fileno(out), bytes)) hungUp = true;
  return true;
}

// Bells asked for by other threads and changes of window size, taken on the main thread.
void CursesTerminal::Impl::service() {
  TerminalWake::Events events = wake.take();
  if (events.resized) {
    syncSize();
    if (inGraphics) {
      measureGeometry();
      blankScreen();
      frameWaiting = shownFrame != nullptr;
      pumpFrames();
    } else {
      paint();
      refresh();
    }
  }
  if (events.bell) beep();
}

void CursesTerminal::Impl::checkEnd() {
  if (int sig = wake.endSignal()) throw ProgramEnd{128 + sig};
  if (hungUp) throw ProgramEnd{kHangUpStatus};
}

KeyValue CursesTerminal::Impl::nextKey() {
  for (;;) {
    wint_t wc = 0;
    int kind = wget_wch(stdscr, &wc);
    if (kind == ERR) return keys::None;
    if (kind == OK && wc == 27) {
      if (std::optional<KeyValue> mouse = readMouseReport()) {
        if (mouse->empty()) continue;
        return *mouse;
      }
      if (skipUnknownSequence()) continue;
      return keys::Esc;
    }
    KeyValue key = decodeKey(kind == KEY_CODE_YES, static_cast<unsigned>(wc));
    if (!key.empty()) return key;
  }
}

// Esc directly followed by "[" or "O" is a sequence of a key the terminal description does not
// know (curses has waited for it whole): it is dropped rather than seen as Esc and text. Esc
// followed by anything else is Esc, and the other key comes next.
bool CursesTerminal::Impl::skipUnknownSequence() {
  wint_t wc = 0;
  int kind = wget_wch(stdscr, &wc);
  if (kind == ERR) return false;
  if (kind == KEY_CODE_YES) {
    ungetch(static_cast<int>(wc));
    return false;
  }
  if (wc == '_') {
    // An answer to a graphics query that came too late to be read as one: up to ESC backslash.
    while (wget_wch(stdscr, &wc) != ERR) {
      if (wc != 27) continue;
      if (wget_wch(stdscr, &wc) == ERR || wc == '\\') break;
    }
    return true;
  }
  if (wc != '[' && wc != 'O') {
    unget_wch(static_cast<wchar_t>(wc));
    return false;
  }
  if (wc == 'O') {
    wget_wch(stdscr, &wc);
    return true;
  }
  skipToFinalByte();
  return true;
}

// The rest of a control sequence, up to its final byte; what cannot belong to it is the next key.
// The device attributes ("?" first, "c" last) answer what each saver frame asked.
void CursesTerminal::Impl::skipToFinalByte() {
  bool privateParameters = false;
  for (bool first = true;; first = false) {
    wint_t wc = 0;
    int kind = wget_wch(stdscr, &wc);
    if (kind == ERR) return;
    if (kind == KEY_CODE_YES) {
      ungetch(static_cast<int>(wc));
      return;
    }
    if (first && wc == '?') privateParameters = true;
    if (wc >= 0x40 && wc <= 0x7E) {  // the final byte
      if (privateParameters && wc == 'c') window.answered(std::chrono::steady_clock::now());
      return;
    }
    if (wc < 0x20 || wc > 0x3F) {
      unget_wch(static_cast<wchar_t>(wc));
      return;
    }
  }
}

namespace {

// Puts back what wget_wch gave, to be read again next.
void giveBack(int kind, wint_t c) {
  if (kind == KEY_CODE_YES) ungetch(static_cast<int>(c));
  else if (kind == OK) unget_wch(static_cast<wchar_t>(c));
}

}  // namespace

// After Esc: a mouse report, read whole however the way there cut it into pieces, as its key
// value (empty for one that is no key, cut short or garbled); nothing, with what was read given
// back, when the input is no report.
std::optional<KeyValue> CursesTerminal::Impl::readMouseReport() {
  wint_t bracket = 0, first = 0;
  int kind = wget_wch(stdscr, &bracket);
  if (kind == ERR) return std::nullopt;
  if (kind != OK || bracket != '[') {
    giveBack(kind, bracket);
    return std::nullopt;
  }
  kind = wget_wch(stdscr, &first);
  if (kind != OK || !beginsMouseReport(static_cast<char32_t>(first))) {
    giveBack(kind, first);
    unget_wch(L'[');
    return std::nullopt;
  }
  std::u32string text(1, static_cast<char32_t>(first));
  for (;;) {
    const MouseReport report = parseMouseReport(text);
    if (report.state == ReportState::Complete) {
      lastReport = std::chrono::steady_clock::now();
      if (report.release) buttonHeld = false;
      else if (!report.motion && report.button <= 2) buttonHeld = true;
      return mouseOn ? mouseKeyOf(report, layout) : keys::None;
    }
    if (report.state == ReportState::Invalid) {
      // A control character cannot be part of a report: it is the next key, Esc or Enter, say. A
      // garbled SGR report is a control sequence still, dropped whole up to its final byte.
      const char32_t last = text.back();
      if (last < 0x20) ungetch(static_cast<int>(last));
      else if (text[0] == '<' && last <= 0x3F) skipToFinalByte();
      return keys::None;
    }
    int c = reportByte();
    if (c == ERR) return keys::None;
    // 127, the column or row 95 of the older form, is the terminal's Backspace to curses.
    if (c == KEY_BACKSPACE && text[0] == 'M') c = 127;
    if (c >= KEY_MIN) {
      ungetch(c);
      return keys::None;
    }
    text += static_cast<char32_t>(c);
  }
}

// The rest of a report is on its way when it is not there yet; it is waited for as briefly as
// the rest of a key's sequence. Bytes, not characters: the older form's numbers past 95 are
// single bytes that are no UTF-8.
int CursesTerminal::Impl::reportByte() {
  wtimeout(stdscr, kEscDelayMs);
  const int c = wgetch(stdscr);
  nodelay(stdscr, TRUE);
  return c;
}

void CursesTerminal::Impl::setMouse(bool on) {
  if (on == mouseOn || ended) return;
  // Before the first screen, with it.
  if (firstScreenDue) setupLeft += on ? MouseReportingOn : MouseReportingOff;
  else writeRaw(std::string(on ? MouseReportingOn : MouseReportingOff));
  mouseOn = on;
}

std::string CursesTerminal::Impl::shutdown(const TextScreen& lastScreen) {
  if (ended) return {};
  // Ended before its first screen: nothing of the setting up was sent, nor is it now.
  if (firstScreenDue) {
    setupLeft.clear();
    mouseOn = false;
    firstScreenDue = false;
  }
  // No report may reach the next program. The release of a button pressed to pick an item, or
  // more turns of a wheel still turning, may have left the terminal before it read that reports
  // are off: everything it sent until it answers the queries is read here and dropped.
  if (mouseOn) {
    setMouse(false);
    if ((buttonHeld || std::chrono::steady_clock::now() - lastReport < kReportsInFlight) && !hungUp) {
      fflush(out);
      probeTerminal(fd, false, kProbeTimeoutMs);
    }
  }
  ended = true;
  if (inGraphics) {
    finishFrame(true);
    writeRaw(presenter->remove());
    inGraphics = false;
  }
  int rows = LINES, cols = COLS;
  endwin();
  fflush(out);
  std::string replay = screenReplay(lastScreen, rows, cols, unicode);
  writeAll(fileno(out), replay);
  delscreen(screen);
  fclose(in);
  fclose(out);
  fd = -1;
  wake.restoreSignals();
  return replay;
}

CursesTerminal::CursesTerminal() : impl_(std::make_unique<Impl>()) { impl_->takeTerminal(); }

CursesTerminal::CursesTerminal(Waiting) : impl_(std::make_unique<Impl>()) {}

void CursesTerminal::takeTerminal() { impl_->takeTerminal(); }

CursesTerminal::~CursesTerminal() {
  try {
    impl_->shutdown(TextScreen{});
  } catch (...) {
  }
  if (impl_->leftFd >= 0) close(impl_->leftFd);
}

void CursesTerminal::shutdown(const TextScreen& last) {
  Impl& t = *impl_;
  if (t.leftFd < 0) {
    t.shutdown(last);
    return;
  }
  // Ended by showLast: its screen stays unless the program put another after it.
  const std::string replay = screenReplay(last, t.leftRows, t.leftCols, t.unicode);
  if (replay != t.leftWith) writeAll(t.leftFd, replay);
  close(std::exchange(t.leftFd, -1));
}

void CursesTerminal::showLast(const TextScreen& screen) {
  Impl& t = *impl_;
  if (t.ended) return;
  t.leftFd = fcntl(fileno(t.out), F_DUPFD_CLOEXEC, 3);
  t.leftRows = LINES;
  t.leftCols = COLS;
  t.leftWith = t.shutdown(screen);
}

void CursesTerminal::show(const TextScreen& screen) {
  Impl& t = *impl_;
  if (t.ended) return;
  t.last = screen;
  t.haveModel = true;
  t.service();
  if (t.inGraphics) return;  // the picture covers the screen; the text comes back with enterText
  t.paint();
  t.refresh();
}

KeyValue CursesTerminal::readKey() {
  Impl& t = *impl_;
  if (t.ended) return keys::None;
  t.checkEnd();
  t.service();
  if (t.pending) {
    KeyValue key = std::move(*t.pending);
    t.pending.reset();
    return key;
  }
  KeyValue key = t.nextKey();
  t.pumpFrames();
  return key;
}

bool CursesTerminal::waitForKey(double seconds) {
  Impl& t = *impl_;
  if (t.ended) return false;
  using Steady = std::chrono::steady_clock;
  seconds = std::clamp(seconds, 0.0, 86400.0);
  Steady::time_point deadline = Steady::now() + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(seconds));
  for (;;) {
    t.checkEnd();
    t.service();
    if (t.pending) return true;
    KeyValue key = t.nextKey();
    if (!key.empty()) {
      t.pending = std::move(key);
      return true;
    }
    t.pumpFrames();
    auto left = deadline - Steady::now();
    if (left <= Steady::duration::zero()) return false;
    // A frame on its way wakes the wait when the terminal takes more of it, or when its
    // acknowledgement is overdue.
    const bool writing = t.writable();
    if (t.window.awaiting() && !writing)
      left = std::min(left, std::max(t.acknowledgementDeadline() - Steady::now(), Steady::duration::zero()));
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    timespec timeout{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    pollfd fds[3] = {{t.fd, POLLIN, 0}, {t.wake.fd(), POLLIN, 0}, {fileno(t.out), POLLOUT, 0}};
    int n = ppoll(fds, writing ? 3 : 2, &timeout, nullptr);
    // A terminal that hung up without a signal reaching us stays readable for ever; treat it as
    // the hang-up it is instead of spinning.
    if (n > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) t.hungUp = true;
  }
}

// ---- Graphics ----

// The queries go out once per process; their answers are read here, off the terminal, so that
// curses never sees them as keys. What else came meanwhile was typed, and goes back to curses.
// curses hands back what it is given without decoding it again, so a key's escape sequence goes
// back as the key code the terminal description gives it.
const TerminalAnswers& CursesTerminal::Impl::askTerminal(bool graphics) {
  if (answers) return *answers;
  fflush(out);
  answers = probeTerminal(fd, graphics, kProbeTimeoutMs);
  std::vector<int> typed;
  const std::string& bytes = answers->keys;
  for (std::size_t i = 0; i < bytes.size();) {
    int code = static_cast<unsigned char>(bytes[i]);
    std::size_t length = 1;
    if (bytes[i] == 27)
      for (std::size_t n = std::min<std::size_t>(bytes.size() - i, 16); n >= 2; --n)
        if (int key = key_defined(bytes.substr(i, n).c_str()); key > 0) {
          code = key;
          length = n;
          break;
        }
    typed.push_back(code);
    i += length;
  }
  for (auto c = typed.rbegin(); c != typed.rend(); ++c) ungetch(*c);
  return *answers;
}

std::unique_ptr<GraphicsPresenter> CursesTerminal::Impl::choosePresenter() {
  switch (graphicsMode) {
    case GraphicsMode::None: return nullptr;
    case GraphicsMode::Kitty: return makeKittyPresenter();
    case GraphicsMode::Sixel: return makeSixelPresenter(sixelNeedsWholeFrames(askTerminal(false)));
    case GraphicsMode::Symbols:
      // Blocks need Unicode and colours to mean anything.
      if (!unicode || colours == ColourMode::Mono) return nullptr;
      return makeSymbolsPresenter(colours);
    case GraphicsMode::Record: {
      std::error_code ec;
      std::filesystem::create_directories(recordDir, ec);
      if (!std::filesystem::is_directory(recordDir, ec)) return nullptr;
      return makeRecordPresenter(recordDir);
    }
    case GraphicsMode::Auto: {
      const TerminalAnswers& a = askTerminal(true);
      // Kitty's PNG frames are a fraction of the bytes of sixels, so it wins where both are there.
      if (a.kittyGraphics) return makeKittyPresenter();
      if (a.sixel) return makeSixelPresenter(sixelNeedsWholeFrames(a));
      return nullptr;
    }
  }
  return nullptr;
}

// Cells from curses, pixels from the terminal's window size when it tells them, else from its
// answers, else a cell of 8x16.
void CursesTerminal::Impl::measureGeometry() {
  geometry.cols = std::max(COLS, 1);
  geometry.rows = std::max(LINES, 1);
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_xpixel >= ws.ws_col && ws.ws_ypixel >= ws.ws_row && ws.ws_col > 0 &&
      ws.ws_row > 0 && ws.ws_xpixel > 0) {
    geometry.cellWidth = ws.ws_xpixel / ws.ws_col;
    geometry.cellHeight = ws.ws_ypixel / ws.ws_row;
    return;
  }
  if (graphicsMode == GraphicsMode::Record) return;  // nothing shown, nothing to fit
  const TerminalAnswers& a = askTerminal(graphicsMode == GraphicsMode::Auto);
  if (a.cellWidth > 0 && a.cellHeight > 0) {
    geometry.cellWidth = a.cellWidth;
    geometry.cellHeight = a.cellHeight;
  } else if (a.areaWidth >= geometry.cols && a.areaHeight >= geometry.rows) {
    // The area as it was when asked; a cell keeps its size when the window changes.
    answers->cellWidth = a.areaWidth / geometry.cols;
    answers->cellHeight = a.areaHeight / geometry.rows;
    geometry.cellWidth = a.cellWidth;
    geometry.cellHeight = a.cellHeight;
  } else {
    geometry.cellWidth = kAssumedCellWidth;
    geometry.cellHeight = kAssumedCellHeight;
  }
}

// The whole terminal black, through curses so that it knows the screen is blank.
void CursesTerminal::Impl::blankScreen() {
  finishFrame();
  werase(stdscr);
  clearok(curscr, TRUE);
  wnoutrefresh(stdscr);
  doupdate();
  clearTerminal = false;
  if (presenter) presenter->screenBlanked();
}

// A frame goes out only when the one before it has reached the terminal, so the picture is never
// more than a frame behind, however slow the link: what the terminal cannot take yet is written as
// it takes it, while keys are read, and the newest frame waits meanwhile, replacing older ones.
// No more of it is written than the window allows past what the terminal has answered for.
void CursesTerminal::Impl::presentFrame(const GraphicsScreen& frame) {
  std::string bytes = presenter->present(frame, geometry);
  if (bytes.empty()) return;
  questionsEnd.clear();
  nextQuestion = 0;
  if (acknowledges) bytes = withQuestions(bytes, window.window() / 2, questionsEnd);
  outgoing = std::move(bytes);
  outgoingDone = 0;
  pumpFrames();
}

// `n` more bytes of the frame on its way have gone, and with them any questions among them.
void CursesTerminal::Impl::wrote(std::size_t n) {
  const auto now = std::chrono::steady_clock::now();
  outgoingDone += n;
  window.wrote(n);
  for (; nextQuestion < questionsEnd.size() && questionsEnd[nextQuestion] <= outgoingDone; ++nextQuestion)
    window.asked(window.written() - (outgoingDone - questionsEnd[nextQuestion]), now);
}

// Writes what the terminal and the window take of the frame on its way without waiting, and sends
// the frame that waits once that one is through.
void CursesTerminal::Impl::pumpFrames() {
  if (!inGraphics || ended) return;
  if (writable()) {
    fflush(out);
    const int descriptor = fileno(out);
    const int flags = fcntl(descriptor, F_GETFL);
    // Non-blocking only for this write: curses writes to the same terminal and must not lose
    // what it writes to a full buffer.
    if (flags >= 0) fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
    const std::size_t allowed = std::min(outgoing.size() - outgoingDone, window.room());
    ssize_t n = 0;
    do n = write(descriptor, outgoing.data() + outgoingDone, allowed);
    while (n < 0 && errno == EINTR);
    const int error = errno;
    if (flags >= 0) fcntl(descriptor, F_SETFL, flags);
    if (n > 0) wrote(static_cast<std::size_t>(n));
    else if (n == 0 || (error != EAGAIN && error != EWOULDBLOCK)) hungUp = true;
  }
  if (outgoingDone < outgoing.size() && !window.awaiting()) return;  // the terminal takes no more yet
  if (outgoingDone >= outgoing.size()) {
    outgoing.clear();
    outgoingDone = 0;
  }
  if (window.awaiting()) {
    // A terminal that went away answers nothing, and no write is left to fail: its hang-up is
    // seen here, for a saver that never waits.
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) hungUp = true;
    if (std::chrono::steady_clock::now() >= acknowledgementDeadline()) {
      // Taken for a terminal that never answers: frames wait only for their writes from now on.
      window.forget();
      acknowledges = false;
    }
  }
  if (sending() || !frameWaiting || !shownFrame) return;
  frameWaiting = false;
  presentFrame(*shownFrame);
}

// The rest of the frame on its way, whatever it takes (a cut escape sequence would garble what
// follows); a frame that waited is dropped. Leaving the picture (`leaving`) ends it where it is,
// as `cutFrame` says: the screen is cleared after it anyway, and on a slow link the rest would
// hold the menu back.
void CursesTerminal::Impl::finishFrame(bool leaving) {
  frameWaiting = false;
  if (outgoingDone < outgoing.size()) {
    fflush(out);
    if (leaving) {
      const FrameCut cut = cutFrame(outgoing, outgoingDone);
      const std::string rest = outgoing.substr(outgoingDone, cut.end - outgoingDone) + std::string(cut.closing);
      if (!writeAll(fileno(out), rest)) hungUp = true;
      window.wrote(rest.size());
    } else {
      if (!writeAll(fileno(out), outgoing.substr(outgoingDone))) hungUp = true;
      wrote(outgoing.size() - outgoingDone);
    }
  }
  // Answers still to come are late ones from then on.
  if (leaving) window.forget();
  outgoing.clear();
  outgoingDone = 0;
  questionsEnd.clear();
  nextQuestion = 0;
}

// Behind curses' back, in one write where the terminal takes it: curses' idea of the cursor is
// stale afterwards, which is why every way back to text clears the screen first. A saver whose
// frames take longer than its steps never waits for keys, where a hang-up would be seen, so a
// write that fails counts as the hang-up it is.
void CursesTerminal::Impl::writeRaw(const std::string& bytes) {
  if (bytes.empty() && setupLeft.empty()) return;
  finishFrame();
  fflush(out);
  if (!writeAll(fileno(out), std::exchange(setupLeft, {}) + bytes)) hungUp = true;
}

void CursesTerminal::setGraphics(GraphicsMode mode, const std::string& recordDir) {
  Impl& t = *impl_;
  if (t.inGraphics) return;
  t.graphicsMode = mode;
  t.recordDir = recordDir;
  t.presenterChosen = false;
  t.presenter.reset();
}

bool CursesTerminal::enterGraphics() {
  Impl& t = *impl_;
  if (t.ended) return false;
  if (t.inGraphics) return true;
  if (!t.presenterChosen) {
    t.presenter = t.choosePresenter();
    t.presenterChosen = true;
  }
  if (!t.presenter) return false;
  t.measureGeometry();
  t.blankScreen();
  t.inGraphics = true;
  t.shownFrame.reset();
  return true;
}

void CursesTerminal::showGraphics(const GraphicsScreen& frame) {
  Impl& t = *impl_;
  if (t.ended || !t.inGraphics) return;
  if (!t.shownFrame) t.shownFrame = std::make_unique<GraphicsScreen>(frame);
  else *t.shownFrame = frame;
  t.frameWaiting = true;
  t.pumpFrames();
}

void CursesTerminal::enterText() {
  Impl& t = *impl_;
  if (t.inGraphics && !t.ended) {
    t.finishFrame(true);
    t.writeRaw(t.presenter->remove());
    t.inGraphics = false;
    t.shownFrame.reset();
  }
  t.repaintAll = true;
  t.clearTerminal = true;
}

void CursesTerminal::setMouse(bool on) { impl_->setMouse(on); }

void CursesTerminal::bell() {
  Impl& t = *impl_;
  if (std::this_thread::get_id() == t.mainThread) {
    if (!t.ended) beep();
    return;
  }
  t.wake.requestBell();
}

}  // namespace corridor
