// Runs command lines through the command interpreter. The real one is src/host/shell_command_runner.
#pragma once

#include <string>

namespace corridor {

class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  // Runs one line in the current directory and waits. Returns false only when the interpreter could
  // not be started; the command's own exit status is not reported.
  virtual bool run(const std::string& commandLine) = 0;
  // Whether run answers the line itself at once, starting nothing: there is no wait for the
  // screen to show first.
  virtual bool answersItself(const std::string& commandLine) const { return false; }
};

}  // namespace corridor
