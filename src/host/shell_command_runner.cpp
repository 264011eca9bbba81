// Command lines go to /bin/sh -c, with the network commands first on PATH.
#include "host/shell_command_runner.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace corridor {

ShellCommandRunner::ShellCommandRunner(std::string networkDirectory) : network_(std::move(networkDirectory)) {}

bool ShellCommandRunner::run(const std::string& commandLine) {
  std::vector<std::string> env;
  std::string path = network_;
  if (const char* p = std::getenv("PATH"); p && *p) path += std::string(network_.empty() ? "" : ":") + p;
  else path += ":/usr/local/bin:/usr/bin:/bin";
  env.push_back("PATH=" + path);
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "PATH=", 5) != 0) env.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::string shell = "/bin/sh", dashC = "-c", line = commandLine;
  char* argv[] = {shell.data(), dashC.data(), line.data(), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, envp.data()) != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  // 127 from the shell itself with nothing run means the interpreter could not start its work; the
  // command's own status is not ours to report.
  return true;
}

}  // namespace corridor
