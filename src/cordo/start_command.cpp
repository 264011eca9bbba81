// The start command's cycle: menu, batch, menu again, until a batch ends without "cordo".
#include "cordo/start_command.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "common/ascii.h"
#include "cordo/batch_interpreter.h"
#include "cordo/child_process.h"
#include "cordo/cordo_settings.h"
#include "cordo/terminal_host.h"
#include "network/connection_numbers.h"

namespace fs = std::filesystem;

namespace cordo {

namespace {

constexpr const char* kBatchName = "choice.bat";
constexpr const char* kReportVariable = "CORDO_REPORT_FD";

void complain(const std::string& line) { std::cerr << "cordo: " << line << std::endl; }

// The report pipe and the children rely on 0, 1 and 2 being taken.
void ensureStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd)
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) open("/dev/null", O_RDWR);
}

struct MenuRun {
  std::optional<std::string> directory;  // where the menu program ended, when it said so
  std::string failure;                   // otherwise what happened to it
};

// The report is in the pipe by the time the menu program has ended; it is read without waiting
// for the pipe to close, since a command the menu started may still hold the other end.
std::optional<std::string> readReport(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || text.size() > 65536) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  size_t end = text.find('\n');
  if (end == std::string::npos || end == 0 || text[0] != '/') return std::nullopt;
  return text.substr(0, end);
}

MenuRun runMenuProgram(const CordoSettings& settings) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {std::nullopt, std::string("cannot make a pipe: ") + std::strerror(errno)};
  ChildOptions options;
  options.directory = settings.root;
  options.inheritedFd = fds[1];
  options.addedEnvironment.push_back(std::string(kReportVariable) + "=" + std::to_string(fds[1]));
  std::string error;
  int pid = startChild({settings.corridorPath}, options, error);
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return {std::nullopt, error};
  }
  int status = waitChild(pid);
  auto directory = readReport(fds[0]);
  close(fds[0]);
  if (directory) return {directory, ""};
  return {std::nullopt, "the menu program " + describeEnding(status) + " without saying where it ended"};
}

// choice.bat in any case, as DOS found it; the name as written wins when several differ in case.
std::optional<fs::path> findBatch(const std::string& directory) {
  std::error_code ec;
  std::optional<fs::path> found;
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!corridor::equalsIgnoringAsciiCase(name, kBatchName) || !fs::is_regular_file(it->path(), ec)) continue;
    if (name == kBatchName) return it->path();
    if (!found || it->path() < *found) found = it->path();
  }
  return found;
}

std::optional<std::string> readWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void setUpEnvironment(const CordoSettings& settings, int connection) {
  setenv("CORDO_NETWORK", settings.networkDir.c_str(), 1);
  setenv("CORDO_CONNECTION", std::to_string(connection).c_str(), 1);
  setenv("CORDO_ROOT", settings.root.c_str(), 1);
  const char* path = std::getenv("PATH");
  std::string rest = (path && *path) ? path : "/usr/local/bin:/usr/bin:/bin";
  setenv("PATH", (settings.networkDir + ":" + rest).c_str(), 1);
  unsetenv(kReportVariable);
}

}  // namespace

int runStartCommand(int argc, char** argv) {
  Invocation invocation = parseInvocation(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  if (invocation.kind == InvocationKind::ShowHelp) {
    std::cout << kHelpText;
    return 0;
  }
  if (invocation.kind == InvocationKind::UsageError) {
    std::cerr << "cordo: " << invocation.error << " (" << kUsageLine << ")" << std::endl;
    return 2;
  }

  ensureStandardDescriptors();
  umask(002);  // the menu root is shared by a group: what we and the menu create stays writable
  SettingsRead read = readSettings(
      [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        return value ? std::optional<std::string>(value) : std::nullopt;
      },
      executableDirectory());
  for (const auto& warning : read.warnings) complain(warning);
  if (!read.settings) {
    complain(read.fatal);
    return 1;
  }
  const CordoSettings& settings = *read.settings;

  network::ConnectionTaken taken = network::takeConnectionNumber(settings.root);
  if (!taken.error.empty()) {
    complain(taken.error);
    return 1;
  }
  setUpEnvironment(settings, taken.held.number);

  // As a shell does: Ctrl-C and Ctrl-\ are for the programs we run, never the end of the session.
  signal(SIGINT, SIG_IGN);
  signal(SIGQUIT, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  termios terminalModes{};
  bool haveTerminal = isatty(0) && tcgetattr(0, &terminalModes) == 0;

  TerminalHost host(settings.logoutCommand);
  for (;;) {
    if (chdir(settings.root.c_str()) != 0) {
      complain("cannot enter the menu root " + settings.root + ": " + std::strerror(errno));
      return 1;
    }
    MenuRun run = runMenuProgram(settings);
    // A menu program that was killed leaves the terminal as it had set it.
    if (haveTerminal) tcsetattr(0, TCSANOW, &terminalModes);
    if (!run.directory) {
      complain(run.failure);
      return 1;
    }
    std::error_code ec;
    fs::path where = fs::canonical(*run.directory, ec);
    if (ec) return 0;  // the directory is gone, and with it any batch
    auto batch = findBatch(where.string());
    if (!batch) return 0;
    // The connection's folder is shared by a group; a batch someone else wrote, or could have
    // changed, is not run as ours.
    struct stat st;
    if (lstat(batch->c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 022)) {
      complain(batch->string() + " is not the user's own; it was not run");
      return 1;
    }
    auto text = readWhole(*batch);
    if (!text) {
      complain("cannot read " + batch->string());
      return 1;
    }
    BatchState state = startBatchState(settings.drives, where.string());
    if (runBatch(state, *text, host) != BatchEnd::Restart) return 0;
  }
}

}  // namespace cordo
