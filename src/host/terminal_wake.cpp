/*
 * Turns signals and bell requests into bytes on a pipe. The handlers note a resize or an ending
 * signal in file-wide state, while a bell is carried by its byte alone. take() drains the pipe and
 * collects the resize, and endSignal() reads the ending signal without clearing it. The pipe is
 * open before the handlers go in, and they are taken out before it closes.
 */
#include "host/terminal_wake.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <utility>

namespace corridor {

namespace {

constexpr char kBellByte = 'b';
constexpr char kSignalByte = 's';
constexpr int kSignals[] = {SIGHUP, SIGTERM, SIGWINCH};

// State the handlers reach; the handlers may only touch these.
volatile sig_atomic_t gWakeFd = -1;
// The first ending signal stays: a SIGTERM after a SIGHUP leaves SIGHUP here.
volatile sig_atomic_t gEndSignal = 0;
std::atomic<int> gResized{0};  // lock-free, so safe in a handler
struct sigaction gPrevious[sizeof kSignals / sizeof kSignals[0]];
struct sigaction gPreviousInterrupt;
std::atomic<bool> gInstanceAlive{false};

void writeWakeByte(int fd, char byte) {
  if (fd < 0) return;
  // The interrupted code may be about to read errno, which a failed write would change.
  int saved = errno;
  // A full pipe already holds a wake-up; the byte can be dropped.
  [[maybe_unused]] ssize_t n = write(fd, &byte, 1);
  errno = saved;
}

void onSignal(int sig) {
  if (sig == SIGWINCH)
    gResized = 1;
  else if (gEndSignal == 0)
    gEndSignal = sig;
  // Sent after the state is set, so whoever wakes on the byte finds it.
  writeWakeByte(gWakeFd, kSignalByte);
}

struct sigaction wakingAction() {
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: the wait must wake
  return sa;
}

}  // namespace

TerminalWake::TerminalWake() {
  if (gInstanceAlive.exchange(true)) throw std::logic_error("only one terminal at a time");
  int fds[2];
  // With both ends non-blocking, a handler cannot hang on a full pipe, and the read loop in take()
  // ends at an empty one.
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    gInstanceAlive = false;
    throw std::runtime_error("cannot create the terminal's wake-up pipe");
  }
  readFd_ = fds[0];
  writeFd_ = fds[1];
  gWakeFd = writeFd_;
  gEndSignal = 0;
  gResized = 0;

  const struct sigaction sa = wakingAction();
  for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) sigaction(kSignals[i], &sa, &gPrevious[i]);
  signalsInstalled_ = true;
}

void TerminalWake::takeInterrupts() {
  if (interruptsTaken_ || !signalsInstalled_) return;
  const struct sigaction sa = wakingAction();
  sigaction(SIGINT, &sa, &gPreviousInterrupt);
  interruptsTaken_ = true;
}

TerminalWake::~TerminalWake() {
  restoreSignals();
  gWakeFd = -1;
  close(readFd_);
  close(writeFd_);
  gInstanceAlive = false;
}

void TerminalWake::restoreSignals() {
  // The exchange makes a second call do nothing, so the destructor may follow an explicit restore.
  if (!signalsInstalled_.exchange(false)) return;
  for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) sigaction(kSignals[i], &gPrevious[i], nullptr);
  if (std::exchange(interruptsTaken_, false)) sigaction(SIGINT, &gPreviousInterrupt, nullptr);
}

void TerminalWake::requestBell() { writeWakeByte(writeFd_, kBellByte); }

TerminalWake::Events TerminalWake::take() {
  Events ev;
  char buf[64];
  for (;;) {
    ssize_t n = read(readFd_, buf, sizeof buf);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i)
      if (buf[i] == kBellByte) ev.bell = true;
  }
  // Collected after the drain: a resize arriving between the two is reported now, and its byte
  // merely causes one wake-up with nothing to report.
  ev.resized = gResized.exchange(0) != 0;
  return ev;
}

int TerminalWake::endSignal() const { return gEndSignal; }

}  // namespace corridor
