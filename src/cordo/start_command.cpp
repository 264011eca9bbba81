// The start command's cycle: menu, batch, menu again, until a batch ends without "cordo".
#include "cordo/start_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <syslog.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <sstream>
#include <utility>

#include "common/menu_report.h"
#include "common/program_options.h"
#include "common/soon.h"

#include "cordo/batch_interpreter.h"
#include "cordo/child_process.h"
#include "cordo/cordo_settings.h"
#include "cordo/hand_off_batch.h"
#include "cordo/menu_standby.h"
#include "cordo/session_folder.h"
#include "cordo/store_link.h"
#include "cordo/terminal_host.h"
#include "host/mouse_report.h"
#include "network/network_identity.h"

namespace cordo {

namespace {

constexpr const char* kStoreVariable = "CORDO_STORE_FD";
constexpr const char* kGateVariable = "CORDO_GATE_FD";
// How long a menu has to itself before the next turn's is forked beside it: past its first
// screen on any machine, and well before a person picks an item.
constexpr int kMenuSettlesMs = 20;

// One line to the system log: control characters (from names outside cordo's hands) as blanks.
void logLine(int priority, const std::string& line) {
  std::string safe = line.substr(0, 900);
  for (char& c : safe)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  ::syslog(LOG_AUTHPRIV | priority, "%s", safe.c_str());
}

// Every failure is said on the terminal and logged.
void complain(const std::string& line) {
  std::cerr << "cordo: " << line << std::endl;
  logLine(LOG_ERR, line);
}
void warn(const std::string& line) {
  std::cerr << "cordo: " << line << std::endl;
  logLine(LOG_WARNING, line);
}

// The login and its end in the log, with the connection the session held. The end is logged
// however the session ends.
struct SessionRecord {
  SessionRecord(std::string owner, int connection) : owner(std::move(owner)), connection(connection) {
    logLine(LOG_NOTICE, "login of " + this->owner + ", connection " + std::to_string(connection));
  }
  ~SessionRecord() {
    logLine(LOG_NOTICE, "logout of " + owner + ", connection " + std::to_string(connection) +
                            (status == 0 ? std::string() : ", ended with status " + std::to_string(status)));
  }
  SessionRecord(const SessionRecord&) = delete;
  SessionRecord& operator=(const SessionRecord&) = delete;
  int end(int s) { return status = s; }
  std::string owner;
  int connection;
  int status = 0;
};

// The report pipe and the children rely on 0, 1 and 2 being taken.
void ensureStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd)
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) open("/dev/null", O_RDWR);
}

struct MenuRun {
  std::optional<std::string> directory;  // where the menu program ended, when it said so
  std::string failure;                   // otherwise what happened to it
  int status = 0;                        // its exit status: not 0 when it ended on a failure
  int waitStatus = 0;                    // as waitpid gave it
  int endingPid = -1;                    // a menu that has reported and is still ending
};

// The menu's exit status. A menu that has reported is left to end (its memory going back to the
// system) while its batch starts, and is waited for once the batch has run.
int menuStatus(MenuRun& run) {
  if (run.endingPid > 0) {
    run.waitStatus = waitChild(run.endingPid);
    run.status = WIFEXITED(run.waitStatus) ? WEXITSTATUS(run.waitStatus) : 1;
    run.endingPid = -1;
  }
  return run.status;
}

// Ctrl-C or Ctrl-\ typed ahead can still reach the menu program while it starts, before the
// terminal is in its raw mode; that ends the menu, never the login. A menu that ends so at once
// every time is let go after a few.
constexpr int kMenuRestartsAfterSignalKeys = 16;

bool endedBySignalKey(int waitStatus) {
  if (WIFSIGNALED(waitStatus)) return WTERMSIG(waitStatus) == SIGINT || WTERMSIG(waitStatus) == SIGQUIT;
  return WIFEXITED(waitStatus) && (WEXITSTATUS(waitStatus) == 128 + SIGINT || WEXITSTATUS(waitStatus) == 128 + SIGQUIT);
}

// The terminal's modes as cordo found them, set again where something changed them (a menu that
// was killed, an item that left them changed).
void restoreModes(const termios& modes) {
  termios now{};
  if (tcgetattr(0, &now) == 0 && std::memcmp(&now, &modes, sizeof now) == 0) return;
  tcsetattr(0, TCSANOW, &modes);
}

// The report: the first line in the pipe, when it says where the menu ended (after the word that
// it is ending, when that came first).
std::optional<std::string> reportIn(const std::string& text) {
  const size_t start = text.find_first_not_of(corridor::kEndingSoon);
  if (start == std::string::npos) return std::nullopt;
  const size_t end = text.find('\n', start);
  if (end == std::string::npos || end == start || text[start] != '/') return std::nullopt;
  return text.substr(start, end - start);
}

// What is in the pipe now, without waiting: a command the menu started may still hold the other
// end, so its closing is never waited for.
void readWaiting(int fd, std::string& text) {
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || text.size() > 65536) return;
    text.append(buffer, static_cast<size_t>(n));
  }
}

// The menu's report as soon as its line is whole, the menu still ending; or, once the menu has
// ended (`ended`), whatever it left in the pipe.
// `settled` is called once the menu has had its first moments to itself without reporting.
std::string awaitReport(int fd, int pid, bool& ended, const std::function<void()>& settled) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::string text;
  const int exited = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  // Without a way to wait for both, the end first and then the pipe.
  ended = exited < 0;
  pollfd watched[2] = {{fd, POLLIN, 0}, {exited, POLLIN, 0}};
  bool waited = false;
  bool toldEnding = false;
  while (!ended && !reportIn(text)) {
    // Once the menu has said it is ending, its report comes within moments.
    if (toldEnding) corridor::readableSoon(watched, 2, corridor::kSoon);
    const int ready = poll(watched, 2, waited ? -1 : kMenuSettlesMs);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ready == 0) {
      waited = true;
      settled();
      continue;
    }
    if (watched[0].revents) {
      const size_t before = text.size();
      readWaiting(fd, text);
      // Closed by every writer: only the menu's end is left to see.
      if (text.size() == before && !(watched[0].revents & POLLIN)) watched[0].fd = -1;
      toldEnding = text.find(corridor::kEndingSoon) != std::string::npos;
    }
    ended = watched[1].revents != 0;
  }
  if (exited >= 0) close(exited);
  return text;
}

// The menu program runs in a child forked from cordo, which never runs any of it itself: every
// turn starts from the state before any menu ran, nothing of one run is left for the next, and the
// libraries are mapped once per login. It starts in the session folder, which cordo has entered,
// and is told the report pipe and the store's socket as the corridor program is; the first menu of
// a login the gate too.
[[noreturn]] void runMenuInChild(MenuProgram menu, int reportFd, int storeFd, int gateFd = -1) {
  setenv(corridor::kReportVariable, std::to_string(reportFd).c_str(), 1);
  setenv(kStoreVariable, std::to_string(storeFd).c_str(), 1);
  if (gateFd >= 0) setenv(kGateVariable, std::to_string(gateFd).c_str(), 1);
  // As ps and top show it.
  prctl(PR_SET_NAME, "corridor", 0, 0, 0);
  char name[] = "corridor";
  char* argv[] = {name, nullptr};
  int status = 70;  // what the menu program ends with on a failure of its own
  try {
    status = menu.run(1, argv);
  } catch (...) {
  }
  std::cout.flush();
  std::fflush(nullptr);
  _exit(status);
}

// Without a linked-in menu (a testbed's cordo), the corridor program beside cordo is started; it
// keeps the report pipe and the store's socket, and nothing else of cordo's.
int startMenuProgram(const CordoSettings& settings, int storeFd, const int fds[2], std::string& error) {
  ChildOptions options;
  options.inheritedFds = {fds[1], storeFd};
  options.addedEnvironment.push_back(std::string(corridor::kReportVariable) + "=" + std::to_string(fds[1]));
  options.addedEnvironment.push_back(std::string(kStoreVariable) + "=" + std::to_string(storeFd));
  return startChild({settings.corridorPath}, options, error);
}

// A turn's menu on its way: its process and the read end of its report pipe, or why it did not start.
struct MenuStart {
  int pid = -1;
  int reportFd = -1;
  std::string error;
};

// The menu forked ahead for this turn (`standby`) when there is one, else one forked now.
// `gateFd`: the read end of the first menu's gate, for a menu forked before the store's helper
// has answered; `notTheChilds`: what cordo holds of that start, closed in the child.
MenuStart startMenu(const CordoSettings& settings, MenuProgram menu, int storeFd, MenuStandby& standby,
                    int gateFd = -1, const std::vector<int>& notTheChilds = {}) {
  // A Ctrl-C typed ahead never reaches the linked-in menu: it ignores the signal keys from the
  // fork on, as the menu does once it runs.
  ChildOptions linkedIn;
  linkedIn.signalKeysIgnored = true;
  MenuStart start;
  if (menu && standby.release(start.pid, start.reportFd)) {
    adoptChild(start.pid, linkedIn);
  } else {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return {-1, -1, std::string("cannot make a pipe: ") + std::strerror(errno)};
    start.pid = menu ? forkChild(linkedIn, "the menu program", start.error)
                     : startMenuProgram(settings, storeFd, fds, start.error);
    if (start.pid == 0) {
      close(fds[0]);
      for (int fd : notTheChilds)
        if (fd >= 0) close(fd);
      runMenuInChild(menu, fds[1], storeFd, gateFd);
    }
    close(fds[1]);
    start.reportFd = fds[0];
  }
  // The settings' warnings of the menu program stand after its first run only: every later menu,
  // the one forked ahead too, is told they are said.
  setenv("CORDO_WARNED", "1", 1);
  unsetenv("CORDO_NOTICES");
  return start;
}

// `previousEnding`: the last menu, still ending after its report, reaped once the next one is
// started beside it. The next turn's menu is forked ahead into `standby` once this one is under way.
MenuRun awaitMenu(const MenuStart& start, MenuProgram menu, int storeFd, int previousEnding, MenuStandby& standby) {
  if (previousEnding > 0) waitChild(previousEnding);
  const int pid = start.pid, reportFd = start.reportFd;
  if (pid < 0) {
    if (reportFd >= 0) close(reportFd);
    return {std::nullopt, start.error};
  }
  // The linked-in menu does nothing once it has reported but end, so its batch is taken at once;
  // a menu program of its own has ended before its batch is.
  bool ended = !menu;
  auto forkNext = [&] {
    standby.prepare(menu.prepare, [&](int nextReport) { runMenuInChild(menu, nextReport, storeFd); });
  };
  std::string text = menu ? awaitReport(reportFd, pid, ended, forkNext) : std::string();
  // The next menu wakes while the batch is taken; it is let go once the batch has run.
  if (reportIn(text)) standby.wake();
  if (!ended && reportIn(text)) {
    close(reportFd);
    return {reportIn(text), "", 0, 0, pid};
  }
  int status = waitChild(pid);
  readWaiting(reportFd, text);
  close(reportFd);
  auto directory = reportIn(text);
  if (directory) return {directory, "", WIFEXITED(status) ? WEXITSTATUS(status) : 1, status};
  return {std::nullopt, "the menu program " + describeEnding(status) + " without saying where it ended", 0, status};
}

// The login's first menu, forked before the store's helper has answered so that the two start side
// by side: it sets its terminal up, then waits at its gate for the connection number and what the
// helper said while starting. A helper that refused leaves the gate closed, and the menu ends
// before its first screen.
struct FirstMenu {
  MenuStart start;
  int gateFd = -1;  // the write end
};

FirstMenu startFirstMenu(const CordoSettings& settings, MenuProgram menu, const StoreLinkStarting& store,
                         MenuStandby& standby) {
  FirstMenu first;
  int gate[2];
  if (pipe2(gate, O_CLOEXEC) != 0) {
    first.start = {-1, -1, std::string("cannot make a pipe: ") + std::strerror(errno)};
    return first;
  }
  // The gate's own end, the helper's errors that only cordo reads, and the helper's ends of its
  // socket and error pipe: a menu holding any would never see the gate closed or the helper gone,
  // or keep a helper that writes from ever seeing its reader gone.
  first.start = startMenu(settings, menu, store.socketFd, standby, gate[0],
                          {gate[1], store.errorsFd, store.helperSocketFd, store.helperErrorsFd});
  close(gate[0]);
  first.gateFd = gate[1];
  return first;
}

// What the first menu is let through its gate with: the connection, then the helper's notes.
void openGate(FirstMenu& first, int connection, const std::vector<std::string>& notes) {
  std::string word = std::to_string(connection) + "\n";
  for (const auto& note : notes) word += note + "\n";
  for (std::string_view left = word; !left.empty();) {
    const ssize_t n = write(first.gateFd, left.data(), left.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the menu has gone; its end is seen as any other
    left.remove_prefix(static_cast<size_t>(n));
  }
  close(std::exchange(first.gateFd, -1));
}

// The user's PATH with cordo's own folder at its end, unless it is there already, so that typing
// "cordo" in the command shell brings the menu back.
std::string pathWithCordo(const std::string& exeDir) {
  const char* path = std::getenv("PATH");
  std::string value = (path && *path) ? path : "/usr/local/bin:/usr/bin:/bin";
  std::istringstream entries(value);
  for (std::string entry; std::getline(entries, entry, ':');)
    if (entry == exeDir) return value;
  return value + ":" + exeDir;
}

// Everything cordo runs sees the command shell as SHELL: a program that starts "$SHELL" must not
// start another menu inside this one.
// The connection is set once the store's helper has given it.
void setUpEnvironment(const CordoSettings& settings) {
  setenv("SHELL", settings.shell.commandShell.c_str(), 1);
  setenv("CORDO_NETWORK", settings.networkDir.c_str(), 1);
  unsetenv("CORDO_CONNECTION");
  setenv("CORDO_ROOT", settings.root.c_str(), 1);
  const char* path = std::getenv("PATH");
  std::string rest = (path && *path) ? path : "/usr/local/bin:/usr/bin:/bin";
  setenv("PATH", (settings.networkDir + ":" + rest).c_str(), 1);
  unsetenv(corridor::kReportVariable);
  unsetenv(kStoreVariable);
  unsetenv(kGateVariable);
  unsetenv("CORDO_WARNED");
  unsetenv("CORDO_NOTICES");
}

// sshd's "cordo -c COMMAND": the command through the command shell, which takes cordo's place so
// that its status is the login's.
int runCommand(const EnvironmentLookup& environment, const std::string& exeDir, const std::string& command) {
  ShellSettingsRead read = readShellSettings(environment, exeDir);
  for (const auto& warning : read.warnings) complain(warning);
  if (!read.settings) {
    complain(read.fatal);
    return 1;
  }
  const ShellSettings& shell = *read.settings;
  if (!shell.allowCommands) {
    std::cerr << kMenuOnlyLine << std::endl;
    return 1;
  }
  setenv("SHELL", shell.commandShell.c_str(), 1);
  setenv("PATH", pathWithCordo(exeDir).c_str(), 1);
  execl(shell.commandShell.c_str(), shell.commandShell.c_str(), "-c", command.c_str(), static_cast<char*>(nullptr));
  complain("cannot start the command shell " + shell.commandShell + ": " + std::strerror(errno));
  return 127;
}

// Where the command shell of a login starts: at home, as the login itself did, else where the
// batch left off (on a guarded host the drive's root is a folder users can do nothing in).
std::string leaveShellDirectory(const std::string& batchDirectory) {
  const char* home = std::getenv("HOME");
  struct stat st {};
  if (home && *home == '/' && ::stat(home, &st) == 0 && S_ISDIR(st.st_mode) && ::access(home, X_OK) == 0) return home;
  return batchDirectory;
}

// Leaving the menu of a login: the command shell, interactive; the login ends with it. The store's connection is given back first: a "cordo" typed there takes one
// of its own.
int runCommandShell(const ShellSettings& shell, const std::string& directory, const std::string& exeDir,
                    const StoreLink& store) {
  close(store.socketFd);
  ChildOptions options;
  options.directory = leaveShellDirectory(directory);
  options.addedEnvironment.push_back("PATH=" + pathWithCordo(exeDir));
  // An interactive shell ignores SIGTERM; it ends on a hang-up, as when the terminal goes.
  options.endedBy = SIGHUP;
  std::string error;
  int pid = startChild({shell.commandShell, "-i"}, options, error);
  if (pid < 0) {
    complain(error);
    return 1;
  }
  return shellStatus(waitChildToEnd(pid, SIGHUP));
}

}  // namespace

int runStartCommand(int argc, char** argv, MenuProgram menu) {
  Invocation invocation = parseInvocation(argc > 0 && argv[0] ? argv[0] : "",
                                          std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  if (invocation.kind == InvocationKind::ShowHelp || invocation.kind == InvocationKind::ShowVersion) {
    corridor::answerProgramOption(invocation.kind == InvocationKind::ShowHelp ? corridor::ProgramOption::Help
                                                                              : corridor::ProgramOption::Version,
                                  "cordo", kHelpText);
    return 0;
  }
  if (invocation.kind == InvocationKind::UsageError) {
    std::cerr << "cordo: " << invocation.error << " (" << kUsageLine << ")" << std::endl;
    return 2;
  }

  ensureStandardDescriptors();
  ::openlog("cordo", LOG_PID, LOG_AUTHPRIV);
  const EnvironmentLookup environment = [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  const std::string exeDir = executableDirectory();
  if (invocation.kind == InvocationKind::RunCommand) return runCommand(environment, exeDir, invocation.command);
  SettingsRead read = readSettings(environment, exeDir);
  // Printed now they vanish under the menu's screen: the menu's first run says them again.
  std::string notices;
  for (const auto& warning : read.warnings) {
    warn(warning);
    notices += warning + "\n";
  }
  if (!read.settings) {
    complain(read.fatal);
    return 1;
  }
  const CordoSettings& settings = *read.settings;

  SessionFolderOpened opened = openSessionFolder(environment);
  for (const auto& warning : opened.warnings) {
    warn(warning);
    notices += warning + "\n";
  }
  if (!opened.folder) {
    complain(opened.error);
    return 1;
  }
  const SessionFolder& session = *opened.folder;

  // The store's socket first, so that the first menu is forked with its end while the helper starts.
  StoreLinkStarting starting = openStoreLink();
  if (!starting.error.empty()) {
    complain(starting.error);
    return 1;
  }
  setUpEnvironment(settings);
  if (!notices.empty()) setenv("CORDO_NOTICES", notices.c_str(), 1);

  // As a shell does: Ctrl-C and Ctrl-\ are for the programs we run, never the end of the session.
  signal(SIGINT, SIG_IGN);
  signal(SIGQUIT, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  forwardEndingSignals();
  termios terminalModes{};
  bool haveTerminal = isatty(0) && tcgetattr(0, &terminalModes) == 0;
  // Asked to end (SIGTERM, SIGHUP): the child had the signal too and has ended; the terminal gets
  // back the modes it had when cordo started.
  auto endedBySignal = [&]() -> std::optional<int> {
    int sig = endingSignal();
    if (!sig) return std::nullopt;
    if (haveTerminal) restoreModes(terminalModes);
    return 128 + sig;
  };

  // Ended before anything else of the login at every return: it holds the store's connection.
  MenuStandby standby;
  // The linked-in menu starts beside the helper, forked before it; a menu program of its own (a
  // testbed's) only once the helper has answered, since it learns the connection from its
  // environment.
  std::optional<FirstMenu> first;
  if (menu) {
    if (fchdir(session.fd) != 0) {
      complain("cannot enter the session folder " + session.path + ": " + std::strerror(errno));
      return 1;
    }
    first = startFirstMenu(settings, menu, starting, standby);
  }
  startStoreHelper(starting, settings.storeCommand);
  // What every later menu of the login would look up alike, looked up once here while the helper
  // starts, so that each restart finds it in place (the first menu looks it up itself).
  if (menu) network::loginName();
  StoreLinkStarted started = finishStoreLink(starting);
  if (!started.link) {
    if (first) {
      close(first->gateFd);
      if (first->start.pid > 0) waitChild(first->start.pid);
      if (first->start.reportFd >= 0) close(first->start.reportFd);
      if (haveTerminal) restoreModes(terminalModes);
    }
    for (const auto& note : started.notes) std::cerr << note << std::endl;
    complain(started.error);
    return 1;
  }
  const StoreLink& store = *started.link;
  setenv("CORDO_CONNECTION", std::to_string(store.connection).c_str(), 1);
  // The first menu says them with the settings' warnings; printed, they would vanish under it.
  if (first) openGate(*first, store.connection, started.notes);
  else
    for (const auto& note : started.notes) std::cerr << note << std::endl;
  SessionRecord record(store.owner, store.connection);

  TerminalHost host(settings.logoutCommand);
  int restartsAfterSignalKeys = 0;
  int previousEnding = -1;
  for (;;) {
    if (auto status = endedBySignal()) return record.end(*status);
    if (auto ending = storeHelperEnding(store)) {
      complain("the menu store's helper " + *ending + "; the session cannot go on");
      return record.end(1);
    }
    if (fchdir(session.fd) != 0) {
      complain("cannot enter the session folder " + session.path + ": " + std::strerror(errno));
      return record.end(1);
    }
    const MenuStart start = first ? std::exchange(first, std::nullopt)->start
                                  : startMenu(settings, menu, store.socketFd, standby);
    MenuRun run = awaitMenu(start, menu, store.socketFd, std::exchange(previousEnding, -1), standby);
    // A menu program that was killed leaves the terminal as it had set it, mouse reports too,
    // which would reach the next program as typed text.
    if (haveTerminal) restoreModes(terminalModes);
    if (haveTerminal && !run.directory) host.write(corridor::MouseReportingOff);
    if (auto status = endedBySignal()) return record.end(*status);
    if (!run.directory) {
      if (endedBySignalKey(run.waitStatus) && ++restartsAfterSignalKeys <= kMenuRestartsAfterSignalKeys) continue;
      complain(run.failure);
      return record.end(1);
    }
    restartsAfterSignalKeys = 0;
    // A menu program that ended on a failure has said so; its batch still runs, and the session
    // then ends with its status.
    HandOffBatch batch = takeHandOffBatch(session, *run.directory);
    if (batch.kind == HandOff::Nothing) return record.end(menuStatus(run));
    if (batch.kind == HandOff::Refused) {
      complain(batch.error);
      return record.end(1);
    }
    BatchState state = startBatchState(settings.drives, batch.directory);
    BatchEnd end = runBatch(state, batch.text, host);
    // The next menu starts while the last one may still be ending (an item of no process is done
    // before it is): nothing of the menu's status counts on a restart, and it is reaped later.
    if (end == BatchEnd::Restart) previousEnding = std::exchange(run.endingPid, -1);
    menuStatus(run);
    if (auto status = endedBySignal()) return record.end(*status);
    if (end == BatchEnd::Restart) continue;
    standby.dismiss();
    if (end == BatchEnd::Finished && leavingStartsShell(settings.shell, invocation.loginShell)) {
      const int shellEnd = runCommandShell(settings.shell, hostPath(state.drives, state.current()), exeDir, store);
      if (auto status = endedBySignal()) return record.end(*status);
      return record.end(shellEnd);
    }
    return record.end(run.status);
  }
}

}  // namespace cordo
