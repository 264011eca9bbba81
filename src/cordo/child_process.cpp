// fork and exec with the set-up a command interpreter does for its children.
#include "cordo/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

int startChild(const std::vector<std::string>& argv, const ChildOptions& options, std::string& error) {
  // Everything the child needs is built before the fork.
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    bool replaced = false;
    for (const auto& added : options.addedEnvironment)
      replaced |= entry.compare(0, added.find('=') + 1, added, 0, added.find('=') + 1) == 0;
    if (!replaced) environment.push_back(entry);
  }
  environment.insert(environment.end(), options.addedEnvironment.begin(), options.addedEnvironment.end());
  std::vector<char*> envp, args;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argCopy = argv;
  for (auto& a : argCopy) args.push_back(a.data());
  args.push_back(nullptr);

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
    error = std::string("cannot start ") + argv[0] + ": " + std::strerror(errno);
    return -1;
  }
  if (pid > 0) {
    if (int sig = gEndingSignal) kill(pid, options.endedBy ? options.endedBy : sig);  // it came before the child
    return pid;
  }

  for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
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
  execve(args[0], args.data(), envp.data());
  failInChild(std::string("cannot start ") + argv[0]);
}

int waitChild(int pid) {
  int status = 0;
  int reaped;
  while ((reaped = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (gRunningChild == pid) gRunningChild = 0;
  return reaped < 0 ? 0 : status;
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
