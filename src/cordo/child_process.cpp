// fork and exec with the set-up a command interpreter does for its children.
#include "cordo/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/plain_command.h"

extern char** environ;

namespace cordo {

namespace {

void writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

volatile sig_atomic_t gEndingSignal = 0;
volatile sig_atomic_t gRunningChild = 0;  // the child being run, 0 when none
volatile sig_atomic_t gPassedOnAs = 0;    // what the running child is ended with; 0: the signal itself

void passOnEnding(int sig) {
  gEndingSignal = sig;
  if (pid_t child = gRunningChild; child > 0) kill(child, gPassedOnAs ? gPassedOnAs : sig);
}

[[noreturn]] void failInChild(const std::string& what) {
  writeAll(2, "cordo: " + what + ": " + std::strerror(errno) + "\n");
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

int forkChild(const ChildOptions& options, const std::string& what, std::string& error) {
  // Whatever cordo's streams hold would otherwise be written twice.
  std::fflush(nullptr);
  // Held back over the fork: the child takes them only once its own dispositions are back.
  sigset_t ending, before;
  sigemptyset(&ending);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGHUP);
  sigprocmask(SIG_BLOCK, &ending, &before);
  pid_t pid = fork();
  if (pid > 0) {
    gRunningChild = pid;
    gPassedOnAs = options.endedBy;
  }
  if (pid != 0) sigprocmask(SIG_SETMASK, &before, nullptr);
  if (pid < 0) {
    error = "cannot start " + what + ": " + std::strerror(errno);
    return -1;
  }
  if (pid > 0) {
    if (int sig = gEndingSignal) kill(pid, options.endedBy ? options.endedBy : sig);  // it came before the child
    return pid;
  }

  for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
  gRunningChild = 0;
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (!options.directory.empty() && chdir(options.directory.c_str()) != 0)
    failInChild("cannot enter " + options.directory);
  if (options.standardInput >= 0 && dup2(options.standardInput, 0) < 0) failInChild("standard input");
  if (options.standardOutput >= 0 && dup2(options.standardOutput, 1) < 0) failInChild("standard output");
  for (int fd : options.inheritedFds) {
    int flags = fcntl(fd, F_GETFD);
    if (flags < 0 || fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC) < 0) failInChild("descriptor " + std::to_string(fd));
  }
  return 0;
}

int startChild(const std::vector<std::string>& argv, const ChildOptions& options, std::string& error) {
  std::vector<std::string> environment = childEnvironment(options);
  std::vector<std::string> argCopy = argv, fallbackCopy = options.shellFallback;
  std::vector<char*> envp = pointersTo(environment), args = pointersTo(argCopy), fallback = pointersTo(fallbackCopy);
  int pid = forkChild(options, argv[0], error);
  if (pid != 0) return pid;
  if (options.shellFallback.empty()) {
    execve(args[0], args.data(), envp.data());
    failInChild(std::string("cannot start ") + argv[0]);
  }
  // Looked up here, in the directory the line runs in, as the shell would have.
  auto entry = [&](std::string_view name) -> const char* {
    for (const auto& e : environment)
      if (e.size() > name.size() && e.compare(0, name.size(), name) == 0 && e[name.size()] == '=')
        return e.c_str() + name.size() + 1;
    return nullptr;
  };
  const char* path = entry("PATH");
  if (auto program = corridor::findProgram(argv[0], path ? path : "")) {
    std::string pwd = "PWD=" + corridor::shellPwd(entry("PWD"));
    std::erase_if(environment, [](const std::string& e) { return e.rfind("PWD=", 0) == 0; });
    environment.push_back(std::move(pwd));
    envp = pointersTo(environment);
    execve(program->c_str(), args.data(), envp.data());
  }
  execve(fallback[0], fallback.data(), envp.data());
  failInChild(std::string("cannot start ") + fallbackCopy[0]);
}

std::vector<std::string> shellLine(const std::string& line, ChildOptions& options) {
  options.shellFallback = {corridor::kShellPath, "-c", line};
  if (auto words = corridor::plainCommandWords(line)) return *words;
  std::vector<std::string> viaShell = std::move(options.shellFallback);
  options.shellFallback.clear();
  return viaShell;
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
