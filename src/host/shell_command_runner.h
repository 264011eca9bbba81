// Runs command lines with the network commands first on PATH: plain ones directly, the others
// through /bin/sh -c.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "console/command_runner.h"

namespace corridor {

// A network command answered in the program itself: writes what the program would print and
// returns its exit status.
using BuiltInCommand = std::function<int(std::string& output)>;

class ShellCommandRunner final : public CommandRunner {
 public:
  // networkDirectory: the folder whose whoami and logout come first on PATH.
  explicit ShellCommandRunner(std::string networkDirectory);
  bool run(const std::string& commandLine) override;
  bool answersItself(const std::string& commandLine) const override;
  std::optional<std::string> answerOf(const std::string& commandLine) const override;
  const std::string& networkDirectory() const { return network_; }
  // A line "NAME" or "NAME > FILE" whose NAME is the network folder's program of that name is
  // answered by `command` without starting anything; only for the commands the program ships.
  void answerItself(const std::string& name, BuiltInCommand command) { builtIns_[name] = std::move(command); }

 private:
  std::string searchPath() const;
  const BuiltInCommand* builtInFor(const std::vector<std::string>& words, const std::string& path) const;

  std::string network_;
  std::map<std::string, BuiltInCommand> builtIns_;
};

}  // namespace corridor
