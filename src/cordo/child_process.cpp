// fork (vfork where the child only execs) with the set-up a command interpreter does for its
// children.
#include "cordo/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "host/plain_command.h"

extern char** environ;

namespace cordo {

namespace {

void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

volatile sig_atomic_t gEndingSignal = 0;
volatile sig_atomic_t gRunningChild = 0;  // the child being run, 0 when none
volatile sig_atomic_t gPassedOnAs = 0;    // what the running child is ended with; 0: the signal itself

void passOnEnding(int sig) {
  gEndingSignal = sig;
  if (pid_t child = gRunningChild; child > 0) kill(child, gPassedOnAs ? gPassedOnAs : sig);
}

// Between fork and exec, in a child that may share cordo's memory: nothing is allocated.
[[noreturn]] void failInChild(std::string_view what, std::string_view detail = {}) {
  const std::string_view reason = std::strerror(errno);
  for (std::string_view part : {std::string_view("cordo: "), what, detail, std::string_view(": "), reason, std::string_view("\n")})
    writeAll(2, part);
  _exit(127);
}

}  // namespace

namespace {

// Everything a child needs is built before the fork: the environment with the added entries.
std::vector<std::string> childEnvironment(const ChildOptions& options) {
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    bool replaced = false;
    for (const auto& added : options.addedEnvironment)
      replaced |= entry.compare(0, added.find('=') + 1, added, 0, added.find('=') + 1) == 0;
    if (!replaced) environment.push_back(entry);
  }
  environment.insert(environment.end(), options.addedEnvironment.begin(), options.addedEnvironment.end());
  return environment;
}

std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& t : texts) pointers.push_back(t.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

namespace {

// Held back over the fork: the child takes them only once its own dispositions are back.
sigset_t holdEndingSignals() {
  sigset_t ending, before;
  sigemptyset(&ending);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGHUP);
  sigprocmask(SIG_BLOCK, &ending, &before);
  return before;
}

int afterFork(pid_t pid, const ChildOptions& options, const sigset_t& before, const std::string& what,
              std::string& error) {
  const int forkError = errno;
  if (pid > 0) {
    gRunningChild = pid;
    gPassedOnAs = options.endedBy;
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (pid < 0) {
    error = "cannot start " + what + ": " + std::strerror(forkError);
    return -1;
  }
  if (int sig = gEndingSignal) kill(pid, options.endedBy ? options.endedBy : sig);  // it came before the child
  return pid;
}

// The child's side: only calls that are safe in a child of vfork.
void setUpChild(const ChildOptions& options) {
  for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGTERM, SIGHUP})
    if (!options.signalKeysIgnored || (sig != SIGINT && sig != SIGQUIT)) signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (!options.directory.empty() && chdir(options.directory.c_str()) != 0)
    failInChild("cannot enter ", options.directory);
  if (options.standardInput >= 0 && dup2(options.standardInput, 0) < 0) failInChild("standard input");
  if (options.standardOutput >= 0 && dup2(options.standardOutput, 1) < 0) failInChild("standard output");
  for (int fd : options.inheritedFds) {
    int flags = fcntl(fd, F_GETFD);
    if (flags < 0 || fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC) < 0) failInChild("a descriptor to pass on");
  }
}

// What a child of vfork execs, all made before it.
struct ChildStart {
  const char* program;     // nothing when none was found
  char* const* argv;
  char* const* envp;
  char* const* fallback;   // the shell line, or nothing
  std::string_view named;  // as the line named it
};

[[noreturn]] void execInChild(const ChildOptions& options, const ChildStart& start) {
  setUpChild(options);
  if (start.program) execve(start.program, start.argv, start.envp);
  // What cannot be started directly is the shell's to explain, in its own words.
  if (start.fallback) execve(start.fallback[0], start.fallback, start.envp);
  failInChild("cannot start ", start.fallback ? std::string_view(start.fallback[0]) : start.named);
}

const char* entryOf(const std::vector<std::string>& environment, std::string_view name) {
  for (const auto& e : environment)
    if (e.size() > name.size() && e.compare(0, name.size(), name) == 0 && e[name.size()] == '=')
      return e.c_str() + name.size() + 1;
  return nullptr;
}

}  // namespace

int forkChild(const ChildOptions& options, const std::string& what, std::string& error) {
  // Whatever cordo's streams hold would otherwise be written twice.
  std::fflush(nullptr);
  const sigset_t before = holdEndingSignals();
  pid_t pid = fork();
  if (pid != 0) return afterFork(pid, options, before, what, error);
  gRunningChild = 0;
  setUpChild(options);
  return 0;
}

int forkAhead(const ChildOptions& options, std::string& error) {
  std::fflush(nullptr);
  const sigset_t before = holdEndingSignals();
  pid_t pid = fork();
  const int forkError = errno;
  if (pid == 0) {
    gRunningChild = 0;
    setUpChild(options);
    return 0;
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (pid < 0) error = std::string("cannot fork: ") + std::strerror(forkError);
  return pid;
}

void adoptChild(int pid, const ChildOptions& options) {
  const sigset_t before = holdEndingSignals();
  gRunningChild = pid;
  gPassedOnAs = options.endedBy;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (int sig = gEndingSignal) kill(pid, options.endedBy ? options.endedBy : sig);
}

int startChild(const std::vector<std::string>& argv, const ChildOptions& options, std::string& error) {
  // Everything the child needs is made before the fork: it only execs, so it is a child of vfork
  // that borrows cordo's memory rather than copy the page tables of a process that has the menu's
  // libraries mapped.
  std::vector<std::string> environment = childEnvironment(options);
  std::vector<std::string> argCopy = argv, fallbackCopy = options.shellFallback;
  std::optional<std::string> program = argv[0];
  if (!options.shellFallback.empty()) {
    // Looked up as the shell would in the directory the line runs in, PWD as it would export it.
    const char* path = entryOf(environment, "PATH");
    program = corridor::findProgram(argv[0], path ? path : "", options.directory);
    std::string pwd = "PWD=" + corridor::shellPwd(entryOf(environment, "PWD"), options.directory);
    std::erase_if(environment, [](const std::string& e) { return e.rfind("PWD=", 0) == 0; });
    environment.push_back(std::move(pwd));
  }
  std::vector<char*> envp = pointersTo(environment), args = pointersTo(argCopy), fallback = pointersTo(fallbackCopy);
  const ChildStart start{program ? program->c_str() : nullptr, args.data(), envp.data(),
                         fallbackCopy.empty() ? nullptr : fallback.data(), argv[0]};

  const sigset_t before = holdEndingSignals();
  pid_t pid = vfork();
  if (pid == 0) execInChild(options, start);
  return afterFork(pid, options, before, argv[0], error);
}

std::vector<std::string> shellLine(const std::string& line, ChildOptions& options) {
  options.shellFallback = {corridor::kShellPath, "-c", line};
  if (auto words = corridor::plainCommandWords(line)) return *words;
  std::vector<std::string> viaShell = std::move(options.shellFallback);
  options.shellFallback.clear();
  return viaShell;
}

int waitChildToEnd(int pid, int signal) {
  const int exited = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (exited < 0) return waitChild(pid);  // a kernel without pidfds: waited for as any child
  constexpr int kTicksASecond = 20;
  // The ending signals are let in only inside ppoll, so that one cannot slip in between the look
  // at gEndingSignal and the wait.
  const sigset_t before = holdEndingSignals();
  for (int ticks = 0;;) {
    pollfd p{exited, POLLIN, 0};
    const timespec tick{0, 1000000000L / kTicksASecond};
    const int ready = ppoll(&p, 1, gEndingSignal ? &tick : nullptr, &before);
    if (ready > 0 || (ready < 0 && errno != EINTR)) break;
    if (ready < 0) continue;
    ++ticks;
    if (ticks == 5 * kTicksASecond) kill(pid, SIGKILL);
    else if (ticks % kTicksASecond == 0) kill(pid, signal);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  close(exited);
  return waitChild(pid);
}

int waitChild(int pid) {
  int status = 0;
  int reaped;
  while ((reaped = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (gRunningChild == pid) gRunningChild = 0;
  return reaped < 0 ? 0 : status;
}

int waitLine(int pid, const ChildOptions& options) {
  const int status = waitChild(pid);
  if (!options.shellFallback.empty()) writeAll(2, corridor::shellSignalMessage(status));
  return status;
}

int shellStatus(int waitStatus) {
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 1;
}

void forwardEndingSignals() {
  struct sigaction action {};
  action.sa_handler = passOnEnding;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a wait for a key ends too
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

int endingSignal() { return gEndingSignal; }

std::string describeEnding(int waitStatus) {
  if (WIFSIGNALED(waitStatus)) {
    int sig = WTERMSIG(waitStatus);
    const char* name = strsignal(sig);
    return "was ended by signal " + std::to_string(sig) + (name ? std::string(" (") + name + ")" : "");
  }
  if (WIFEXITED(waitStatus)) return "ended with status " + std::to_string(WEXITSTATUS(waitStatus));
  return "ended";
}

}  // namespace cordo
