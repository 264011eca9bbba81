// Runs command lines through the command interpreter. The real one is src/host/shell_command_runner.
#pragma once

#include <optional>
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
  // For a line run answers itself: what it would write (into the line's output file, where it
  // names one), made without running or writing anything. Nothing for any other line.
  virtual std::optional<std::string> answerOf(const std::string& commandLine) const { return std::nullopt; }
};

}  // namespace corridor
