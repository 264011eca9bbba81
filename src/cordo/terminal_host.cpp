// Shell lines run on the terminal itself (directly when a shell has nothing to do for them), so interactive programs work and Ctrl-C reaches them;
// only the two ends of a pipe to more go through pipes of ours.
#include "cordo/terminal_host.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "cordo/child_process.h"
#include "cordo/dos_commands.h"
#include "host/plain_command.h"
#include "network/network_identity.h"

namespace cordo {

namespace {

void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

ChildOptions inDirectory(const std::string& directory) {
  ChildOptions options;
  options.directory = directory;
  return options;
}

void runAndWait(const std::vector<std::string>& argv, const ChildOptions& options) {
  std::string error;
  int pid = startChild(argv, options, error);
  if (pid < 0) {
    writeAll(2, "cordo: " + error + "\n");
    return;
  }
  waitLine(pid, options);
}

void readInto(int fd, const ChunkSink& sink) {
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || !sink(std::string_view(buffer, static_cast<size_t>(n)))) return;
  }
}

}  // namespace

void TerminalHost::write(std::string_view text) { writeAll(1, text); }

void TerminalHost::runShell(const std::string& command, const std::string& directory) {
  if (corridor::doesNothing(command)) return;
  ChildOptions options = inDirectory(directory);
  std::vector<std::string> argv = shellLine(command, options);
  runAndWait(argv, options);
}

void TerminalHost::runShellInto(const std::string& command, const std::string& directory, const ChunkSink& sink) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  ChildOptions options = inDirectory(directory);
  options.standardOutput = fds[1];
  std::string error;
  int pid = startChild(shellLine(command, options), options, error);
  close(fds[1]);
  if (pid < 0) {
    writeAll(2, "cordo: " + error + "\n");
  } else {
    readInto(fds[0], sink);
  }
  // Closing our end before waiting: a writer that is still going gets SIGPIPE when more is quit.
  close(fds[0]);
  if (pid >= 0) waitLine(pid, options);
}

void TerminalHost::runShellFrom(const std::string& command, const std::string& directory, const std::string& input) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  ChildOptions options = inDirectory(directory);
  options.standardInput = fds[0];
  std::string error;
  int pid = startChild(shellLine(command, options), options, error);
  close(fds[0]);
  if (pid < 0) writeAll(2, "cordo: " + error + "\n");
  else writeAll(fds[1], input);  // SIGPIPE is ignored in cordo: a reader that stops early is fine
  close(fds[1]);
  if (pid >= 0) waitLine(pid, options);
}

void TerminalHost::readStandardInput(const ChunkSink& sink) { readInto(0, sink); }

std::optional<char> TerminalHost::waitKey() {
  termios saved{};
  bool terminal = isatty(0) && tcgetattr(0, &saved) == 0;
  if (terminal) {
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
    raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(0, TCSANOW, &raw);
  }
  char key = 0;
  ssize_t n;
  // A SIGTERM or SIGHUP to cordo ends the wait: the session is ending.
  do n = read(0, &key, 1);
  while (n < 0 && errno == EINTR && !endingSignal());
  if (terminal) {
    // The rest of an escape sequence (an arrow key, a function key) belongs to this key press.
    if (n == 1 && key == '\x1b') {
      termios drain = saved;
      drain.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
      drain.c_cc[VMIN] = 0;
      drain.c_cc[VTIME] = 1;
      tcsetattr(0, TCSANOW, &drain);
      char rest[32];
      while (read(0, rest, sizeof rest) > 0) {
      }
    }
    tcsetattr(0, TCSANOW, &saved);
  }
  if (n != 1) return std::nullopt;
  return key;
}

std::string TerminalHost::memoryReport(bool classify) {
  return cordo::memoryReport("/proc", getuid(), network::loginName(), classify);
}

void TerminalHost::runLogout() {
  if (logout_.empty()) {
    writeAll(2, "cordo: no logout command to run\n");
    return;
  }
  runAndWait({logout_}, ChildOptions());
}

TerminalSize TerminalHost::terminalSize() {
  if (!isatty(1)) return {0, 80};
  winsize size{};
  if (ioctl(1, TIOCGWINSZ, &size) != 0 || size.ws_row == 0) return {24, size.ws_col ? size.ws_col : 80};
  return {size.ws_row, size.ws_col ? size.ws_col : 80};
}

}  // namespace cordo
