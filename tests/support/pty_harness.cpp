/*
 * Runs a program or a function on a pseudo-terminal and feeds what it writes to a libvterm screen
 * that tests can inspect. Output travels from the pty master through pump, which keeps the raw
 * bytes, expands repeats and hands the result to the emulator. Keys and mouse events go the other
 * way: the emulator encodes them and its output callback writes them to the child. Nothing reads
 * in the background, so the screen advances only while a call pumps. Rows and columns are 1-based
 * for callers and 0-based inside libvterm.
 */
#include "pty_harness.h"

#include "host/screen_replay.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace corridor::testing {

namespace {

// Gives -1 for the default colour, the palette index, or RGB with bit 24 set. The extra bit keeps
// the kinds apart: index 5 is 5, while RGB 0,0,5 is 0x1000005.
int colourNumber(const VTermColor& c, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  return 0x1000000 | c.rgb.red << 16 | c.rgb.green << 8 | c.rgb.blue;
}

// Runs in the child only, after the fork. LINES and COLUMNS are removed because curses would
// prefer them to the pty's real size; options.env is applied last and so can override the values
// set here.
void prepareChildEnvironment(const PtyOptions& options) {
  setenv("TERM", "xterm-256color", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  unsetenv("LINES");
  unsetenv("COLUMNS");
  for (const auto& [name, value] : options.env) setenv(name.c_str(), value.c_str(), 1);
  if (!options.workingDir.empty() && chdir(options.workingDir.c_str()) != 0) _exit(126);
  // The test framework may have blocked or ignored signals; the child starts clean.
  sigset_t none;
  // A blocked mask and ignored signals both survive exec, so the program would inherit them
  // without this reset.
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGWINCH, SIGPIPE, SIGCHLD}) ::signal(sig, SIG_DFL);
}

// libvterm 0.1.4 leaves the cursor one column too far when a repeat (CSI n b, which curses uses
// for runs of one character) reaches the right margin, so the next character lands on the next
// row. Real terminals do not; the repeats are spelled out before the emulator sees them.
class RepeatExpander {
 public:
  // The state outlives the call, so a sequence cut in two by a read boundary is still recognised.
  std::string filter(const char* bytes, size_t len) {
    std::string out;
    for (size_t i = 0; i < len; ++i) take(static_cast<unsigned char>(bytes[i]), out);
    return out;
  }

 private:
  enum class State { Ground, Escape, EscapeIntermediate, Csi, String, StringEscape };

  void take(unsigned char b, std::string& out) {
    switch (state_) {
      case State::Ground:
        if (b == 0x1b) {
          state_ = State::Escape;
          return;  // written with what follows it
        }
        // last_ holds one whole character: for é the byte C3 starts it and A9 is appended, so a
        // repeat writes both bytes.
        if (b >= 0x80 && b < 0xC0) {
          last_.push_back(static_cast<char>(b));  // continues a UTF-8 character
        } else if (b >= 0x20 && b != 0x7f) {
          last_.assign(1, static_cast<char>(b));
        }
        out.push_back(static_cast<char>(b));
        return;
      case State::Escape:
        if (b == '[') {
          state_ = State::Csi;
          csi_.clear();
          return;  // held back until its final byte shows what it is
        }
        out.push_back(0x1b);
        out.push_back(static_cast<char>(b));
        // These bytes open control strings (OSC, DCS, APC, PM, SOS). Their contents are copied
        // through without touching last_, so a window title cannot become the repeated character.
        if (b == ']' || b == 'P' || b == '_' || b == '^' || b == 'X') state_ = State::String;
        else if (b >= 0x20 && b <= 0x2F) state_ = State::EscapeIntermediate;  // ESC ( 0 and the like
        else state_ = State::Ground;
        return;
      case State::EscapeIntermediate:
        out.push_back(static_cast<char>(b));
        if (b < 0x20 || b > 0x2F) state_ = State::Ground;
        return;
      case State::Csi:
        // Parameters and intermediates are collected until a final byte from 0x40 to 0x7E arrives.
        if (b < 0x40 || b > 0x7E) {
          csi_.push_back(static_cast<char>(b));
          return;
        }
        state_ = State::Ground;
        // "-" followed by CSI 4 b becomes four more "-", five in all; with no number the count is
        // 1. A parameter holding anything but digits, such as "?", fails the test and the sequence
        // passes unchanged. The loop's limit keeps a huge count from flooding the output.
        if (b == 'b' && csi_.find_first_not_of("0123456789") == std::string::npos) {
          int n = csi_.empty() ? 1 : std::atoi(csi_.c_str());
          for (int i = 0; i < n && i < 10000; ++i) out += last_;
          return;
        }
        out += "\x1b[" + csi_;
        out.push_back(static_cast<char>(b));
        return;
      case State::String:
        out.push_back(static_cast<char>(b));
        if (b == 0x07) state_ = State::Ground;
        else if (b == 0x1b) state_ = State::StringEscape;
        return;
      case State::StringEscape:
        out.push_back(static_cast<char>(b));
        // Only ESC backslash ends the string here; after any other byte it goes on.
        state_ = b == '\\' ? State::Ground : State::String;
        return;
    }
  }

  State state_ = State::Ground;
  std::string csi_;
  std::string last_ = " ";
};

}  // namespace

struct PtySession::Impl {
  int master = -1;
  pid_t pid = -1;
  // Empty until the child has been reaped. Until then its pid cannot be reused, which is why
  // signals are sent only while this is empty.
  std::optional<int> status;
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  // The bytes as read from the pty, before repeats are expanded.
  std::string output;
  RepeatExpander repeats;
  int bells = 0;
  // Set once reading has ended; pump then only sleeps.
  bool eof = false;
  bool mouseReports = false;  // the program asked for mouse reports

  void start(const std::function<void()>& inChild, const PtyOptions& options);
  static int onBell(void* user);
  static int onTermProp(VTermProp prop, VTermValue* value, void* user);
  static void onOutput(const char* bytes, size_t len, void* user);
  void writeToChild(const char* bytes, size_t len);
  void pump(int ms);
  void reap(bool wait);
};

int PtySession::Impl::onBell(void* user) {
  ++static_cast<Impl*>(user)->bells;
  return 1;
}

// libvterm 0.1.4 goes on reporting the mouse after a program switched reports off; a terminal
// does not, so the session follows the mode itself.
int PtySession::Impl::onTermProp(VTermProp prop, VTermValue* value, void* user) {
  if (prop == VTERM_PROP_MOUSE) static_cast<Impl*>(user)->mouseReports = value->number != VTERM_PROP_MOUSE_NONE;
  return 1;
}

// The emulator's answers to the program's queries and the keys sent through it go to the child.
void PtySession::Impl::onOutput(const char* bytes, size_t len, void* user) {
  static_cast<Impl*>(user)->writeToChild(bytes, len);
}

void PtySession::Impl::start(const std::function<void()>& inChild, const PtyOptions& options) {
  vt = vterm_new(options.rows, options.cols);
  vterm_set_utf8(vt, 1);
  vterm_output_set_callback(vt, onOutput, this);
  screen = vterm_obtain_screen(vt);
  vterm_screen_enable_altscreen(screen, 1);
  // Static because libvterm keeps the pointer rather than a copy. The entries are positional, so
  // the two handlers must stay in their slots.
  static const VTermScreenCallbacks callbacks = {nullptr, nullptr, nullptr, onTermProp, onBell, nullptr, nullptr, nullptr};
  vterm_screen_set_callbacks(screen, &callbacks, this);
  vterm_screen_reset(screen, 1);

  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(options.rows);
  ws.ws_col = static_cast<unsigned short>(options.cols);
  // Text still in stdio buffers would be copied by the fork and could be printed a second time by
  // the child.
  std::fflush(nullptr);
  // Passing the size here means the child sees the right dimensions from its first query.
  pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) throw std::runtime_error("forkpty failed");
  if (pid == 0) {
    prepareChildEnvironment(options);
    inChild();
    // Reached when inChild returns, as after a failed exec; 127 is the shell's code for a command
    // not found. _exit keeps the child from running the test program's exit handlers.
    _exit(127);
  }
  // Non-blocking mode lets pump read until nothing is left and lets writeToChild notice a full pty
  // instead of hanging. Close-on-exec keeps the master out of programs started later, where an
  // open copy would delay the hangup.
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  fcntl(master, F_SETFD, FD_CLOEXEC);
}

// Handles partial writes. The retry limit covers the whole call, not each chunk, so a child that
// never reads cannot hold the test for ever.
void PtySession::Impl::writeToChild(const char* bytes, size_t len) {
  size_t done = 0;
  int spins = 0;
  while (done < len && master >= 0) {
    ssize_t n = write(master, bytes + done, len - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR) && ++spins < 1000) {
      pump(1);  // the child is not reading; let its output drain meanwhile
    } else {
      return;
    }
  }
}

// Waits up to ms for the first bytes, then takes all that is ready without waiting again. With the
// pty closed or at its end it sleeps instead, so that polling loops keep their pace.
void PtySession::Impl::pump(int ms) {
  if (master < 0 || eof) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return;
  }
  pollfd pfd{master, POLLIN, 0};
  if (poll(&pfd, 1, ms) <= 0) return;
  char buf[65536];
  for (;;) {
    ssize_t n = read(master, buf, sizeof buf);
    if (n > 0) {
      output.append(buf, static_cast<size_t>(n));
      std::string shown = repeats.filter(buf, static_cast<size_t>(n));
      vterm_input_write(vt, shown.data(), shown.size());
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // EIO: every slave descriptor is closed, the child and its children are gone.
    if (n == 0 || (n < 0 && errno != EAGAIN)) eof = true;
    return;
  }
}

// Stores the exit status once; later calls return at once. Death by a signal becomes 128 plus its
// number, so SIGKILL (9) gives 137.
void PtySession::Impl::reap(bool wait) {
  if (status || pid <= 0) return;
  int st = 0;
  pid_t r = waitpid(pid, &st, wait ? 0 : WNOHANG);
  if (r != pid) return;
  status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

PtySession::PtySession(const std::vector<std::string>& argv, const PtyOptions& options)
    : impl_(std::make_unique<Impl>()) {
  if (argv.empty()) throw std::invalid_argument("no command");
  impl_->start(
      [&] {
        // execvp needs a null-terminated array of mutable pointers; they point into argv, which
        // lives until the exec. If that fails, perror's message goes to the pty and start ends the
        // child with 127.
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        std::perror(args[0]);
      },
      options);
}

PtySession::PtySession(const std::function<int()>& child, const PtyOptions& options)
    : impl_(std::make_unique<Impl>()) {
  impl_->start(
      [&] {
        // An exception leaves 127 in place. The child must end here, or it would carry on as a
        // second copy of the test run.
        int status = 127;
        try {
          status = child();
        } catch (...) {
        }
        _exit(status);
      },
      options);
}

// A child still running is killed and then waited for, so no zombie remains; the blocking wait
// relies on SIGKILL being sent first.
PtySession::~PtySession() {
  if (impl_->pid > 0 && !impl_->status) {
    kill(impl_->pid, SIGKILL);
    impl_->reap(true);
  }
  if (impl_->master >= 0) close(impl_->master);
  impl_->master = -1;
  if (impl_->vt) vterm_free(impl_->vt);
}

void PtySession::sendKeys(std::string_view bytes) { impl_->writeToChild(bytes.data(), bytes.size()); }

void PtySession::sendKey(TermKey key) {
  // Indexed by the numeric value of TermKey, so the order must match that enum.
  static constexpr VTermKey kKeys[] = {
      VTERM_KEY_UP,  VTERM_KEY_DOWN, VTERM_KEY_LEFT,  VTERM_KEY_RIGHT,  VTERM_KEY_HOME,
      VTERM_KEY_END, VTERM_KEY_PAGEUP, VTERM_KEY_PAGEDOWN, VTERM_KEY_INS, VTERM_KEY_DEL,
      VTERM_KEY_ENTER, VTERM_KEY_ESCAPE, VTERM_KEY_BACKSPACE, VTERM_KEY_TAB,
  };
  vterm_keyboard_key(impl_->vt, kKeys[static_cast<int>(key)], VTERM_MOD_NONE);
}

void PtySession::sendFunctionKey(int n) {
  vterm_keyboard_key(impl_->vt, static_cast<VTermKey>(VTERM_KEY_FUNCTION(n)), VTERM_MOD_NONE);
}

void PtySession::mouseButton(int row, int col, int button, bool pressed) {
  if (!impl_->mouseReports) return;
  // The button report carries the emulator's last mouse position, so the move has to come first.
  vterm_mouse_move(impl_->vt, row - 1, col - 1, VTERM_MOD_NONE);
  vterm_mouse_button(impl_->vt, button, pressed, VTERM_MOD_NONE);
}

void PtySession::click(int row, int col, int button) {
  mouseButton(row, col, button, true);
  mouseButton(row, col, button, false);
}

void PtySession::resize(int rows, int cols) {
  if (impl_->master < 0) return;
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  // The emulator changes size before the child hears of it, so the redraw that follows is laid out
  // on the new grid.
  vterm_set_size(impl_->vt, rows, cols);
  // The kernel sends SIGWINCH to the child's foreground process group.
  ioctl(impl_->master, TIOCSWINSZ, &ws);
}

void PtySession::signal(int sig) {
  if (impl_->pid > 0 && !impl_->status) kill(impl_->pid, sig);
}

// Takes in what is already written, then closes the master, which makes the kernel hang up the
// child's terminal. Later writes do nothing, but the last screen can still be read.
void PtySession::hangUp() {
  impl_->pump(0);
  if (impl_->master >= 0) close(impl_->master);
  impl_->master = -1;
}

void PtySession::pump(int ms) { impl_->pump(ms); }

std::string PtySession::rowText(int row) {
  int rows = 0, cols = 0;
  vterm_get_size(impl_->vt, &rows, &cols);
  std::string text;
  // Length up to the last non-blank character; the cut at the end drops trailing blanks but keeps
  // inner ones, so "a b" followed by blanks gives "a b".
  size_t kept = 0;
  for (int col = 0; col < cols; ++col) {
    VTermScreenCell c{};
    vterm_screen_get_cell(impl_->screen, VTermPos{row - 1, col}, &c);
    if (c.width == 0) continue;  // the right half of a wide character
    if (c.chars[0] == 0) {
      text.push_back(' ');
      continue;
    }
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; ++i) appendUtf8(text, c.chars[i]);
    if (c.chars[0] != ' ') kept = text.size();
  }
  text.resize(kept);
  return text;
}

std::vector<std::string> PtySession::screenText() {
  int rows = 0, cols = 0;
  vterm_get_size(impl_->vt, &rows, &cols);
  std::vector<std::string> lines;
  for (int row = 1; row <= rows; ++row) lines.push_back(rowText(row));
  return lines;
}

ScreenCell PtySession::cell(int row, int col) {
  VTermScreenCell c{};
  vterm_screen_get_cell(impl_->screen, VTermPos{row - 1, col - 1}, &c);
  ScreenCell out;
  // A cell never written reads as a space, so callers need not tell it from a written one.
  if (c.chars[0] == 0) {
    out.text.assign(1, ' ');
  } else {
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; ++i) appendUtf8(out.text, c.chars[i]);
  }
  out.fg = colourNumber(c.fg, true);
  out.bg = colourNumber(c.bg, false);
  out.bold = c.attrs.bold;
  out.blink = c.attrs.blink;
  out.reverse = c.attrs.reverse;
  out.underline = c.attrs.underline != 0;
  return out;
}

std::pair<int, int> PtySession::cursor() {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(impl_->vt), &pos);
  return {pos.row + 1, pos.col + 1};
}

int PtySession::bells() const { return impl_->bells; }
const std::string& PtySession::output() const { return impl_->output; }
int PtySession::pid() const { return impl_->pid; }
int PtySession::masterFd() const { return impl_->master; }

// The condition is tested after fresh output is taken in and before the clock is checked, so it
// runs at least once even with a timeout of 0.
bool PtySession::waitUntil(const std::function<bool()>& condition, double timeoutSeconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  for (;;) {
    impl_->pump(0);
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    impl_->pump(10);
  }
}

// Searches row by row: text that wraps onto the next row is not found, nor are blanks at a row's
// end.
bool PtySession::waitForText(std::string_view text, double timeoutSeconds) {
  return waitUntil(
      [&] {
        for (const std::string& line : screenText())
          if (line.find(text) != std::string::npos) return true;
        return false;
      },
      timeoutSeconds);
}

std::optional<int> PtySession::waitForExit(double timeoutSeconds) {
  // Waiting also pumps, so a child blocked on a full pty can finish writing and exit. The result
  // is empty if time runs out first.
  waitUntil(
      [&] {
        impl_->reap(false);
        return impl_->status.has_value();
      },
      timeoutSeconds);
  // What the child wrote last may still sit in the pty.
  if (impl_->status) impl_->pump(20);
  return impl_->status;
}

}  // namespace corridor::testing
