// Command lines with the network commands first on PATH: a line with nothing for a shell to do
// (one plain output redirection at most) is started directly, any other goes to /bin/sh -c.
#include "host/shell_command_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "host/plain_command.h"

extern char** environ;

namespace corridor {

namespace {

// "WORDS" or "WORDS > FILE" with plain words: what the line runs and where its output goes.
struct PlainLine {
  std::vector<std::string> words;
  std::string output;  // empty: the program's own standard output
};

std::optional<PlainLine> plainLine(const std::string& line) {
  const size_t arrow = line.find('>');
  // "2>" and ">>" mean more than a plain redirection; only " > FILE" is taken here.
  if (arrow != std::string::npos && (arrow == 0 || (line[arrow - 1] != ' ' && line[arrow - 1] != '\t')))
    return std::nullopt;
  auto words = plainCommandWords(line.substr(0, arrow));
  if (!words) return std::nullopt;
  if (arrow == std::string::npos) return PlainLine{std::move(*words), {}};
  auto target = plainCommandWords(line.substr(arrow + 1));
  if (!target || target->size() != 1) return std::nullopt;
  return PlainLine{std::move(*words), target->back()};
}

bool writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The shell's own output redirection: created with 0666 less the umask, emptied if it is there.
int openOutput(const std::string& name) { return ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666); }

bool waitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return true;
}

}  // namespace

ShellCommandRunner::ShellCommandRunner(std::string networkDirectory) : network_(std::move(networkDirectory)) {}

std::string ShellCommandRunner::searchPath() const {
  std::string path = network_;
  if (const char* p = std::getenv("PATH"); p && *p) path += std::string(network_.empty() ? "" : ":") + p;
  else path += ":/usr/local/bin:/usr/bin:/bin";
  return path;
}

// The network command that `plain` names alone, when the program answers it itself: the one
// found first on `path` is the network folder's own.
const BuiltInCommand* ShellCommandRunner::builtInFor(const std::vector<std::string>& words, const std::string& path) const {
  if (words.size() != 1) return nullptr;
  const auto builtIn = builtIns_.find(words.front());
  if (builtIn == builtIns_.end()) return nullptr;
  const std::optional<std::string> program = findProgram(words.front(), path);
  return program && *program == network_ + "/" + words.front() ? &builtIn->second : nullptr;
}

bool ShellCommandRunner::answersItself(const std::string& commandLine) const {
  const std::optional<PlainLine> plain = plainLine(commandLine);
  return plain && builtInFor(plain->words, searchPath());
}

std::optional<std::string> ShellCommandRunner::answerOf(const std::string& commandLine) const {
  const std::optional<PlainLine> plain = plainLine(commandLine);
  const BuiltInCommand* builtIn = plain ? builtInFor(plain->words, searchPath()) : nullptr;
  if (!builtIn) return std::nullopt;
  // Whatever its status, what it printed is what run would leave in the output file.
  std::string output;
  (*builtIn)(output);
  return output;
}

bool ShellCommandRunner::run(const std::string& commandLine) {
  std::vector<std::string> env;
  const std::string path = searchPath();
  env.push_back("PATH=" + path);
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "PATH=", 5) != 0 && std::strncmp(*e, "PWD=", 4) != 0) env.emplace_back(*e);
  // As the shell exports it, whichever way the line is started.
  env.push_back("PWD=" + shellPwd(std::getenv("PWD")));
  std::vector<char*> envp;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);

  if (std::optional<PlainLine> plain = plainLine(commandLine)) {
    if (const BuiltInCommand* builtIn = builtInFor(plain->words, path)) {
      std::string output;
      (*builtIn)(output);
      if (plain->output.empty()) {
        writeAll(1, output);
        return true;
      }
      const int fd = openOutput(plain->output);
      // The shell would have said so on standard error and run nothing; the caller finds no file.
      if (fd < 0) return true;
      writeAll(fd, output);
      ::close(fd);
      return true;
    }
    if (const std::optional<std::string> program = findProgram(plain->words.front(), path)) {
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      if (!plain->output.empty())
        posix_spawn_file_actions_addopen(&actions, 1, plain->output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      std::vector<char*> argv;
      for (auto& w : plain->words) argv.push_back(w.data());
      argv.push_back(nullptr);
      pid_t pid;
      const int failed = posix_spawn(&pid, program->c_str(), &actions, nullptr, argv.data(), envp.data());
      posix_spawn_file_actions_destroy(&actions);
      if (failed == 0) return waitFor(pid);
      // What cannot be started so is the shell's to explain, in its own words.
    }
  }

  std::string shell = kShellPath, dashC = "-c", line = commandLine;
  char* argv[] = {shell.data(), dashC.data(), line.data(), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, kShellPath, nullptr, nullptr, argv, envp.data()) != 0) return false;
  // 127 from the shell itself with nothing run means the interpreter could not start its work; the
  // command's own status is not ours to report.
  return waitFor(pid);
}

}  // namespace corridor
