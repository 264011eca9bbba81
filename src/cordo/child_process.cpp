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

  pid_t pid = fork();
  if (pid < 0) {
    error = std::string("cannot start ") + argv[0] + ": " + std::strerror(errno);
    return -1;
  }
  if (pid > 0) return pid;

  for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU}) signal(sig, SIG_DFL);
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
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 0;
  }
  return status;
}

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
